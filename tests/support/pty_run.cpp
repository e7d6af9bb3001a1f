/*
 * Launches a program on a pseudo-terminal and lets a test drive it step by step. The constructor
 * sets up the terminal, forks and execs; after that the timed waits alternate a non-blocking check
 * of the child with a short pump, which appends what has arrived to the two output buffers. Once
 * the exit status is collected, the pid is neither waited for nor signalled again. The parent
 * keeps its own slave descriptor, so the settings stay readable after the program ends, until
 * hang_up closes both sides.
 */
#include "support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "support/scratch.h"

extern char** environ;

namespace varnex::test {
namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0, because poll takes a negative timeout as a wait without end.
int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// The master becomes non-blocking, while the slave, which serves as the program's standard
// streams, stays blocking. Close-on-exec keeps the original descriptors out of the program; the
// dup2 copies do not inherit it.
void set_flags(int fd, int flags) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | flags);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// A write into a pipe whose reader is gone must fail, not end the test.
void write_all_ignoring_sigpipe(int fd, const std::string& bytes) {
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace

PtyRun::PtyRun(const PtyLaunch& launch) {
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    set_flags(master_, O_NONBLOCK);
    set_flags(slave_, 0);
    struct termios t;
    ::tcgetattr(slave_, &t);
    // Changed before initial_ is read, so that later comparisons start from the settings the
    // program really met.
    t.c_oflag &= static_cast<tcflag_t>(~ONLCR);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::tcgetattr(slave_, &initial_);

    int err_pipe[2];
    int in_pipe[2] = {-1, -1};
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Without close-on-exec the program would hold the write end of its own input and never see
    // that input end.
    if (launch.stdin_bytes && ::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    // Everything the child needs is made before the fork.
    std::vector<std::string> argv_strings{launch.binary.empty() ? varnex_binary() : launch.binary};
    argv_strings.insert(argv_strings.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    // These pointers reach into argv_strings, which must not change from here until execve.
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = program_environment(launch.env);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::setsid();
        // TIOCSCTTY needs a session leader that has no terminal yet, which setsid has just made of
        // the child.
        if (launch.controlling_terminal) ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(launch.stdin_bytes ? in_pipe[0] : slave_, STDIN_FILENO);
        ::dup2(slave_, STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        // The test runner may ignore SIGPIPE or block signals; the program
        // must start with the dispositions a shell would give it.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Signals that dump core in the tests leave no core file behind.
        const struct rlimit no_core = {0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // A failed chdir or exec reaches wait_exit as 126 or 127; _exit leaves the exit handlers
        // and stream buffers copied from the test alone.
        if (::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    ::close(err_pipe[1]);
    // The parent's write end had to be closed first, or this pipe would never report its end.
    err_fd_ = err_pipe[0];
    set_flags(err_fd_, O_NONBLOCK);
    if (launch.stdin_bytes) {
        ::close(in_pipe[0]);
        write_all_ignoring_sigpipe(in_pipe[1], *launch.stdin_bytes);
        ::close(in_pipe[1]);
    }
}

PtyRun::~PtyRun() {
    // A child already collected is not killed, since its pid may belong to another process by now.
    if (pid_ > 0 && !reap(false)) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    if (err_fd_ >= 0) ::close(err_fd_);
}

// waitpid hands over a status only once, so it is kept and later calls return true at once. Exit
// code 3 gives 3, death by SIGKILL (9) gives 137.
bool PtyRun::reap(bool block) {
    if (status_ >= 0) return true;
    int st = 0;
    if (::waitpid(pid_, &st, block ? 0 : WNOHANG) != pid_) return false;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return true;
}

// One poll and at most one read of up to 4096 bytes per stream; callers loop for more. poll skips
// a descriptor of -1, so a closed stream needs no special case there.
void PtyRun::pump(int timeout_ms) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) <= 0) return;
    char buf[4096];
    if (master_ >= 0 && (fds[0].revents & POLLIN) != 0) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) out_.append(buf, static_cast<size_t>(n));
    }
    // Any event counts here, because a pipe whose writers are gone may report only POLLHUP. The
    // read then returns 0 and the descriptor is dropped, which ends the last loop in wait_exit.
    if (err_fd_ >= 0 && fds[1].revents != 0) {
        const ssize_t n = ::read(err_fd_, buf, sizeof buf);
        if (n > 0) {
            err_.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EAGAIN) {
            ::close(err_fd_);
            err_fd_ = -1;
        }
    }
}

bool PtyRun::read_until(const std::string& text, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const size_t at = out_.find(text, cursor_);
        if (at != std::string::npos) {
            cursor_ = at + text.size();
            return true;
        }
        const bool gone = reap(false);
        if (gone) {
            // The last output may still be queued after the exit. before starts out unequal so
            // that at least one read happens, and the loop ends when a pass adds nothing. A match
            // found now goes back to the top, where the cursor is moved.
            for (size_t before = out_.size() + 1; before != out_.size();) {
                before = out_.size();
                pump(0);
            }
            if (out_.find(text, cursor_) == std::string::npos) return false;
            continue;
        }
        if (remaining_ms(deadline) == 0) return false;
        // Slices of at most 20 ms let the loop notice an exit, which the master does not report
        // while the parent holds the slave open.
        pump(remaining_ms(deadline) < 20 ? remaining_ms(deadline) : 20);
    }
}

bool PtyRun::wait_for_key_mode(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        struct termios t;
        if (slave_ >= 0 && ::tcgetattr(slave_, &t) == 0 && (t.c_lflag & ICANON) == 0) return true;
        if (reap(false) || remaining_ms(deadline) == 0) return false;
        // Reading on keeps the program from blocking on a full terminal before it reaches its
        // prompt.
        pump(5);
    }
}

void PtyRun::send(const std::string& keys) {
    if (master_ < 0) return;
    size_t done = 0;
    while (done < keys.size()) {
        const ssize_t n = ::write(master_, keys.data() + done, keys.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void PtyRun::send_signal(int sig) {
    if (!reap(false)) ::kill(pid_, sig);
}

void PtyRun::send_signal_to_foreground(int sig) {
    const pid_t group = ::tcgetpgrp(master_);
    // Besides the error value -1 this keeps out 0, which killpg would take as the test's own
    // process group.
    if (group > 0) ::killpg(group, sig);
}

int PtyRun::wait_exit(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!reap(false)) {
        if (remaining_ms(deadline) == 0) return -1;
        pump(remaining_ms(deadline) < 20 ? remaining_ms(deadline) : 20);
    }
    // The terminal keeps what the program wrote; standard error ends with it.
    for (size_t before = out_.size() + 1; before != out_.size();) {
        before = out_.size();
        pump(0);
    }
    while (err_fd_ >= 0 && remaining_ms(deadline) > 0) pump(remaining_ms(deadline));
    return status_;
}

// Closing the master wakes the program's reads on its side before the
// kernel has finished hanging that side up, and a write in that moment still
// lands in the closed master's buffer. The program is held stopped across the
// close, so that it meets a terminal wholly gone, as a user's would be.
void PtyRun::hang_up() {
    bool held = false;
    if (pid_ > 0 && status_ < 0 && ::kill(pid_, SIGSTOP) == 0) {
        siginfo_t info{};
        // WNOWAIT: an exit seen here is still there for reap().
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        held = info.si_code == CLD_STOPPED;
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    // From here send returns at once, attributes throws and the destructor closes neither side
    // again.
    slave_ = master_ = -1;
    if (held) ::kill(pid_, SIGCONT);
}

struct termios PtyRun::attributes() const {
    struct termios t = {};
    if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0) throw std::runtime_error("tcgetattr failed");
    return t;
}

std::string fake_space_binary() { return VARNEX_FAKE_SPACE_BINARY; }

// Of the control characters only VMIN and VTIME count; a changed interrupt key, for one, goes
// unnoticed.
bool same_line_settings(const struct termios& actual, const struct termios& expected) {
    return actual.c_iflag == expected.c_iflag && actual.c_oflag == expected.c_oflag &&
           actual.c_lflag == expected.c_lflag && actual.c_cflag == expected.c_cflag &&
           actual.c_cc[VMIN] == expected.c_cc[VMIN] && actual.c_cc[VTIME] == expected.c_cc[VTIME];
}

std::string describe_line_settings(const struct termios& t) {
    char text[128];
    std::snprintf(text, sizeof text, "iflag %#o oflag %#o lflag %#o cflag %#o min %u time %u",
                  static_cast<unsigned>(t.c_iflag), static_cast<unsigned>(t.c_oflag), static_cast<unsigned>(t.c_lflag),
                  static_cast<unsigned>(t.c_cflag), static_cast<unsigned>(t.c_cc[VMIN]),
                  static_cast<unsigned>(t.c_cc[VTIME]));
    return text;
}

}  // namespace varnex::test
