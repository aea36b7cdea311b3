/*
 * Checks the VPath text helpers against a table of expected results. Each PathCase names an
 * operation, a path, an argument and the expected text, and RunCase turns whatever that operation
 * returns into a std::string, so one comparison serves the whole table. Two separate tests cover
 * what does not fit a single row: the split of a path with more than a hundred components, and the
 * checked join, where both the returned flag and the folder string afterwards matter.
 */
#include "VObjectArray.h"
#include "VPath.h"
#include "VString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VFoundation;

namespace {

// Failure messages print the operation as a number counted from the top of this list: Extension is
// 0 and Break is 10. Inserting an entry shifts the numbers after it.
enum class Op
{
    Extension,
    HasExtension,       // argument: extension, case-sensitive
    HasExtensionNoCase, // argument: extension, ignoring case
    HasAnyExtension,
    DeleteExtension,
    AppendExtension,
    DeleteLastComponent,
    AppendComponent,
    LastComponent,
    DirectoryComponent,
    Break, // expected: components joined by "|"
};

// Holds only pointers to literals and owns nothing. The path and the argument may be null to test
// null input; expected must not be, because it is compared with a std::string. Operations without
// an argument carry "".
struct PathCase
{
    Op op;
    const char* path;
    const char* argument;
    const char* expected;
};

// The HasExtension cases pass c.path itself, so a null path reaches the C-string function under
// test; the other operations work on the SString built here.
std::string RunCase(const PathCase& c)
{
    const SString path(c.path);
    auto yes = [](bool b) { return std::string(b ? "true" : "false"); };
    switch (c.op)
    {
    case Op::Extension: return VPath::GetPathExtension(path).CString();
    case Op::HasExtension: return yes(VPath::CStringHasPathExtension(c.path, c.argument, false));
    case Op::HasExtensionNoCase: return yes(VPath::CStringHasPathExtension(c.path, c.argument, true));
    case Op::HasAnyExtension: return yes(VPath::CStringHasPathExtension(c.path));
    case Op::DeleteExtension:
    {
        // The deleting and appending helpers edit their string in place, so they work on a copy of
        // the const path, and the edited copy is the result.
        SString p(path);
        VPath::DeletePathExtension(p);
        return p.CString();
    }
    case Op::AppendExtension:
    {
        SString p(path);
        // The argument goes in as a raw pointer, which keeps null and "" apart: "kick" stays
        // "kick" with null but becomes "kick." with "".
        VPath::AppendPathExtension(p, c.argument);
        return p.CString();
    }
    case Op::DeleteLastComponent:
    {
        SString p(path);
        VPath::DeleteLastPathComponent(p);
        return p.CString();
    }
    case Op::AppendComponent:
    {
        SString p(path);
        VPath::AppendPathComponent(p, c.argument);
        return p.CString();
    }
    case Op::LastComponent: return VPath::GetLastPathComponent(path).CString();
    case Op::DirectoryComponent: return VPath::GetDirectoryComponent(path).CString();
    case Op::Break:
    {
        VObjectRef<VObjectArrayTmpl<VString>> parts = VPath::BreakPathIntoDirectoryComponents(path);
        std::string joined;
        for (uint64_t i = 0; i < parts->Count(); ++i)
        {
            // The bar goes before each component except the first, so three parts give two bars,
            // as in "Users|x|Documents".
            if (i) joined += '|';
            joined += parts->ObjectAtIndex(i)->CString();
        }
        return joined;
    }
    }
    // Each case above returns, so this is reached only for a value outside Op. No row expects "?",
    // so such a row fails.
    return "?";
}

} // namespace

TEST(VPathText, Operations)
{
    const char* none = nullptr;
    // GetPathExtension takes the text after the last dot even across a slash, so "a.b/c" gives
    // "b/c", while the has and delete operations treat that path as having no extension. A final
    // dot counts for HasAnyExtension although the extension text is empty, and a leading dot, as
    // in ".profile", does not count. The break rows drop empty components, so "a//b" and "a/b//"
    // both give "a|b".
    const PathCase cases[] = {
        {Op::Extension, "kick.wav", "", "wav"},
        {Op::Extension, "kit/kick", "", ""},
        {Op::Extension, "a.b/c", "", "b/c"},
        {Op::Extension, "kick.", "", ""},

        {Op::HasExtension, "kick.wav", "wav", "true"},
        {Op::HasExtension, "kick.WAV", "wav", "false"},
        {Op::HasExtensionNoCase, "kick.WAV", "wav", "true"},
        {Op::HasExtension, "kick.", "wav", "false"},
        {Op::HasExtension, "a.wav/kick", "wav", "false"},
        {Op::HasExtension, "/x.y/kick.wav", "wav", "true"},
        {Op::HasExtension, none, "wav", "false"},
        {Op::HasExtension, "kick.wav", none, "false"},

        {Op::HasAnyExtension, ".profile", "", "false"},
        {Op::HasAnyExtension, "a.b", "", "true"},
        {Op::HasAnyExtension, "a.", "", "true"},
        {Op::HasAnyExtension, "a.b/c", "", "false"},
        {Op::HasAnyExtension, "a.b\\c", "", "false"},
        {Op::HasAnyExtension, "abc", "", "false"},
        {Op::HasAnyExtension, none, "", "false"},

        {Op::DeleteExtension, "a/b.c", "", "a/b"},
        {Op::DeleteExtension, ".profile", "", ".profile"},
        {Op::DeleteExtension, "a.b/c", "", "a.b/c"},
        {Op::DeleteExtension, "kick.tar.gz", "", "kick.tar"},

        {Op::AppendExtension, "kick", "wav", "kick.wav"},
        {Op::AppendExtension, "kick", ".wav", "kick.wav"},
        {Op::AppendExtension, "kick", "", "kick."},
        {Op::AppendExtension, "kick", none, "kick"},

        {Op::DeleteLastComponent, "a/b/c", "", "a/b"},
        {Op::DeleteLastComponent, "/a", "", ""},
        {Op::DeleteLastComponent, "a", "", "a"},
        {Op::DeleteLastComponent, "C:\\x\\y/z", "", "C:\\x"}, // a backslash wins over "/"

        {Op::AppendComponent, "a", "b", "a/b"},
        {Op::AppendComponent, "a/", "b", "a/b"},
        {Op::AppendComponent, "a", "/b", "a/b"},
        {Op::AppendComponent, "", "b", "b"},
        {Op::AppendComponent, "a/", "/b", "a//b"},
        {Op::AppendComponent, "a\\", "b", "a\\b"},
        {Op::AppendComponent, "a", none, "a"},

        {Op::LastComponent, "a/b/c", "", "c"},
        {Op::LastComponent, "a/b/", "", ""},
        {Op::LastComponent, "kick.wav", "", "kick.wav"},

        {Op::DirectoryComponent, "/Users", "", ""},
        {Op::DirectoryComponent, "/Users/x", "", "/Users"},
        {Op::DirectoryComponent, "/a/b", "", "/a"},
        {Op::DirectoryComponent, "a", "", ""},
        {Op::DirectoryComponent, "C:\\x", "", "C:\\"},

        {Op::Break, "/Users/x/Documents/", "", "Users|x|Documents"},
        {Op::Break, "/a/b", "", "a|b"},
        {Op::Break, "a/b/", "", "a|b"},
        {Op::Break, "a/b//", "", "a|b"},
        {Op::Break, "a//b", "", "a|b"},
        {Op::Break, "/", "", ""},
        {Op::Break, "", "", ""},
        {Op::Break, "single", "", "single"},
    };
    // A mismatch does not stop the loop, so one run reports each failing row.
    for (const PathCase& c : cases)
        EXPECT_EQ(RunCase(c), c.expected) << "op " << static_cast<int>(c.op) << " path \"" << (c.path ? c.path : "(null)")
                                      << "\" argument \"" << (c.argument ? c.argument : "(null)") << '"';
}

TEST(VPathText, BreakKeepsHeadOfVeryLongPaths)
{
    std::string path = "head";
    // Makes 106 components: "head" and c0 to c104.
    for (int i = 0; i < 105; ++i) path += "/c" + std::to_string(i);
    VObjectRef<VObjectArrayTmpl<VString>> parts = VPath::BreakPathIntoDirectoryComponents(SString(path));
    // The split returns at most 101 parts here, and the surplus stays joined at the front: 106 -
    // 100 = 6 components share the first part, "head" to "c4". After that, index k holds c(k+4),
    // so index 100 holds c104. The count is asserted because the lines below index up to 100.
    ASSERT_EQ(parts->Count(), 101u);
    EXPECT_EQ(*parts->ObjectAtIndex(0), "head/c0/c1/c2/c3/c4");
    EXPECT_EQ(*parts->ObjectAtIndex(1), "c5");
    EXPECT_EQ(*parts->ObjectAtIndex(100), "c104");
}

TEST(VPathText, CheckedJoinRefusesEscapingNames)
{
    struct Case
    {
        const char* name;
        bool accepted;
    };
    // Dots are refused only when they are the whole name, "." or "..", so "..kick" and "kick..wav"
    // pass. A slash or backslash anywhere refuses the name, and so does an empty name.
    const Case cases[] = {
        {"kick.wav", true}, {"..kick", true}, {"kick..wav", true}, {".hidden", true},
        {"", false},        {".", false},     {"..", false},       {"/etc/passwd", false},
        {"sub/kick.wav", false}, {"../kick.wav", false}, {"..\\..\\kick.wav", false}, {"a\\b", false},
    };
    for (const Case& c : cases)
    {
        // A new folder for each name, since an accepted join changes it.
        SString folder("/data/Kit.samples");
        EXPECT_EQ(VPath::AppendPathComponentChecked(folder, SString(c.name)), c.accepted) << '"' << c.name << '"';
        // A refusal must also leave the folder as it was, so a caller that ignores the result does
        // not carry on with a half-joined path.
        if (c.accepted)
            EXPECT_EQ(folder, std::string("/data/Kit.samples/") + c.name);
        else
            EXPECT_EQ(folder, "/data/Kit.samples") << '"' << c.name << '"';
    }
    SString folder("/data");
    // The explicit length 3 puts the zero byte and the "b" after it into the std::string. Without
    // it the literal would end at the zero byte and the name tested would be plain "a".
    EXPECT_FALSE(VPath::AppendPathComponentChecked(folder, SString(std::string("a\0b", 3))));
    EXPECT_EQ(folder, "/data");
}
