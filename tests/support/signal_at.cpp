// Preloaded into a program under test (LD_PRELOAD) to act at one exact
// system call: VARNEX_ACT_AT="CALL:N:ACTION" acts just before the N-th call
// of CALL (write, fsync, linkat, renameat) goes to the kernel. ACTION is a
// signal number sent to the process itself (it arrives at once unless the
// program holds it off), or "truncate=PATH" or "scribble=PATH", which cut
// the file at PATH to half its size or change every byte of it in place,
// or "plant=PATH", which creates PATH holding "planted\n", as another
// program might while the one under test runs, or "run=COMMAND", which
// runs COMMAND through the shell and waits for it (without this library).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Plan {
    std::string call;
    int at = 0;
    std::string action;
    int seen = 0;
};

Plan* plan() {
    static Plan* p = [] {
        const char* spec = std::getenv("VARNEX_ACT_AT");
        if (spec == nullptr) return static_cast<Plan*>(nullptr);
        std::string s = spec;
        const size_t a = s.find(':');
        const size_t b = s.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) return static_cast<Plan*>(nullptr);
        return new Plan{s.substr(0, a), std::atoi(s.substr(a + 1, b - a - 1).c_str()), s.substr(b + 1), 0};
    }();
    return p;
}

void change_file(const std::string& path, bool cut) {
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        if (cut) {
            if (::ftruncate(fd, st.st_size / 2) != 0) std::abort();
        } else {
            std::vector<char> bytes(static_cast<size_t>(st.st_size), 0x5A);
            if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
        }
    }
    ::close(fd);
}

void plant_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) std::abort();
    if (::pwrite(fd, "planted\n", 8, 0) != 8) std::abort();
    ::close(fd);
}

void run_command(const std::string& command) {
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("VARNEX_ACT_AT");
    if (std::system(command.c_str()) == -1) std::abort();
}

void before(const char* call) {
    Plan* p = plan();
    if (p == nullptr || p->call != call || ++p->seen != p->at) return;
    if (p->action.rfind("truncate=", 0) == 0)
        change_file(p->action.substr(9), true);
    else if (p->action.rfind("scribble=", 0) == 0)
        change_file(p->action.substr(9), false);
    else if (p->action.rfind("plant=", 0) == 0)
        plant_file(p->action.substr(6));
    else if (p->action.rfind("run=", 0) == 0)
        run_command(p->action.substr(4));
    else
        ::kill(::getpid(), std::atoi(p->action.c_str()));
}

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    before("write");
    return next(fd, buf, n);
}

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    before("fsync");
    return next(fd);
}

int linkat(int a, const char* b, int c, const char* d, int flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    before("linkat");
    return next(a, b, c, d, flags);
}

int renameat(int a, const char* b, int c, const char* d) {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    before("renameat");
    return next(a, b, c, d);
}
}
