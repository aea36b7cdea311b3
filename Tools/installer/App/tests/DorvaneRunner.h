#pragma once
// The real installer program as a child of a test: its own argument list,
// the test's environment with some variables changed or removed, and its
// standard output and error read back apart.

#include "ScratchFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace DorvaneTest {

namespace fs = std::filesystem;

using TorvaTest::ReadWholeFile;

// The login of the user running the test.
inline std::string Login()
{
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? entry->pw_name : "";
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// With the folders it needs.
inline void WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    TorvaTest::WriteWholeFile(path, bytes);
}

// A value replaces the variable, nothing removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

struct Outcome
{
    int status = -1; // the exit status as the shell sees it (-1 is 255)
    std::string out;
    std::string err;
};

inline std::vector<std::string> EnvironmentWith(const Environment& changes)
{
    std::vector<std::string> list;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (!changes.count(name)) list.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value) list.push_back(name + "=" + *value);
    return list;
}

// Runs program to its end; the outputs go through files in scratch.
inline Outcome Run(const std::string& program, const std::vector<std::string>& arguments, const Environment& changes,
                   const fs::path& scratch)
{
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = EnvironmentWith(changes);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) return outcome;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.out = ReadWholeFile(out);
    outcome.err = ReadWholeFile(err);
    return outcome;
}

// A bundle of the test's own: Name.app/Contents/x86_64-linux/Dorvane, a copy
// of the real program (the relaunch resolves the running file, so a link
// would lead back to the build's), with the shipped Info.plist and icon.
inline std::string MakeBundle(const fs::path& folder, const std::string& name, const std::string& built)
{
    const fs::path bundle = folder / (name + ".app");
    const fs::path source = fs::path(built).parent_path().parent_path();
    fs::create_directories(bundle / "Contents/x86_64-linux");
    fs::copy(source / "Info.plist", bundle / "Contents/Info.plist");
    fs::copy(source / "Resources", bundle / "Contents/Resources", fs::copy_options::recursive);
    const fs::path program = bundle / "Contents/x86_64-linux/Dorvane";
    fs::copy_file(built, program);
    return program.string();
}

} // namespace DorvaneTest
