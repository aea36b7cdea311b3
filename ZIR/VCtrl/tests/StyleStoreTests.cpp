// The process's styles (application, invisible, class and named styles) and
// the stored form of a style, written to real files, checked by Python and
// read back.
#include "Ctrl.h"
#include "CtrlStyle.h"
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VImage.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

using VCtrl::Ctrl;
using VCtrl::CtrlPanel;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VColour;
using VCtrl::VFont;
using VCtrl::VImage;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VClass;
using VFoundation::VObjectRef;
using StyleRef = VObjectRef<CtrlStyle>;
using A = CtrlStyleAttribute;

namespace {

// A control kind with a panel as its base and no class style of its own, and
// one straight from Ctrl.
class StoreProbePanel : public CtrlPanel
{
public:
    // Exists to show the walk up to a base: it registers no class style, so a lookup for it ends
    // at CtrlPanel's.
    V_DECLARE_CLASS(StoreProbePanel)
    explicit StoreProbePanel(VClass* cls = nullptr) : CtrlPanel(cls ? cls : TheClass()) {}
};

class StoreProbeCtrl : public Ctrl
{
public:
    // Has no class style between itself and the application style, so its lookup falls through to
    // that one until a test registers a style for it.
    V_DECLARE_CLASS(StoreProbeCtrl)
    explicit StoreProbeCtrl(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}
};

// A style class with a value of every kind the base lacks; its range ends at
// 38 though its setters may reach further.
class StoreProbeStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(StoreProbeStyle)
    explicit StoreProbeStyle(VClass* cls = nullptr) : CtrlStyle(cls ? cls : TheClass()) {}
    // Numbering goes on from the base's indices, which end at 31: pntStart is 32 and fontValue 37.
    // Values stored under these numbers depend on the order, which has to match the entries table
    // below.
    enum : unsigned
    {
        pntStart = 32,
        rectInset,
        imgIcon,
        imgOther,
        fontTitle,
        fontValue,
        intBeyond, // has a key but lies past the range end
    };
    // Returns the stored key of an index and, where the caller passes pointers, its type and
    // default value. Either pointer may be null.
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        A* value = nullptr) const override
    {
        struct Entry
        {
            const char* key;
            Type type;
        };
        // Picked by index minus 32, so the rows must stand in the order of the enum: imgOther is
        // 35 and finds entry 3.
        static const Entry entries[] = {
            {"pntStart", A::kPoint}, {"rectInset", A::kRect},  {"imgIcon", A::kImage}, {"imgOther", A::kImage},
            {"fontTitle", A::kFont}, {"fontValue", A::kFont}, {"intBeyond", A::kInt},
        };
        // Indices on both sides of this class's own, below 32 and above 38, go to the base. That
        // keeps the subtraction below from wrapping and the lookup inside the seven entries.
        if (index < 32 || index > intBeyond) return CtrlStyle::GetAttributeInformation(index, type, value);
        const Entry& e = entries[index - 32];
        if (type) *type = e.type;
        if (value)
        {
            // The default must have the type of the entry, since storing compares it with the held
            // value to decide what to leave out. Images and fonts default to a null reference.
            if (e.type == A::kPoint) value->SetAttribute(TPoint<int>(0, 0));
            if (e.type == A::kRect) value->SetAttribute(TRect<int>(0, 0, 0, 0));
            if (e.type == A::kImage) value->SetAttribute(VObjectRef<VImage>());
            if (e.type == A::kFont) value->SetAttribute(VObjectRef<VFont>());
            if (e.type == A::kInt) value->SetAttribute(0);
        }
        return e.key;
    }
    // The end is exclusive, so 32 to 37 are stored and read. intBeyond, 38, has a key and a type
    // but lies outside, which lets the tests show that the range decides and not the key.
    void GetAttributeRange(unsigned& first, unsigned& end) const override
    {
        first = 32;
        end = 38;
    }
};

// The process id in the name keeps test processes that run at the same time from writing each
// other's files.
std::string Temp(const std::string& name)
{
    return TestTools::TempPath("w-styles-" + std::to_string(::getpid()) + "-" + name);
}

class Styles : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override
    {
        VCtrl::UninitializeLibrary();
        // The image path is static and outlives the library's shutdown here. Without the reset, a
        // later test would look for images in a folder that the round-trip test has removed.
        VImage::SetDefaultImageResourcePath(SString());
    }

    // A default argument is evaluated at each call, so every call without a style registers a new
    // one. A style passed in, such as a StoreProbeStyle, is renamed and registered itself.
    static StyleRef Named(const char* name, StyleRef style = VFoundation::MakeRef<CtrlStyle>())
    {
        style->SetObjectName(SString(name));
        CtrlStyle::RegisterObject(style, CtrlStyle::kNameClashReplace);
        return style;
    }
};

// The text a value is stored as: one comparison for every kind.
std::string TextOf(const CtrlStyle& style, unsigned index)
{
    // Looks at the style's own value and not at the parents', so an inherited value reads
    // "<unset>". The read-back checks rely on this to tell a missing value from a supplied one.
    const CtrlStyleAttribute* own = style.GetOwnAttribute(index);
    if (!own) return "<unset>";
    // Fonts and images are described by what they hold and not through Store, so two separate font
    // objects of equal name, size and weight compare equal. A font reads like "DejaVu Serif 14
    // bold".
    if (own->GetType() == A::kFont)
    {
        const VObjectRef<VFont>& f = own->GetFontAttribute();
        return f ? f->GetFontName().StdString() + " " + std::to_string(f->GetSize()) + (f->IsBold() ? " bold" : "")
                 : "<no font>";
    }
    if (own->GetType() == A::kImage)
    {
        // The width shows that pixels were really loaded, which a matching name would not.
        const VObjectRef<VImage>& i = own->GetImageAttribute();
        return i ? i->GetName().StdString() + " " + std::to_string(i->GetWidth()) : "<no image>";
    }
    SerializationNode node("CtrlStyle");
    // Writes into a scratch node under the key "k" and reads the text back. The cast is there
    // because Store takes a style that is not const, while callers hold const ones.
    own->Store(node, SString("k"), index, const_cast<CtrlStyle*>(&style));
    // The type number in front keeps values of different kinds apart even when their texts agree:
    // a colour reads "5:16, 32, 48, 255" and a true option "2:true".
    return std::to_string(own->GetType()) + ":" + node.GetAttributeAsString(SString("k")).StdString();
}

// Reads one element as a style sheet does: a style of the element's class,
// named by it, registered with behaviour 1 when it has a name.
StyleRef ReadAsSheetDoes(SerializationNode& element)
{
    VClass* cls = VClass::ClassForClassName(element.GetClassName().CString());
    // An element whose class is unknown or is no style gives null and registers nothing.
    if (!cls || !cls->IsSubClassOfClass(CtrlStyle::TheClass())) return {};
    StyleRef style = VFoundation::VObjectRefCast<CtrlStyle>(cls->NewInstance());
    style->Serialize(element, VFoundation::ISerializable::kSerializeRestore);
    if (style->GetObjectName().IsEmpty()) return style;
    // When the name is taken, the registered object receives the contents and stays in place. The
    // style just read is then not the one in use, so the result is looked up again by name instead
    // of being returned directly.
    CtrlStyle::RegisterObject(style, CtrlStyle::kNameClashCopyContents);
    return CtrlStyle::FindStyleWithName(style->GetObjectName());
}

// Searches the root's direct children by instance name and gives the first match or null. The
// pointer belongs to the root and is good as long as the root is.
SerializationNode* Element(SerializationNode& root, const char* name)
{
    for (size_t i = 0; i < root.GetChildCount(); ++i)
        if (root.GetChildAtIndex(i)->GetInstanceName() == SString(name)) return root.GetChildAtIndex(i);
    return nullptr;
}

} // namespace

V_IMPLEMENT_CLASS(StoreProbePanel, CtrlPanel)
V_IMPLEMENT_CLASS(StoreProbeCtrl, Ctrl)
V_IMPLEMENT_CLASS(StoreProbeStyle, CtrlStyle)

TEST_F(Styles, TheBuiltInStylesAreNamedAndHoldTheirValues)
{
    StyleRef application = CtrlStyle::GetApplicationStyle();
    ASSERT_TRUE(application);
    EXPECT_EQ(application->GetObjectName(), SString("ApplicationStyle"));
    EXPECT_TRUE(application->GetParentStyles().empty());
    // The application style has no parents, so a lookup that climbs to it must find the value
    // there. Each base attribute therefore has to be set in it.
    for (unsigned i = 0; i < CtrlStyle::kNumBaseAttributes; ++i)
        EXPECT_NE(application->GetOwnAttribute(i), nullptr) << i;
    EXPECT_EQ(application->GetColourAttribute(CtrlStyle::colDisabledOverlay).iAlpha(), 127);
    EXPECT_EQ(CtrlStyle::FindStyleWithName(SString("ApplicationStyle")).get(), application.get());
    EXPECT_EQ(CtrlStyle::GetApplicationStyle().get(), application.get());

    StyleRef invisible = CtrlStyle::GetInvisibleStyle();
    EXPECT_EQ(CtrlStyle::FindStyleWithName(SString("InvisibleStyle")).get(), invisible.get());
    ASSERT_EQ(invisible->GetParentStyles().size(), 1u);
    EXPECT_EQ(invisible->GetParentStyles()[0].get(), application.get());
    EXPECT_EQ(invisible->GetColourAttribute(CtrlStyle::colFill), VColour::Transparent());
    EXPECT_EQ(invisible->GetColourAttribute(CtrlStyle::colAltFill), VColour::Transparent());
    EXPECT_FALSE(invisible->GetBoolAttribute(CtrlStyle::optDrawBorder));
    EXPECT_FALSE(invisible->GetBoolAttribute(CtrlStyle::optDrawText));
    EXPECT_EQ(invisible->GetFloatAttribute(CtrlStyle::realShadowAngle), 135.0f);

    // An empty name finds nothing, and the line below shows that letter case counts.
    EXPECT_FALSE(CtrlStyle::FindStyleWithName(SString("")));
    EXPECT_FALSE(CtrlStyle::FindStyleWithName(SString("applicationstyle")));
}

TEST_F(Styles, EachClassGetsItsOwnOrItsNearestBasesStyle)
{
    StyleRef application = CtrlStyle::GetApplicationStyle();
    StyleRef panel = CtrlStyle::GetClassStyle(CtrlPanel::TheClass());
    ASSERT_NE(panel.get(), application.get());
    EXPECT_TRUE(panel->GetBoolAttribute(CtrlStyle::optDrawBorder));
    EXPECT_FALSE(panel->GetBoolAttribute(CtrlStyle::optDrawShadow));
    ASSERT_EQ(panel->GetParentStyles().size(), 1u);
    EXPECT_EQ(panel->GetParentStyles()[0].get(), application.get());

    // The read-only lookup climbs to the nearest base with a style, here CtrlPanel. The changeable
    // form does not climb and gives the application style, so a caller cannot alter the panel's
    // style by way of a subclass.
    EXPECT_EQ(CtrlStyle::GetClassStyle(StoreProbePanel::TheClass()).get(), panel.get());
    EXPECT_EQ(CtrlStyle::GetMutableClassStyle(StoreProbePanel::TheClass()).get(), application.get())
        << "no walk up for the changeable form";
    EXPECT_EQ(CtrlStyle::GetMutableClassStyle(CtrlPanel::TheClass()).get(), panel.get());
    EXPECT_EQ(CtrlStyle::GetClassStyle(StoreProbeCtrl::TheClass()).get(), application.get());
    EXPECT_EQ(StoreProbeCtrl::NewTyped()->GetEffectiveStyle().get(), application.get());
    EXPECT_EQ(CtrlStyle::GetClassStyle(Ctrl::TheClass()).get(), application.get());
    EXPECT_EQ(CtrlStyle::GetClassStyle(nullptr).get(), application.get());

    // A control with no style of its own draws with its class's.
    VObjectRef<StoreProbePanel> control = StoreProbePanel::NewTyped();
    EXPECT_EQ(control->GetEffectiveStyle().get(), panel.get());
    // Setting one attribute gives the control a style of its own, with the class style as its
    // parent. Other values still come from the class, and other panels are not affected.
    control->SetStyleAttribute(CtrlStyle::colFill, SColour(1, 2, 3, 255));
    ASSERT_TRUE(control->GetOwnStyle());
    EXPECT_EQ(control->GetOwnStyle()->GetParentStyles()[0].get(), panel.get());
    EXPECT_EQ(panel->GetOwnAttribute(CtrlStyle::colFill), nullptr) << "the class style is not changed";

    // A second registration is dropped, but still gains the parent.
    StyleRef second = VFoundation::MakeRef<CtrlStyle>();
    // The class already has a style, so this one does not take its place. The last argument asks
    // for the application style as parent, and that is done all the same.
    CtrlStyle::RegisterClassStyle(CtrlPanel::TheClass(), second, true);
    EXPECT_EQ(CtrlStyle::GetClassStyle(CtrlPanel::TheClass()).get(), panel.get());
    ASSERT_EQ(second->GetParentStyles().size(), 1u);
    EXPECT_EQ(second->GetParentStyles()[0].get(), application.get());
    StyleRef unparented = VFoundation::MakeRef<CtrlStyle>();
    // With false no parent is added. This class had no style before, so the registration takes
    // effect and the lookup that gave the application style above now gives this one.
    CtrlStyle::RegisterClassStyle(StoreProbeCtrl::TheClass(), unparented, false);
    EXPECT_EQ(CtrlStyle::GetClassStyle(StoreProbeCtrl::TheClass()).get(), unparented.get());
    EXPECT_TRUE(unparented->GetParentStyles().empty());
}

// Every class of the class-style table that exists has its style, so a class
// built later without one fails here.
TEST_F(Styles, NoRegisteredClassOfTheTableLacksItsClassStyle)
{
    int count = 0;
    const CtrlStyle::ClassStyleRow* rows = CtrlStyle::ClassStyleTable(count);
    // Pins the size of the table, so a row added or lost has to be matched here.
    ASSERT_EQ(count, 36);
    StyleRef application = CtrlStyle::GetApplicationStyle();
    int registered = 0;
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(rows[i].className);
        // A row with no getter may still name a class that exists, so the name is tried as well.
        // If that finds a class, the getter check below fails and shows that the row needs one.
        VClass* cls = rows[i].theClass ? rows[i].theClass() : VClass::ClassForClassName(rows[i].className);
        // A class that does not exist yet has nothing to check, and its row is passed over.
        if (!cls) continue;
        ++registered;
        EXPECT_NE(rows[i].theClass, nullptr) << "the class exists but its row has no getter";
        // The changeable form is used because it does not climb. The other lookup would answer
        // with a base's style and hide that the class lacks its own.
        EXPECT_NE(CtrlStyle::GetMutableClassStyle(cls).get(), application.get()) << "no class style";
    }
    // Guards against a run in which every row is passed over and the loop proves nothing.
    EXPECT_GE(registered, 4);
}

TEST_F(Styles, NamedStylesAreReplacedOrChangedInPlace)
{
    StyleRef title = Named("Title");
    title->SetAttribute(CtrlStyle::colText, SColour(1, 1, 1, 255));
    VObjectRef<Ctrl> label = Ctrl::NewTyped();
    // The label holds the style object itself, not its name. That is how the steps below tell a
    // change made in place, which the label sees, from a replacement, which it does not.
    label->SetStyle(title);

    // Behaviour 1: the registered object takes the new values.
    StyleRef redefined = VFoundation::MakeRef<CtrlStyle>();
    redefined->SetObjectName(SString("Title"));
    redefined->SetAttribute(CtrlStyle::colText, SColour(2, 2, 2, 255));
    CtrlStyle::RegisterObject(redefined, CtrlStyle::kNameClashCopyContents);
    EXPECT_EQ(CtrlStyle::FindStyleWithName(SString("Title")).get(), title.get());
    EXPECT_EQ(label->GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colText), SColour(2, 2, 2, 255));

    // Another value keeps the registered one unchanged.
    StyleRef ignored = VFoundation::MakeRef<CtrlStyle>();
    ignored->SetObjectName(SString("Title"));
    ignored->SetAttribute(CtrlStyle::colText, SColour(3, 3, 3, 255));
    // The cast passes a number that is neither 0 nor 1. The registered style then keeps both its
    // place and its values, and the new one is ignored.
    CtrlStyle::RegisterObject(ignored, static_cast<CtrlStyle::NameClashBehaviour>(2));
    EXPECT_EQ(title->GetColourAttribute(CtrlStyle::colText), SColour(2, 2, 2, 255));

    // Behaviour 0: the registry holds the new object; the label keeps the old.
    StyleRef replacement = VFoundation::MakeRef<CtrlStyle>();
    replacement->SetObjectName(SString("Title"));
    replacement->SetAttribute(CtrlStyle::colText, SColour(4, 4, 4, 255));
    CtrlStyle::RegisterObject(replacement, CtrlStyle::kNameClashReplace);
    EXPECT_EQ(CtrlStyle::FindStyleWithName(SString("Title")).get(), replacement.get());
    // Replacing changes what the name finds, not what controls already hold, so the label still
    // has the colour copied in by the first step.
    EXPECT_EQ(label->GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colText), SColour(2, 2, 2, 255));

    // Null and unnamed styles are not entered.
    CtrlStyle::RegisterObject(StyleRef(), CtrlStyle::kNameClashReplace);
    // A style without a name is left out as a null one is, otherwise the empty name would find it.
    CtrlStyle::RegisterObject(VFoundation::MakeRef<CtrlStyle>(), CtrlStyle::kNameClashReplace);
    EXPECT_FALSE(CtrlStyle::FindStyleWithName(SString("")));
}

TEST_F(Styles, CopyingMovesParentsNameAndOnlyTheBaseValuesBetweenClasses)
{
    StyleRef parent = Named("Panel");
    VObjectRef<StoreProbeStyle> sub = StoreProbeStyle::NewTyped();
    sub->SetObjectName(SString("Sub"));
    sub->AddParentStyle(parent);
    // A null parent is copied in its place like any other, so the count stays at 2.
    sub->AddParentStyle(StyleRef());
    sub->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    sub->SetAttribute(StoreProbeStyle::pntStart, TPoint<int>(4, 5));

    StyleRef plain = VFoundation::MakeRef<CtrlStyle>();
    plain->SetAttribute(CtrlStyle::colFill, SColour(9, 9, 9, 255));
    // Index 50 lies beyond the base's values. It is here to show that the assignment clears the
    // whole old table and not just the attributes the source sets.
    plain->SetAttribute(50, 1);
    *plain = *sub;
    EXPECT_EQ(plain->GetObjectName(), SString("Sub"));
    ASSERT_EQ(plain->GetParentStyles().size(), 2u);
    EXPECT_EQ(plain->GetParentStyles()[0].get(), parent.get());
    EXPECT_FALSE(plain->GetParentStyles()[1]);
    EXPECT_EQ(plain->GetFloatAttribute(CtrlStyle::realCornerRounding), 3.0f);
    EXPECT_EQ(plain->GetOwnAttribute(CtrlStyle::colFill), nullptr) << "the old values went";
    // Between different classes an index above the base's may mean something else, so just the
    // base values cross. The same assignment between two StoreProbeStyle objects below carries the
    // point over.
    EXPECT_EQ(plain->GetOwnAttribute(StoreProbeStyle::pntStart), nullptr) << "a subclass value does not cross";
    EXPECT_EQ(plain->GetOwnAttribute(50), nullptr);

    VObjectRef<StoreProbeStyle> same = StoreProbeStyle::NewTyped();
    *same = *sub;
    EXPECT_EQ(same->GetPointAttribute(StoreProbeStyle::pntStart), TPoint<int>(4, 5));
    // The name is the other's text, not a shared name object.
    same->SetObjectName(SString("Renamed"));
    EXPECT_EQ(sub->GetObjectName(), SString("Sub"));
    *same = *same;
    // Assigning a style to itself has to keep its values; clearing the target before copying would
    // lose them.
    EXPECT_EQ(same->GetPointAttribute(StoreProbeStyle::pntStart), TPoint<int>(4, 5));
}

// A sheet that redefines a style with itself as its parent (directly or
// through a style that names it) must not leave a style its own ancestor.
TEST_F(Styles, ASheetNamingAStyleAsItsOwnParentKeepsTheRestOfTheStyle)
{
    const std::string path = Temp("cycle.style");
    // Four elements, read in order. The second makes Title its own parent directly. The fourth
    // does it by way of Caption, whose parent is Title, and also names a parent that is allowed.
    TestTools::WriteText(path,
                         "<root>\n"
                         "  <CtrlStyle name=\"Title\" colText=\"1, 2, 3, 255\"/>\n"
                         "  <CtrlStyle name=\"Title\" parentStyle0=\"Title\" colFill=\"4, 5, 6, 255\"/>\n"
                         "  <CtrlStyle name=\"Caption\" parentStyle0=\"Title\"/>\n"
                         "  <CtrlStyle name=\"Title\" parentStyle0=\"Caption\" parentStyle1=\"InvisibleStyle\""
                         " realBorderWidth=\"2\"/>\n"
                         "</root>\n");
    SerializationNode root("root");
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
    StyleRef first = ReadAsSheetDoes(*root.GetChildAtIndex(0));
    // The element is read into a new object whose parent is the registered Title, which is no loop
    // yet. The loop would arise when the contents are copied into Title itself, so the refusal has
    // to happen at that step.
    ReadAsSheetDoes(*root.GetChildAtIndex(1));
    StyleRef title = CtrlStyle::FindStyleWithName(SString("Title"));
    EXPECT_EQ(title.get(), first.get());
    EXPECT_TRUE(title->GetParentStyles().empty()) << "itself refused as its parent";
    EXPECT_FALSE(title->HasAncestor(title.get()));
    EXPECT_EQ(title->GetColourAttribute(CtrlStyle::colFill), SColour(4, 5, 6, 255));
    // With no parents left there is nowhere to inherit from, so a missing text colour means that
    // the first definition's value is gone.
    EXPECT_FALSE(title->HasAttribute(CtrlStyle::colText)) << "the second definition replaced the values";

    StyleRef caption = ReadAsSheetDoes(*root.GetChildAtIndex(2));
    // Taking Caption as a parent would give Title, Caption, Title. That one is dropped, and the
    // border width and the second parent are still taken.
    ReadAsSheetDoes(*root.GetChildAtIndex(3));
    ASSERT_EQ(title->GetParentStyles().size(), 1u) << "Caption (its child) refused, InvisibleStyle kept";
    EXPECT_EQ(title->GetParentStyles()[0].get(), CtrlStyle::GetInvisibleStyle().get());
    EXPECT_EQ(title->GetFloatAttribute(CtrlStyle::realBorderWidth), 2.0f);
    // No style in the chain sets index 50, so the search has to visit every ancestor before it
    // answers. With a loop among the parents it would not come to an end.
    EXPECT_FALSE(caption->HasAttribute(50)) << "the lookup ends";
    // The value arrives in two steps up, from Caption to Title to InvisibleStyle, which shows that
    // the kept parent is in use.
    EXPECT_FALSE(caption->GetBoolAttribute(CtrlStyle::optDrawText));
    std::filesystem::remove(path);
}

TEST_F(Styles, ReadingFollowsTheSheetsRules)
{
    Named("Panel")->SetAttribute(CtrlStyle::colBorder, SColour(7, 7, 7, 255));
    Named("Title");
    auto codeFont = VFoundation::MakeRef<VFont>(SString("DejaVu Sans Mono"), 10, false);
    codeFont->SetObjectName(SString("CodeFont"));
    // A style's font attribute finds its font by registered name, so this must be in place before
    // the sheet is read.
    VFont::RegisterObject(codeFont, VFont::kNameClashReplace);
    const std::string path = Temp("read.style");
    TestTools::WriteText(
        path, "<root>\n"
              "  <CtrlStyle name=\"Gap\" parentStyle0=\"Panel\" parentStyle2=\"Title\"/>\n"
              "  <CtrlStyle name=\"Plain\"/>\n"
              "  <CtrlStyle name=\"ApplicationStyle\" realShadowAngle=\"90\"/>\n"
              "  <CtrlStyle name=\"Unknown\" parentStyle0=\"NoSuchStyle\" parentStyle1=\"\"/>\n"
              "  <CtrlStyle name=\"Values\" optDrawBorder=\"TRUE\" optDrawText=\"true\""
              " enumTextHorizontalAlign=\"middle\" enumTextVerticalAlign=\"bottom\""
              " colFill=\"NoSuchColour\" colText=\"StandardControlHighlight\" colBorder=\"#102030\""
              " colAltFill=\"1, 2, 3\" realBorderWidth=\"2.5\" font=\"NoSuchFont\"/>\n"
              "  <CtrlStyle name=\"Fonts\" font=\"CodeFont\"/>\n"
              "  <StoreProbeStyle name=\"Sub\" imgIcon=\"no-such-image.png\" pntStart=\"3, 4\""
              " rectInset=\"1, 2, 3, 4\" fontTitle=\"ignored\" intBeyond=\"5\"/>\n"
              "</root>\n");
    SerializationNode root("root");
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
    ASSERT_TRUE(StoreProbeStyle::TheClass()); // registered by name, as the toolkit's style classes are
    std::map<std::string, StyleRef> read;
    // These styles are read but not registered. The sheet's ApplicationStyle element therefore
    // fills an object of its own and leaves the real application style, which others here inherit
    // from, unchanged.
    for (size_t i = 0; i < root.GetChildCount(); ++i)
    {
        VClass* cls = VClass::ClassForClassName(root.GetChildAtIndex(i)->GetClassName().CString());
        ASSERT_NE(cls, nullptr);
        StyleRef style = VFoundation::VObjectRefCast<CtrlStyle>(cls->NewInstance());
        style->Serialize(*root.GetChildAtIndex(i), VFoundation::ISerializable::kSerializeRestore);
        read[style->GetObjectName().StdString()] = style;
    }
    StyleRef application = CtrlStyle::GetApplicationStyle();
    // Writes a null parent as "null", so an unknown parent can be told from one that was not read
    // at all.
    auto parentNames = [](const StyleRef& s) {
        std::string names;
        for (const StyleRef& p : s->GetParentStyles()) names += (p ? p->GetObjectName().StdString() : "null") + ";";
        return names;
    };
    // parentStyle1 is missing, so reading stops there and parentStyle2 is not looked at, although
    // Title exists.
    EXPECT_EQ(parentNames(read["Gap"]), "Panel;") << "the numbering stops at the first gap";
    // A style that names no parent gets the application style. The application style is the
    // exception on the next line, as it would otherwise be its own parent.
    EXPECT_EQ(parentNames(read["Plain"]), "ApplicationStyle;");
    EXPECT_EQ(parentNames(read["ApplicationStyle"]), "");
    // An attribute that is present counts as a parent even when its name finds nothing or is
    // empty, which also keeps the default parent from being added.
    EXPECT_EQ(parentNames(read["Unknown"]), "null;null;") << "unknown parents are null, not the default";

    const StyleRef& v = read["Values"];
    EXPECT_EQ(TextOf(*v, CtrlStyle::optDrawBorder), "2:false") << "TRUE is not true";
    EXPECT_EQ(TextOf(*v, CtrlStyle::optDrawText), "2:true");
    // "middle" is no horizontal alignment. The attribute is still set, to value 0, whose text is
    // "left"; an unknown colour, by contrast, leaves its attribute unset.
    EXPECT_EQ(TextOf(*v, CtrlStyle::enumTextHorizontalAlign), "9:left") << "an unknown text gives 0";
    EXPECT_EQ(TextOf(*v, CtrlStyle::enumTextVerticalAlign), "9:bottom");
    EXPECT_EQ(TextOf(*v, CtrlStyle::colFill), "<unset>") << "a name of no colour";
    // An unset value is looked up in the parents. This element names none, so the application
    // style supplies the colour.
    EXPECT_EQ(v->GetColourAttribute(CtrlStyle::colFill), VColour::StandardControlBackground()) << "from the parent";
    EXPECT_EQ(TextOf(*v, CtrlStyle::colText), "5:" + VColour::StandardControlHighlight().GetAsString(true).StdString());
    // Hexadecimal 10, 20 and 30 are 16, 32 and 48. Neither this form nor the three numbers on the
    // next line gives an alpha, and both get 255.
    EXPECT_EQ(TextOf(*v, CtrlStyle::colBorder), "5:16, 32, 48, 255");
    EXPECT_EQ(TextOf(*v, CtrlStyle::colAltFill), "5:1, 2, 3, 255");
    EXPECT_EQ(TextOf(*v, CtrlStyle::realBorderWidth), "1:2.5");
    EXPECT_EQ(TextOf(*v, CtrlStyle::font), "<unset>") << "a font name without a registration";
    EXPECT_EQ(TextOf(*v, CtrlStyle::realShadowAngle), "<unset>");
    // The style holds the registered font object itself, not a copy with the same properties.
    EXPECT_EQ(read["Fonts"]->GetOwnAttribute(CtrlStyle::font)->GetFontAttribute().get(), codeFont.get());

    const StyleRef& sub = read["Sub"];
    EXPECT_TRUE(sub->IsKindOfClass(StoreProbeStyle::TheClass()));
    EXPECT_EQ(TextOf(*sub, StoreProbeStyle::imgIcon), "<unset>") << "an image that does not load";
    EXPECT_EQ(TextOf(*sub, StoreProbeStyle::pntStart), "4:3, 4");
    EXPECT_EQ(TextOf(*sub, StoreProbeStyle::rectInset), "3:1, 2, 3, 4");
    EXPECT_EQ(TextOf(*sub, StoreProbeStyle::fontTitle), "<unset>") << "fonts come from \"font\" or a child";
    // The key is known and the sheet gives a value, but index 38 is outside the half-open range,
    // so it is not read.
    EXPECT_EQ(TextOf(*sub, StoreProbeStyle::intBeyond), "<unset>") << "past the range end";
    std::filesystem::remove(path);
}

// Styles written through the stored form to a file, checked attribute by
// attribute by Python's XML reader, then read back into equal lookups.
TEST_F(Styles, TheStoredFormRoundTripsThroughAFile)
{
    const std::string folder = Temp("images");
    std::filesystem::create_directories(folder + "/icons");
    // This folder's path is the image folder's with an "s" added. A file in it begins with the
    // same characters yet lies outside, so a plain comparison of prefixes would wrongly shorten
    // its path.
    std::filesystem::create_directories(folder + "s");
    VImage::SetDefaultImageResourcePath(SString(folder.c_str()));
    for (const std::string& file : {folder + "/icons/knob.png", folder + "s/other.png"})
    {
        auto pixels = VFoundation::MakeRef<VImage>(3, 2);
        ASSERT_TRUE(VImage::SaveImage(SString(file.c_str()), pixels));
    }
    // Loaded by a path relative to the image folder, while the other image is given its full path.
    // The stored texts must keep that difference.
    VObjectRef<VImage> knob = VImage::LoadImage(SString("icons/knob.png"));
    VObjectRef<VImage> other = VImage::LoadImage(SString((folder + "s/other.png").c_str()));
    ASSERT_TRUE(knob && other);

    auto titleFont = VFoundation::MakeRef<VFont>(SString("DejaVu Serif"), 14, true);
    titleFont->SetObjectName(SString("TitleFont"));
    VFont::RegisterObject(titleFont, VFont::kNameClashReplace);

    StyleRef panel = Named("Panel");
    panel->AddParentStyle(CtrlStyle::GetApplicationStyle());
    panel->SetAttribute(CtrlStyle::colFill, SColour(10, 20, 30, 255));
    // Colours are written even when they equal the default, unlike the number, the option and the
    // alignment that follow.
    panel->SetAttribute(CtrlStyle::colText, VColour::StandardControlText()); // at its default, still written
    panel->SetAttribute(CtrlStyle::realBorderWidth, 1.0f);                   // at its default: dropped
    panel->SetAttribute(CtrlStyle::optDrawBorder, true);                     // dropped
    panel->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(1)); // dropped
    // The nearest float to 0.3 is slightly above it, which is why the file holds
    // "0.300000011920929".
    panel->SetAttribute(CtrlStyle::realShadowBlur, 0.3f);
    panel->SetAttribute(CtrlStyle::optDrawShadow, true);
    panel->SetAttribute(CtrlStyle::font, titleFont);

    StyleRef title = Named("Title");
    title->AddParentStyle(panel);
    title->AddParentStyle(StyleRef()); // leaves no gap in the numbers
    title->AddParentStyle(CtrlStyle::GetInvisibleStyle());
    title->SetAttribute(CtrlStyle::colBorder, SColour(1, 2, 3, 4));
    title->SetAttribute(CtrlStyle::realCornerRounding, 4.0f);
    // Enumerations are set by number here and stored as text. The same number has a different text
    // for each attribute: 2 is "right" for the horizontal alignment, "bottom" for the vertical one
    // and "middle" for shortening.
    title->SetAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(2));
    title->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(2));
    title->SetAttribute(CtrlStyle::enumTextVerticalAlign, static_cast<unsigned char>(2));
    title->SetAttribute(CtrlStyle::enumTextShortenAlgorithm, static_cast<unsigned char>(2));
    title->SetAttribute(CtrlStyle::enumShadowStyle, static_cast<unsigned char>(1));

    VObjectRef<StoreProbeStyle> sub = StoreProbeStyle::NewTyped();
    Named("Sub", sub);
    sub->AddParentStyle(title);
    sub->SetAttribute(StoreProbeStyle::pntStart, TPoint<int>(3, 7));
    sub->SetAttribute(StoreProbeStyle::rectInset, TRect<int>(1, 2, 30, 40));
    sub->SetAttribute(StoreProbeStyle::imgIcon, knob);
    sub->SetAttribute(StoreProbeStyle::imgOther, other);
    sub->SetAttribute(StoreProbeStyle::fontTitle, VFoundation::MakeRef<VFont>(SString("DejaVu Sans"), 9, false));
    // The font attribute of the base is stored as a font's name. Fonts under other keys are
    // written as child elements with their properties, whether the font has a registered name or
    // not.
    sub->SetAttribute(StoreProbeStyle::fontValue, titleFont); // named, but not under "font"
    sub->SetAttribute(StoreProbeStyle::intBeyond, 5);
    sub->SetAttribute(40, 6); // past the range end
    // The table reaches past 40, so the values at 38 and 40 really are held. That they are missing
    // from the file is then due to the range and not to a failed set.
    ASSERT_EQ(sub->GetAttributeTableSize(), 64u);

    const std::string path = Temp("stored.style");
    {
        SerializationNode root("root");
        // Written in the order in which each style's parent comes first. The node is dropped at
        // the end of the block, so the reading below works from the file alone.
        for (const StyleRef& s : {panel, title, StyleRef(sub)}) root.AddChildNode(s->GetObjectName(), *s);
        ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), root));
    }

    // Every element's exact attribute set and texts, and its child elements.
    const std::string script = R"PY(
import sys, xml.etree.ElementTree as ET
expected = {
 ("CtrlStyle", "Panel"): ({"name": "Panel", "parentStyle0": "ApplicationStyle", "colFill": "10, 20, 30, 255",
   "colText": sys.argv[2], "realShadowBlur": "0.300000011920929", "optDrawShadow": "true",
   "font": "TitleFont"}, []),
 ("CtrlStyle", "Title"): ({"name": "Title", "parentStyle0": "Panel", "parentStyle1": "InvisibleStyle",
   "colBorder": "1, 2, 3, 4", "realCornerRounding": "4", "enumDisabledDrawMode": "ColourOverlay",
   "enumTextHorizontalAlign": "right", "enumTextVerticalAlign": "bottom", "enumTextShortenAlgorithm": "middle",
   "enumShadowStyle": "Solid"}, []),
 ("StoreProbeStyle", "Sub"): ({"name": "Sub", "parentStyle0": "Title", "pntStart": "3, 7",
   "rectInset": "1, 2, 30, 40", "imgIcon": "icons/knob.png", "imgOther": sys.argv[3]},
   [("VFont", {"name": "fontTitle", "fontName": "DejaVu Sans", "fontSize": "9"}),
    ("VFont", {"name": "fontValue", "fontName": "DejaVu Serif", "fontSize": "14", "weight": "bold"})]),
}
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "root", root.tag
seen = set()
for e in root:
    key = (e.tag, e.get("name"))
    assert key in expected, key
    attrs, children = expected[key]
    assert e.attrib == attrs, (key, sorted(set(e.attrib.items()) ^ set(attrs.items())))
    got = [(c.tag, c.attrib) for c in e]
    assert got == children, (key, got)
    seen.add(key)
assert seen == set(expected), seen
)PY";
    const std::string scriptPath = Temp("check.py");
    const std::string out = Temp("check.out");
    TestTools::WriteText(scriptPath, script);
    // The script gets the file, the text of the default text colour and the full path of the
    // second image as arguments 1 to 3. A failed assert ends Python with a code other than 0 and
    // its message goes to the output file.
    const int checked = TestTools::RunWithOutput(
        {"/usr/bin/python3", scriptPath, path, VColour::StandardControlText().GetAsString(true).StdString(),
         folder + "s/other.png"},
        out);
    EXPECT_EQ(checked, 0) << TestTools::ReadText(out) << TestTools::ReadText(path);

    // Read back into new objects (the registry still holds the originals, so
    // parents resolve to them): every index answers the same.
    SerializationNode root("root");
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
    for (const StyleRef& original : {panel, title, StyleRef(sub)})
    {
        SCOPED_TRACE(original->GetObjectName().StdString());
        SerializationNode* element = Element(root, original->GetObjectName().CString());
        ASSERT_NE(element, nullptr);
        StyleRef back = VFoundation::VObjectRefCast<CtrlStyle>(
            VClass::ClassForClassName(element->GetClassName().CString())->NewInstance());
        // The restored objects are not registered, so parent names lead to the original styles and
        // the parents can be compared by pointer.
        back->Serialize(*element, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_EQ(back->GetObjectName(), original->GetObjectName());
        ASSERT_EQ(back->GetParentStyles().size(), original == title ? 2u : 1u) << "the null parent is not stored";
        if (original == title)
        {
            EXPECT_EQ(back->GetParentStyles()[1].get(), CtrlStyle::GetInvisibleStyle().get());
        }
        EXPECT_EQ(back->GetParentStyles()[0].get(), original->GetParentStyles()[0].get());
        // Covers the base's 32 values and the six in the probe's range, 0 to 37. For the two plain
        // styles the upper indices are simply unset on both sides.
        for (unsigned i = 0; i < 38; ++i)
        {
            SCOPED_TRACE(i);
            const A* held = original->GetOwnAttribute(i);
            A fallback;
            original->GetAttributeInformation(i, nullptr, &fallback);
            // Works out what the file leaves out: a held value that equals its default, unless it
            // is a colour or a font. Panel's border width of 1 is dropped and comes back as
            // "<unset>", while its text colour, also at the default, comes back set.
            const bool dropped = held && held->GetType() != A::kColour && held->GetType() != A::kFont &&
                                 *held == fallback;
            EXPECT_EQ(TextOf(*back, i), dropped ? "<unset>" : TextOf(*original, i));
            // A dropped value must still be found after reading, now through the parents. Panel's
            // border width, for one, is then supplied by the application style.
            EXPECT_EQ(back->HasAttribute(i), original->HasAttribute(i));
        }
        EXPECT_EQ(back->GetOwnAttribute(StoreProbeStyle::intBeyond), nullptr);
        EXPECT_EQ(back->GetOwnAttribute(40), nullptr);
    }
    // Both image folders go, then the single files. The library is still open here, and TearDown
    // resets the image path afterwards.
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(folder + "s");
    for (const std::string& f : {path, scriptPath, out}) std::filesystem::remove(f);
}
