#include "front/command_line.h"

int main(int argc, char** argv) { return varnex::varnex_main(argc, argv); }
