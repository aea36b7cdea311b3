#pragma once
// The first look a program's entry takes at its command line, before any
// library starts: --help prints the usage, a word the program does not take
// is named and refused, so a mistyped option never goes unseen.

#include <cstdio>
#include <span>

namespace VFoundation {

struct CommandLineRules
{
    // Names the program in a refusal.
    const char* program = "";
    // What --help prints; a refusal repeats it after its own line.
    const char* usage = "";
    // Words that start one of the program's modes: the mode reads what
    // follows, so the look ends at the first of them.
    std::span<const char* const> modes;
    // Words that do not start with a dash (and a lone "-") are files to
    // open. Without files every word before a mode is refused.
    bool takesFiles = false;
};

// 0 after printing the usage for --help or -h; 2 after naming a word the
// rules do not take; -1 lets the run go on.
int CheckCommandLine(int argc, char** argv, const CommandLineRules& rules, std::FILE* out = stdout,
                     std::FILE* err = stderr);

} // namespace VFoundation
