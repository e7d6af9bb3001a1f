/*
 * Turns a manifest into JSON text and back, and loads one from disk. The loading path reads the
 * file whole, then parses the text and walks the resulting tree with small readers that carry
 * their place, such as "container 2, entry 5", into every message they throw. Those exceptions end
 * inside the parser, which turns them into false and a reason. Names are written both as readable
 * text and as hex but taken back from the hex alone, so the writer and the parser must change
 * together whenever a member does.
 */
#include "pack/work_manifest.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/hex_text.h"
#include "output/output_file.h"
#include "platform/file_system.h"

namespace varnex {
namespace {

using nlohmann::ordered_json;

// The largest manifest worth reading: far beyond any game's.
constexpr size_t kManifestLimit = size_t{256} << 20;

// The ranges of the numbers a manifest holds: sizes and record numbers.
constexpr int64_t kMaxSize = std::numeric_limits<int64_t>::max();
// The limit is that of int32_t, the type of ManifestEntry's record and replaced_by, so a number
// that passes the check survives the cast.
constexpr int64_t kMaxRecord = std::numeric_limits<int32_t>::max();

// An absent value is written as null rather than left out, because the parser treats a missing
// member as an error.
ordered_json optional_text(const std::optional<std::string>& s) {
    return s ? ordered_json(*s) : ordered_json(nullptr);
}

// A text of host bytes as a reader sees it; the hex beside it is exact.
std::string readable(const std::string& host, TextMode text) { return utf8_of_text(host, text); }

// Takes two digits for each byte, in either case: "4A" gives 4 * 16 + 10 = 74. An empty text is
// valid and gives no bytes. After a false return, bytes may hold the pairs decoded before the bad
// one.
bool from_hex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// A folder's or a base file's name is one component of a path: pack lists
// WORK/NAME and writes OUTDIR/NAME, and a manifest edited by hand must not
// take either elsewhere.
bool is_plain_name(const std::string& name) {
    // The hex pair "00" decodes to a NUL, which std::string keeps but a C path ends at, so the
    // name would be cut short there.
    return !is_unsafe_output_name(name) && name.find('\0') == std::string::npos;
}

// Reads a member, or throws what is wrong with it.
struct Reader {
    // A reference into the parsed document, not a copy: the document must outlive the reader.
    const ordered_json& object;
    std::string where;

    const ordered_json& at(const char* key) const {
        // The test must come first: operator[] on a const object has no defined result for a key
        // that is not there.
        if (!object.is_object() || !object.contains(key)) throw std::runtime_error(where + " has no \"" + key + "\"");
        return object[key];
    }
    std::string text(const char* key) const {
        const ordered_json& v = at(key);
        if (!v.is_string()) throw std::runtime_error(where + "'s \"" + key + "\" is no string");
        return v.get<std::string>();
    }
    std::string bytes(const char* key) const {
        std::string out;
        if (!from_hex(text(key), out)) throw std::runtime_error(where + "'s \"" + key + "\" is no hexadecimal text");
        return out;
    }
    int64_t number(const char* key, int64_t least, int64_t most) const {
        const ordered_json& v = at(key);
        // 1.0 and 1e3 are refused here, since nlohmann holds them as floating point even though
        // their values are whole.
        if (!v.is_number_integer()) throw std::runtime_error(where + "'s \"" + key + "\" is no whole number");
        // A number past INT64_MAX is held unsigned, and would wrap if taken
        // as signed.
        const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(most)
                                                 : v.get<int64_t>() >= least && v.get<int64_t>() <= most;
        if (!fits)
            throw std::runtime_error(where + "'s \"" + key + "\" is out of range (" + std::to_string(least) + " to " +
                                     std::to_string(most) + ")");
        return v.get<int64_t>();
    }
    // Goes through at(), so a missing member throws; just a null that is written out counts as
    // "none".
    bool is_null(const char* key) const { return at(key).is_null(); }
};

}  // namespace

// These words are stored in the manifest and compared in parse_manifest, so a new mode needs its
// word in both places.
const char* mode_name(ManifestMode mode) {
    switch (mode) {
        case ManifestMode::pair: return "pair";
        case ManifestMode::gr: return "gr";
        case ManifestMode::data: return "data";
    }
    // Reached just by a value that is none of the enumerators.
    return "pair";
}

// Builds the brackets, commas and line breaks by hand and leaves the quoting of values to
// nlohmann. The replace handler matters for text that is not valid UTF-8: dump would otherwise
// throw, while now the bad bytes become U+FFFD.
std::string manifest_json(const Manifest& m) {
    // Written piece by piece, one entry a line: a game of many containers
    // may have hundreds of thousands of entries, and a document tree of them
    // all would take far more memory than the text.
    const auto text = [](const ordered_json& v) { return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace); };
    std::string out = "{\n \"format\": " + text(kManifestFormat) + ",\n \"text_mode\": " +
                      text(m.text == TextMode::utf8 ? "utf8" : "bytes") + ",\n \"containers\": [";
    for (size_t i = 0; i < m.containers.size(); ++i) {
        const ManifestContainer& c = m.containers[i];
        // The base files are few, so they are gathered in a small array and written on one line.
        ordered_json base = ordered_json::array();
        for (const ManifestBaseFile& b : c.base)
            base.push_back(ordered_json{{"name", readable(b.name, m.text)},
                                        {"name_hex", hex_text(b.name)},
                                        {"path", readable(b.path, m.text)},
                                        {"path_hex", hex_text(b.path)},
                                        {"size", b.size},
                                        {"sha256", b.sha256}});
        // The comma goes before each item but the first, since JSON allows none after the last.
        out += std::string(i == 0 ? "\n" : ",\n") + "  {\n   \"folder\": " + text(readable(c.folder, m.text)) +
               ",\n   \"folder_hex\": " + text(hex_text(c.folder)) + ",\n   \"mode\": " + text(mode_name(c.mode)) +
               ",\n   \"base\": " + text(base) + ",\n   \"included\": " +
               text(c.included ? ordered_json(*c.included) : ordered_json(nullptr)) + ",\n   \"entries\": [";
        for (size_t k = 0; k < c.entries.size(); ++k) {
            const ManifestEntry& e = c.entries[k];
            // ordered_json keeps members in the order they are assigned, so the lines below also
            // set the order in the file.
            ordered_json je;
            je["record"] = e.record;
            // An entry's name holds DOS bytes, so it is converted without the manifest's text
            // mode, which applies to the host names above.
            je["name"] = e.name ? ordered_json(utf8_text(*e.name)) : ordered_json(nullptr);
            je["name_hex"] = e.name ? ordered_json(hex_text(*e.name)) : ordered_json(nullptr);
            je["result"] = e.result;
            je["size"] = e.size ? ordered_json(*e.size) : ordered_json(nullptr);
            je["sha256"] = optional_text(e.sha256);
            je["error"] = optional_text(e.error);
            je["left_out"] = e.left_out;
            je["replaced_by"] = e.replaced_by ? ordered_json(*e.replaced_by) : ordered_json(nullptr);
            out += std::string(k == 0 ? "\n    " : ",\n    ") + text(je);
        }
        // With no entries the list closes on its own line as "entries": [], otherwise the bracket
        // gets a line to itself.
        out += c.entries.empty() ? "]\n  }" : "\n   ]\n  }";
    }
    out += m.containers.empty() ? "]\n}\n" : "\n ]\n}\n";
    return out;
}

// m is reset once the format and text mode are accepted, and containers are added as each is
// completed. After a false return it may therefore be unchanged or hold the containers before the
// bad one; use it just after true.
bool parse_manifest(const std::string& text, Manifest& m, std::string& why) {
    try {
        const ordered_json doc = ordered_json::parse(text);
        const Reader top{doc, "the manifest"};
        // Tested before the other members, so that a manifest of another format is reported as
        // such and not as one with missing fields.
        if (top.text("format") != kManifestFormat) {
            why = "it is no \"" + std::string(kManifestFormat) + "\" manifest";
            return false;
        }
        const std::string mode = top.text("text_mode");
        if (mode != "bytes" && mode != "utf8") throw std::runtime_error("the manifest's \"text_mode\" is unknown");
        m = Manifest{};
        m.text = mode == "utf8" ? TextMode::utf8 : TextMode::bytes;
        const ordered_json& containers = top.at("containers");
        if (!containers.is_array()) throw std::runtime_error("the manifest's \"containers\" is no list");
        for (size_t i = 0; i < containers.size(); ++i) {
            const Reader rc{containers[i], "container " + std::to_string(i + 1)};
            ManifestContainer c;
            // The readable "folder" beside it is not consulted: editing that alone changes
            // nothing.
            c.folder = rc.bytes("folder_hex");
            // The test is on the decoded bytes, as a separator cannot be seen in the hex.
            if (!is_plain_name(c.folder)) throw std::runtime_error(rc.where + "'s \"folder_hex\" is no plain file name");
            const std::string mode_text = rc.text("mode");
            if (mode_text == "pair")
                c.mode = ManifestMode::pair;
            else if (mode_text == "gr")
                c.mode = ManifestMode::gr;
            else if (mode_text == "data")
                c.mode = ManifestMode::data;
            else
                throw std::runtime_error(rc.where + "'s \"mode\" is unknown");
            const ordered_json& base = rc.at("base");
            // Exactly two files are required, which the header orders as the control archive or
            // data file first, then the other.
            if (!base.is_array() || base.size() != 2) throw std::runtime_error(rc.where + "'s \"base\" is no list of two files");
            for (size_t k = 0; k < base.size(); ++k) {
                const Reader rb{base[k], rc.where + ", base file " + std::to_string(k + 1)};
                ManifestBaseFile b;
                b.name = rb.bytes("name_hex");
                if (!is_plain_name(b.name)) throw std::runtime_error(rb.where + "'s \"name_hex\" is no plain file name");
                b.path = rb.bytes("path_hex");
                b.size = rb.number("size", 0, kMaxSize);
                b.sha256 = rb.text("sha256");
                c.base.push_back(std::move(b));
            }
            if (!rc.is_null("included")) {
                const ordered_json& globs = rc.at("included");
                if (!globs.is_array()) throw std::runtime_error(rc.where + "'s \"included\" is no list");
                // Makes the list exist before anything is added, so that [] stays an empty list
                // and differs from null, which leaves included unset.
                c.included.emplace();
                for (const ordered_json& g : globs) {
                    if (!g.is_string()) throw std::runtime_error(rc.where + "'s \"included\" holds no text");
                    c.included->push_back(g.get<std::string>());
                }
            }
            const ordered_json& entries = rc.at("entries");
            if (!entries.is_array()) throw std::runtime_error(rc.where + "'s \"entries\" is no list");
            for (size_t k = 0; k < entries.size(); ++k) {
                const Reader re{entries[k], rc.where + ", entry " + std::to_string(k + 1)};
                ManifestEntry e;
                // The range check makes the cast exact: 2147483647 is kept and 2147483648 throws.
                e.record = static_cast<int32_t>(re.number("record", 0, kMaxRecord));
                // Null means the entry has no name, while an empty string would give a name of no
                // bytes.
                if (!re.is_null("name_hex")) e.name = re.bytes("name_hex");
                e.result = re.text("result");
                if (!re.is_null("size")) e.size = re.number("size", 0, kMaxSize);
                if (!re.is_null("sha256")) e.sha256 = re.text("sha256");
                if (!re.is_null("error")) e.error = re.text("error");
                const ordered_json& left_out = re.at("left_out");
                if (!left_out.is_boolean()) throw std::runtime_error(re.where + "'s \"left_out\" is no true or false");
                e.left_out = left_out.get<bool>();
                if (!re.is_null("replaced_by"))
                    e.replaced_by = static_cast<int32_t>(re.number("replaced_by", 0, kMaxRecord));
                c.entries.push_back(std::move(e));
            }
            m.containers.push_back(std::move(c));
        }
    } catch (const std::exception& e) {
        // nlohmann's parse errors name the place ("at line 3, column 5").
        why = e.what();
        return false;
    }
    return true;
}

bool read_manifest_file(const std::string& host_path, Manifest& manifest, std::string& why) {
    std::vector<uint8_t> bytes;
    // Each outcome but a complete read returns here with its reason, so the parser never sees part
    // of a file.
    switch (read_whole_file(host_path, kManifestLimit, bytes)) {
        case WholeFile::read: break;
        case WholeFile::too_large: why = "it is larger than any manifest"; return false;
        case WholeFile::cut_short: why = "it was cut short while it was read"; return false;
        case WholeFile::failed:
            // errno still belongs to read_whole_file here; a call placed before this line could
            // overwrite it.
            why = errno == ENOENT   ? "there is none: this is no work folder that unpack made"
                  : errno == ESPIPE ? "it is no regular file (a FIFO, a socket or a device)"
                                    : std::strerror(errno);
            return false;
    }
    // An empty file gets this far and fails as a JSON parse error.
    return parse_manifest(std::string(bytes.begin(), bytes.end()), manifest, why);
}

}  // namespace varnex
