/*
 * Checks how one style attribute record holds, compares, stores and restores values of nine types,
 * and how a skin redefines shared colours and fonts. The attribute tests set a record, write it to
 * a SerializationNode with Store, read it into another record with Restore, and compare the result
 * or the text written back. Enum values travel as words through a small mapping class defined
 * here. Colours, fonts and the image folder live in process-wide registries and settings, so tests
 * that need them set them up first, and those that register a font or change the image folder undo
 * that at the end.
 */
#include "CtrlStyle.h"
#include "CtrlStyleAttribute.h"
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VXMLFile.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VColour;
using VCtrl::VFont;
using VCtrl::VImage;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Type = CtrlStyleAttribute::ECtrlStyleAttributeType;

namespace {

// The alignment choices, as a style class reports them.
class Alignments : public ICtrlStyleEnumMapping
{
public:
    // One call serves three purposes: countOnly asks just for the number of choices, valueToText
    // turns value into text, and otherwise text is looked up and value receives its index. The
    // result is 3 in each case, so it says nothing about whether a lookup succeeded.
    unsigned GetEnumAndStringMapping(unsigned, unsigned char& value, VFoundation::VString& text, bool valueToText,
                                     bool countOnly) override
    {
        static const char* const names[] = {"left", "center", "right"};
        if (countOnly) return 3;
        if (valueToText)
        {
            // A value of 3 or more gets an empty text instead of reading past the end of the
            // table.
            text = VFoundation::VString(value < 3 ? names[value] : "");
            return 3;
        }
        // A text that matches no name leaves value as the caller passed it, so the caller's
        // starting value is what an unknown word turns into. "right" gives 2.
        for (unsigned char i = 0; i < 3; ++i)
            if (SString(text) == SString(names[i])) value = i;
        return 3;
    }
};

// The process id in the name keeps test processes running at the same time from sharing files.
// Within one process the same suffix gives the same path again, so each file needs its own suffix:
// "-style.xml" becomes w-style-, the id, then -style.xml.
std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("w-style-") + std::to_string(::getpid()) + name))
        .string();
}

// Returns the image as loaded from the file, not the one drawn here, because the caller later
// expects it to store itself under its file name. The result is empty when saving or loading
// fails, so the caller has to test it.
VObjectRef<VImage> MakeImageFile(const std::string& path)
{
    auto image = VFoundation::MakeRef<VImage>(2, 2);
    // The three colour bytes differ (16, 32, 48), so a swap of channels on the way through the
    // file would show in the pixel check.
    image->FillRect(0, 0, 2, 2, 0xFF102030u);
    return VImage::SaveImage(SString(path.c_str()), image) ? VImage::LoadImage(SString(path.c_str()))
                                                           : VObjectRef<VImage>();
}

} // namespace

// Looks at the defaults a fresh record reports for types it does not hold, then at how its storage
// behaves when the type changes back and forth.
TEST(CtrlStyleAttribute, ANewRecordAndTheSharedEmptyValues)
{
    CtrlStyleAttribute a;
    EXPECT_EQ(a.GetType(), CtrlStyleAttribute::kInt);
    EXPECT_EQ(a.GetIntAttribute(), 0);
    EXPECT_EQ(a.GetColourAttribute(), SColour(0, 0, 0, 0));
    // Compares addresses, not values: with no colour of its own, a record hands out a reference to
    // the one shared null colour. Code that gets this reference must not assume that it belongs to
    // the record.
    EXPECT_EQ(&a.GetColourAttribute(), &VCtrl::CtrlStyle::ms_nullColour);
    // An unset rectangle or point reads as -1 in each part, which tells it apart from a real one
    // at 0, 0.
    EXPECT_EQ(a.GetRectAttribute(), TRect<int>(-1, -1, -1, -1));
    EXPECT_EQ(a.GetPointAttribute(), TPoint<int>(-1, -1));
    EXPECT_FALSE(a.GetImageAttribute());
    EXPECT_FALSE(a.GetFontAttribute());

    // A colour, then an int: the type changes, the colour storage stays.
    a.SetAttribute(SColour(220, 22, 22, 255));
    // Remembers where the record's own colour lives. The later checks need the same address after
    // an int is set and after a second colour is set, so a colour is overwritten in place and not
    // allocated again.
    const SColour* storage = &a.GetColourAttribute();
    a.SetAttribute(7);
    EXPECT_EQ(a.GetType(), CtrlStyleAttribute::kInt);
    EXPECT_EQ(&a.GetColourAttribute(), storage);
    a.SetAttribute(SColour(1, 2, 3, 4));
    EXPECT_EQ(&a.GetColourAttribute(), storage);
    EXPECT_EQ(a.GetColourAttribute(), SColour(1, 2, 3, 4));
    // Now a holds 7 but still owns colour storage, while b never had any. They must compare equal,
    // so only the value of the current type counts.
    a.SetAttribute(7);
    CtrlStyleAttribute b;
    b.SetAttribute(7);
    EXPECT_TRUE(a == b);
    b.SetAttribute(8);
    EXPECT_TRUE(a != b);
}

// Counts references instead of comparing pointers, since a repeated set that retained twice would
// still return the right image and would only show as a leak.
TEST(CtrlStyleAttribute, TheSameImageTwiceHoldsOneReference)
{
    auto image = VFoundation::MakeRef<VImage>(1, 1);
    // The count is taken relative to its start, so the test does not depend on how many references
    // creating the image leaves.
    const int32_t before = image->RetainCount();
    CtrlStyleAttribute a;
    a.SetAttribute(image);
    a.SetAttribute(image);
    EXPECT_EQ(image->RetainCount(), before + 1);
    // Setting an empty reference must release the held image, bringing the count back to where it
    // began.
    a.SetAttribute(VObjectRef<VImage>());
    EXPECT_EQ(image->RetainCount(), before);
}

// Numbers, bools and enums compare by value, while fonts and images compare by identity. Colours,
// rectangles and points in two separate records are unequal even when their numbers agree, so
// inequality does not prove that two styles look different.
TEST(CtrlStyleAttribute, Equality)
{
    auto font = VFoundation::MakeRef<VFont>();
    auto image = VFoundation::MakeRef<VImage>(1, 1);
    using Setter = void (*)(CtrlStyleAttribute&, const VObjectRef<VFont>&, const VObjectRef<VImage>&);
    // The setters are plain function pointers, so the lambdas in the table cannot capture
    // anything. The shared font and image therefore arrive as arguments, and both sides of a case
    // receive the same two objects.
    struct Case
    {
        const char* label;
        Setter left, right;
        bool equal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Static, because a lambda without captures may use a static variable but not read the local
    // one. It is assigned separately so that the value is set on each run of the test.
    static float s_nan;
    s_nan = nan;
    // Some pairs are worth keeping side by side: int 1 against bool true differs by type alone,
    // and "same font" against "equal fonts" differs only in whether the second record gets the
    // same object or a new one with the same defaults.
    const Case cases[] = {
        {"int", [](auto& a, auto&, auto&) { a.SetAttribute(5); }, [](auto& a, auto&, auto&) { a.SetAttribute(5); }, true},
        {"int unequal", [](auto& a, auto&, auto&) { a.SetAttribute(5); }, [](auto& a, auto&, auto&) { a.SetAttribute(6); }, false},
        {"real", [](auto& a, auto&, auto&) { a.SetAttribute(0.5f); }, [](auto& a, auto&, auto&) { a.SetAttribute(0.5f); }, true},
        {"real NaN", [](auto& a, auto&, auto&) { a.SetAttribute(s_nan); }, [](auto& a, auto&, auto&) { a.SetAttribute(s_nan); }, false},
        {"bool", [](auto& a, auto&, auto&) { a.SetAttribute(true); }, [](auto& a, auto&, auto&) { a.SetAttribute(true); }, true},
        {"enum", [](auto& a, auto&, auto&) { a.SetAttribute(static_cast<unsigned char>(2)); }, [](auto& a, auto&, auto&) { a.SetAttribute(static_cast<unsigned char>(2)); }, true},
        {"types differ", [](auto& a, auto&, auto&) { a.SetAttribute(1); }, [](auto& a, auto&, auto&) { a.SetAttribute(true); }, false},
        {"equal colours, two records", [](auto& a, auto&, auto&) { a.SetAttribute(SColour(220, 22, 22, 255)); }, [](auto& a, auto&, auto&) { a.SetAttribute(SColour(220, 22, 22, 255)); }, false},
        {"equal rects, two records", [](auto& a, auto&, auto&) { a.SetAttribute(TRect<int>(1, 2, 3, 4)); }, [](auto& a, auto&, auto&) { a.SetAttribute(TRect<int>(1, 2, 3, 4)); }, false},
        {"equal points, two records", [](auto& a, auto&, auto&) { a.SetAttribute(TPoint<int>(1, 2)); }, [](auto& a, auto&, auto&) { a.SetAttribute(TPoint<int>(1, 2)); }, false},
        {"same font", [](auto& a, auto& f, auto&) { a.SetAttribute(f); }, [](auto& a, auto& f, auto&) { a.SetAttribute(f); }, true},
        {"equal fonts", [](auto& a, auto& f, auto&) { a.SetAttribute(f); }, [](auto& a, auto&, auto&) { a.SetAttribute(VFoundation::MakeRef<VFont>()); }, false},
        {"same image", [](auto& a, auto&, auto& i) { a.SetAttribute(i); }, [](auto& a, auto&, auto& i) { a.SetAttribute(i); }, true},
        {"no images", [](auto& a, auto&, auto&) { a.SetAttribute(VObjectRef<VImage>()); }, [](auto& a, auto&, auto&) { a.SetAttribute(VObjectRef<VImage>()); }, true},
        {"no objects", [](auto& a, auto&, auto&) { a.SetAttribute(VObjectRef<VFoundation::VObject>()); }, [](auto& a, auto&, auto&) { a.SetAttribute(VObjectRef<VFoundation::VObject>()); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CtrlStyleAttribute a, b;
        c.left(a, font, image);
        c.right(b, font, image);
        EXPECT_EQ(a == b, c.equal);
        // Checked separately so that the two operators cannot drift apart.
        EXPECT_EQ(a != b, !c.equal);
        // A record always equals itself, NaN included.
        EXPECT_TRUE(a == a);
    }
    // Two colour records never given a colour.
    CtrlStyleAttribute a, b;
    // Here a gets a default colour before its int and b gets only the int, so storage left over
    // from the colour must not enter the comparison.
    a.SetAttribute(SColour());
    a.SetAttribute(1);
    b.SetAttribute(1);
    EXPECT_TRUE(a == b);
}

// Sends one value of each type through Store, a real XML file and Restore. The first pass checks
// the stored text and the restored type, the second checks the restored values one by one.
TEST(CtrlStyleAttribute, EveryTypesTextFormReadsBack)
{
    // Sets up the colour class before any colour is stored or read as text.
    VColour::InitializeClass();
    const std::string folder = TempPath("-images");
    std::filesystem::create_directories(folder);
    // The image is stored as the bare name icon.png, so Restore can only find it through this
    // default folder. It is a process-wide setting and is cleared at the end of the test.
    VImage::SetDefaultImageResourcePath(SString(folder.c_str()));
    VObjectRef<VImage> image = MakeImageFile(folder + "/icon.png");
    ASSERT_TRUE(image);
    auto font = VFoundation::MakeRef<VFont>(SString("DejaVu Sans"), 11, true);
    Alignments alignments;

    struct Entry
    {
        const char* key;
        Type type;
        // Null marks the font, which is stored as a child node and so has no attribute text to
        // compare.
        const char* text; // the stored text, or null for a child
    };
    // values and entries run in parallel: position i is the value, its key and the attribute index
    // passed to Store and Restore. A new type has to go into both at the same position, and the
    // array size and the fixed indices further down must follow.
    CtrlStyleAttribute values[9];
    values[0].SetAttribute(-42);
    values[1].SetAttribute(0.7f);
    values[2].SetAttribute(true);
    values[3].SetAttribute(TRect<int>(10, 20, 30, 40));
    values[4].SetAttribute(TPoint<int>(5, 6));
    values[5].SetAttribute(SColour(1, 2, 3, 4));
    values[6].SetAttribute(image);
    values[7].SetAttribute(font);
    values[8].SetAttribute(static_cast<unsigned char>(2));
    // The real is written with 15 significant digits of the float's exact value, so 0.7f appears
    // as 0.699999988079071 and not as 0.7.
    const Entry entries[] = {
        {"intCount", CtrlStyleAttribute::kInt, "-42"},
        {"realBlur", CtrlStyleAttribute::kReal, "0.699999988079071"},
        {"optShow", CtrlStyleAttribute::kBool, "true"},
        {"box", CtrlStyleAttribute::kRect, "10, 20, 30, 40"},
        {"pntStart", CtrlStyleAttribute::kPoint, "5, 6"},
        {"colFill", CtrlStyleAttribute::kColour, "1, 2, 3, 4"},
        {"imgIcon", CtrlStyleAttribute::kImage, "icon.png"},
        {"fontTitle", CtrlStyleAttribute::kFont, nullptr},
        {"enumAlign", CtrlStyleAttribute::kEnum, "right"},
    };
    const std::string path = TempPath("-style.xml");
    {
        // The tree that was written goes out of scope with this block, so the checks below can
        // only see what came out of the file.
        SerializationNode root("Styles");
        SerializationNode* style = root.AddChildNode(SString("CtrlStyle"), SString("Mine"), 1);
        // The mapping is passed for every type for the sake of a short loop. The later restores
        // pass null for the types other than enum, which shows that they do without it.
        for (unsigned i = 0; i < std::size(entries); ++i) values[i].Store(*style, SString(entries[i].key), i, &alignments);
        ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), root));
    }
    SerializationNode root("Styles");
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
    SerializationNode* style = root.GetChildWithInstanceName(SString("Mine"));
    ASSERT_NE(style, nullptr);
    for (unsigned i = 0; i < std::size(entries); ++i)
    {
        const Entry& e = entries[i];
        SCOPED_TRACE(e.key);
        if (e.text)
        {
            EXPECT_EQ(style->GetAttributeAsString(SString(e.key)), SString(e.text));
        }
        // A new record for each entry, so a type left over from the entry before cannot make the
        // check pass.
        CtrlStyleAttribute back;
        ASSERT_TRUE(back.Restore(*style, SString(e.key), e.type, i, &alignments));
        EXPECT_EQ(back.GetType(), e.type);
    }
    // From here on one record is reused across types, which also shows that Restore replaces
    // whatever type the record held before.
    CtrlStyleAttribute back;
    ASSERT_TRUE(back.Restore(*style, SString("realBlur"), CtrlStyleAttribute::kReal, 1, nullptr));
    // An exact comparison is right here: nine significant digits are enough to bring back any
    // float, and the stored text has fifteen.
    EXPECT_EQ(back.GetFloatAttribute(), 0.7f);
    ASSERT_TRUE(back.Restore(*style, SString("box"), CtrlStyleAttribute::kRect, 3, nullptr));
    EXPECT_EQ(back.GetRectAttribute(), TRect<int>(10, 20, 30, 40));
    ASSERT_TRUE(back.Restore(*style, SString("pntStart"), CtrlStyleAttribute::kPoint, 4, nullptr));
    EXPECT_EQ(back.GetPointAttribute(), TPoint<int>(5, 6));
    ASSERT_TRUE(back.Restore(*style, SString("colFill"), CtrlStyleAttribute::kColour, 5, nullptr));
    EXPECT_EQ(back.GetColourAttribute(), SColour(1, 2, 3, 4));
    ASSERT_TRUE(back.Restore(*style, SString("imgIcon"), CtrlStyleAttribute::kImage, 6, nullptr));
    ASSERT_TRUE(back.GetImageAttribute());
    // Reading a pixel proves that the picture itself was loaded, not just an image object with the
    // right name.
    EXPECT_EQ(back.GetImageAttribute()->GetPixel(1, 1), 0xFF102030u);
    ASSERT_TRUE(back.Restore(*style, SString("fontTitle"), CtrlStyleAttribute::kFont, 7, nullptr));
    ASSERT_TRUE(back.GetFontAttribute());
    EXPECT_EQ(back.GetFontAttribute()->GetFontName(), SString("DejaVu Sans"));
    EXPECT_EQ(back.GetFontAttribute()->GetSize(), 11);
    EXPECT_TRUE(back.GetFontAttribute()->IsBold());
    ASSERT_TRUE(back.Restore(*style, SString("enumAlign"), CtrlStyleAttribute::kEnum, 8, &alignments));
    EXPECT_EQ(back.GetEnumAttribute(), 2);

    // A missing key sets nothing.
    CtrlStyleAttribute untouched;
    // The result is the only sign of a missing key. The font is asked for separately because it is
    // looked up as a child node and not as plain text.
    EXPECT_FALSE(untouched.Restore(*style, SString("intOther"), CtrlStyleAttribute::kInt, 0, nullptr));
    EXPECT_FALSE(untouched.Restore(*style, SString("fontOther"), CtrlStyleAttribute::kFont, 0, nullptr));
    std::filesystem::remove_all(folder);
    std::filesystem::remove(path);
    VImage::SetDefaultImageResourcePath(SString());
}

// Pins down how loosely each type's text is read. Each case restores a text and stores the record
// again, so the expected column shows the normalised form.
TEST(CtrlStyleAttribute, TextsAsStyleSheetsWriteThem)
{
    VColour::InitializeClass();
    Alignments alignments;
    struct Case
    {
        Type type;
        const char* text;
        const char* expected; // the value written back
    };
    // Missing numbers become 0 and negative ones are raised to 0, so "7" gives 7, 0, 0, 0 and "-5,
    // 10, 20, 30" starts with 0. Brackets and labels around numbers are skipped. Only the exact
    // lower-case "true" reads as true, so "1" and "True" give false. A colour with three numbers
    // gets alpha 255, and a colour name is replaced by its numbers.
    const Case cases[] = {
        {CtrlStyleAttribute::kRect, "-5, 10, 20, 30", "0, 10, 20, 30"},
        {CtrlStyleAttribute::kRect, "(10,20,30,40)", "10, 20, 30, 40"},
        {CtrlStyleAttribute::kRect, "x:10 y:20 w:30 h:40", "10, 20, 30, 40"},
        {CtrlStyleAttribute::kRect, "7", "7, 0, 0, 0"},
        {CtrlStyleAttribute::kPoint, "{x:3, y:-4}", "3, 0"},
        {CtrlStyleAttribute::kBool, "True", "false"},
        {CtrlStyleAttribute::kBool, "1", "false"},
        {CtrlStyleAttribute::kBool, "true", "true"},
        {CtrlStyleAttribute::kColour, "StandardControlHighlight", "0, 228, 161, 255"},
        {CtrlStyleAttribute::kColour, "#FF8000", "255, 128, 0, 255"},
        {CtrlStyleAttribute::kColour, "[1, 2, 3]", "1, 2, 3, 255"},
        {CtrlStyleAttribute::kEnum, "center", "center"},
        {CtrlStyleAttribute::kEnum, "Centre", "left"},
        {CtrlStyleAttribute::kReal, "0.25", "0.25"},
        {CtrlStyleAttribute::kInt, "12", "12"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SerializationNode node("CtrlStyle");
        node.SetAttribute(SString("k"), SString(c.text));
        CtrlStyleAttribute a;
        // The record starts as enum 1, "center", so the "Centre" case means something: its result
        // "left" shows that Restore begins from 0 for an unknown word and does not keep the old
        // value.
        a.SetAttribute(static_cast<unsigned char>(1));
        ASSERT_TRUE(a.Restore(node, SString("k"), c.type, 0, &alignments));
        // Written to a second node, so the text compared comes from the record and cannot be the
        // input still standing in the first one.
        SerializationNode out("CtrlStyle");
        a.Store(out, SString("k"), 0, &alignments);
        EXPECT_EQ(out.GetAttributeAsString(SString("k")), SString(c.expected));
    }
    // An image name that loads nothing leaves the attribute unset.
    SerializationNode node("CtrlStyle");
    node.SetAttribute(SString("imgIcon"), SString("no-such-image.png"));
    CtrlStyleAttribute a;
    EXPECT_FALSE(a.Restore(node, SString("imgIcon"), CtrlStyleAttribute::kImage, 0, nullptr));
    // A failed image load must leave the type alone too. Had it become kImage, the record would
    // claim an image it does not have.
    EXPECT_EQ(a.GetType(), CtrlStyleAttribute::kInt);
}

// Whatever key is being restored, a font name is looked up under the attribute "font". The loop
// tries that key itself and two others.
TEST(CtrlStyleAttribute, NamedFontsComeFromTheFixedKey)
{
    auto named = VFoundation::MakeRef<VFont>(SString("DejaVu Sans Mono"), 10, false);
    // The name has to be set before the font is registered, as the registry finds fonts by name.
    named->SetObjectName(SString("CodeFont"));
    VFont::RegisterObject(named, VFont::kNameClashReplace);
    for (const char* key : {"font", "fontTitle", "fontValue"})
    {
        SCOPED_TRACE(key);
        SerializationNode node("CtrlStyle");
        node.SetAttribute(SString("font"), SString("CodeFont"));
        // The named font wins over an embedded one.
        VFont embedded(SString("DejaVu Serif"), 20, false);
        // The embedded font sits under the key being restored and differs in face and size, so it
        // would be noticed if it were chosen.
        node.AddChildNode(SString(key), embedded);
        CtrlStyleAttribute a;
        ASSERT_TRUE(a.Restore(node, SString(key), CtrlStyleAttribute::kFont, 26, nullptr));
        // Identity matters here: the style has to share the registered object, so that a later
        // change to the named font reaches it.
        EXPECT_EQ(a.GetFontAttribute().get(), named.get());
    }
    // A name that is not registered, with no embedded font to fall back on, makes Restore fail.
    SerializationNode unknown("CtrlStyle");
    unknown.SetAttribute(SString("font"), SString("NoSuchFont"));
    CtrlStyleAttribute a;
    EXPECT_FALSE(a.Restore(unknown, SString("font"), CtrlStyleAttribute::kFont, 26, nullptr));
    // The registry outlives the test, so it is destroyed here to keep CodeFont away from the tests
    // that follow.
    VFont::DestroyRegistry();
}

// A skin's colours and fonts, made by class name and registered as the control
// tree registers them (assign): the shared objects change in place.
TEST(StyleValues, ASkinRedefinesTheSharedColoursAndFontsInPlace)
{
    VCtrl::InitializeLibrary();
    ASSERT_NE(VFoundation::VClass::ClassForClassName("VImage"), nullptr);
    // Held from before the skin is loaded, so the address check afterwards can tell a change in
    // place from a replacement.
    VColour& highlight = VColour::StandardControlHighlight();
    auto title = VFoundation::MakeRef<VFont>(SString("DejaVu Sans"), 12, false);
    title->SetObjectName(SString("TitleFont"));
    VFont::RegisterObject(title, VFont::kNameClashReplace);

    const std::string path = TempPath("-skin.xml");
    // The order of the elements matters. Accent is computed from StandardControlHighlight when it
    // is read, so it must follow the redefinition: 10, 20, 30 goes halfway to 255, rounded down,
    // and gives 132, 137, 142.
    TestTools::WriteText(path,
                         "<Skin>\n"
                         "  <VColour name=\"StandardControlHighlight\" colour=\"10, 20, 30, 255\"/>\n"
                         "  <VColour name=\"Accent\" colour=\"StandardControlHighlight\" modifier=\"lighter=1\"/>\n"
                         "  <VFont name=\"TitleFont\" fontName=\"DejaVu Serif\" fontSize=\"15\" weight=\"bold\"/>\n"
                         "</Skin>\n");
    // Element names are class names here: each child is created through the class registry,
    // restored from its node and then registered. A failed ASSERT inside leaves only the lambda,
    // so the checks after the call still run.
    auto loadSkin = [](const std::string& file) {
        SerializationNode root("Skin");
        ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(file.c_str()), root));
        for (size_t i = 0; i < root.GetChildCount(); ++i)
        {
            SerializationNode& child = *root.GetChildAtIndex(i);
            VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(child.GetClassName().CString());
            ASSERT_NE(cls, nullptr);
            VObjectRef<VFoundation::VObject> made = cls->NewInstance();
            ASSERT_TRUE(made);
            made->Serialize(child, VFoundation::ISerializable::kSerializeRestore);
            // With kNameClashCopyContents a name already taken keeps its object, which receives
            // the new contents. A name not yet known, such as Accent on the first load, is simply
            // added.
            if (auto colour = VFoundation::VObjectRefCast<VColour>(made))
                VColour::RegisterObject(colour, VColour::kNameClashCopyContents);
            else if (auto font = VFoundation::VObjectRefCast<VFont>(made))
                VFont::RegisterObject(font, VFont::kNameClashCopyContents);
        }
    };
    loadSkin(path);

    EXPECT_EQ(&VColour::StandardControlHighlight(), &highlight);
    EXPECT_EQ(static_cast<const SColour&>(highlight), SColour(10, 20, 30, 255));
    // Reading the name as text must give the skin's colour as well, since style sheets refer to
    // colours this way.
    EXPECT_EQ(SColour(SString("StandardControlHighlight")), SColour(10, 20, 30, 255));
    VObjectRef<VColour> accent = VColour::FindNamedColour(SString("Accent"));
    ASSERT_TRUE(accent);
    EXPECT_EQ(static_cast<const SColour&>(*accent), SColour(132, 137, 142, 255));
    // title was created before the skin and never looked up again, so these new values can only
    // have come from copying into it.
    EXPECT_EQ(title->GetFontName(), SString("DejaVu Serif"));
    EXPECT_EQ(title->GetSize(), 15);
    EXPECT_TRUE(title->IsBold());
    EXPECT_EQ(title->GetObjectName(), SString("TitleFont"));

    // Stored and loaded again, the skin's elements give the same values.
    const std::string again = TempPath("-skin2.xml");
    {
        SerializationNode root("Skin");
        root.AddChildNode(SString("a"), accent.get());
        root.AddChildNode(SString("t"), title.get());
        ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(again.c_str()), root));
    }
    // Spoils both live objects, so only the second load can bring the values back. Accent must
    // return as 132, 137, 142: lightening the stored result once more would give 193, 196, 198.
    accent->iSetRGBA(0, 0, 0, 0);
    title->LoadFont(SString("Tahoma"), 9, false);
    loadSkin(again);
    EXPECT_EQ(static_cast<const SColour&>(*accent), SColour(132, 137, 142, 255));
    EXPECT_EQ(title->GetFontName(), SString("DejaVu Serif"));
    EXPECT_EQ(title->GetSize(), 15);

    VCtrl::UninitializeLibrary();
    // Shutting down the library empties the registries even though this test still holds
    // references to the colour and the font.
    EXPECT_FALSE(VColour::FindNamedColour(SString("Accent")));
    EXPECT_EQ(VFont::ms_namedObjects, nullptr);
    // A new start must bring back the built-in colours with their own values, with nothing of the
    // skin left in them.
    VCtrl::InitializeLibrary();
    ASSERT_EQ(VColour::GetStandardColours().size(), 47u);
    EXPECT_EQ(static_cast<const SColour&>(VColour::StandardControlHighlight()), SColour(0, 228, 161, 255));
    VCtrl::UninitializeLibrary();
    // Sets the colour class up again after the library has been shut down, so that the process
    // does not go on without its standard colours.
    VColour::InitializeClass();
    std::filesystem::remove(path);
    std::filesystem::remove(again);
}
