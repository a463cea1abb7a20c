// Stand-in for the controller's helper tools (apc, apcd, ts): records its command line
// and does nothing else.
#include "standin.h"

int main(int argc, char **argv)
{
    standin::begin(TOOL_NAME);
    standin::log_start(TOOL_NAME, argc, argv);
    return 0;
}
