#pragma once
// Running our own program again with administrator rights: the elevator
// program (pkexec unless the setting names another) starts
// "/usr/bin/env DISPLAY=... XAUTHORITY=... <tool> <arguments>" and reports
// through its exit status, so the caller waits for it. Only those two
// variables are handed on by us; the elevator itself decides the rest of the
// raised program's environment. Also the check that a file a raised program
// reads cannot be changed by another local user. Main thread.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace VFoundation {

namespace Platform {

// The setting naming the elevator program, and its value without it.
constexpr const char kElevatorProgramSetting[] = "VENDRASIL_ELEVATOR_PROGRAM";
constexpr const char kDefaultElevatorProgram[] = "/usr/bin/pkexec";
// The elevator's statuses for a dismissed and a refused (or failed) request.
constexpr int kElevationDismissed = 126;
constexpr int kElevationRefused = 127;

std::string ElevatorProgram();

// The running executable (/proc/self/exe), empty when it cannot be read.
std::string RunningExecutablePath();
// The executable path with its last component replaced by name (unchanged
// when it already is that name).
std::string SiblingExecutable(const std::string& executable, const std::string& name);

// True when the file, or the folder that holds it, may be written by its
// group or by others, or either is missing: a program that somebody else
// can replace is never raised.
bool IsWritableByOthers(const std::string& path);

// What the elevator is given: "/usr/bin/env", DISPLAY and XAUTHORITY as this
// process has them (each only when set), the tool and its arguments.
std::vector<std::string> ElevationArguments(const std::string& tool, const std::vector<std::string>& arguments);

struct ElevationRun
{
    bool started = false;
    int error = 0;       // errno when the elevator did not start
    int exitStatus = -1; // the elevator's status; -1 when it ended by a signal
};

// Starts the elevator with ElevationArguments and waits for it to end.
ElevationRun RunElevated(const std::string& tool, const std::vector<std::string>& arguments);

// True when path and every folder from it up to base (base included) is a
// real file or folder (no link), owned by root or by uid, and not writable
// by group or others. Path must lie inside base.
bool IsProtectedFromOtherUsers(const std::string& path, const std::string& base, uid_t uid);
// The same for an open file (what was really opened).
bool IsProtectedFromOtherUsers(int descriptor, uid_t uid);

} // namespace Platform

} // namespace VFoundation
