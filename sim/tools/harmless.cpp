// Stand-in for the controller's helper tools (apc, apcd, ts): records its command line
// and does nothing else.
#include "simtool.h"

int main(int argc, char **argv)
{
    simtool::require_sandbox(TOOL_NAME);
    simtool::log_start(TOOL_NAME, argc, argv);
    return 0;
}
