// Windows: the scratch directories and the runner of scratch.h through the
// wide calls. The program's arguments are CP932 texts, as on the DOS
// command line; they reach it as the UTF-16 command line that its own
// dos_arguments() turns back into those bytes. Names listed by tree() are
// CP932 too, so that the tests' expectations are the same bytes as on POSIX.
#include "support/scratch.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/win32/wide.h"

namespace varnex::test {

namespace fs = std::filesystem;

// Tries up to 100 random names of the form varnex-test-N, with N below 1000000000, and keeps the
// first directory it makes itself. An object therefore never adopts a directory that was there
// before, which matters because the destructor deletes the whole tree.
ScratchDir::ScratchDir() {
    // One generator serves the whole process, seeded once, so that objects made one after another
    // draw different names.
    static std::mt19937_64 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path dir = fs::temp_directory_path() / ("varnex-test-" + std::to_string(generator() % 1000000000));
        std::error_code ec;
        // True only when the directory was newly made. A name already taken and an error both give
        // false and lead to the next attempt.
        if (fs::create_directory(dir, ec)) {
            path_ = win32::narrow(dir.generic_wstring());
            return;
        }
    }
    throw std::runtime_error("no scratch directory");
}

// Filesystem errors go into ec instead of being thrown, since an exception leaving a destructor
// would end the test program.
ScratchDir::~ScratchDir() {
    std::error_code ec;
    const fs::path root(win32::widen(path_));
    // Tests may leave read-only files behind, which Windows will not delete.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    // Runs even when the loop above stopped early on an error. What cannot be deleted stays behind
    // without a report.
    fs::remove_all(root, ec);
}

// Gives paths relative to the root with forward slashes, and a directory's name ends in a slash: a
// file b.txt in a gives "a/" and "a/b.txt".
std::vector<std::string> ScratchDir::tree() const {
    std::vector<std::string> names;
    const fs::path root(win32::widen(path_));
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.push_back(win32::narrow(fs::relative(e.path(), root).generic_wstring()) + (e.is_directory() ? "/" : ""));
    // The order in which a directory is walked is unspecified. Sorting after the conversion orders
    // the names by their CP932 bytes.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes one level only. A directory that already exists counts as a failure too, because
// create_directory() then returns false.
void make_directory(const std::string& path) {
    if (!fs::create_directory(fs::path(win32::widen(path)))) throw std::runtime_error("cannot make the directory " + path);
}

namespace {

// CMake names the binaries by their build host's path; under wine the
// host's root is drive Z:.
std::string on_wine(const std::string& path) { return path.size() > 1 && path[0] == '/' ? "Z:" + path : path; }

}  // namespace

std::string varnex_binary() { return on_wine(VARNEX_BINARY); }
std::string tool_binary() { return on_wine(VARNEX_TOOL_BINARY); }

// Puts the caller's entries first, then LC_ALL=C unless the caller set it, then this process's own
// environment. Names are not merged, so one that is both given and inherited appears twice, the
// caller's before the other.
std::vector<std::string> program_environment(const std::vector<std::string>& env) {
    std::vector<std::string> out = env;
    // With position 0, rfind() can match only at the start, so this is a prefix test. It looks at
    // the caller's entries alone: an inherited LC_ALL does not keep the C locale from being added.
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("LC_ALL=", 0) == 0; }))
        out.push_back("LC_ALL=C");
    wchar_t* block = ::GetEnvironmentStringsW();
    // The block is a run of null-terminated strings ended by an empty one, and the + 1 steps over
    // each terminator. UTF-8 is used here because run_binary() widens the entries as UTF-8 again,
    // so characters outside CP932 get through.
    for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) out.push_back(win32::narrow(e, TextMode::utf8));
    ::FreeEnvironmentStringsW(block);
    return out;
}

namespace {

// One word of a command line as the C runtime splits it back.
std::wstring quoted(const std::wstring& word) {
    // Backslashes are literal unless a quote follows, so a word without blanks or quotes can stay
    // bare. An empty word must be written as a pair of quotes or it would vanish from the
    // arguments.
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    // Backslashes are held back and counted until the next character shows whether they must be
    // doubled.
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: two become five, which the runtime reads as
        // two backslashes and a literal quote. Before other characters they stay n.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows these, so they are doubled, or the last one would escape it: a
    // word ending in one backslash is written with two.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// Both ends are created inheritable and the parent's is then taken back. If the child inherited
// the write end of its own standard input, it would never see the end of that input.
void make_pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!::CreatePipe(&read_end, &write_end, &sa, 0)) throw std::runtime_error("CreatePipe failed");
    // Only the child's end is inherited.
    ::SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
}

// Reads until ReadFile fails, which is how a pipe reports that the last write handle has been
// closed.
void drain(HANDLE h, std::string& into) {
    char buf[65536];
    DWORD n = 0;
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) into.append(buf, n);
}

}  // namespace

namespace {

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& stdin_bytes, const std::vector<std::string>& env) {
    HANDLE in_r, in_w, out_r, out_w, err_r, err_w;
    make_pipe(in_r, in_w, true);
    make_pipe(out_r, out_w, false);
    make_pipe(err_r, err_w, false);

    // CreateProcessW gets no separate application name below, so the program is found from this
    // first word, which must be quoted like the rest.
    std::wstring command = quoted(win32::widen(binary));
    for (const std::string& a : args) command += L" " + quoted(win32::widen(a));

    std::wstring block;
    // Each entry carries its own null, and one more null after the loop ends the block.
    for (const std::string& e : program_environment(env)) block += win32::widen(e, TextMode::utf8) + L'\0';
    block += L'\0';

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_r;
    si.hStdOutput = out_w;
    si.hStdError = err_w;
    PROCESS_INFORMATION pi{};
    const std::wstring dir = win32::widen(cwd);
    // CreateProcessW may write into the command line, hence data() of a string that is not const.
    // Handle inheritance must be on for the three standard handles to reach the child. The
    // parent's copies of the child's ends are closed right afterwards, started or not: while it
    // held out_w or err_w open, drain() would never come to an end.
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(),
                                          dir.c_str(), &si, &pi);
    ::CloseHandle(in_r);
    ::CloseHandle(out_w);
    ::CloseHandle(err_w);
    if (!started) {
        ::CloseHandle(in_w);
        ::CloseHandle(out_r);
        ::CloseHandle(err_r);
        throw std::runtime_error("CreateProcessW failed");
    }

    // Standard input fed and both outputs drained at once, so that no pipe fills.
    RunResult result;
    // A failed write, as when the child exits without reading everything, just ends the feeding.
    // Closing in_w then gives the child its end of file, at once if there are no bytes to feed.
    std::thread feeder([&] {
        DWORD n = 0;
        size_t fed = 0;
        while (fed < stdin_bytes.size() &&
               ::WriteFile(in_w, stdin_bytes.data() + fed, static_cast<DWORD>(stdin_bytes.size() - fed), &n, nullptr))
            fed += n;
        ::CloseHandle(in_w);
    });
    // The two drains fill different strings of result, so they need no lock.
    std::thread err_reader([&] { drain(err_r, result.err); });
    drain(out_r, result.out);
    err_reader.join();
    feeder.join();
    ::CloseHandle(out_r);
    ::CloseHandle(err_r);

    ::WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    // Codes above 0x7FFFFFFF turn negative: an access violation, 0xC0000005, becomes -1073741819.
    result.status = static_cast<int>(code);
    return result;
}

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

std::string sjis(const std::string& utf8) {
    const std::wstring wide = win32::widen(utf8, TextMode::utf8);
    BOOL lost = FALSE;
    // This first call only measures; the second fills the buffer. Without best-fit mapping, a
    // character that CP932 has only a lookalike for sets lost instead of being swapped silently.
    // Empty text gives a length of 0 and comes back empty.
    const int n = ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                                        0, nullptr, &lost);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                          nullptr, &lost);
    if (lost) throw std::runtime_error("not convertible to CP932: " + utf8);
    return out;
}

}  // namespace varnex::test
