/*
 * Matches a name against a pattern of * and ? character by character. Both texts are folded first
 * and then cut into characters, so that a step of the walk does not split a double-byte one.
 */
#include "tool/name_glob.h"

#include <string>
#include <vector>

#include "base/folded_names.h"
#include "base/sjis.h"
#include "base/utf8.h"

namespace varnex {
namespace {

std::vector<std::string_view> characters(std::string_view text, TextMode mode) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = mode == TextMode::bytes ? sjis_char_length(text, i) : utf8_char_length(text, i);
        // A length of 0 would loop forever and one past the end would overrun, so such a byte
        // counts as one character.
        if (n == 0 || i + n > text.size()) n = 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view name, TextMode mode) {
    const std::string p_folded = fold_name(pattern, mode);
    const std::string n_folded = fold_name(name, mode);
    const std::vector<std::string_view> p = characters(p_folded, mode);
    const std::vector<std::string_view> n = characters(n_folded, mode);
    // The classic walk with one star to fall back to: linear in practice,
    // and never worse than the product of the two lengths.
    size_t pi = 0, ni = 0, star = std::string_view::npos, star_n = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == "*") {
            star = pi++;
            star_n = ni;
        } else if (pi < p.size() && (p[pi] == "?" || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (star != std::string_view::npos) {
            // Lets the last star take one character more: *ab on aab fails at the second a, then
            // matches from there.
            pi = star + 1;
            ni = ++star_n;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*") ++pi;
    return pi == p.size();
}

}  // namespace varnex
