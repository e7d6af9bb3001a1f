#include "output/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/messages.h"
#include "base/printable.h"
#include "platform/free_space.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

constexpr int64_t kPlenty = 1LL << 40;

// The measure the writer sees: one figure per call, the last one repeating.
// It also notes whether a watched file exists at each call, and can put an
// old file back after the first call, as a freshly inserted disk might hold.
std::vector<int64_t> g_figures;
std::vector<bool> g_watched_present;
std::string g_watch;
std::string g_put_back;

int64_t scripted_query(const std::string&) {
    const size_t n = g_watched_present.size();
    g_watched_present.push_back(!g_watch.empty() && fs::exists(g_watch));
    if (n == 0 && !g_put_back.empty()) write_file(g_put_back, bytes_of("stale"));
    return g_figures[std::min(n, g_figures.size() - 1)];
}

// Standard input from a pipe that holds keys and then ends; standard input
// as it was (possibly closed) comes back afterwards.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& keys) : saved_(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)) {
        int p[2];
        if (::pipe(p) != 0) std::abort();
        if (!keys.empty() && ::write(p[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            std::abort();
        ::close(p[1]);
        if (p[0] != STDIN_FILENO) {
            ::dup2(p[0], STDIN_FILENO);
            ::close(p[0]);
        }
    }
    ~StdinFrom() {
        if (saved_ < 0) {
            ::close(STDIN_FILENO);
            return;
        }
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

std::string dos(const std::string& host) {
    std::string out = host;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// Bytes that differ from their neighbours, so that a misplaced chunk shows.
Bytes counting(size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 253);
    return out;
}

const std::string kPrompt = std::string(msg::swap_short.sjis) + msg::swap_change.sjis + msg::swap_stop.sjis +
                            msg::swap_ask.sjis;
const std::string kAnswered = kPrompt + "\n\n";
const std::string kStopped = std::string(msg::conversion_stopped.sjis) + "\n";

struct Outcome {
    int result;
    std::string out;
    std::string err;
};

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "out");
        g_figures = {kPlenty};
        g_watched_present.clear();
        g_watch.clear();
        g_put_back.clear();
        query = scripted_query;
    }

    // The output directory as the program forms it: DOS text with a drive.
    std::string out_dir() const { return "C:" + dos(dir.path()) + "\\OUT\\"; }

    Outcome write(const std::string& name, const Bytes& data, const std::string& keys = "",
                  const std::string* directory = nullptr) {
        StdinFrom in(keys);
        CaptureStdout();
        CaptureStderr();
        ConsoleReporter reporter;
        OutputTarget out{directory ? *directory : out_dir(), query, TextMode::bytes, std::nullopt};
        const int result =
            write_output_file(reporter, out, name, data.data(), static_cast<int32_t>(data.size())) ? 1 : 0;
        Outcome o{result, GetCapturedStdout(), ""};
        o.err = GetCapturedStderr();
        return o;
    }

    size_t measures() const { return g_watched_present.size(); }

    ScratchDir dir;
    FreeSpaceQuery query = nullptr;
};

TEST_F(OutputFile, WritesBlocksOfAnySizeWhole) {
    for (const size_t size : {0u, 1u, 32767u, 32768u, 32769u, 65536u, 65537u, 100000u}) {
        const std::string name = "F" + std::to_string(size) + ".BIN";
        const Bytes data = counting(size);
        const Outcome o = write(name, data);
        EXPECT_EQ(o.result, 1) << size;
        EXPECT_EQ(o.out + o.err, "") << size;
        EXPECT_EQ(read_file(dir / ("out/" + name)), data) << size;
    }
}

TEST_F(OutputFile, ComparesFreeBytesWithTheSize) {
    struct Case {
        int64_t free_bytes;
        int32_t size;
        Space expected;
    } cases[] = {
        {-1, 0, Space::unknown},
        {0, 0, Space::enough},
        {100, 100, Space::enough},  // equal is enough
        {99, 100, Space::short_of_room},
        {kPlenty, INT32_MAX, Space::enough},
        {(5LL << 30), INT32_MAX, Space::enough},  // more than 4 GiB: no 32-bit wrap
        {(4LL << 30) + 10, 11, Space::enough},
    };
    for (const Case& c : cases) {
        g_figures = {c.free_bytes};
        const OutputDirectory handle(out_dir(), query);
        EXPECT_EQ(check_output_space(handle, c.size), c.expected) << c.free_bytes << " " << c.size;
    }
}

// Over one target, the count of the room spares the measure only while it
// leaves far more than the next file needs.
TEST_F(OutputFile, TheRoomIsMeasuredAgainWhereItMayRunShort) {
    struct Case {
        int64_t free_bytes;
        int files;
        size_t size;
        size_t measures;
    } cases[] = {
        {kPlenty, 5, 10000, 1},
        {kRoomToSpare + 5000, 4, 1000, 4},
        {kRoomToSpare + 5000, 3, 0, 3},
    };
    for (const Case& c : cases) {
        g_figures = {c.free_bytes};
        g_watched_present.clear();
        ConsoleReporter reporter;
        OutputTarget out{out_dir(), query, TextMode::bytes, std::nullopt};
        for (int i = 0; i < c.files; ++i) {
            const Bytes data = counting(c.size);
            EXPECT_TRUE(write_output_file(reporter, out, "F" + std::to_string(i), data.data(),
                                          static_cast<int32_t>(data.size())));
        }
        EXPECT_EQ(measures(), c.measures) << c.free_bytes << " " << c.size;
    }
}

TEST_F(OutputFile, FreeSpaceEqualToTheSizeNeedsNoPrompt) {
    const Bytes data = counting(5000);
    g_figures = {5000};
    const Outcome o = write("EXACT.BIN", data);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(read_file(dir / "out/EXACT.BIN"), data);

    g_figures = {4999};
    const Outcome short_by_one = write("SHORT.BIN", data, "n");
    EXPECT_EQ(short_by_one.result, 0);
    EXPECT_EQ(short_by_one.out, kAnswered + kStopped);
}

// The old file goes before the measure, so its room counts; the new file
// takes the spelling given.
TEST_F(OutputFile, ReplacesAnOldFileOfTheSameNameInAnyCase) {
    write_file(dir / "out/bstaf007.sgd", counting(9000));
    g_watch = dir / "out/bstaf007.sgd";
    const Outcome o = write("BSTAF007.SGD", bytes_of("new"));
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(g_watched_present, std::vector<bool>{false});
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/", "out/BSTAF007.SGD"}));
    EXPECT_EQ(read_file(dir / "out/BSTAF007.SGD"), bytes_of("new"));
}

// テ.SGD and ウ.SGD differ only in a second byte that looks like e and E:
// writing the one must not delete the other.
TEST_F(OutputFile, KeepsAFileWhoseNameDiffersInASecondByte) {
    const std::string u = dir / ("out/" + sjis("ウ") + ".SGD");
    write_file(u, bytes_of("u"));
    const Outcome o = write(sjis("テ") + ".SGD", bytes_of("te"));
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(read_file(u), bytes_of("u"));
    EXPECT_EQ(read_file(dir / ("out/" + sjis("テ") + ".SGD")), bytes_of("te"));
}

TEST_F(OutputFile, MissingOutputDirectoryFailsAtCreation) {
    query = nullptr;  // the real measure finds the nearest existing ancestor
    const std::string missing = dos(dir.path()) + "\\MISSING\\";
    const Outcome o = write("NAME.BIN", bytes_of("x"), "", &missing);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "varnex: " + missing + "NAME.BIN: No such file or directory\n");
}

TEST_F(OutputFile, FailedDeletionStopsBeforeTheMeasure) {
    fs::create_directories(dir / "out/name.bin");
    const Outcome o = write("NAME.BIN", bytes_of("x"));
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "varnex: " + out_dir() + "NAME.BIN: Is a directory\n");
    EXPECT_EQ(measures(), 0u);
    EXPECT_TRUE(fs::is_directory(dir / "out/name.bin"));
}

TEST_F(OutputFile, UnmeasurableSpaceStopsAfterTheDeletion) {
    write_file(dir / "out/OLD.BIN", bytes_of("old"));
    g_figures = {-1};
    const Outcome o = write("OLD.BIN", bytes_of("new"));
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, std::string(msg::space_unknown.sjis) + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.tree(), std::vector<std::string>{"out/"});
}

TEST_F(OutputFile, StopKeysAndEndOfInputEndThePrompt) {
    write_file(dir / "out/OLD.BIN", bytes_of("old"));
    g_figures = {10};
    for (const std::string keys : {"n", "N", "\x03", ""}) {
        const Outcome o = write("OLD.BIN", counting(11), keys);
        EXPECT_EQ(o.result, 0) << testing::PrintToString(keys);
        EXPECT_EQ(o.out, kAnswered + kStopped) << testing::PrintToString(keys);
        EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(measures(), 4u);
    EXPECT_EQ(dir.tree(), std::vector<std::string>{"out/"}) << "the old file is gone all the same";
}

// Any other key means another disk is in: the old file is deleted again
// there and the space measured again.
TEST_F(OutputFile, OtherKeysDeleteAndMeasureAgain) {
    for (const std::string keys : {"y", "Y", "\n", " ", "\x1B", "q"}) {
        g_figures = {10, kPlenty};
        g_watched_present.clear();
        g_watch = dir / "out/SWAP.BIN";
        g_put_back = g_watch;
        const Bytes data = counting(11);
        const Outcome o = write("SWAP.BIN", data, keys);
        EXPECT_EQ(o.result, 1) << testing::PrintToString(keys);
        EXPECT_EQ(o.out, kAnswered) << testing::PrintToString(keys);
        EXPECT_EQ(g_watched_present, (std::vector<bool>{false, false})) << testing::PrintToString(keys);
        EXPECT_EQ(read_file(dir / "out/SWAP.BIN"), data);
    }
}

TEST_F(OutputFile, PromptComesAgainWhileTheSpaceStaysShort) {
    g_figures = {10};
    const Outcome stopped = write("F.BIN", counting(11), "yYn");
    EXPECT_EQ(stopped.result, 0);
    EXPECT_EQ(stopped.out, kAnswered + kAnswered + kAnswered + kStopped);
    EXPECT_EQ(measures(), 3u);

    const Outcome ran_out = write("F.BIN", counting(11), "y");
    EXPECT_EQ(ran_out.result, 0);
    EXPECT_EQ(ran_out.out, kAnswered + kAnswered + kStopped);
    EXPECT_FALSE(fs::exists(dir / "out/F.BIN"));
}

TEST_F(OutputFile, RefusesNamesThatLeaveOrNameTheDirectory) {
    fs::create_directories(dir / "out/a");
    write_file(dir / "out/a/b", bytes_of("keep"));
    write_file(dir / "out/a:b", bytes_of("keep"));
    const auto before = dir.tree();
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"", ""},
        {".", "."},
        {"..", ".."},
        {"a/b", "a/b"},
        {"a:b", "a:b"},
        {"a\\b", "a\\b"},
        {"\\", "\\"},
        {"/etc/passwd", "/etc/passwd"},
        {"C:X.BIN", "C:X.BIN"},
        {"\x95/", "?/"},                  // a lead byte does not take a slash: alone, it shows as C1
        {"\x95:", "?:"},
        {"\x81\x81\\X", "\x81\x81\\X"},   // a backslash after a whole character
        {"a\x01/\x1B", "a?/?"},           // control bytes shown, not sent
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(is_unsafe_output_name(c.name)) << testing::PrintToString(c.name);
        const Outcome o = write(c.name, bytes_of("x"));
        EXPECT_EQ(o.result, 0) << testing::PrintToString(c.name);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "varnex: " + sjis("出力ファイル名が不正です(") + c.shown + ")\n")
            << testing::PrintToString(c.name);
    }
    EXPECT_EQ(measures(), 0u);
    EXPECT_EQ(dir.tree(), before) << "nothing deleted";
}

TEST_F(OutputFile, WritesUnusualNamesThatStayInTheDirectory) {
    for (const std::string name : {"\x95\x5C.SGD", "\x95\x5C", "..A", "A..", ".A", "A\x95", "\x1B[2J.BIN"}) {
        EXPECT_FALSE(is_unsafe_output_name(name)) << testing::PrintToString(name);
        const Outcome o = write(name, bytes_of("ok"));
        EXPECT_EQ(o.result, 1) << testing::PrintToString(name);
        EXPECT_EQ(read_file(dir / ("out/" + name)), bytes_of("ok")) << testing::PrintToString(name);
    }
}

TEST_F(OutputFile, ControlBytesOfTheNameAreShownAsQuestionMarks) {
    const std::string missing = dos(dir.path()) + "\\MISSING\\";
    const Outcome o = write("A\x1B]0;X\x07.BIN", bytes_of("x"), "", &missing);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.err, "varnex: " + missing + "A?]0;X?.BIN: No such file or directory\n");
}

TEST_F(OutputFile, DriveAloneOrNoDirectoryWritesIntoTheCurrentDirectory) {
    const std::string saved = fs::current_path().string();
    ASSERT_EQ(::chdir((dir / "out").c_str()), 0);
    const std::string drive = "A:";
    const std::string none;
    const Outcome a = write("ONE.BIN", bytes_of("1"), "", &drive);
    const Outcome b = write("TWO.BIN", bytes_of("2"), "", &none);
    ASSERT_EQ(::chdir(saved.c_str()), 0);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/", "out/ONE.BIN", "out/TWO.BIN"}));
}

// A file size limit stands in for a disk that fills up during the write:
// a write that crosses it is cut short, the next one fails with EFBIG.
TEST_F(OutputFile, DiskFullLeavesNoPartialFileAndNamesTheTotalSize) {
    struct Case {
        rlim_t limit;
        std::string message;
    } cases[] = {
        {40000, "write (70000)"},   // the second chunk comes back short
        {32768, "File too large"},  // the second chunk fails outright
    };
    for (const Case& c : cases) {
        struct rlimit saved;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = c.limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

        const Bytes data = counting(70000);
        const Outcome o = write("FULL.BIN", data);

        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);

        EXPECT_EQ(o.result, 0) << c.limit;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "varnex: " + out_dir() + "FULL.BIN: " + c.message + "\n");
        // Neither the name nor the temporary file holds the part written.
        EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/"})) << c.limit;
    }
}

}  // namespace
}  // namespace varnex::test
