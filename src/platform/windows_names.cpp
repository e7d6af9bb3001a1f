#include "platform/windows_names.h"

#include <string>

#include "base/sjis.h"

namespace varnex {
namespace {

bool is_device_name(std::string_view name) {
    // Windows takes the part before the first full stop, spaces at its end
    // dropped, as the device: "nul.txt" and "COM1 .SGD" are devices too.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    std::string key;
    for (char c : base) key += upper(c);
    if (key == "CON" || key == "PRN" || key == "AUX" || key == "NUL") return true;
    return key.size() == 4 && (key.compare(0, 3, "COM") == 0 || key.compare(0, 3, "LPT") == 0) && key[3] >= '1' &&
           key[3] <= '9';
}

}  // namespace

bool windows_refuses_name(std::string_view name) {
    if (name.empty()) return false;
    size_t last = 0;  // start of the last character
    for (size_t i = 0; i < name.size();) {
        const size_t len = sjis_char_length(name, i);
        if (len == 1) {
            const auto b = static_cast<unsigned char>(name[i]);
            if (b < 0x20) return true;
            switch (name[i]) {
                case '<': case '>': case '"': case '|': case '?': case '*':
                    return true;
                default:
                    break;
            }
        }
        last = i;
        i += len;
    }
    if (last == name.size() - 1 && (name.back() == ' ' || name.back() == '.')) return true;
    return is_device_name(name);
}

}  // namespace varnex
