/*
 * Runs CheckCommandLine over a table of word lists and compares its return value and the exact
 * text on both output streams. Two rule sets cover the two kinds of program: one that accepts mode
 * words and one that takes file names. Temporary files stand in for standard output and standard
 * error, so nothing has to be captured from the process.
 */
#include "VCommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace VFoundation;

namespace {

// Rewinds first, since the writes left the position at the end. It also closes the file, so it can
// be called once per file.
std::string ReadBack(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[512];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

constexpr const char* kModes[] = {"-encrypt", "-rootmode"};
constexpr CommandLineRules kWithModes{.program = "Tool", .usage = "usage: Tool\n", .modes = kModes};
constexpr CommandLineRules kWithFiles{
    .program = "Tool", .usage = "usage: Tool\n", .modes = {}, .takesFiles = true};

// Each word list against both kinds of program: the answer, and the word a
// refusal names (none: nothing on standard error).
TEST(CommandLine, HelpPrintsTheUsageAnUnknownWordIsNamedAndTheRestGoesOn)
{
    struct Case
    {
        const CommandLineRules* rules;
        std::vector<std::string> words;
        // -1 lets the program go on, 0 means that the usage was printed on request, 2 that a word
        // was refused.
        int answer;
        const char* named;
    } cases[] = {
        {&kWithModes, {}, -1, nullptr},
        {&kWithModes, {"--help"}, 0, nullptr},
        {&kWithModes, {"-h", "-x"}, 0, nullptr},
        {&kWithModes, {"-x", "--help"}, 2, "-x"},
        {&kWithModes, {"song.torva"}, 2, "song.torva"},
        {&kWithModes, {"-"}, 2, "-"},
        // The mode reads what follows it, --help and all.
        {&kWithModes, {"-encrypt", "--help", "-x"}, -1, nullptr},
        {&kWithModes, {"-rootmode", "-uid", "someone"}, -1, nullptr},
        {&kWithFiles, {"a.qvfdownload", "-", "b.qvfdownload"}, -1, nullptr},
        {&kWithFiles, {"a.qvfdownload", "--help"}, 0, nullptr},
        {&kWithFiles, {"a.qvfdownload", "--frobnicate"}, 2, "--frobnicate"},
        {&kWithFiles, {"-encrypt"}, 2, "-encrypt"},
    };
    // Words are judged from left to right and the first that decides wins: "-h -x" prints the
    // help, while "-x --help" is refused.
    for (const Case& c : cases)
    {
        std::string trace = c.rules->takesFiles ? "files:" : "modes:";
        for (const std::string& word : c.words) trace += " " + word;
        SCOPED_TRACE(trace);
        std::vector<std::string> words = {"Tool"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        // The pointers refer into the strings, so the word list must not change from here on.
        for (std::string& word : words) argv.push_back(word.data());
        // The closing null pointer follows the C convention for argv and is not part of the count
        // passed below.
        argv.push_back(nullptr);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(CheckCommandLine(int(words.size()), argv.data(), *c.rules, out, err), c.answer);
        EXPECT_EQ(ReadBack(out), c.answer == 0 ? "usage: Tool\n" : "");
        const std::string refusal = c.named ? "Tool: unknown argument \"" + std::string(c.named) + "\"\n" : "";
        // A refusal puts the usage after its message on the error stream; a help request prints it
        // on the output stream instead.
        EXPECT_EQ(ReadBack(err), c.named ? refusal + "usage: Tool\n" : "");
    }
}

} // namespace
