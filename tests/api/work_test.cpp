// The work folder's manifest through the library: what unpack wrote, read
// back field for field as its JSON has it, and files that are no manifest
// refused with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/json_fields.h"
#include "support/formats.h"
#include "support/sample_containers.h"
#include "support/scratch.h"
#include "varnex/varnex.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// The record as the manifest's JSON writes it.
json as_written(const Work& w) {
    // Builds its objects in the manifest's own key order: ordered_json compares objects as
    // sequences, so a key moved here makes the comparison with the parsed file fail even when the
    // values agree.
    json containers = json::array();
    for (const WorkContainer& c : w.containers) {
        json base = json::array();
        for (const WorkBaseFile& b : c.base)
            base.push_back(json{{"name", b.name}, {"name_hex", b.name_hex}, {"path", b.path},
                                {"path_hex", b.path_hex}, {"size", b.size}, {"sha256", b.sha256}});
        json entries = json::array();
        for (const WorkEntry& e : c.entries) {
            std::string hex;
            // The unsigned type matters: a byte of 0x80 or above held in a signed char would be
            // negative, and its shift would index outside digits. Byte 0x83 gives digits[8] and
            // digits[3], so "83". An absent name leaves hex empty.
            for (unsigned char ch : e.name_bytes.value_or("")) {
                static const char digits[] = "0123456789abcdef";
                hex += digits[ch >> 4];
                hex += digits[ch & 15];
            }
            // The raw name and its hex form must be present or absent together. An entry with
            // neither passes here and is written with name_hex null.
            EXPECT_EQ(e.name_bytes.has_value(), e.name_hex.has_value());
            if (e.name_hex) {
                EXPECT_EQ(hex, *e.name_hex);
            }
            entries.push_back(json{{"record", e.record}, {"name", or_null(e.name)}, {"name_hex", or_null(e.name_hex)},
                                   {"result", e.result}, {"size", or_null(e.size)}, {"sha256", or_null(e.sha256)},
                                   {"error", or_null(e.error)}, {"left_out", e.left_out},
                                   {"replaced_by", or_null(e.replaced_by)}});
        }
        containers.push_back(json{{"folder", c.folder}, {"folder_hex", c.folder_hex}, {"mode", c.mode},
                                  {"base", base}, {"included", or_null(c.included)}, {"entries", entries}});
    }
    return json{{"format", w.format}, {"text_mode", w.text_mode}, {"containers", containers}};
}

std::string text_of(const std::string& path) {
    const Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The temporary stream is closed at the end of the statement, so the text is on disk before
// read_work opens the file. Binary mode keeps line ends as given.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(Work, ReadsWhatUnpackWroteFieldForField) {
    ScratchDir dir;
    write_pair(dir);
    write_shared(dir);
    write_data(dir);
    // Two -c pairs and one data file make the three containers expected below.
    const std::vector<std::string> game = {"-c", "CG.AGK", "STAGE.BGK", "-c", "CTRL.AGK", "GR.BGK", "MAIN.DAT"};
    // Every entry written, and a work folder with entries left out.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--include", "*.MAG"}}) {
        // Clears the previous round's folder, so the second unpack starts without the first one's
        // files or manifest; on the first round there is nothing to remove.
        fs::remove_all(dir / "w");
        std::vector<std::string> args = {"unpack"};
        args.insert(args.end(), game.begin(), game.end());
        args.insert(args.end(), {"-o", "w"});
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_EQ(run_tool(args, dir.path()).status, 0);
        const json doc = json::parse(text_of(dir / "w/varnex-work.json"));
        const Work work = read_work(dir / "w");
        EXPECT_EQ(as_written(work), doc);
        ASSERT_EQ(work.containers.size(), 3u);
        // A trailing slash on the folder's path must lead to the same manifest.
        EXPECT_EQ(read_work(dir / "w/").containers.size(), 3u);
        size_t left_out = 0;
        for (const WorkContainer& c : work.containers) {
            // The filter is recorded on every container of a run with --include, and on none of a
            // run without it.
            EXPECT_EQ(c.included.has_value(), !extra.empty());
            for (const WorkEntry& e : c.entries) left_out += e.left_out;
        }
        // Summed over all three containers: the full unpack leaves out nothing, the filtered one
        // at least one entry, not necessarily one in each container.
        EXPECT_EQ(left_out > 0, !extra.empty());
    }
}

TEST(Work, RefusesWhatIsNoManifestWithItsReason) {
    ScratchDir dir;
    fs::create_directory(dir / "w");
    const struct {
        const char* text;  // none: no manifest at all
        const char* reason;
    } cases[] = {
        {nullptr, "there is none"},
        {"{\"format\": \"something else\"}", "it is no \"varnex-work 1\" manifest"},
        {"{\"format\": \"varnex-work 1\", \"text_mode\": \"bytes\"", "parse error"},
        {"{\"format\": \"varnex-work 1\", \"text_mode\": \"bytes\", \"containers\": 3}", "\"containers\" is no list"},
        {"{\"format\": \"varnex-work 1\", \"text_mode\": \"bytes\", \"containers\": [{\"folder_hex\": \"2e2e\"}]}",
         "no plain file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Without this the manifest of one case could be read by the next; a null text depends on
        // the file being absent.
        fs::remove(dir / "w/varnex-work.json");
        if (c.text) write_text(dir / "w/varnex-work.json", c.text);
        try {
            read_work(dir / "w");
            // Reached only when read_work returns instead of throwing. The failure is not fatal,
            // so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            // The reason need only occur somewhere in the message, which must also name the
            // manifest file.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("varnex-work.json"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace varnex::test
