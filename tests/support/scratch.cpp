/*
 * Gives tests a temporary directory and runs programs in it as child processes. The public run
 * functions differ in binary and standard input and all end in run_binary, which connects three
 * pipes, spawns the child, exchanges data in a poll loop and then collects the exit status. A
 * failure to set up a run throws, while a failure of the program itself is reported in RunResult.
 */
#include "support/scratch.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace varnex::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X in place, so the string must be writable and end with them.
    std::string tmpl = (fs::temp_directory_path() / "varnex-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    // The calls below report through ec instead of throwing, since an exception leaving a
    // destructor ends the program. The walk yields a directory before the increment that opens it,
    // so the added owner rights are in place when it is entered.
    std::error_code ec;
    // Tests may leave directories without write permission behind.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::tree() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(path_))
        names.push_back(fs::relative(e.path(), path_).string() + (e.is_directory() ? "/" : ""));
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> program_environment(const std::vector<std::string>& env) {
    // Duplicates of inherited names are kept, and getenv finds the first match, so env must come
    // first. Setting only LANG in env changes nothing, because LC_ALL=C is still added and
    // outranks it.
    std::vector<std::string> out = env;
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("LC_ALL=", 0) == 0; }))
        out.push_back("LC_ALL=C");
    for (char** e = environ; *e != nullptr; ++e) out.push_back(*e);
    return out;
}

std::string varnex_binary() { return VARNEX_BINARY; }
std::string tool_binary() { return VARNEX_TOOL_BINARY; }

namespace {
RunResult run_binary(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& stdin_bytes, const std::vector<std::string>& env);
}  // namespace

RunResult run_varnex(const std::vector<std::string>& args, const std::string& cwd, const std::string& stdin_bytes,
                     const std::vector<std::string>& env) {
    return run_binary(varnex_binary(), args, cwd, stdin_bytes, env);
}

RunResult run_tool(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env) {
    return run_binary(tool_binary(), args, cwd, "", env);
}

RunResult run_program(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                      const std::vector<std::string>& env) {
    return run_binary(binary, args, cwd, "", env);
}

namespace {

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& stdin_bytes, const std::vector<std::string>& env) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps the original pipe ends out of the program; the copies made by dup2 at 0, 1
    // and 2 stay open. Otherwise the child would hold the write end of its own input and never see
    // it end.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The change of directory comes before the exec, so a relative binary path is resolved from
    // cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    std::vector<std::string> argv_strings{binary};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_strings = program_environment(env);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    pid_t pid;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // After this the parent closes the child's ends. If it kept a write end of out_pipe or
    // err_pipe, reading would never reach end of file and the loop below would not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn failed");

    // Feed standard input and drain both outputs together, so that no pipe fills.
    ::signal(SIGPIPE, SIG_IGN);
    RunResult result;
    size_t fed = 0;
    int in_fd = in_pipe[1];
    if (stdin_bytes.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    // The loop ends when both outputs are closed, not when the child exits; input still unsent by
    // then is dropped.
    while (out_open || err_open) {
        // poll skips negative descriptors and sets their revents to 0, so finished streams can
        // keep their slots.
        pollfd fds[3] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                         {err_open ? err_pipe[0] : -1, POLLIN, 0},
                         {in_fd, POLLOUT, 0}};
        ::poll(fds, 3, -1);
        char buf[65536];
        for (int k = 0; k < 2; ++k) {
            // A hangup also leads to a read, which returns any remaining data first and 0 only
            // once the pipe is empty.
            if (fds[k].revents == 0) continue;
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                (k == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            } else {
                (k == 0 ? out_open : err_open) = false;
            }
        }
        if (in_fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(in_fd, stdin_bytes.data() + fed, stdin_bytes.size() - fed);
            if (n > 0) fed += static_cast<size_t>(n);
            // A program may close its input early. With SIGPIPE ignored the write then returns -1,
            // which ends the feeding but not the run.
            if (n < 0 || fed == stdin_bytes.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) ::close(in_fd);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);

    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit status 3 is kept as 3, while death by SIGKILL, signal 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace

std::string sjis(const std::string& utf8) {
    iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    // A character takes at most 2 bytes in CP932 and at least 1 in UTF-8, so twice the input is
    // enough. For "abc" the buffer has 22 bytes, 19 stay unused, and the final resize leaves 3.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t src_left = utf8.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    const size_t r = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("not convertible to CP932: " + utf8);
    out.resize(out.size() - dst_left);
    return out;
}

}  // namespace varnex::test
