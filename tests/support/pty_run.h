// Runs a program on a pseudo-terminal, so that tests can answer a prompt key
// by key and look at the terminal's settings while and after it waits.
// Every wait has a deadline: a program that hangs fails the test instead of
// blocking the run.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <vector>

namespace varnex::test {

struct PtyLaunch {
    std::string binary;               // empty: the varnex binary under test
    std::vector<std::string> args;    // after the program name
    std::string cwd;
    std::vector<std::string> env;     // "NAME=value", added to the test's own environment
    // Standard input is the terminal unless this is set; then it is a pipe
    // that carries these bytes and is closed after them.
    std::optional<std::string> stdin_bytes;
    // Off: the terminal is not the program's controlling terminal, so that
    // a hang-up reaches it only as the end of its input, not as SIGHUP.
    bool controlling_terminal = true;
};

class PtyRun {
public:
    static constexpr int kTimeoutMs = 10000;

    // Starts the program with standard output (and input, see PtyLaunch) on
    // the terminal, which it takes as its controlling terminal, and standard
    // error on a pipe. The terminal starts with the usual line settings
    // except that output newlines are not turned into CR LF, so the bytes
    // read are the bytes the program wrote.
    explicit PtyRun(const PtyLaunch& launch);
    ~PtyRun();  // kills the program if it is still running
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Reads until text shows up after the point the previous successful call
    // stopped at, and moves that point behind it. False on timeout or exit.
    bool read_until(const std::string& text, int timeout_ms = kTimeoutMs);
    // Waits until the terminal is out of canonical mode, that is until the
    // program waits for a single key. False on timeout or exit.
    bool wait_for_key_mode(int timeout_ms = kTimeoutMs);
    void send(const std::string& keys);
    void send_signal(int sig);
    // To the terminal's foreground process group (a job that a shell started).
    void send_signal_to_foreground(int sig);
    // Waits for the end of the program, reading its output meanwhile; the
    // exit status, 128 + signal, or -1 on timeout.
    int wait_exit(int timeout_ms = kTimeoutMs);
    // Closes the terminal's master side: the program's terminal hangs up.
    void hang_up();

    const std::string& out() const { return out_; }  // everything read from the terminal
    const std::string& err() const { return err_; }  // everything read from standard error
    // The terminal's settings at the start, and now (the terminal outlives
    // the program, so this also works after its end).
    const struct termios& initial_attributes() const { return initial_; }
    struct termios attributes() const;

private:
    void pump(int timeout_ms);
    bool reap(bool block);

    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int err_fd_ = -1;
    int status_ = -1;
    std::string out_;
    std::string err_;
    size_t cursor_ = 0;
    struct termios initial_ {};
};

// Whether the line settings that a key prompt may change (canonical mode,
// echo, signal keys, flow control, CR translation, read minimum and time)
// are as in expected.
// The test driver that runs varnex with its free-space figure read from the
// file named by the environment variable VARNEX_TEST_FREE_SPACE.
std::string fake_space_binary();

bool same_line_settings(const struct termios& actual, const struct termios& expected);
std::string describe_line_settings(const struct termios& t);

}  // namespace varnex::test
