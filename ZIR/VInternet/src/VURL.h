#pragma once
// Web addresses handed to the user's browser.

#include "SString.h"

#include <string>

namespace VInternet {

class VURL
{
public:
    // True for an absolute http or https address with a host and no control
    // characters or spaces.
    static bool IsWebAddress(const VFoundation::SString& address);
    // Opens a web address in the user's browser through the desktop's opener,
    // started with an argument vector (never a shell). False, and nothing
    // runs, for anything but a web address or when the opener cannot start.
    // Main thread.
    static bool OpenURL(const VFoundation::SString& address);
    // The program that opens addresses ("xdg-open" found on PATH by default);
    // empty restores the default. Tests point it at a recorder.
    static void SetOpenerProgram(const std::string& program);
};

} // namespace VInternet
