/*
 * Hands back the argument vector it was given, neither copied nor converted.
 */
#include "platform/arguments.h"

namespace varnex {

char** dos_arguments(int, char** argv) { return argv; }

}  // namespace varnex
