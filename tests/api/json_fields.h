// The library's records written as the programs' JSON writes them: a field
// the record leaves empty is null there.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>

namespace varnex::test {

using json = nlohmann::ordered_json;

template <class T>
json or_null(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

}  // namespace varnex::test
