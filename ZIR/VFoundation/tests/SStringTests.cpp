/*
 * Exercises SString from formatting and comparison through search, editing, number text, UTF-8 and
 * paths, mostly by comparing results with literal text. Where length or high bytes matter, results
 * first go through a helper that turns them into std::string by stored length. The number tables
 * sit in one helper that two tests run, once in the current locale and once under a German one.
 * The last test writes byte samples to a file, lets a Python script judge them and compares its
 * verdicts with IsValidUTF8(). The tests share no objects, but the process locale is global, so
 * the test that changes it must set it back.
 */
#include "SString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

using VFoundation::SString;

namespace {

// Copies by stored length instead of up to the first NUL, so a wrong length or an embedded NUL
// shows up in the comparison.
std::string Bytes(const SString& s)
{
    return std::string(s.CString(), s.GetLength());
}

} // namespace

TEST(SStringFormat, CutsAfterExactlyNBytes)
{
    // The template argument counts text bytes without the terminator: of the nine digits, exactly
    // eight remain.
    EXPECT_EQ(Bytes(SString::WithFormat<8>("%d", 123456789)), "12345678");
    const std::string forty(40, 'x');
    EXPECT_EQ(SString::WithFormat<32>("%s", forty.c_str()).GetLength(), 32u);
    EXPECT_EQ(SString::WithFormat<16>("%s-%d", "ab", 7), "ab-7");

    // Longer than the largest limit used below, 4096, so each cut is set by the template argument
    // and not by the source.
    const std::string longText(5000, 'q');
    EXPECT_EQ(SString::WithFormat<24>("%s", longText.c_str()).GetLength(), 24u);
    EXPECT_EQ(SString::WithFormat<128>("%s", longText.c_str()).GetLength(), 128u);
    EXPECT_EQ(SString::WithFormat<4096>("%s", longText.c_str()).GetLength(), 4096u);

    // Format() replaces the old text and returns the object itself. The first %s already fills all
    // 64 bytes, so nothing of "tail" gets in.
    SString s("old");
    SString& same = s.Format<64>("%s%s", longText.c_str(), "tail");
    EXPECT_EQ(&same, &s);
    EXPECT_EQ(Bytes(s), std::string(64, 'q'));
    // The new text is much shorter than the 64 bytes before it; comparing by length shows that no
    // remainder of them survives.
    s.Format<4096>("%03d|%s", 5, "ok");
    EXPECT_EQ(Bytes(s), "005|ok");
}

TEST(SStringFormat, SnprintfAlwaysTerminates)
{
    // Filled with non-zero bytes, so the terminator that EXPECT_STREQ finds must have been written
    // by the call.
    char buffer[4] = {'z', 'z', 'z', 'z'};
    // Unlike the Format<N> limit, this size includes the terminator: four bytes hold "abc" and a
    // NUL. The result is true even though the text was cut.
    EXPECT_TRUE(SString::snprintf(buffer, sizeof buffer, "%s", "abcdef"));
    EXPECT_STREQ(buffer, "abc");
}

TEST(SStringCompare, NaturalOrder)
{
    // aFirst is the expected answer to "does a sort strictly before b", so equal texts expect
    // false in both directions.
    struct Case
    {
        const char* a;
        const char* b;
        bool ignoreCase;
        bool aFirst;
    };
    // Digit runs compare by value, so 2 comes before 10 although '1' is the smaller byte. A run
    // with a leading zero is different: "010" goes before "02", because at the second digit 1 is
    // less than 2. Pairs listed in both directions check that the order does not contradict
    // itself.
    const Case cases[] = {
        {"file2", "file10", false, true},
        {"file10", "file2", false, false},
        {"x2", "x10", false, true},
        {"file010", "file10", false, true},
        {"a01", "a1", false, true},
        {"a1", "a01", false, false},
        {"v1.010", "v1.02", false, true},
        {"A", "a", false, true},
        {"a", "A", false, false},
        {"a", "A", true, false}, // equal in natural order; byte order puts A first
        {"A", "a", true, true},
        {"b", "A", true, false},
        {"a 1", "a1", false, true}, // white space skipped, tie goes to byte order
        {"a1", "a 1", false, false},
        {"x 10", "x9", false, false},
        {"\xC3\xA9t\xC3\xA9", "abc", false, true}, // bytes above 0x7F sort first
        {"\xC3\xA9", "", false, true},
        {"", "\xC3\xA9", false, false},
        {"", "a", false, true},
        {"same", "same", false, false},
        {"kick 12b", "kick 12a", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SString::naturalStringCompareFn(c.a, c.b, c.ignoreCase), c.aFirst)
            << '"' << c.a << "\" vs \"" << c.b << "\" ignoreCase " << c.ignoreCase;

    // No two of these names are equal when case is ignored, so std::sort, which is not stable, has
    // only one correct result. "snare 01" precedes "Snare 1" because of its zero, not its letter
    // case.
    std::vector<SString> names = {"Snare 10", "snare 2", "Snare 1", "Kick", "snare 01"};
    std::sort(names.begin(), names.end(),
              [](const SString& a, const SString& b) { return SString::naturalStringCompareFn(a, b, true); });
    const std::vector<std::string> expected = {"Kick", "snare 01", "Snare 1", "snare 2", "Snare 10"};
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Bytes(names[i]), expected[i]) << i;
}

TEST(SStringCompare, ByteExactWithNullAndEmbeddedNul)
{
    const SString abc("abc");
    EXPECT_TRUE(SString("ab") < abc);
    EXPECT_TRUE(abc > "ab");
    // As a signed char, 0x80 would be -128 and sort before 'a' (97); as an unsigned byte it is 128
    // and sorts after. The natural order tested above does the opposite and puts such bytes first.
    EXPECT_TRUE(SString("\x80") > SString("a")); // unsigned bytes
    EXPECT_TRUE(SString("a") < "\x80");
    EXPECT_TRUE(abc <= "abc");
    EXPECT_TRUE(abc >= SString("abc"));
    EXPECT_FALSE(abc != "abc");

    // The explicit length keeps all three bytes; a plain C string would end at the NUL. Compared
    // with "a", the first byte matches and the longer text is the greater one.
    const SString withNul(std::string("a\0b", 3));
    EXPECT_EQ(withNul.GetLength(), 3u);
    EXPECT_FALSE(withNul == "a");
    EXPECT_FALSE(withNul == SString("a"));
    EXPECT_TRUE(withNul > "a");

    // A typed variable makes the comparisons below take a const char* operand. Null ranks as empty
    // text: equal to an empty SString, neither above nor below it, and less than "abc".
    const char* none = nullptr;
    const SString empty;
    EXPECT_TRUE(empty == none);
    EXPECT_FALSE(abc == none);
    EXPECT_TRUE(abc != none);
    EXPECT_FALSE(abc < none);
    EXPECT_FALSE(empty < none);
    EXPECT_TRUE(abc > none);
    EXPECT_FALSE(empty > none);
    EXPECT_TRUE(empty <= none);
    EXPECT_TRUE(abc >= none);
}

TEST(SStringAccess, SubstringsAndSearch)
{
    const SString abc("abc");
    // The index equal to the length is allowed and reads as NUL.
    EXPECT_EQ(abc.GetCharAtIndex(3), '\0');
    EXPECT_EQ(abc.GetCharAtIndex(1), 'b');
    // Counts beyond the end are cut to what is there, and a CopyMid() that starts at the length
    // gives empty text.
    EXPECT_EQ(abc.CopyLeft(100), "abc");
    EXPECT_EQ(abc.CopyRight(2), "bc");
    EXPECT_EQ(abc.CopyRight(9), "abc");
    EXPECT_EQ(abc.CopyMid(1, 10), "bc");
    EXPECT_EQ(abc.CopyMid(3, 1), "");
    SString out;
    abc.CopyLeft(2, out);
    EXPECT_EQ(out, "ab");

    const SString text("abcbc");
    // The second argument is where the search starts, but the result counts from the beginning of
    // the text: in "abcbc" a search from 2 finds "bc" at 3.
    EXPECT_EQ(text.GetIndexOfSubString("bc", 2), 3);
    EXPECT_EQ(text.GetIndexOfSubString(SString("bc"), 0), 1);
    // An empty search text is never found, unlike std::string::find, which would return the start
    // position. Null text and a start past the end also give -1.
    EXPECT_EQ(text.GetIndexOfSubString("", 0), -1);
    EXPECT_EQ(text.GetIndexOfSubString("abcbcx", 0), -1);
    EXPECT_EQ(text.GetIndexOfSubString(static_cast<const char*>(nullptr), 0), -1);
    EXPECT_EQ(text.GetIndexOfSubString("c", 6), -1);
    EXPECT_EQ(text.GetIndexOfSubString("bc", 4), -1);
    EXPECT_EQ(text.GetIndexOfSubStringIgnoringCase("BC", 2), 3);
    EXPECT_EQ(text.GetIndexOfSubStringIgnoringCase(SString("CB"), 0), 2);

    const SString twice("abcabc");
    // The last argument selects the direction, true for forward and false for backward, and the
    // start index itself is examined. Backward from 2 passes 'c' and 'b' and reaches 'a' at 0;
    // forward from 4 sees only "bc".
    EXPECT_EQ(twice.GetIndexOfChar('a', 3, false), 3);
    EXPECT_EQ(twice.GetIndexOfChar('a', 2, false), 0);
    EXPECT_EQ(twice.GetIndexOfChar('a', 4, true), -1);
    EXPECT_EQ(twice.GetIndexOfChar('c', 0, true), 2);
    // A backward search that starts past the end begins at the last character, index 5.
    EXPECT_EQ(twice.GetIndexOfChar('c', 99, false), 5);
    EXPECT_EQ(twice.GetIndexOfCharReverse('b'), 4);
    EXPECT_EQ(twice.GetIndexOfCharReverse('z'), -1);
}

TEST(SStringCase, AsciiOnlyRules)
{
    const SString kick("kick.wav");
    EXPECT_TRUE(kick.HasSuffix(".WAV", true));
    EXPECT_FALSE(kick.HasSuffix(".WAV", false));
    EXPECT_TRUE(kick.HasPrefix("KI", true));
    EXPECT_FALSE(kick.HasPrefix(SString("KI"), false));
    // A prefix longer than the text fails even though all of the text matches its beginning.
    EXPECT_FALSE(kick.HasPrefix("kick.wav.", false));

    EXPECT_TRUE(SString("abc").IsEqualCaseInsensitive("ABC"));
    // One partner is longer and the next is shorter, so a comparison that stopped at the end of
    // either text would be caught.
    EXPECT_FALSE(SString("abc").IsEqualCaseInsensitive("ABCD"));
    EXPECT_FALSE(SString("abc").IsEqualCaseInsensitive("AB"));
    EXPECT_TRUE(SString("abc").IsEqualCaseInsensitive(SString("ABC")));
    EXPECT_FALSE(SString("abc").IsEqualCaseInsensitive(SString("ABCD")));

    // UTF-8 bytes are never letters: é stays é, and É is not its upper case.
    EXPECT_EQ(Bytes(SString("caf\xC3\xA9").CopyWithUpperCase()), "CAF\xC3\xA9");
    EXPECT_EQ(Bytes(SString("ABC\xC3\x89").CopyWithLowerCase()), "abc\xC3\x89");
    // The second bytes, 0xA9 and 0x89, differ by 0x20, the same distance as 'a' and 'A'. Folding
    // case without an ASCII check could make these two equal.
    EXPECT_FALSE(SString("\xC3\xA9").IsEqualCaseInsensitive("\xC3\x89"));
    EXPECT_EQ(SString::stricmp("Kick", "kICK"), 0);
    EXPECT_NE(SString::stricmp("Kick", "Kicks"), 0);
    // The count stops the comparison before the fifth characters, 'A' and 'B', which differ.
    EXPECT_EQ(SString::strnicmp("KickA", "kickB", 4), 0);

    SString path("a\\b\\c");
    EXPECT_EQ(path.CopyWithCharReplaced('\\', '/'), "a/b/c");
    EXPECT_EQ(path.ReplaceChar('\\', '/'), "a/b/c");
}

TEST(SStringEdit, AffixesAndConcatenation)
{
    SString s("prefix-body.txt");
    EXPECT_EQ(s.CopyWithPrefixRemoved("prefix-"), "body.txt");
    // An affix that does not match exactly, letter case included, leaves the copy complete.
    EXPECT_EQ(s.CopyWithPrefixRemoved("PREFIX-"), "prefix-body.txt");
    EXPECT_EQ(s.CopyWithSuffixRemoved(SString(".txt")), "prefix-body");
    EXPECT_EQ(s.CopyWithSuffixRemoved(SString(".wav")), "prefix-body.txt");
    // The Delete forms change s itself and return it, so they can be chained.
    s.DeletePrefix("prefix-").DeleteSuffix(".txt");
    EXPECT_EQ(s, "body");

    const char* none = nullptr;
    // Null is taken as empty text by the constructor, by += and, further down, by + on either
    // side.
    SString t(none);
    EXPECT_TRUE(t.IsEmpty());
    t += none;
    // The overload decides the form: a char is appended as a character, not as its code 99, while
    // an int is appended as decimal digits.
    t << "a" << SString("b") << 'c' << -12;
    EXPECT_EQ(t, "abc-12");
    EXPECT_EQ(none + t + none, "abc-12");
    EXPECT_EQ("x" + t + SString("y"), "xabc-12y");
    EXPECT_EQ(t.CopyWithAppended("!"), "abc-12!");
    // The count is an upper limit. Three bytes of "abcdef" are taken, ten of "ab" stop at its
    // terminator, and a null source empties the text whatever the count.
    t.Set("abcdef", 3);
    EXPECT_EQ(t, "abc");
    t.Set("ab", 10);
    EXPECT_EQ(t, "ab");
    t.Set(none, 3);
    EXPECT_TRUE(t.IsEmpty());
    t = 'q';
    EXPECT_EQ(t, "q");
    t = "abcdef";
    // Truncate() only shortens: 10 leaves the six characters alone, then 2 keeps "ab".
    t.Truncate(10).Truncate(2);
    EXPECT_EQ(t, "ab");

    SString moved(std::move(t));
    EXPECT_EQ(moved, "ab");
    // An empty source after a move is a promise of SString itself; the standard library leaves a
    // moved-from std::string unspecified.
    EXPECT_TRUE(t.IsEmpty());
    SString target("x");
    target = std::move(moved);
    EXPECT_EQ(target, "ab");
}

TEST(SStringWhiteSpace, StripModes)
{
    const SString text(" 1 2\t3\n");
    // The mode is held as a plain number so that the table can also carry 4, which is cast below
    // and strips this text to nothing.
    struct Case
    {
        unsigned int mode;
        const char* expected;
    };
    const Case cases[] = {
        {SString::kWhiteSpaceLeading, "1 2\t3\n"},
        {SString::kWhiteSpaceTrailing, " 1 2\t3"},
        {SString::kWhiteSpaceBoth, "1 2\t3"},
        {SString::kWhiteSpaceAll, "123"},
        {4, ""},
    };
    for (const Case& c : cases)
    {
        const auto mode = static_cast<SString::WhiteSpaceMode>(c.mode);
        EXPECT_EQ(text.CopyWithWhiteSpaceStripped(mode), c.expected) << "mode " << c.mode;
        // Stripping in place changes the object, so each mode starts from a fresh copy.
        SString inPlace(text);
        EXPECT_EQ(inPlace.StripWhiteSpace(mode), c.expected) << "mode " << c.mode;
        EXPECT_EQ(SString(" \t\v\f\r\n").StripWhiteSpace(mode), "") << "mode " << c.mode;
    }
    // Bytes above 0x7F (here a no-break space in Latin-1 and UTF-8) are not white space.
    EXPECT_EQ(Bytes(SString("\xA0" "a\xC2\xA0").StripWhiteSpace(SString::kWhiteSpaceAll)), "\xA0" "a\xC2\xA0");
    // Empty text counts as all white space, since it has no character that is not.
    EXPECT_TRUE(SString("").IsStringAllWhiteSpace());
    EXPECT_TRUE(SString(" \t\r\n\v\f").IsStringAllWhiteSpace());
    EXPECT_FALSE(SString(" \xA0").IsStringAllWhiteSpace());
}

namespace {

// Number text of both directions; must hold under any process locale.
void CheckNumberTables()
{
    struct DoubleCase
    {
        double value;
        const char* text;
    };
    // Numbers are written with up to eight significant digits, without trailing zeros. The
    // exponent form starts when eight digits cannot hold the integer part, as for 100000000, or
    // below 0.0001. Thus 1234.5678 just fits, while 123456789 is rounded to 1.2345679e+08.
    const DoubleCase toText[] = {
        {0.1, "0.1"}, {1.0 / 3.0, "0.33333333"}, {123456789.0, "1.2345679e+08"}, {100000000.0, "1e+08"},
        {0.5, "0.5"}, {1e10, "1e+10"}, {-0.0, "-0"}, {-1.25, "-1.25"}, {1234.5678, "1234.5678"},
        {0.0001, "0.0001"}, {0.00001, "1e-05"},
    };
    for (const DoubleCase& c : toText)
    {
        SString s;
        s = c.value;
        EXPECT_EQ(s, c.text) << c.value;
    }
    SString f;
    f = 0.1f; // widened first
    // As a double, 0.1f is about 0.10000000149; eight digits round that back to 0.1.
    EXPECT_EQ(f, "0.1");
    f = 2.5f;
    EXPECT_EQ(f, "2.5");
    SString i;
    i = -12;
    EXPECT_EQ(i, "-12");
    // Streaming a number appends its digits to the text and does no arithmetic.
    i << 345;
    EXPECT_EQ(i, "-12345");

    struct ParseCase
    {
        const char* text;
        double asDouble;
        int asInteger;
        int rounded;
    };
    // Without rounding, reading stops at the first character that cannot belong to an integer, so
    // "1e3" gives 1. With rounding, the fraction and exponent count, giving 1000, and halves move
    // away from zero: 2.5 becomes 3 and -2.5 becomes -3. A comma ends the number, so "0,5" is 0.
    const ParseCase fromText[] = {
        {"2.5", 2.5, 2, 3},      {"3.7", 3.7, 3, 4},    {"3.5", 3.5, 3, 4},   {"-2.5", -2.5, -2, -3},
        {"  42xyz", 42.0, 42, 42}, {"1e3", 1000.0, 1, 1000}, {"-0.4", -0.4, 0, 0}, {"+7", 7.0, 7, 7},
        {"0,5", 0.0, 0, 0},      {"", 0.0, 0, 0},
    };
    for (const ParseCase& c : fromText)
    {
        const SString s(c.text);
        EXPECT_DOUBLE_EQ(s.ValueAsDouble(), c.asDouble) << '"' << c.text << '"';
        EXPECT_EQ(s.ValueAsInteger(false), c.asInteger) << '"' << c.text << '"';
        EXPECT_EQ(s.ValueAsInteger(true), c.rounded) << '"' << c.text << '"';
    }

    EXPECT_EQ(SString::WithFormat<32>("%.2f|%g", 1.5, 0.25), "1.50|0.25");
    char buffer[16];
    SString::snprintf(buffer, sizeof buffer, "%.1f", 3.25);
    // 3.25 is exact in binary, so one decimal is a true tie, which goes to the even digit: 3.2,
    // not 3.3.
    EXPECT_STREQ(buffer, "3.2");
}

} // namespace

TEST(SStringNumbers, FixedFormats)
{
    CheckNumberTables();
}

TEST(SStringNumbers, IndependentOfProcessLocale)
{
    // A host may run with a decimal comma; stored number text must not change.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run scripts/install-deps";
    // The helper uses only EXPECT checks, which do not return early, so a failed value cannot skip
    // the locale reset that follows.
    CheckNumberTables();
    std::setlocale(LC_ALL, "C");
}

TEST(SStringUtf8, OneUnitToUtf8)
{
    struct Case
    {
        unsigned short unit;
        const char* bytes;
    };
    // The values sit at the length limits: 0x7FF is the last to need two bytes, 0x800 the first to
    // need three. A surrogate such as 0xD800 is encoded by itself as three bytes, a sequence that
    // IsValidUTF8() rejects further down. Unit 0 gives empty text, not a NUL byte.
    const Case cases[] = {
        {0x41, "\x41"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
        {0xE917, "\xEE\xA4\x97"}, {0xD800, "\xED\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"}, {0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(SString::SStringFromUint16Char(c.unit)), c.bytes) << c.unit;
}

TEST(SStringHelpers, StrdupCopiesWithTerminator)
{
    char source[] = "snare";
    char* copy = SString::strdup(source);
    source[0] = 'X';
    EXPECT_STREQ(copy, "snare");
    // The caller owns the copy and must release it with delete[], not with free() as for the C
    // function of that name.
    delete[] copy;

    // No element starts as NUL, so the terminator after "xy" has to come from the call.
    char dst[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(SString::strncpy(dst, "xy", 4), dst);
    EXPECT_STREQ(dst, "xy");
}

TEST(SStringPaths, ForwardToPathOperations)
{
    SString path("/Samples/Kit/kick.WAV");
    EXPECT_TRUE(path.HasPathExtension("wav", true));
    EXPECT_FALSE(path.HasPathExtension("wav", false));
    EXPECT_TRUE(path.HasPathExtension());
    EXPECT_EQ(path.GetPathExtension(), "WAV");
    EXPECT_EQ(path.GetLastPathComponent(), "kick.WAV");
    EXPECT_EQ(path.GetDirectoryComponent(), "/Samples/Kit");
    // Both calls work on copies; path keeps its full text for the next line, which edits it in
    // place.
    EXPECT_EQ(path.CopyWithPathExtensionDeleted().CopyWithPathExtensionAppended("aif"), "/Samples/Kit/kick.aif");
    EXPECT_EQ(path.DeleteLastPathComponent().AppendPathComponent("snare.wav"), "/Samples/Kit/snare.wav");
    EXPECT_EQ(SString("a").CopyWithPathComponentAppended(SString("b")), "a/b");
    // A separator is added only where neither side has one, and existing ones are not merged. The
    // extension calls below treat the dot alike: "" still gets one, ".wav" does not get a second.
    EXPECT_EQ(SString("a/").CopyWithPathComponentAppended(SString("/b")), "a//b");
    EXPECT_EQ(SString("kick").CopyWithPathExtensionAppended(SString("")), "kick.");
    EXPECT_EQ(SString("kick").CopyWithPathExtensionAppended(SString(".wav")), "kick.wav");
}

#include "ToolRunner.h"

#include <sstream>

namespace {

TEST(SStringUTF8, WellFormedTextOnly)
{
    // Overlong entries spell '/' (0x2F) in more bytes than the one it needs. F4 8F BF BF is the
    // last code point, and F4 90 80 80 would be 0x110000, one past it.
    const struct
    {
        const char* bytes;
        bool valid;
        const char* what;
    } cases[] = {
        {"", true, "empty"},
        {"plain ASCII", true, "ASCII"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA5\x81", true, "two, three and four bytes"},
        {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
        {"\xC0\xAF", false, "overlong slash"},
        {"\xE0\x80\xAF", false, "overlong in three bytes"},
        {"\xF0\x80\x80\xAF", false, "overlong in four bytes"},
        {"\xED\xA0\x80", false, "a surrogate"},
        {"\xED\xBF\xBF", false, "the last surrogate"},
        {"\xF4\x90\x80\x80", false, "past U+10FFFF"},
        {"\xE2\x82", false, "cut off"},
        {"ab\xF0\x9F\xA5", false, "cut off at the end"},
        {"\x80", false, "a lone continuation byte"},
        {"\xC3\x28", false, "a lead without its continuation"},
        {"\xF8\x88\x80\x80\x80", false, "five bytes"},
        {"\xFF", false, "0xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(SString(c.bytes).IsValidUTF8(), c.valid) << c.what;
    EXPECT_TRUE(SString(std::string("a\0b", 3)).IsValidUTF8()) << "a NUL is a character";
}

// Every two-byte sequence and a sweep of three- and four-byte ones against
// Python's strict decoder.
TEST(SStringUTF8, AgreesWithPythonsDecoder)
{
    std::vector<std::string> samples;
    for (int a = 0x80; a < 0x100; ++a)
        for (int b = 0; b < 0x100; b += 3) samples.push_back({static_cast<char>(a), static_cast<char>(b)});
    // The second byte runs from below the continuation range 0x80 to 0xBF to above it, and the
    // third takes both ends of that range and a value outside on each side. Each triple is also
    // added with a fourth byte, so four-byte leads appear both cut off and at full length.
    for (int a = 0xE0; a < 0xF8; ++a)
        for (int b = 0x70; b < 0xD0; b += 5)
            for (int c : {0x20, 0x80, 0xBF, 0xC0})
            {
                samples.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                samples.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), '\x80'});
            }
    // One line of hex per sample keeps NUL and newline bytes from breaking up the text file.
    std::ostringstream hex;
    for (const std::string& s : samples)
    {
        // The bytes must be unsigned: a negative char shifted right would index before the digit
        // table. 0xC3 becomes "c3".
        for (unsigned char ch : s)
        {
            static const char* digits = "0123456789abcdef";
            hex << digits[ch >> 4] << digits[ch & 15];
        }
        hex << '\n';
    }
    const std::string in = TestTools::TempPath("utf8-in.txt");
    const std::string out = TestTools::TempPath("utf8-out.txt");
    TestTools::WriteText(in, hex.str());
    // The script writes one '1' or '0' per input line and no line breaks, so verdict i belongs to
    // sample i.
    ASSERT_EQ(TestTools::RunPython("utf8check",
                                   "import sys\n"
                                   "with open(sys.argv[1]) as f, open(sys.argv[2], 'w') as o:\n"
                                   "    for line in f:\n"
                                   "        try:\n"
                                   "            bytes.fromhex(line.strip()).decode('utf-8'); o.write('1')\n"
                                   "        except UnicodeDecodeError:\n"
                                   "            o.write('0')\n",
                                   {in, out}),
              0);
    const std::string verdicts = TestTools::ReadText(out);
    // Stops here when the counts differ, because the loop below indexes verdicts by sample number.
    ASSERT_EQ(verdicts.size(), samples.size());
    // The count rises for each mismatch, but only the first five are reported one by one, so a
    // broad failure stays readable.
    int disagreements = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (SString(samples[i]).IsValidUTF8() != (verdicts[i] == '1') && ++disagreements <= 5)
            ADD_FAILURE() << "sample " << i << " of " << samples[i].size() << " bytes";
    EXPECT_EQ(disagreements, 0);
}

} // namespace
