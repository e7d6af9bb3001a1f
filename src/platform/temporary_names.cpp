#include "platform/temporary_names.h"

#include <random>

namespace varnex {

std::string temporary_name() {
    // Seeded once per thread: two threads that make files at once never
    // share a generator's state.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(kTemporaryPrefix);
    for (int i = 0; i < 20; ++i) out += kAlphabet[generator() % (sizeof kAlphabet - 1)];
    return out;
}

bool is_temporary_name(std::string_view name) { return name.starts_with(kTemporaryPrefix); }

}  // namespace varnex
