// The names of exported files: pattern names from loaded files made safe as
// one path component, the ".wav" rule, per-output names, loop-part names and
// the check that a path stands directly in the chosen folder.
#include "ExportFileNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VFoundation::SString;

// Calls the ExportFileNames functions directly on tables of literal inputs and compares the exact
// strings or verdicts, so no instrument, panel or dialog is involved. The rows stand on their own
// and keep no state between them. Ordinary names that must come back unchanged sit beside names
// that would otherwise alter the path.
TEST(ExportFileNames, PatternNamesBecomeOneSafeComponentAndOrdinaryNamesStayAsTheyAre)
{
    struct Case
    {
        std::string name, safe;
    };
    // The order of the steps shows in two rows. In "\t.." the tab is dropped first, so the dots
    // lead and go too; in "\0.." the NUL becomes an underscore, so the dots no longer lead and
    // stay. The NUL rows pass a length because a plain literal would end at the NUL.
    const Case cases[] = {
        {"Kick Groove", "Kick Groove"},
        {"Verse 2 (half-time) #3", "Verse 2 (half-time) #3"},
        {"Bass.wav", "Bass.wav"},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"}, // UTF-8 passes
        {"", ""},
        {"a/b", "a_b"},
        {"../../x", "_.._x"},
        {"/etc/passwd", "_etc_passwd"},
        {"..", ""},
        {".", ""},
        {"...hidden", "hidden"},
        {".a.b", "a.b"},
        {"tab\there", "tabhere"},
        {"new\nline\r", "newline"},
        {"\x1b[31mred", "[31mred"},
        {"del\x7f", "del"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {std::string("\0..", 3), "_.."},
        {"\t..", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportFileNames::SafeComponent(c.name), c.safe);
    }
}

TEST(ExportFileNames, OnePathGetsWavUnlessItsExtensionIsExactlyWavAndOutputsAppendTheirNames)
{
    struct Case
    {
        const char* answer;
        std::string path;
    };
    const Case single[] = {
        {"/x/All Mixdown.wav", "/x/All Mixdown.wav"}, {"/x/Take.aif", "/x/Take.aif.wav"},
        {"/x/Take.WAV", "/x/Take.WAV.wav"},           {"/x/All ", "/x/All .wav"},
        {"/x/Take.wav.bak", "/x/Take.wav.bak.wav"},   {"/x.wav/Take", "/x.wav/Take.wav"},
    };
    for (const Case& c : single)
    {
        // With the last argument true the output's name is not added: Master appears in none of
        // the expected paths.
        const auto paths = ExportFileNames::ComposePaths(SString(c.answer), {SString("Master")}, true);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].StdString(), c.path) << c.answer;
    }
    // Names are appended without a separator, so the space has to come from the answer itself.
    const auto stems =
        ExportFileNames::ComposePaths(SString("/x/Song "), {SString("Master"), SString("Sub output 3")}, false);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(stems[0].StdString(), "/x/Song Master.wav");
    EXPECT_EQ(stems[1].StdString(), "/x/Song Sub output 3.wav");
    EXPECT_TRUE(ExportFileNames::ComposePaths(SString("/x/All "), {}, false).empty());

    EXPECT_EQ(ExportFileNames::WithSuffix(SString("/x/Groove.wav"), "_start").StdString(), "/x/Groove_start.wav");
    EXPECT_EQ(ExportFileNames::WithSuffix(SString("/x/All .wav"), "_tail").StdString(), "/x/All _tail.wav");
}

TEST(ExportFileNames, APathMustStandDirectlyInTheChosenFolder)
{
    struct Case
    {
        const char *path, *folder;
        bool inside;
    };
    // Exportsx.wav shares the folder's leading text but is its sibling, so a bare prefix
    // comparison would not do. Single dots and a slash after the folder change nothing.
    const Case cases[] = {
        {"/home/u/Exports/All Mixdown.wav", "/home/u/Exports", true},
        {"/home/u/Exports/All Mixdown.wav", "/home/u/Exports/", true},
        {"/home/u/Exports/./x.wav", "/home/u/./Exports", true},
        {"/home/u/Exports/../../x.wav", "/home/u/Exports", false},
        {"/home/u/Exports/a/b.wav", "/home/u/Exports", false},
        {"/home/u/Exportsx.wav", "/home/u/Exports", false},
        {"/home/u/Exports/..", "/home/u/Exports", false},
        {"/home/u/Exports/", "/home/u/Exports", false},
        {"/home/u/x.wav", "", false},
        {"", "/home/u", false},
        {"/x.wav", "/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportFileNames::IsDirectlyInside(SString(c.path), SString(c.folder)), c.inside)
            << c.path << " in " << c.folder;
}

} // namespace
