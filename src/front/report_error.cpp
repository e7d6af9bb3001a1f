#include "front/report_error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace varnex {

void report_error(const char* format, ...) {
    // Taken first: the text must belong to the failure the caller met.
    const int error_number = errno;
    const char* error_text = std::strerror(error_number);

    std::string expanded = "varnex: ";
    for (const char* p = format; *p != '\0';) {
        if (p[0] == '%' && p[1] == 'm') {
            // The error text becomes part of the format: a per-cent sign in it
            // is doubled so that it can never be read as a conversion.
            for (const char* e = error_text; *e != '\0'; ++e) {
                expanded += *e;
                if (*e == '%') expanded += '%';
            }
            p += 2;
        } else {
            expanded += *p++;
        }
    }
    // A per-cent sign left alone at the end would start a conversion with
    // the newline, which printf leaves undefined: doubled, it prints itself.
    const size_t body_end = expanded.find_last_not_of('%');
    if ((expanded.size() - 1 - body_end) % 2 == 1) expanded += '%';
    expanded += '\n';

    std::fflush(stdout);
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vfprintf(stderr, expanded.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
}

}  // namespace varnex
