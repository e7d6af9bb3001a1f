#include "cli/varnex_main.h"

int main(int argc, char** argv) { return varnex::varnex_main(argc, argv); }
