/*
 * Checks VCrypto::MD5 against fixed digests, against the md5sum tool and on input with a zero byte
 * inside, then runs VFoundation::ReplaceStringInPlace over a table of cases. The md5sum comparison
 * passes data through two temporary files that are reused for every length, so each round has to
 * write the input, run the tool and then read the output, in that order.
 */
#include "Application.h"
#include "SString.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using VCryptography::VCrypto;
using VFoundation::SString;

// The test suite of RFC 1321's appendix, plus lengths around the padding
// boundaries (55, 56, 63, 64 bytes) checked against md5sum.
TEST(CryptoMD5, MatchesTheReferenceSuite)
{
    // Digests are compared as text, so MD5 must return lower-case hex. The 62 and 80 byte rows
    // need a second 64-byte block.
    const std::vector<std::pair<std::string, std::string>> suite = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) EXPECT_EQ(VCrypto::MD5(SString(text)).StdString(), digest) << text;
}

TEST(CryptoMD5, AgreesWithMd5sumAcrossBlockBoundaries)
{
    // Padding adds one marker byte and an 8-byte length: 55 + 9 = 64 still fits one block, while
    // 56 spills into a second. In the same way 119 fills two blocks and 120 needs a third.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u})
    {
        std::string text;
        // Yields characters from '!' (33) to 'z' (122), so the text holds no zero byte, at which
        // MD5 would stop while md5sum read on.
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('!' + (i * 7) % 90);
        text[length / 2] = static_cast<char>(0xC3); // bytes above 0x7F count as themselves
        const std::string input = TestTools::TempPath("md5-input.txt");
        const std::string output = TestTools::TempPath("md5-output.txt");
        TestTools::WriteText(input, text);
        // ASSERT ends the test here, because without a successful run the output file holds no
        // digest worth comparing.
        ASSERT_EQ(TestTools::Run({"/bin/sh", "-c", "md5sum < '" + input + "' > '" + output + "'"}), 0);
        // md5sum prints the file name after the digest; the first 32 characters are the digest
        // itself.
        EXPECT_EQ(VCrypto::MD5(SString(text)).StdString(), TestTools::ReadText(output).substr(0, 32)) << length;
    }
}

TEST(CryptoMD5, StopsAtTheFirstZeroByte)
{
    // The explicit length 7 keeps the zero and "def" in the std::string. Built from the literal
    // alone, it would end at "abc" and the test would prove nothing.
    EXPECT_EQ(VCrypto::MD5(SString(std::string("abc\0def", 7))), VCrypto::MD5(SString("abc")));
}

TEST(StringHelpers, ReplaceStringInPlaceScansOnceLeftToRight)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
    };
    // Matches do not overlap: "aaaa" is matched at 0 and 2, giving "bb". An empty find string
    // matches nowhere and leaves the text as it was.
    const Case cases[] = {
        {"a&b&&c", "&", "&amp;", "a&amp;b&amp;&amp;c"}, // the replacement holds find: not replaced again
        {"a&amp;b", "&", "&amp;", "a&amp;amp;b"},
        {"aaaa", "aa", "b", "bb"},
        {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},
        {"xyx", "x", "", "y"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
    {
        SString text(c.text);
        VFoundation::ReplaceStringInPlace(text, c.find, c.replacement);
        EXPECT_EQ(text.StdString(), c.expected) << c.text << " / " << c.find;
    }
}
