// A fresh directory per test, removed afterwards, and a runner for the real
// varnex binary.
#pragma once
#include <string>
#include <vector>

namespace varnex::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Names of the regular files and directories below the scratch
    // directory, relative to it, sorted ("out/ASTAF000.SGD").
    std::vector<std::string> tree() const;

private:
    std::string path_;
};

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs the varnex binary with args in directory cwd, standard input from
// stdin_bytes (closed at its end), and collects both output streams. The
// program runs in the C locale unless env ("NAME=value", added to the
// test's environment) names another.
RunResult run_varnex(const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& stdin_bytes = "", const std::vector<std::string>& env = {});

// The test's environment with env in front, and LC_ALL=C unless env sets
// LC_ALL: the program's bytes on standard output depend on the locale.
std::vector<std::string> program_environment(const std::vector<std::string>& env);

// Path of the varnex binary under test, and of varnex-tool.
std::string varnex_binary();
std::string tool_binary();

// Runs varnex-tool as run_varnex runs varnex.
RunResult run_tool(const std::vector<std::string>& args, const std::string& cwd,
                   const std::vector<std::string>& env = {});

// Runs another program (binary: its path) as run_varnex runs varnex.
RunResult run_program(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                      const std::vector<std::string>& env = {});

// The Shift-JIS bytes of a UTF-8 text (for comparing program output).
std::string sjis(const std::string& utf8);

}  // namespace varnex::test
