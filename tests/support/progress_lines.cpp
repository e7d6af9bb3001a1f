/*
 * Formats progress lines, with or without a stored size, through one padding helper.
 */
#include "support/progress_lines.h"

namespace varnex::test {

namespace {

// Names past 15 characters stay whole; the size test prevents unsigned wraparound in the
// subtraction.
std::string padded(const std::string& name) { return name + std::string(name.size() < 15 ? 15 - name.size() : 0, ' '); }

}  // namespace

std::string line(const std::string& name, size_t size) { return padded(name) + " " + std::to_string(size) + "\n"; }

std::string line(const std::string& name, size_t stored, size_t written) {
    return padded(name) + " " + std::to_string(stored) + " -> " + std::to_string(written) + "\n";
}

}  // namespace varnex::test
