// The library held against the programs: its entries are varnex-tool's
// listing, field for field; what it reads is what varnex writes; what it
// packs is what varnex-tool pack writes, and converts back to the files
// it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "api/json_fields.h"
#include "support/formats.h"
#include "support/sample_containers.h"
#include "support/scratch.h"
#include "varnex/varnex.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// An entry as the tool's JSON has it, but for name_hex.
json as_listed(const Entry& e) {
    return json{{"record", e.record},        {"group", or_null(e.group)},
                {"kind", or_null(e.kind)},   {"kind_byte", or_null(e.kind_byte)},
                {"offset", e.offset},        {"stored_size", e.stored_size},
                {"result", e.result},        {"name", or_null(e.name)},
                {"written_size", or_null(e.written_size)}, {"error", or_null(e.error)}};
}

// words open in the C locale's way, in the scratch directory, from the disk.
Container open_in(const ScratchDir& dir, const std::vector<std::string>& words) {
    if (words.size() == 2) return Container::open(dir / words[0], dir / words[1], Texts::shift_jis);
    return Container::open(dir / words[0], Texts::shift_jis);
}

// The same containers from memory.
Container open_held(const ScratchDir& dir, const std::vector<std::string>& words) {
    if (words.size() == 2)
        return Container::open_memory({words[0], read_file(dir / words[0])}, {words[1], read_file(dir / words[1])},
                                    Texts::shift_jis);
    const std::string index = words[0].substr(0, words[0].size() - 3) + "IDX";
    return Container::open_memory({words[0], read_file(dir / words[0])}, {"any name", read_file(dir / index)},
                                Texts::shift_jis);
}

// The library agrees with varnex-tool list --json and with the files varnex
// writes, from the disk and from memory alike.
void expect_agreement(const ScratchDir& dir, const std::vector<std::string>& words, const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<std::string> args = {"list", "--json"};
    args.insert(args.end(), words.begin(), words.end());
    const RunResult listed = run_tool(args, dir.path());
    if (listed.status != 0) {
        EXPECT_THROW(open_in(dir, words), Error);
        EXPECT_THROW(open_held(dir, words), Error);
        return;
    }
    const json doc = json::parse(listed.out);
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    args = words;
    args.push_back("out");
    run_varnex(args, dir.path());

    std::vector<std::pair<std::string, Bytes>> handed;  // what the opening hands on, entry by entry
    const EntryBytes each = [&](const Entry& e, std::span<const uint8_t> bytes) {
        handed.emplace_back(e.result, Bytes(bytes.begin(), bytes.end()));
    };
    const Container disk = words.size() == 2
                               ? Container::open(dir / words[0], dir / words[1], Texts::shift_jis, each)
                               : Container::open(dir / words[0], Texts::shift_jis, each);
    const Container held = open_held(dir, words);
    ASSERT_EQ(handed.size(), disk.entries().size());
    for (size_t i = 0; i < handed.size(); ++i) {
        const Entry& e = disk.entries()[i];
        EXPECT_EQ(handed[i].first, e.result);
        EXPECT_EQ(handed[i].second, e.damaged() ? Bytes() : disk.read(e)) << e.record;
    }
    // The conversion archive or the data file, which holds every entry's stored bytes.
    const Bytes stored_in = read_file(dir / words.back());
    for (const Container* c : {&disk, &held}) {
        EXPECT_EQ(c->mode(), doc["mode"]);
        EXPECT_EQ(or_null(c->directory_bytes()), doc["directory_bytes"]);
        const json palette = c->palette() ? json{{"record", c->palette()->record}, {"name", c->palette()->name}}
                                          : json(nullptr);
        EXPECT_EQ(palette, doc["palette"]);
        ASSERT_EQ(c->entries().size(), doc["entries"].size());
        for (size_t i = 0; i < c->entries().size(); ++i) {
            const Entry& e = c->entries()[i];
            json tool = doc["entries"][i];
            tool.erase("name_hex");
            EXPECT_EQ(as_listed(e), tool);
            if (e.damaged()) {
                EXPECT_THROW(c->read(e), Error);
                continue;
            }
            const std::string written = dir / ("out/" + *e.name_bytes);
            // varnex stops at the first damaged entry; what it wrote is read.
            const Bytes bytes = c->read(e);
            if (fs::exists(written)) {
                EXPECT_EQ(bytes, read_file(written)) << *e.name_bytes;
            }
            EXPECT_EQ(bytes.size(), static_cast<size_t>(*e.written_size));
            EXPECT_EQ(c->raw(e), Bytes(stored_in.begin() + e.offset, stored_in.begin() + e.offset + e.stored_size))
                << e.record;
        }
        EXPECT_EQ(c->test().size(), static_cast<size_t>(doc["summary"]["damaged"]));
        std::vector<std::string> test = {"test"};
        test.insert(test.end(), words.begin(), words.end());
        EXPECT_EQ(c->sound(), run_tool(test, dir.path()).status == 0);
    }
}

TEST(Library, AgreesWithTheToolAndVarnexOnEveryMode) {
    ScratchDir dir;
    write_samples(dir);
    for (const SampleSet& set : sample_sets()) expect_agreement(dir, set.containers, set.label);
}

// Cuts of the conversion archive and of the data file: damaged entries,
// failed palette searches and containers that cannot be read at all.
TEST(Library, AgreesWithTheToolOnDamagedContainers) {
    ScratchDir dir;
    write_pair(dir);
    write_data(dir);
    const Bytes stage = read_file(dir / "STAGE.BGK");
    for (size_t cut = 1000; cut < stage.size(); cut += 601) {
        write_file(dir / "STAGE.BGK", Bytes(stage.begin(), stage.begin() + static_cast<long>(cut)));
        expect_agreement(dir, {"CG.AGK", "STAGE.BGK"}, "archive cut at " + std::to_string(cut));
    }
    const Bytes data = read_file(dir / "MAIN.DAT");
    for (size_t cut = 0; cut < data.size(); cut += 307) {
        write_file(dir / "MAIN.DAT", Bytes(data.begin(), data.begin() + static_cast<long>(cut)));
        expect_agreement(dir, {"MAIN.DAT"}, "data file cut at " + std::to_string(cut));
    }
}

// An opening that converts only what must be converted hands each
// converted entry's bytes and none for stored data, which read() then reads
// from the container: every entry as the opening that loads all gives it.
TEST(Library, AnOpeningOfConvertedEntriesLeavesStoredDataToRead) {
    ScratchDir dir;
    write_samples(dir);
    DataFileWriter big;
    big.add("COLORS", "PAL", sample_palette());
    big.add("LARGE", "BIN", plain_data(20000, 3));
    big.add("BG", "SGD", sg_image(40, 100, 6000));
    big.add("TITLE", "SGN", sample_sprite('N'));
    big.add("SMALL", "BIN", plain_data(30, 4));
    big.write(dir / "BIG.DAT", dir / "BIG.IDX");
    std::vector<SampleSet> sets = sample_sets();
    sets.push_back({"large stored data", {"BIG.DAT"}});
    int none = 0;
    for (const SampleSet& set : sets) {
        SCOPED_TRACE(set.label);
        std::vector<Bytes> all;
        std::vector<Bytes> converted;
        const auto open = [&](std::vector<Bytes>& handed, Loads loads) {
            const EntryBytes each = [&](const Entry&, std::span<const uint8_t> b) { handed.emplace_back(b.begin(), b.end()); };
            const std::vector<std::string>& w = set.containers;
            return w.size() == 2 ? Container::open(dir / w[0], dir / w[1], Texts::shift_jis, each, loads)
                                 : Container::open(dir / w[0], Texts::shift_jis, each, loads);
        };
        const Container whole = open(all, Loads::every_entry);
        const Container c = open(converted, Loads::converted);
        ASSERT_EQ(converted.size(), c.entries().size());
        for (size_t i = 0; i < converted.size(); ++i) {
            const Entry& e = c.entries()[i];
            EXPECT_EQ(as_listed(e), as_listed(whole.entries()[i]));
            if (e.damaged()) continue;
            if (converted[i].size() != static_cast<size_t>(*e.written_size)) {
                EXPECT_TRUE(converted[i].empty()) << e.record;
                EXPECT_TRUE(e.result == "stored" || e.result == "sg_image") << e.record;
                ++none;
            } else {
                EXPECT_EQ(converted[i], all[i]) << e.record;
            }
            EXPECT_EQ(c.read(e), all[i]) << e.record;
        }
    }
    EXPECT_GE(none, 3);  // the large entry, the SG image and the palette blocks
}

TEST(Library, FindsEntriesByOutputNameInAnyCase) {
    ScratchDir dir;
    write_pair(dir);
    const Container c = Container::open(dir / "CG.AGK", dir / "STAGE.BGK");
    const Entry* e = c.find("bstaq007");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "BSTAQ007");
    EXPECT_EQ(c.find("BSTAE004.KT2"), &c.entries()[3]);
    EXPECT_EQ(c.find("BSTAQ008"), nullptr);
    EXPECT_EQ(c.find(""), nullptr);
}

TEST(Library, RefusesWhatTheProgramsRefuse) {
    ScratchDir dir;
    write_pair(dir);
    write_data(dir);
    struct Case {
        const char* label;
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {"missing file", {"NONE.DAT"}, "index table"},
        {"no container extension", {"CG.TXT"}, "neither .xGK nor .DAT"},
        {"pair without its second", {"CG.AGK"}, "needs the conversion archive"},
        {"missing conversion archive", {"CG.AGK", "NONE.BGK"}, "conversion archive's directory"},
        {"name cut short by a NUL byte", {std::string("MAIN.DAT\0.DAT", 13)}, "NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            if (c.words.size() == 2)
                Container::open(dir / c.words[0], dir / c.words[1]);
            else
                Container::open(dir / c.words[0]);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // An entry is known by its fields too: a copy reads as the entry does,
    // another container's entry is none of these.
    {
        const Container pair = Container::open(dir / "CG.AGK", dir / "STAGE.BGK");
        const Container data = Container::open(dir / "MAIN.DAT");
        const Entry copy = pair.entries()[2];
        EXPECT_EQ(pair.read(copy), pair.read(pair.entries()[2]));
        EXPECT_THROW(pair.read(data.entries()[1]), Error);
    }
    // A damaged entry's read throws the reason the listing gives.
    ArchiveWriter far;
    far.add('Q', plain_data(10));
    far.set_record(1, 0, 0xFFFF00, 'Q', 100);
    far.write(dir / "STAGE.BGK");
    const Container c = Container::open(dir / "CG.AGK", dir / "STAGE.BGK");
    ASSERT_EQ(c.entries().size(), 2u);
    const Entry& damaged = c.entries()[1];
    ASSERT_TRUE(damaged.damaged());
    try {
        c.read(damaged);
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), *damaged.error);
    }
    EXPECT_THROW(c.raw(damaged), Error);
}

// pack in memory writes what varnex-tool pack writes, and the result opens
// with the new bytes in their entries and every other entry as it was.
TEST(Library, PackRoundTripsAndMatchesTheTool) {
    ScratchDir dir;
    write_pair(dir);
    write_data(dir);
    struct Case {
        std::vector<std::string> words;
        std::map<std::string, Bytes> files;
    } cases[] = {
        {{"CG.AGK", "STAGE.BGK"}, {{"BSTAQ007", plain_data(180, 9)}, {"BSTAF001", Bytes(900, 0x42)}}},
        {{"CG.AGK", "STAGE.BGK"}, {}},
        {{"MAIN.DAT"}, {{"readme.txt", bytes_of("hello again")}, {"NEW.TXT", bytes_of("added")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back() + " with " + std::to_string(c.files.size()) + " files");
        const Container base = open_in(dir, c.words);
        const PackResult packed = base.pack(c.files);
        ASSERT_TRUE(packed.proven()) << (packed.failure ? *packed.failure : packed.refusals.front());
        EXPECT_EQ(packed.changed + packed.added, static_cast<int>(c.files.size()));

        fs::remove_all(dir / "files");
        fs::remove_all(dir / "rebuilt");
        fs::create_directory(dir / "files");
        for (const auto& [name, bytes] : c.files) write_file(dir / ("files/" + name), bytes);
        std::vector<std::string> args = {"pack"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        args.insert(args.end(), {"files", "-o", "rebuilt"});
        const RunResult r = run_tool(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& [name, bytes] : packed.containers) EXPECT_EQ(bytes, read_file(dir / ("rebuilt/" + name))) << name;

        const Container again =
            c.words.size() == 2
                ? Container::open_memory({"CG.AGK", read_file(dir / "CG.AGK")},
                                       {"STAGE.BGK", packed.containers.at("STAGE.BGK")}, Texts::shift_jis)
                : Container::open_memory({"MAIN.DAT", packed.containers.at("MAIN.DAT")},
                                       {"MAIN.IDX", packed.containers.at("MAIN.IDX")}, Texts::shift_jis);
        for (const Entry& e : base.entries()) {
            const Entry* now = again.find(*e.name);
            ASSERT_NE(now, nullptr) << *e.name;
            const auto edited = c.files.find(*e.name);
            EXPECT_EQ(again.read(*now), edited != c.files.end() ? edited->second : base.read(e)) << *e.name;
        }
        for (const auto& [name, bytes] : c.files) {
            ASSERT_NE(again.find(name), nullptr) << name;
            EXPECT_EQ(again.read(*again.find(name)), bytes);
        }
    }
}

TEST(Library, PackRefusalsAreValues) {
    ScratchDir dir;
    write_pair(dir);
    const Container c = Container::open(dir / "CG.AGK", dir / "STAGE.BGK", Texts::shift_jis);
    const PackResult r = c.pack({{"BSTAQ007", {}}, {"BSTAQ002", plain_data(10)}, {"NOTES.TXT", bytes_of("x")}});
    EXPECT_FALSE(r.proven());
    EXPECT_TRUE(r.containers.empty());
    ASSERT_EQ(r.refusals.size(), 2u);
    EXPECT_EQ(r.refusals[0].rfind("BSTAQ00", 0), 0u) << r.refusals[0];
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("NOTES.TXT"), std::string::npos) << r.warnings[0];

    // The tool refuses the same entries for the same reasons.
    fs::create_directory(dir / "files");
    write_file(dir / "files/BSTAQ007", {});
    write_file(dir / "files/BSTAQ002", plain_data(10));
    write_file(dir / "files/NOTES.TXT", bytes_of("x"));
    const RunResult tool = run_tool({"pack", "CG.AGK", "STAGE.BGK", "files", "-o", "out"}, dir.path());
    EXPECT_EQ(tool.status, 1);
    for (const std::string& line : r.refusals) EXPECT_NE(tool.err.find(line), std::string::npos) << line;
}

// Containers used from several threads at once each give what they give
// alone, and containers opened and dropped leave nothing behind (the leak
// checker of the sanitizer build sees what would stay). Each type F entry
// takes the whole heap while it expands, which the sanitizer fills at
// every release: the rounds are few.
TEST(Library, ThreadsAndManyContainers) {
    ScratchDir dir;
    write_pair(dir);
    write_data(dir);
    const auto all_bytes = [](const Container& c) {
        std::vector<Bytes> out;
        for (const Entry& e : c.entries())
            if (!e.damaged()) out.push_back(c.read(e));
        return out;
    };
    const std::vector<Bytes> pair = all_bytes(Container::open(dir / "CG.AGK", dir / "STAGE.BGK"));
    const std::vector<Bytes> data = all_bytes(Container::open(dir / "MAIN.DAT"));
    std::vector<std::thread> threads;
    std::vector<int> agreed(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                const bool is_pair = (t + round) % 2 == 0;
                const Container c =
                    is_pair ? Container::open(dir / "CG.AGK", dir / "STAGE.BGK") : Container::open(dir / "MAIN.DAT");
                agreed[t] += all_bytes(c) == (is_pair ? pair : data);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int n : agreed) EXPECT_EQ(n, 4);

    const Bytes control = read_file(dir / "CG.AGK");
    const Bytes conversion = read_file(dir / "STAGE.BGK");
    for (int i = 0; i < 20; ++i) {
        const Container c = Container::open_memory({"CG.AGK", control}, {"STAGE.BGK", conversion});
        ASSERT_EQ(c.entries().size(), 7u);
        ASSERT_EQ(c.read(c.entries()[0]).size(), static_cast<size_t>(*c.entries()[0].written_size));
    }
}

}  // namespace
}  // namespace varnex::test
