/*
 * Runs the tool on the arguments from dos_arguments and returns its status.
 */
#include "platform/arguments.h"
#include "tool/tool_main.h"

int main(int argc, char** argv) { return varnex::tool_main(argc, varnex::dos_arguments(argc, argv)); }
