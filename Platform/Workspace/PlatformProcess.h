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

// Adds a child started elsewhere (a fork of our own) to the ones reaped here.
void RememberChild(pid_t pid);

// How a program run to its end went.
struct ProgramRun
{
    bool started = false;
    int error = 0; // errno when it did not start
    bool exited = false; // ended by exit, not by a signal
    int exitStatus = -1;
    bool outputTooLong = false; // wrote more than the limit; the rest was drained
    std::string output;
};

// Starts program with arguments as SpawnProgram does, reads its standard
// output through a pipe in pieces of at most 511 bytes until it ends and
// waits for it. Output past maximumOutput is read and thrown away, so the
// program is never left blocked on a full pipe. The child is not remembered
// for reaping: the status is collected here.
ProgramRun RunProgramToEnd(const std::string& program, const std::vector<std::string>& arguments,
                           size_t maximumOutput);

// The program that opens documents and addresses for the desktop: the one set
// here, else "xdg-open" found on PATH (empty when there is none). Tests point
// it at a recorder.
void SetOpenerProgram(const std::string& program);
std::string OpenerProgram();

// Collects every remembered child that has ended, without waiting; the count.
int ReapFinishedChildren();
// How many started children have not been reaped yet.
size_t PendingChildCount();

// The program to run for path: the path itself, or for an application bundle
// folder its binary in Contents/x86_64-linux/. Empty when there is none.
std::string ProgramForPath(const std::string& path);

} // namespace Platform

} // namespace VFoundation
