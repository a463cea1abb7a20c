// Stand-in for the controller's log tool: records its arguments exactly as received.
#include "standin.h"

int main(int argc, char **argv)
{
    standin::begin("AddKorvoLog");
    standin::log_start("AddKorvoLog", argc, argv);
    return 0;
}
