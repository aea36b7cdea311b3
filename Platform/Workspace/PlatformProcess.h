#pragma once
// Starting other programs on Linux: posix_spawn with an argument vector, never
// a shell, and reaping of the children once they end.

#include <string>
#include <sys/types.h>
#include <vector>

namespace VFoundation {

namespace Platform {

// Starts program with arguments (argv[0] is program itself) and the current
// environment; the child is remembered for reaping. 0 on failure, with errno
// left in error.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments, int& error);

// Collects every remembered child that has ended, without waiting; the count.
int ReapFinishedChildren();
// How many started children have not been reaped yet.
size_t PendingChildCount();

// The program to run for path: the path itself, or for an application bundle
// folder its binary in Contents/x86_64-linux/. Empty when there is none.
std::string ProgramForPath(const std::string& path);

} // namespace Platform

} // namespace VFoundation
