// Stand-in for the controller's log tool: records its arguments exactly as received.
#include "simtool.h"

int main(int argc, char **argv)
{
    simtool::require_sandbox("AddKorvoLog");
    simtool::log_start("AddKorvoLog", argc, argv);
    return 0;
}
