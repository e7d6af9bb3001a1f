/*
 * Hands varnex_main the arguments as dos_arguments returns them, argc unchanged.
 */
#include "cli/varnex_main.h"
#include "platform/arguments.h"

int main(int argc, char** argv) { return varnex::varnex_main(argc, varnex::dos_arguments(argc, argv)); }
