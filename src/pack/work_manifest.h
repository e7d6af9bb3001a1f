// The work folder's manifest, varnex-work.json: which base each container's
// folder came from (every base file with its size and SHA-256) and what was
// written for each of its entries. unpack writes it last; status and pack
// read it. Every name and path is kept twice: as UTF-8 text for a reader,
// and as the hexadecimal of its bytes, which is what the tool reads back.
// The field names are documented in varnex-tool(1) and never change.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace varnex {

inline constexpr const char* kManifestName = "varnex-work.json";
inline constexpr const char* kManifestFormat = "varnex-work 1";

struct ManifestBaseFile {
    std::string name;  // the file's name on disk (host bytes)
    std::string path;  // its absolute host path
    int64_t size = 0;
    std::string sha256;
};

enum class ManifestMode { pair, gr, data };

struct ManifestEntry {
    int32_t record = 0;
    std::optional<std::string> name;  // the output name (DOS bytes); none when damaged
    std::string result;               // as list --json gives it
    // The file written: its size and digest; none for a damaged entry, an
    // entry left out by --include, or one whose write failed (error says).
    std::optional<int64_t> size;
    std::optional<std::string> sha256;
    std::optional<std::string> error;
    bool left_out = false;
    // The record of a later entry whose name differs only in case: its file
    // took this one's place.
    std::optional<int32_t> replaced_by;
};

struct ManifestContainer {
    std::string folder;  // the container's file name (host bytes), its folder below WORK
    ManifestMode mode = ManifestMode::pair;
    std::vector<ManifestBaseFile> base;  // control archive first; data file, then its index
    std::optional<std::vector<std::string>> included;
    std::vector<ManifestEntry> entries;
};

struct Manifest {
    TextMode text = TextMode::bytes;  // how the entries' names became file names
    std::vector<ManifestContainer> containers;
};

std::string manifest_json(const Manifest& manifest);

// The manifest of text; false with why when it is no manifest of this
// format or a field is missing or of the wrong type.
bool parse_manifest(const std::string& text, Manifest& manifest, std::string& why);

// The manifest in the file at host_path, read whole and parsed; false with
// why (English) when it cannot be read or is no manifest.
bool read_manifest_file(const std::string& host_path, Manifest& manifest, std::string& why);

const char* mode_name(ManifestMode mode);

}  // namespace varnex
