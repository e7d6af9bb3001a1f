#include "platform/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace varnex {
namespace {

// Puts fd in place of standard input until the guard goes; standard input
// as it was (possibly closed) comes back.
class StdinFrom {
public:
    explicit StdinFrom(int fd) : fd_(fd), saved_(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)) {
        if (fd != STDIN_FILENO) ::dup2(fd, STDIN_FILENO);
    }
    ~StdinFrom() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDIN_FILENO);
            ::close(saved_);
        } else if (fd_ != STDIN_FILENO) {
            ::close(STDIN_FILENO);
        }
    }

private:
    int fd_;
    int saved_;
};

// A pipe holding bytes, its writing end closed.
int pipe_of(const std::string& bytes) {
    int p[2];
    if (::pipe(p) != 0) std::abort();
    if (!bytes.empty() && ::write(p[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(p[1]);
    return p[0];
}

int g_ready_calls = 0;
int g_waiting_at_ready = -1;

// Records how many bytes were still unread when the key became available.
void note_ready(void* calls) {
    ++*static_cast<int*>(calls);
    ::ioctl(STDIN_FILENO, FIONREAD, &g_waiting_at_ready);
}

TEST(Keyboard, PipeGivesOneByteAfterTheReadyCall) {
    const int fd = pipe_of("n\xFF");
    StdinFrom in(fd);
    g_ready_calls = 0;
    EXPECT_EQ(wait_and_read_key(note_ready, &g_ready_calls), 'n');
    EXPECT_EQ(g_ready_calls, 1);
    EXPECT_EQ(g_waiting_at_ready, 2) << "the key is still unread when on_ready runs";
    EXPECT_EQ(wait_and_read_key(nullptr), 0xFF) << "high bytes are codes, not end of input";
    EXPECT_EQ(wait_and_read_key(nullptr), -1);
    ::close(fd);
}

TEST(Keyboard, EndOfInputIsMinusOne) {
    const int fd = pipe_of("");
    StdinFrom in(fd);
    EXPECT_EQ(wait_and_read_key(nullptr), -1);
    ::close(fd);
}

TEST(Keyboard, ReadErrorIsMinusOne) {
    const int fd = ::open("/", O_RDONLY | O_DIRECTORY);  // readable by poll, read() fails
    ASSERT_GE(fd, 0);
    StdinFrom in(fd);
    EXPECT_EQ(wait_and_read_key(nullptr), -1);
    ::close(fd);
}

// On a terminal the key comes without Enter, Ctrl-C arrives as a code, and
// the settings come back afterwards. The writer thread types only once the
// terminal is in raw mode, and types a fallback key when the first was
// swallowed, so that a fault fails the test instead of hanging it.
TEST(Keyboard, TerminalReadsRawKeysAndRestoresItsSettings) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios before;
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);

    StdinFrom in(slave);
    for (const char key : {'\x03', 'y'}) {
        std::atomic<bool> done{false};
        std::thread typist([&] {
            using namespace std::chrono;
            const auto deadline = steady_clock::now() + seconds(5);
            struct termios now;
            while (steady_clock::now() < deadline && ::tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON))
                std::this_thread::sleep_for(milliseconds(1));
            (void)!::write(master, &key, 1);
            for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(milliseconds(2));
            if (!done) (void)!::write(master, "Q\n", 2);
        });
        const int got = wait_and_read_key(nullptr);
        done = true;
        typist.join();
        EXPECT_EQ(got, static_cast<unsigned char>(key));

        struct termios after;
        ASSERT_EQ(::tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        ::tcflush(slave, TCIFLUSH);
    }

    // Nothing was echoed back to the terminal.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char echo[16];
    EXPECT_LE(::read(master, echo, sizeof echo), 0);
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace varnex
