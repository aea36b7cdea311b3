#include "SColour.h"
#include "VColour.h"

#include "SerializationNode.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using VCtrl::SColour;
using VCtrl::VColour;
using VFoundation::SString;

namespace {

void ExpectComponents(const SColour& colour, int red, int green, int blue, int alpha)
{
    EXPECT_EQ(colour.iRed(), red);
    EXPECT_EQ(colour.iGreen(), green);
    EXPECT_EQ(colour.iBlue(), blue);
    EXPECT_EQ(colour.iAlpha(), alpha);
}

} // namespace

TEST(SColour, ComponentsStayWithinAByte)
{
    ExpectComponents(SColour(), 0, 0, 0, 255);
    ExpectComponents(SColour(-5, 256, 128, 1000), 0, 255, 128, 255);
    ExpectComponents(SColour(0.999f, 1.0f, -0.5f, 2.0f), 254, 255, 0, 255);
    ExpectComponents(SColour(0x336699u), 0x99, 0x66, 0x33, 255);
    SColour colour;
    colour.iSetRGBA(1, 2, 3, -9);
    ExpectComponents(colour, 1, 2, 3, 0);
    colour.iSetAlpha(300);
    EXPECT_EQ(colour.iAlpha(), 255);
    EXPECT_FLOAT_EQ(SColour(255, 0, 51, 0).fRed(), 1.0f);
    EXPECT_FLOAT_EQ(SColour(255, 0, 51, 0).fBlue(), 0.2f);
}

TEST(SColour, TextFormsReadBackUnchanged)
{
    const SColour colour(220, 22, 7, 128);
    EXPECT_EQ(colour.GetAsString(true), SString("220, 22, 7, 128"));
    EXPECT_EQ(colour.GetAsString(false), SString("0x716dc"));
    EXPECT_EQ(SColour(colour.GetAsString(true)), colour);
    EXPECT_EQ(SColour(0, 0, 0, 0).GetAsString(true), SString("0, 0, 0, 0"));
    EXPECT_EQ(SColour(SColour(0, 0, 0, 0).GetAsString(true)), SColour(0, 0, 0, 0));
}

TEST(SColour, ColourTexts)
{
    struct Case
    {
        const char* text;
        int red, green, blue, alpha;
    };
    const Case cases[] = {
        {"220, 22, 22", 220, 22, 22, 255},
        {"(220,22,22,255)", 220, 22, 22, 255},
        {"[220, 22, 22]", 220, 22, 22, 255},
        {"{220,22,22,128}", 220, 22, 22, 128},
        {"r:220 g:22 b:22 a:255", 220, 22, 22, 255},
        {"2 2 0, 1, 2", 220, 1, 2, 255},
        {"300, -4, 12abc, 7", 255, 0, 12, 7},
        {"10", 10, 0, 0, 255},
        {"", 0, 0, 0, 255},
        {"junk", 0, 0, 0, 255},
        {"1, 2, 3, 4, 5", 1, 2, 3, 4},
        {"#FF8000", 255, 128, 0, 255},
        {"0x102030", 16, 32, 48, 255},
        {"0x11223344", 0x22, 0x33, 0x44, 255},
        {"#", 0, 0, 0, 255},
        {"0xFFFFFFFFFFFF", 255, 255, 255, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SColour colour(9, 9, 9, 9);
        colour.SetWithString(SString(c.text));
        ExpectComponents(colour, c.red, c.green, c.blue, c.alpha);
    }
}

TEST(VColour, TransparentIsOneSharedColourWithoutAlpha)
{
    const VColour& transparent = VColour::Transparent();
    ExpectComponents(transparent, 0, 0, 0, 0);
    EXPECT_EQ(&VColour::Transparent(), &transparent);
    EXPECT_STREQ(transparent.ClassName(), "VColour");

    // Made by class name: opaque black.
    VFoundation::VObjectRef<VFoundation::VObject> made = VColour::TheClass()->NewInstance();
    ASSERT_TRUE(made);
    auto colour = VFoundation::VObjectRefCast<VColour>(made);
    ASSERT_TRUE(colour);
    ExpectComponents(*colour, 0, 0, 0, 255);
}

TEST(VColour, FirstUseFromSeveralThreadsGivesOneColour)
{
    std::vector<const VColour*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &VColour::Transparent(); });
    for (std::thread& t : threads)
        t.join();
    for (const VColour* colour : seen)
        EXPECT_EQ(colour, seen[0]);
    EXPECT_EQ(seen[0]->iAlpha(), 0);
}

TEST(VColour, StoresItsTextForm)
{
    VColour colour(12, 34, 56, 78);
    VFoundation::SerializationNode node("VColour");
    colour.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(node.GetAttributeAsString("colour"), SString("12, 34, 56, 78"));

    VColour restored;
    restored.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_TRUE(restored.IsEqual(colour));
    EXPECT_FALSE(restored.IsEqual(VColour::Transparent()));
}
