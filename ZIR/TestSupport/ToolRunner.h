#pragma once
// Runs an outside tool (sox, python3) with a fixed argument vector, no shell.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace TestTools {

// The child's exit code, -1 where it ended by a signal. A signal the test
// process takes while it waits (a timer of a library it loaded) is not the
// child's end: the wait is asked again.
inline int WaitForChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) != pid)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return WaitForChild(pid);
}

// As Run, with standard output and standard error written to outputPath.
inline int RunWithOutput(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    return WaitForChild(pid);
}

inline std::string TempPath(const std::string& name)
{
    const char* root = std::getenv("TORVA_TEST_ROOT");
    return std::string(root ? root : "/tmp") + "/" + name;
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a Python script (given as text) with the arguments; 0 on success.
inline int RunPython(const std::string& name, const std::string& script, const std::vector<std::string>& arguments)
{
    const std::string path = TempPath(name + ".py");
    WriteText(path, script);
    std::vector<std::string> argv = {"/usr/bin/python3", path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Run(argv);
}

// The names a shared object defines in its dynamic symbol table, as `nm -D`
// lists them; false when nm fails.
inline bool ExportedSymbols(const std::string& binary, std::set<std::string>& names)
{
    const std::string listing = TempPath("exported-symbols.txt");
    if (RunWithOutput({"/usr/bin/nm", "-D", "--defined-only", binary}, listing) != 0) return false;
    std::istringstream lines(ReadText(listing));
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name) names.insert(name);
    }
    return true;
}

} // namespace TestTools
