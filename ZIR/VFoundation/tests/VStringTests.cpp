/*
 * Exercises the text classes, the tokenizer and the bit string, mostly through their public
 * results. The object tests follow one pattern: make an instance directly or through its class
 * record, copy or assign it, then check that content moved while retain count and class stayed.
 * The serialization tests store into a SerializationNode and restore from it without a file. The
 * tokenizer tests share RunTokenizer, which drains a tokenizer, so what they check afterwards is
 * its exhausted state.
 */
#include "SerializationNode.h"
#include "VBitString.h"
#include "VData.h"
#include "VFixedString.h"
#include "VObjectArray.h"
#include "VString.h"
#include "VStringTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace VFoundation;

TEST(VStringObject, ClassRecordFactoryAndCopy)
{
    VClass* cls = VString::TheClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->Name(), "VString");
    EXPECT_EQ(cls->Parent(), VObject::TheClass());
    EXPECT_EQ(VClass::ClassForClassName("VString"), cls);

    // The class record hands back a plain VObject reference, so the typed reference has to come
    // from a checked cast.
    VObjectRef<VString> made = VObjectRefCast<VString>(cls->NewInstance());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsEmpty());
    EXPECT_EQ(made->Class(), cls);

    VObjectRef<VString> original = VString::NewString("kick");
    EXPECT_EQ(original->RetainCount(), 1);
    VObjectRef<VString> copy = VObjectRefCast<VString>(original->Copy());
    ASSERT_TRUE(copy);
    // The copy must be another object, not a second reference to the same one; the change to the
    // original below then must not show in it.
    EXPECT_NE(copy.get(), original.get());
    *original = "changed";
    EXPECT_EQ(*copy, "kick");
    EXPECT_EQ(copy->RetainCount(), 1);

    // Assignment moves text only, never the count or the record.
    *copy = *original;
    EXPECT_EQ(*copy, "changed");
    EXPECT_EQ(copy->RetainCount(), 1);
    EXPECT_EQ(copy->Class(), cls);

    // A variable of type const char* makes these calls pick overloads as ordinary text would,
    // which a bare nullptr might not.
    const char* none = nullptr;
    EXPECT_TRUE(VString::NewString(none)->IsEmpty());
    EXPECT_TRUE(VString(none).IsEmpty());
}

TEST(VStringObject, IsEqualNeedsSameClassAndBytes)
{
    VObjectRef<VString> a = VString::NewString("snare");
    VObjectRef<VString> b = VString::NewString("snare");
    VObjectRef<VString> c = VString::NewString("snarE");
    EXPECT_TRUE(a->IsEqual(*b));
    EXPECT_FALSE(a->IsEqual(*c));
    // Holds the same characters as a, so only the difference in class can make the comparison
    // fail.
    VObjectRef<VFixedString<64>> fixed = MakeRef<VFixedString<64>>("snare");
    EXPECT_FALSE(a->IsEqual(*fixed));
}

TEST(VStringObject, SharedEmptyString)
{
    VString* empty = VString::EmptyString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(VString::EmptyString(), empty);
    EXPECT_TRUE(empty->IsEmpty());
    // Only a lower bound, because other code may hold references to the shared object as well.
    EXPECT_GE(empty->RetainCount(), 1);
}

TEST(VStringObject, SerializeStoresAndRestores)
{
    VString source("pad \"one\" & <two>");
    SerializationNode node("VString", "name");
    source.Serialize(node, ISerializable::kSerializeStore);
    // The text has to survive this call, which the value tests also make on a tree before they
    // save it.
    node.RemoveDefaultAttributes(true);
    EXPECT_EQ(node.GetAttributeAsString("string"), "pad \"one\" & <two>");

    VString restored("stale");
    restored.Serialize(node, ISerializable::kSerializeRestore);
    EXPECT_EQ(restored, "pad \"one\" & <two>");

    // With both attributes present, "child-text" wins over "string", and its leading and trailing
    // spaces are kept.
    SerializationNode withText("VString", "name");
    withText.SetAttribute("string", "attribute");
    withText.SetAttribute("child-text", " element text ");
    restored.Serialize(withText, ISerializable::kSerializeRestore);
    EXPECT_EQ(restored, " element text ");

    // A node without either attribute clears the string; restored still holds the element text at
    // this point, so a restore that did nothing would show.
    SerializationNode none("VString", "name");
    restored.Serialize(none, ISerializable::kSerializeRestore);
    EXPECT_TRUE(restored.IsEmpty());
}

TEST(VStringObject, ReverseFindAndPathSplit)
{
    // The third argument is an exclusive end for the backward search. The slashes are at 1 and 3,
    // so an end of 5 finds 3, an end of 3 finds 1, and an end of 0 leaves nothing to search and
    // gives -1.
    EXPECT_EQ(VString::CStringReverseFind("a/b/c", '/', 5), 3);
    EXPECT_EQ(VString::CStringReverseFind("a/b/c", '/', 3), 1);
    EXPECT_EQ(VString::CStringReverseFind("a/b/c", '/', 0), -1);

    // The slashes at both ends add no empty parts, hence 3 and not 5.
    VObjectRef<VObjectArrayTmpl<VString>> parts = VString("/Users/x/Documents/").BreakPathIntoDirectoryComponents();
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->Count(), 3u);
    EXPECT_EQ(*parts->ObjectAtIndex(0), "Users");
    EXPECT_EQ(*parts->ObjectAtIndex(2), "Documents");
}

TEST(VFixedStringObject, KeepsAtMostNMinusOneBytes)
{
    // A capacity of 64 includes the terminator, so 100 characters are cut to 63, and in the same
    // way 300 characters are cut to 259 in a string of 260.
    const std::string hundred(100, 'n');
    VFixedString<64> name(hundred.c_str());
    EXPECT_EQ(name.GetLength(), 63u);
    EXPECT_EQ(std::string(name.CString()), hundred.substr(0, 63));

    VFixedString<260> preset(hundred.c_str());
    EXPECT_EQ(preset.GetLength(), 100u);
    const std::string tooLong(300, 'p');
    // Assignment has to cut like the constructor does, also when the string already holds text.
    preset = tooLong.c_str();
    EXPECT_EQ(preset.GetLength(), 259u);

    // The formatted length, 70, is over the capacity, so formatting must cut to 63 as well.
    const std::string seventy(70, 'f');
    VFixedString<64> formatted = VFixedString<64>::WithFormat("%s", seventy.c_str());
    EXPECT_EQ(formatted.GetLength(), 63u);
    EXPECT_EQ(VFixedString<64>::WithFormat("Pad %d", 12), "Pad 12");
    EXPECT_EQ(VFixedString<64>::WithFormat("%.1f", 0.5), "0.5");

    const char* none = nullptr;
    // Assigning null empties the string, and the buffer itself must begin with the terminator, not
    // just report length 0.
    name = none;
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(name.CString()[0], '\0');
}

// A reader copying a name beside a longer rename can run ahead of the writer:
// the bytes past the text must never be what the memory held before.
TEST(VFixedStringObject, BytesPastTheTextStartCleared)
{
    // Raw storage aligned for the class lets the test decide what the memory holds before the
    // constructor runs.
    alignas(TFixedString<64>) unsigned char storage[sizeof(TFixedString<64>)];
    // Form 0 is the default constructor, 1 the one from text and 2 the copy constructor.
    for (int form = 0; form < 3; ++form)
    {
        // Refilled for each form, so a byte that the constructor leaves alone shows up as 0xAB and
        // not as a zero left by the previous form.
        std::memset(storage, 0xAB, sizeof storage);
        const TFixedString<64> source("Kick");
        TFixedString<64>* made = form == 0   ? new (storage) TFixedString<64>()
                                 : form == 1 ? new (storage) TFixedString<64>("Kick")
                                             : new (storage) TFixedString<64>(source);
        const char* bytes = made->CString();
        // "Kick" fills bytes 0 to 3, so forms 1 and 2 are checked from byte 4, where the
        // terminator sits, up to byte 63. The default form must be zero from byte 0.
        for (int i = form == 0 ? 0 : 4; i < 64; ++i) EXPECT_EQ(bytes[i], '\0') << "form " << form << " byte " << i;
        // Placement new leaves no owner to destroy the object, so the destructor is called by hand
        // before the storage is used again.
        made->~TFixedString<64>();
    }
}

TEST(VFixedStringObject, ClassRecordsAndAssignment)
{
    // Each capacity is a type of its own with its own record, and the record's name carries the
    // capacity, so the two can be looked up separately.
    VClass* small = VFixedString<64>::TheClass();
    VClass* large = VFixedString<260>::TheClass();
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_STREQ(small->Name(), "VFixedString_64");
    EXPECT_STREQ(large->Name(), "VFixedString_260");
    EXPECT_EQ(small->Parent(), VObject::TheClass());
    EXPECT_EQ(small->InstanceSize(), 0u);
    EXPECT_EQ(VClass::ClassForClassName("VFixedString_64"), small);
    EXPECT_EQ(VClass::ClassForClassName("VFixedString_260"), large);

    VObjectRef<VObject> byName = VClass::ClassForClassName("VFixedString_64")->NewInstance();
    VObjectRef<VFixedString<64>> typed = VObjectRefCast<VFixedString<64>>(byName);
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->IsEmpty());

    VObjectRef<VFixedString<64>> other = MakeRef<VFixedString<64>>("Kit 1");
    // Both byName and typed refer to this object, so the count is noted before the assignment and
    // compared afterwards instead of being assumed to be 1.
    const int32_t before = typed->RetainCount();
    *typed = *other;
    EXPECT_EQ(*typed, "Kit 1");
    EXPECT_EQ(typed->RetainCount(), before);
    EXPECT_EQ(typed->Class(), small);
    *other = "Kit 2";
    // Changing the source afterwards shows that the text was copied and not shared.
    EXPECT_EQ(*typed, "Kit 1");
}

TEST(VFixedStringObject, SerializeCutsToCapacity)
{
    VFixedString<64> name("Engine 3");
    SerializationNode node("VFixedString_64", "name");
    name.Serialize(node, ISerializable::kSerializeStore);
    node.RemoveDefaultAttributes(true);
    EXPECT_EQ(node.GetAttributeAsString("string"), "Engine 3");

    VFixedString<64> restored("stale");
    restored.Serialize(node, ISerializable::kSerializeRestore);
    EXPECT_EQ(restored, "Engine 3");

    // Stored text may be longer than the string that reads it: 80 characters come back as the
    // first 63.
    SerializationNode longNode("VFixedString_64", "name");
    longNode.SetAttribute("string", std::string(80, 'L').c_str());
    restored.SerializeFromData(longNode);
    EXPECT_EQ(std::string(restored.CString()), std::string(63, 'L'));

    SerializationNode empty("VFixedString_64", "name");
    // A node without the attribute replaces the 63 characters left from before with an empty
    // string.
    restored.SerializeFromData(empty);
    EXPECT_TRUE(restored.IsEmpty());
}

namespace {

// What one pass over a tokenizer produced. The two vectors grow together, so delimiters[i] is the
// character that ended tokens[i].
struct TokenRun
{
    std::vector<std::string> tokens;
    std::vector<char> delimiters;
    int counted = 0;
};

// Leaves the tokenizer exhausted; callers rely on that when they check that nothing more comes
// out.
TokenRun RunTokenizer(VStringTokenizer& tokenizer)
{
    TokenRun run;
    // Counting comes before reading, so the run also shows that it does not use up tokens.
    run.counted = tokenizer.GetNumberOfTokens();
    SString token;
    while (tokenizer.GetNextToken(token, false))
    {
        // Built from pointer and length, so a zero byte inside a token would not shorten it.
        run.tokens.emplace_back(token.CString(), token.GetLength());
        // Must be read before the next token is fetched, which replaces it.
        run.delimiters.push_back(tokenizer.GetLastDelimiter());
    }
    return run;
}

} // namespace

TEST(StringTokenizer, SplitsAtSeparators)
{
    struct Case
    {
        const char* text;
        const char* separators;
        std::vector<std::string> tokens;
    };
    // A separator ends a token here, and an empty rest after the last one is not a token: "a,"
    // gives one token and ",," gives two empty ones, while ",a" starts with an empty one. With
    // several separator characters each works alone, so ";," splits at either.
    const Case cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a"}},
        {",a", ",", {"", "a"}},
        {"", ",", {}},
        {"a;b,c", ";,", {"a", "b", "c"}},
        {"no separator", ",", {"no separator"}},
        {",,", ",", {"", ""}},
    };
    for (const Case& c : cases)
    {
        VStringTokenizer tokenizer(SString(c.text), SString(c.separators));
        const TokenRun run = RunTokenizer(tokenizer);
        EXPECT_EQ(run.tokens, c.tokens) << '"' << c.text << '"';
        EXPECT_EQ(run.counted, static_cast<int>(c.tokens.size())) << '"' << c.text << '"';
        EXPECT_FALSE(tokenizer.HasMoreTokens()) << '"' << c.text << '"';
    }
}

TEST(StringTokenizer, DelimitersAndObjectTokens)
{
    VStringTokenizer tokenizer("a,b,c", ',');
    EXPECT_EQ(tokenizer.GetNumberOfTokens(), 3);
    const TokenRun run = RunTokenizer(tokenizer);
    // The last token is ended by the end of the text and not by a separator, which is reported as
    // a zero character.
    EXPECT_EQ(run.delimiters, (std::vector<char>{',', ',', '\0'}));
    EXPECT_FALSE(tokenizer.HasMoreTokens());
    EXPECT_FALSE(tokenizer.GetNextToken(false));

    SString untouched("keep");
    // At the end this form returns false and must not write to the string it was given.
    EXPECT_FALSE(tokenizer.GetNextToken(untouched, false));
    EXPECT_EQ(untouched, "keep");

    // A new text starts over; the old count is not recomputed until asked.
    tokenizer.SetStringToTokenize("x|y");
    tokenizer.SetTokenizationCharacter('|');
    EXPECT_TRUE(tokenizer.HasMoreTokens());
    VObjectRef<VString> first = tokenizer.GetNextToken(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "x");
    EXPECT_EQ(tokenizer.GetLastDelimiter(), '|');
    EXPECT_EQ(*tokenizer.GetNextToken(false), "y");
    // The count covers the whole text, not the rest: both tokens have been read by now and the
    // answer is still 2.
    EXPECT_EQ(tokenizer.GetNumberOfTokens(), 2);

    const char* none = nullptr;
    // Null text behaves like empty text and has no tokens.
    VStringTokenizer empty(none, ',');
    EXPECT_EQ(empty.GetNumberOfTokens(), 0);
    EXPECT_FALSE(empty.GetNextToken(false));
}

TEST(StringTokenizer, TokenizeKeepsEveryEmptyToken)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Tokenize differs from the tokenizer object above: it returns one token more than there are
    // separators, so "a," gives two tokens and "" gives a single empty one.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"", {""}},
        {",", {"", ""}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) EXPECT_EQ(VStringTokenizer::Tokenize(c.text, ','), c.tokens) << '"' << c.text << '"';
}

TEST(StringTokenizer, CamelCaseToWords)
{
    // A space goes before a capital that follows a lower-case letter or a digit, and before the
    // last capital of a run when a lower-case letter comes next. In "ADEnvelope" the run is "ADE"
    // followed by "n", so the split falls before the "E". Digits do not start a word, so "Slot10"
    // stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"ActualParameter", "Actual Parameter"},
        {"ModWheel", "Mod Wheel"},
        {"Slot10", "Slot10"},
        {"LFO", "LFO"},
        {"MorphingLFO", "Morphing LFO"},
        {"ADEnvelope", "AD Envelope"},
        {"N2P2T", "N2 P2 T"},
        {"BouncingBall", "Bouncing Ball"},
        {"SampleAndHold", "Sample And Hold"},
        {"ABCDef", "ABC Def"},
        {"A", "A"},
        {"", ""},
    };
    for (const auto& [identifier, words] : cases)
        EXPECT_EQ(VStringTokenizer::ConvertFromCamelCase(identifier), words) << identifier;
}

TEST(VBitStringObject, ComparesOnlyUsedBits)
{
    // Twelve bits take two bytes: byte 0 holds bits 0 to 7, and the low four bits of byte 1 hold
    // bits 8 to 11. The upper four bits of byte 1 are unused and must not affect equality.
    VObjectRef<VBitString> a = MakeRef<VBitString>(12);
    VObjectRef<VBitString> b = MakeRef<VBitString>(12);
    EXPECT_STREQ(a->Class()->Name(), "VBitString");
    ASSERT_EQ(a->Data().Length(), 2u);
    a->Data().Bytes()[0] = 0x5A;
    b->Data().Bytes()[0] = 0x5A;
    a->Data().Bytes()[1] = 0x07;
    b->Data().Bytes()[1] = 0x07 | 0x10; // bit 12: past the end
    EXPECT_TRUE(a->IsEqual(*b));
    b->Data().Bytes()[1] = 0x07 ^ 0x08; // bit 11: inside
    EXPECT_FALSE(a->IsEqual(*b));
    // Puts byte 1 back so that the next comparison differs only in bit 0 of byte 0, 0x5A against
    // 0x5B.
    b->Data().Bytes()[1] = 0x07;
    b->Data().Bytes()[0] = 0x5B;
    EXPECT_FALSE(a->IsEqual(*b));

    // Twelve and thirteen bits both fit in two bytes, so the bit count has to be compared too.
    EXPECT_FALSE(a->IsEqual(*MakeRef<VBitString>(13)));
    EXPECT_TRUE(MakeRef<VBitString>(0)->IsEqual(*MakeRef<VBitString>(0)));
    EXPECT_FALSE(MakeRef<VBitString>(0)->IsEqual(*MakeRef<VData>(0)));

    // With 8 bits the remainder 8 % 8 is 0, and a mask built from it without care would drop the
    // whole byte. The two strings differ only in the top bit to catch that.
    VObjectRef<VBitString> eight = MakeRef<VBitString>(8);
    VObjectRef<VBitString> eightToo = MakeRef<VBitString>(8);
    eight->Data().Bytes()[0] = 0x80;
    eightToo->Data().Bytes()[0] = 0x00;
    EXPECT_FALSE(eight->IsEqual(*eightToo)); // a full last byte counts all 8 bits
}

TEST(VBitStringObject, CopyIsIndependent)
{
    VObjectRef<VBitString> original = MakeRef<VBitString>(20);
    // Twenty bits take three bytes, filled with 0x11, 0x22 and 0x33.
    for (unsigned int i = 0; i < 3; ++i) original->Data().Bytes()[i] = static_cast<uint8_t>(0x11 * (i + 1));
    VObjectRef<VBitString> copy = VObjectRefCast<VBitString>(original->Copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetBitCount(), 20u);
    EXPECT_TRUE(copy->IsEqual(*original));
    // Turns 0x11 into 0x10 in the copy. The original must still read 0x11, so the two cannot share
    // their bytes.
    copy->Data().Bytes()[0] ^= 0x01;
    EXPECT_FALSE(copy->IsEqual(*original));
    EXPECT_EQ(original->Data().Bytes()[0], 0x11);

    VObjectRef<VObject> byName = VClass::ClassForClassName("VBitString")->NewInstance();
    VObjectRef<VBitString> empty = VObjectRefCast<VBitString>(byName);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetBitCount(), 0u);
}
