#include "VFont.h"

#include <gtest/gtest.h>

using VCtrl::VFont;
using VFoundation::SString;

TEST(VFont, AnInstalledFamilyIsFound)
{
    // The fallback family itself ships with the build machine's fonts.
    VFont font("DejaVu Sans", 12);
    EXPECT_TRUE(font.IsFound());
    EXPECT_EQ(font.GetName(), SString("DejaVu Sans"));
    EXPECT_EQ(font.GetSize(), 12);
    EXPECT_EQ(font.GetDrawingFamily(), SString("DejaVu Sans"));
}

TEST(VFont, AMissingFamilyFailsSoftly)
{
    for (const char* name : {"Vendrasil-Torva2-Browser", "", "No Such Family 12345"})
    {
        SCOPED_TRACE(name);
        VFont font(name, 32);
        EXPECT_FALSE(font.IsFound());
        EXPECT_EQ(font.GetName(), SString(name));
        EXPECT_EQ(font.GetSize(), 32);
        EXPECT_EQ(font.GetDrawingFamily(), SString(VFont::kFallbackFontName));
    }
    EXPECT_FALSE(VFont::IsFamilyInstalled(SString("Vendrasil-Torva2-Browser")));
}

TEST(VFont, MadeByClassNameItIsEmpty)
{
    auto made = VFoundation::VObjectRefCast<VFont>(VFont::TheClass()->NewInstance());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->GetName().IsEmpty());
    EXPECT_EQ(made->GetSize(), 0);
    EXPECT_FALSE(made->IsFound());
}
