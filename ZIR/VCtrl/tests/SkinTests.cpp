// Skins written by the tests into a temporary folder and read through the
// real reader; controls written back; style sheets; the lint over the
// repository's skins.
#include "Animation.h"
#include "Ctrl.h"
#include "SkinLint.h"
#include "ToolRunner.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VFont.h"
#include "VImage.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlPanel;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::TRect;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace VCtrl {

// A renderer with a look of its own, as the button renderers have.
class SkinTestRenderer : public GraphicsRenderer
{
public:
    // Goes with the V_IMPLEMENT_CLASS line after the class; together they provide TheClass() and
    // the name by which a skin's renderer attribute finds this class.
    V_DECLARE_CLASS(SkinTestRenderer)
    explicit SkinTestRenderer(VClass* cls = nullptr) : GraphicsRenderer(cls ? cls : TheClass()) {}
    VObjectRef<CtrlStyle> NewRendererStyle() const override
    {
        auto style = VFoundation::MakeRef<CtrlStyle>();
        // The number only has to be recognisable: a control that shows a border width of 7 can
        // have got it from nowhere but this renderer.
        style->SetAttribute(CtrlStyle::realBorderWidth, 7.0f);
        return style;
    }
};
V_IMPLEMENT_CLASS(SkinTestRenderer, GraphicsRenderer)

// Loads the image its skin names while the skin is being read.
class SkinImageProbe : public Ctrl
{
public:
    V_DECLARE_CLASS(SkinImageProbe)
    explicit SkinImageProbe(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}
    void SerializeFromData(VFoundation::SerializationNode& node) override
    {
        // The base class reads the ordinary attributes first. The image has to be loaded inside
        // this call, because the image folder points at the skin's own folder only while the skin
        // is being read.
        Ctrl::SerializeFromData(node);
        image = VImage::LoadImage(node.GetAttributeAsString(SString("imgProbe")));
    }
    VObjectRef<VImage> image;
};
V_IMPLEMENT_CLASS(SkinImageProbe, Ctrl)

} // namespace VCtrl

namespace {

class Skins : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        // The returned classes are not used; the calls make sure both test classes exist by name
        // before any skin asks for them.
        VCtrl::SkinTestRenderer::TheClass();
        VCtrl::SkinImageProbe::TheClass();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The running test's name is part of the path, so tests do not see each other's files.
        m_folder = TestTools::TempPath(std::string("skins-") + info->name());
        // Clears what an interrupted run may have left. The lint test expects to find exactly one
        // skin in this folder, so a stale file would fail it.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        VCtrl::UninitializeLibrary();
    }

    // Puts the body inside the root element the readers insist on and returns the full path. The
    // body brings its own indentation and line ends.
    std::string Write(const std::string& name, const std::string& body)
    {
        const std::string path = m_folder + "/" + name;
        TestTools::WriteText(path, "<root>\n" + body + "</root>\n");
        return path;
    }

    // Writes the control as a skin would and gives the attribute names left.
    static std::set<std::string> WrittenAttributes(Ctrl& control, SerializationNode& node)
    {
        // Order matters: the control first writes its attributes into the node, then those equal
        // to their defaults are taken out. The node belongs to the caller, who can still read the
        // values left in it.
        control.Serialize(node, VFoundation::ISerializable::kSerializeStore);
        node.RemoveDefaultAttributes(true);
        // A set, so the comparison does not depend on the order in which attributes were written.
        std::set<std::string> names;
        for (const auto& entry : node.GetAttributes()) names.insert(entry.first.StdString());
        return names;
    }

    std::string m_folder;
};

TEST_F(Skins, WritingDropsEveryDefaultAndWritesStyleOnlyWhenNamed)
{
    auto named = VFoundation::MakeRef<CtrlStyle>();
    // The style gets a name but is not registered, which shows that having a name is enough for
    // the style attribute to be written.
    named->SetObjectName(SString("SkinTestKnobs"));
    auto unnamed = VFoundation::MakeRef<CtrlStyle>();
    struct Case
    {
        const char* what;
        VObjectRef<CtrlStyle> style;
        std::set<std::string> written;
    };
    // The application style has a name too, yet it is not written, since it counts as the default.
    // An unnamed style is left out as well: there would be no name for a reader to look up.
    const Case cases[] = {
        {"all defaults", {}, {"rect"}},
        {"a named style", named, {"rect", "style"}},
        {"the application style", CtrlStyle::FindStyleWithName(SString(CtrlStyle::kApplicationStyleName)), {"rect"}},
        {"an unnamed style", unnamed, {"rect"}},
    };
    for (const Case& c : cases)
    {
        VObjectRef<Ctrl> control = Ctrl::NewTyped();
        control->SetRect(1, 2, 30, 40);
        // The first row holds no style, and for it the control is left as it was made.
        if (c.style) control->SetStyle(c.style);
        SerializationNode node(SString("Ctrl"), SString());
        EXPECT_EQ(WrittenAttributes(*control, node), c.written) << c.what;
        EXPECT_EQ(node.GetAttributeAsString(SString("rect")).StdString(), "1, 2, 30, 40") << c.what;
    }
}

TEST_F(Skins, AControlWrittenToAFileReadsBackTheSame)
{
    auto style = VFoundation::MakeRef<CtrlStyle>();
    style->SetObjectName(SString("SkinTestRoundTrip"));
    // Has to be registered before the file is read, because the skin carries only the name and the
    // reader looks the style up. Replace lets this one win over an older style of the same name.
    CtrlStyle::RegisterObject(style, CtrlStyle::kNameClashReplace);

    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    panel->SetName(SString("Panel"));
    panel->SetRect(0, 0, 300, 200);
    VObjectRef<Ctrl> child = Ctrl::NewTyped();
    // The values set from here on are meant to differ from the defaults: one that equals its
    // default would be dropped on writing and prove nothing after reading. ClipChildren is left
    // alone and checked below for its default.
    child->Init(12, {10, 20, 100, 30}, panel.get());
    child->SetName(SString("Knob"));
    child->SetDisplayName(SString("Gain"));
    child->SetOverloadClass(SString("CtrlUnbuiltKnob"));
    child->SetZOrder(5);
    child->SetClipSelf(false);
    child->SetAlpha(0.25f);
    child->SetStyle(style);
    child->SetDrawingCacheUID(SString("knob"));
    child->SetAxisResizeMode(Ctrl::Left, Ctrl::FixedNear, 10.0f);
    child->SetAxisResizeMode(Ctrl::AxisResizeEdge::Right, Ctrl::FixedFar, 200.0f);
    VObjectRef<Ctrl> dynamic = Ctrl::NewTyped();
    dynamic->Init(0, {0, 0, 5, 5}, panel.get());
    // Marks the control as made at run time, which keeps it out of the file; the panel read back
    // therefore has one child and not two.
    dynamic->SetDynamicCtrl(true);

    SerializationNode root(SString("root"), SString());
    root.AddChildNode(panel->GetName(), panel.get());
    root.RemoveDefaultAttributes(true);
    const std::string path = m_folder + "/RoundTrip.skin";
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path), root));
    const std::string text = TestTools::ReadText(path);
    // The text itself is checked as well as the values read from it, because a writer and a reader
    // that changed the format together would still agree. An edge is written as a mode word and a
    // number with four decimals, and an edge that was not set is not written.
    EXPECT_NE(text.find("ARLeft=\"FNear 10.0000\""), std::string::npos) << text;
    EXPECT_NE(text.find("ARRight=\"FFar 200.0000\""), std::string::npos) << text;
    EXPECT_EQ(text.find("ARTop"), std::string::npos) << text;

    VObjectRef<CtrlPanel> read = CtrlPanel::NewTyped();
    // With the last flag false the control in the file is read into this panel itself, so its name
    // and rectangle change, instead of a new child being added.
    ASSERT_TRUE(read->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
    EXPECT_EQ(read->GetName().StdString(), "Panel");
    EXPECT_EQ(read->GetRect(), TRect<int>(0, 0, 300, 200));
    ASSERT_EQ(read->ChildCtrlCount(), 1u); // the dynamic child is not written
    Ctrl* knob = read->GetChildAtIndex(0);
    EXPECT_EQ(knob->GetName().StdString(), "Knob");
    // The overload class names no registered class: the general one is made.
    EXPECT_EQ(knob->Class(), Ctrl::TheClass());
    EXPECT_EQ(knob->GetRect(), TRect<int>(10, 20, 100, 30));
    EXPECT_EQ(knob->ID(), 12);
    EXPECT_EQ(knob->GetDisplayName().StdString(), "Gain");
    EXPECT_EQ(knob->GetOverloadClass().StdString(), "CtrlUnbuiltKnob");
    EXPECT_EQ(knob->GetZOrder(), 5);
    EXPECT_FALSE(knob->GetClipSelf());
    EXPECT_TRUE(knob->GetClipChildren());
    EXPECT_FLOAT_EQ(knob->GetAlpha(), 0.25f);
    // The same object, not an equal one: the control shares the registered style found by its
    // name.
    EXPECT_EQ(knob->GetAssignedStyle().get(), style.get());
    EXPECT_EQ(knob->GetDrawingCacheUID().StdString(), "knob");
    // No renderer was chosen above; setting the drawing cache UID is what brings in the shared
    // cached renderer.
    EXPECT_EQ(knob->GetRenderer().get(), VCtrl::CachedGraphicsRenderer::SharedRenderer());
    EXPECT_EQ(knob->GetAxisResizeMode(Ctrl::Left), (Ctrl::AxisResizeInfo{Ctrl::FixedNear, 10.0f}));
    EXPECT_EQ(knob->GetAxisResizeMode(Ctrl::AxisResizeEdge::Right), (Ctrl::AxisResizeInfo{Ctrl::FixedFar, 200.0f}));
    EXPECT_EQ(knob->GetAxisResizeMode(Ctrl::Top), (Ctrl::AxisResizeInfo{Ctrl::None, -1.0f}));
    CtrlStyle::UnregisterObject(style);
}

TEST_F(Skins, AbsentEdgesReadAsNoneMinusOneAndStayAbsentWhenWritten)
{
    // One edge for each kind of input: Top is well formed, Bottom has an unknown mode word, Right
    // has a mode but no number, and Left is absent.
    const std::string path = Write("Edges.skin", " <Ctrl name=\"c\" rect=\"0, 0, 10, 10\" ARTop=\"Relative 0.5000\""
                                                 " ARBottom=\"Sideways 3\" ARRight=\"FFar\"/>\n");
    VObjectRef<Ctrl> control = Ctrl::NewTyped();
    control->SetAxisResizeMode(Ctrl::Left, Ctrl::FixedNear, 4.0f); // cleared by the read
    ASSERT_TRUE(control->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
    EXPECT_EQ(control->GetAxisResizeMode(Ctrl::Top), (Ctrl::AxisResizeInfo{Ctrl::Relative, 0.5f}));
    EXPECT_EQ(control->GetAxisResizeMode(Ctrl::Left), (Ctrl::AxisResizeInfo{Ctrl::None, -1.0f}));
    EXPECT_EQ(control->GetAxisResizeMode(Ctrl::AxisResizeEdge::Bottom).mode, 8); // no such mode
    // The number is still read when the mode word is unknown.
    EXPECT_FLOAT_EQ(control->GetAxisResizeMode(Ctrl::AxisResizeEdge::Bottom).value, 3.0f);
    // A mode without a number gives the value 0, unlike an absent edge, which gives mode None and
    // -1.
    EXPECT_EQ(control->GetAxisResizeMode(Ctrl::AxisResizeEdge::Right), (Ctrl::AxisResizeInfo{Ctrl::FixedFar, 0.0f}));

    SerializationNode node(SString("Ctrl"), SString());
    const std::set<std::string> written = WrittenAttributes(*control, node);
    // The FixedNear set on this edge before the read is gone for good: the cleared edge compares
    // as a default and is dropped again.
    EXPECT_EQ(written.count("ARLeft"), 0u);
    EXPECT_EQ(node.GetAttributeAsString(SString("ARTop")).StdString(), "Relative 0.5000");
}

TEST_F(Skins, OverloadClassFallsBackToTheGeneralClassAndUnknownClassesAreSkipped)
{
    // The unknown class stands first at the top, so the reader has to pass over it and still take
    // the CtrlPanel after it as the control to read. The panel's four children cover a known
    // overload class, an unknown one, an unknown element and a style.
    const std::string path =
        Write("Overload.skin", " <NoSuchTopClass name=\"x\"/>\n"
                               " <CtrlPanel name=\"P\" rect=\"0, 0, 100, 100\">\n"
                               "  <Ctrl name=\"special\" overloadClass=\"CtrlPanel\"/>\n"
                               "  <CtrlPanel name=\"general\" overloadClass=\"NoSuchSpecialClass\"/>\n"
                               "  <NoSuchInnerClass name=\"skipped\"/>\n"
                               "  <CtrlStyle name=\"SkinTestInnerStyle\"/>\n"
                               " </CtrlPanel>\n");
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    // Only the read is captured, so output from other steps cannot get into the comparison.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
    const std::string complaints = testing::internal::GetCapturedStderr();
    // The whole output is compared, which also shows that the unknown overload class and the
    // unknown inner element pass without a message; only the unknown class at the top is reported.
    EXPECT_EQ(complaints, "Ctrl::SerializeFromNode Found class name NoSuchTopClass in the node, but no matching "
                          "VClass for that!\n");
    ASSERT_EQ(panel->ChildCtrlCount(), 2u);
    // Written as a Ctrl element, but a registered overload class wins over the element's own name.
    EXPECT_EQ(panel->GetChildWithName(SString("special"), false)->Class(), CtrlPanel::TheClass());
    EXPECT_EQ(panel->GetChildWithName(SString("general"), false)->Class(), CtrlPanel::TheClass());
    // A style inside a control node is read and dropped.
    EXPECT_FALSE(CtrlStyle::FindStyleWithName(SString("SkinTestInnerStyle")));
}

TEST_F(Skins, AStyleDefinedTwiceKeepsItsObjectWithTheSecondContents)
{
    const std::string path = Write("Twice.skin", " <CtrlStyle name=\"SkinTestTwice\" realBorderWidth=\"2\"/>\n"
                                                 " <CtrlStyle name=\"SkinTestTwice\" realBorderWidth=\"3\"/>\n"
                                                 " <Ctrl name=\"c\" rect=\"0, 0, 5, 5\" style=\"SkinTestTwice\"/>\n");
    VObjectRef<Ctrl> holder = Ctrl::NewTyped();
    ASSERT_TRUE(holder->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, true));
    VObjectRef<CtrlStyle> first = CtrlStyle::FindStyleWithName(SString("SkinTestTwice"));
    ASSERT_TRUE(first);
    // 3 and not 2: the second definition was read into the object the first one made.
    EXPECT_FLOAT_EQ(first->GetFloatAttribute(CtrlStyle::realBorderWidth), 3.0f);
    ASSERT_EQ(holder->ChildCtrlCount(), 1u);
    // The control finds the style by name, and since both definitions share one object there is no
    // older copy it could have picked up.
    EXPECT_EQ(holder->GetChildAtIndex(0)->GetAssignedStyle().get(), first.get());

    // A later skin naming it changes the same object, which controls hold.
    const std::string again = Write("Again.skin", " <CtrlStyle name=\"SkinTestTwice\" realBorderWidth=\"5\"/>\n");
    ASSERT_TRUE(holder->InitializeSkinFromXMLDefinitionFileNamed(SString(again), false, false, false, true));
    EXPECT_EQ(CtrlStyle::FindStyleWithName(SString("SkinTestTwice")).get(), first.get());
    EXPECT_FLOAT_EQ(first->GetFloatAttribute(CtrlStyle::realBorderWidth), 5.0f);
    CtrlStyle::UnregisterObject(first);
}

TEST_F(Skins, TheRendererIsReadBeforeTheStyleAndAUidSwitchesToTheCachedRenderer)
{
    auto named = VFoundation::MakeRef<CtrlStyle>();
    named->SetObjectName(SString("SkinTestAfterRenderer"));
    CtrlStyle::RegisterObject(named, CtrlStyle::kNameClashReplace);
    // The children take the cases in turn: a renderer alone, a renderer with a registered style, a
    // renderer and a style that both do not exist, and a cache UID alone.
    const std::string path = Write(
        "Renderer.skin", " <CtrlPanel name=\"P\" rect=\"0, 0, 100, 100\">\n"
                         "  <Ctrl name=\"own\" renderer=\"SkinTestRenderer\"/>\n"
                         "  <Ctrl name=\"styled\" renderer=\"SkinTestRenderer\" style=\"SkinTestAfterRenderer\"/>\n"
                         "  <Ctrl name=\"unknown\" renderer=\"NoSuchRenderer\" style=\"NoSuchStyle\"/>\n"
                         "  <Ctrl name=\"cached\" drawingCacheUID=\"meter\"/>\n"
                         " </CtrlPanel>\n");
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    ASSERT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
    Ctrl* own = panel->GetChildWithName(SString("own"), false);
    Ctrl* styled = panel->GetChildWithName(SString("styled"), false);
    Ctrl* unknown = panel->GetChildWithName(SString("unknown"), false);
    Ctrl* cached = panel->GetChildWithName(SString("cached"), false);
    ASSERT_TRUE(own && styled && unknown && cached);
    EXPECT_EQ(own->GetRenderer()->Class(), VCtrl::SkinTestRenderer::TheClass());
    // This width comes from NewRendererStyle of the test renderer, as the skin gives this child no
    // style.
    EXPECT_FLOAT_EQ(own->GetEffectiveStyle()->GetFloatAttribute(CtrlStyle::realBorderWidth), 7.0f);
    // Setting a renderer brings in that renderer's own style, so the named style survives only
    // because it is read afterwards. The other order could lose it without any message.
    EXPECT_EQ(styled->GetAssignedStyle().get(), named.get());
    // Unknown names do not fail the read: the control keeps the default renderer and has no
    // assigned style.
    EXPECT_EQ(unknown->GetRenderer().get(), VCtrl::GraphicsRenderer::DefaultRenderer());
    EXPECT_FALSE(unknown->GetAssignedStyle());
    EXPECT_EQ(cached->GetRenderer().get(), VCtrl::CachedGraphicsRenderer::SharedRenderer());

    // The switch goes both ways: an empty UID gives the control the default renderer back.
    cached->SetDrawingCacheUID(SString());
    EXPECT_EQ(cached->GetRenderer().get(), VCtrl::GraphicsRenderer::DefaultRenderer());
    CtrlStyle::UnregisterObject(named);
}

// Counts the sizes a control goes through.
class SizeRecorder : public VCtrl::ICtrlListener
{
public:
    explicit SizeRecorder(Ctrl& control) : m_control(control) {}
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override
    {
        // The rectangle is taken from the control at the moment of the event, so the list holds
        // each size in the order it was set, those in between included.
        if (event.GetEventID() == VCtrl::CtrlEvent::eRectChanged) sizes.push_back(m_control.GetRect());
    }
    std::vector<TRect<int>> sizes;

private:
    Ctrl& m_control;
};

TEST_F(Skins, KeepFlagsRestoreIdNameAndRectWithChildrenFollowing)
{
    // The bar is fixed 10 from the left and 15 from the right, so its width is the panel's width
    // less 25: 375 in the skin's 400, and 175 in a panel of 200.
    const std::string path = Write("Keep.skin", " <CtrlPanel name=\"FromSkin\" id=\"3\" rect=\"0, 0, 400, 300\">\n"
                                                "  <Ctrl name=\"bar\" rect=\"10, 10, 375, 20\" ARLeft=\"FNear 10.0000\""
                                                " ARRight=\"FNear 15.0000\"/>\n"
                                                " </CtrlPanel>\n");
    struct Case
    {
        bool keep;
        int id;
        const char* name;
        TRect<int> rect;
        int barWidth;
    };
    // With the keep flags the panel's own id, name and rectangle from before the read must come
    // back; without them the skin's values stay.
    for (const Case& c : {Case{true, 7, "Mine", {50, 60, 200, 100}, 175}, Case{false, 3, "FromSkin", {0, 0, 400, 300}, 375}})
    {
        VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
        panel->Init(7, {50, 60, 200, 100}, nullptr);
        panel->SetName(SString("Mine"));
        SizeRecorder sizes(*panel);
        panel->AddListener(&sizes, VCtrl::CtrlEvent::eRectChanged);
        // The first three flags stand for id, name and rectangle; here they are switched together.
        ASSERT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), c.keep, c.keep, c.keep, false));
        EXPECT_EQ(panel->ID(), c.id);
        EXPECT_EQ(panel->GetName().StdString(), c.name);
        EXPECT_EQ(panel->GetRect(), c.rect);
        Ctrl* bar = panel->GetChildWithName(SString("bar"), false);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->GetRect(), TRect<int>(10, 10, c.barWidth, 20)) << c.keep;
        // To the skin's size, and with keepRect back again.
        ASSERT_EQ(sizes.sizes.size(), c.keep ? 2u : 1u);
        // The skin's size comes first even when the old rectangle is kept. The children are placed
        // in the 400 by 300 they were drawn for, and the step back to 200 by 100 then moves them
        // by their edge rules. Restoring the rectangle before the children exist would leave the
        // bar at 375.
        EXPECT_EQ(sizes.sizes[0], TRect<int>(0, 0, 400, 300));
    }
}

TEST_F(Skins, ReloadingDetachesTheOldChildrenAndTellsTheRoot)
{
    const std::string path = Write("Reload.skin", " <Ctrl name=\"fresh\" rect=\"0, 0, 10, 10\"/>\n");
    VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
    root->SetRect(0, 0, 300, 300);
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    panel->Init(1, {0, 0, 200, 200}, root.get());
    VObjectRef<Ctrl> held = Ctrl::NewTyped();
    held->Init(2, {0, 0, 20, 20}, panel.get());
    // Makes the root refer to the child as focus and as modal control, so both have to be cleared
    // when the child is taken out.
    root->SetFocusCtrl(held.get());
    root->SetModalCtrl(held.get());
    // The animation keeps the control alive after the panel lets it go.
    root->AddAnimation(std::make_shared<VCtrl::CtrlBoundsAnimation>(held.get(), TRect<int>(5, 5, 20, 20), 1000.0f,
                                                                    [](float t) { return t; }));
    // A bare pointer, valid only through the animation's hold on the control. Dropping the test's
    // own reference shows that the reload copes with a child whose remaining owner is the
    // animation.
    Ctrl* watched = held.get();
    held = nullptr;

    ASSERT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), true, true, true, true));
    // The old child lives on but must no longer lead to the panel or the root, since either could
    // go away before it does.
    EXPECT_EQ(watched->GetParent(), nullptr);
    EXPECT_EQ(watched->GetRoot(), nullptr);
    EXPECT_EQ(root->GetFocusCtrl(), nullptr);
    EXPECT_EQ(root->GetModalCtrl(), nullptr);
    ASSERT_EQ(panel->ChildCtrlCount(), 1u);
    EXPECT_EQ(panel->GetChildAtIndex(0)->GetName().StdString(), "fresh");
    root->Uninitialize();
}

TEST_F(Skins, ImageNamesResolveBesideTheSkinAndTheFolderIsRestored)
{
    // The picture is saved into the same folder as the skin, and the skin names it without any
    // path.
    VObjectRef<VCtrl::VImage> picture = VFoundation::MakeRef<VCtrl::VImage>(4u, 3u);
    ASSERT_TRUE(VCtrl::VImage::SaveImage(SString(m_folder + "/skin-probe.png"), picture));
    const std::string path =
        Write("Images.skin", " <SkinImageProbe name=\"probe\" rect=\"0, 0, 4, 3\" imgProbe=\"skin-probe.png\"/>\n");
    // A folder without the picture. The image can then be found only if the reader switches to the
    // skin's folder for the read, and the check at the end shows that it switches back.
    VCtrl::VImage::SetDefaultImageResourcePath(SString("/nowhere"));
    VObjectRef<Ctrl> holder = Ctrl::NewTyped();
    ASSERT_TRUE(holder->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, true));
    ASSERT_EQ(holder->ChildCtrlCount(), 1u);
    // The static cast relies on the assertion before it and on the skin holding nothing but a
    // SkinImageProbe; another element in that skin would need a checked cast.
    auto* probe = static_cast<VCtrl::SkinImageProbe*>(holder->GetChildAtIndex(0));
    ASSERT_TRUE(probe->image);
    EXPECT_EQ(VCtrl::VImage::DefaultImageResourcePath().StdString(), "/nowhere");
    // The folder is one setting for the whole process, so it is emptied again for the tests that
    // follow.
    VCtrl::VImage::SetDefaultImageResourcePath(SString());
}

TEST_F(Skins, AFileThatCannotBeLoadedLeavesTheControlAndTheImageFolder)
{
    // Three ways to fail: XML that is cut off, well-formed XML with the wrong top element, and, in
    // the loop, a file that was never written.
    TestTools::WriteText(m_folder + "/Broken.skin", "<root><Ctrl name=\"x\"");
    TestTools::WriteText(m_folder + "/NotRoot.skin", "<skin><Ctrl name=\"x\"/></skin>");
    VCtrl::VImage::SetDefaultImageResourcePath(SString("/kept"));
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    VObjectRef<Ctrl> kept = Ctrl::NewTyped();
    kept->Init(1, {0, 0, 1, 1}, panel.get());
    for (const char* name : {"Broken.skin", "NotRoot.skin", "Missing.skin"})
    {
        const std::string path = m_folder + "/" + name;
        EXPECT_FALSE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, true)) << name;
        EXPECT_FALSE(CtrlStyle::LoadStyleSheet(SString(path))) << name;
        // The old child must still be in place, so the file has to be found good before the reload
        // detaches anything.
        ASSERT_EQ(panel->ChildCtrlCount(), 1u) << name;
        EXPECT_EQ(panel->GetChildAtIndex(0), kept.get());
        EXPECT_EQ(VCtrl::VImage::DefaultImageResourcePath().StdString(), "/kept") << name;
    }
    VCtrl::VImage::SetDefaultImageResourcePath(SString());
}

// Looks through the registered fonts for one with this object name, not its typeface name. Gives
// an empty reference when there is none, so callers check before use.
VObjectRef<VCtrl::VFont> NamedFont(const char* name)
{
    for (const VObjectRef<VCtrl::VFont>& font : VCtrl::VFont::GetAllRegisteredObjects())
        if (font->GetObjectName().StdString() == name) return font;
    return {};
}

TEST_F(Skins, StyleSheetsRegisterStylesColoursAndFontsWithParentsNamedEarlier)
{
    const std::string first = Write("First.style", " <CtrlStyle name=\"SheetBase\" realBorderWidth=\"2\"/>\n");
    // SheetTop sets nothing itself. Its border width of 2 comes through SheetMiddle from SheetBase
    // in the first sheet, and its corner rounding of 4 from SheetMiddle. A parent is looked up by
    // name, so it has to be defined before the style that uses it.
    const std::string second =
        Write("Second.style", " <CtrlStyle name=\"SheetMiddle\" parentStyle0=\"SheetBase\" realCornerRounding=\"4\"/>\n"
                              " <CtrlStyle name=\"SheetTop\" parentStyle0=\"SheetMiddle\"/>\n"
                              " <NoSuchSheetClass name=\"odd\"/>\n"
                              " <VColour name=\"SheetRed\" colour=\"255, 0, 0, 255\"/>\n"
                              " <VFont name=\"SheetFont\" fontName=\"Tahoma\" fontSize=\"17\"/>\n"
                              " <Ctrl name=\"thrownAway\" rect=\"0, 0, 5, 5\"/>\n");
    ASSERT_TRUE(CtrlStyle::LoadStyleSheet(SString(first)));
    testing::internal::CaptureStderr();
    // An unknown class in a sheet is reported but does not make the load fail, and the entries
    // after it are still read.
    ASSERT_TRUE(CtrlStyle::LoadStyleSheet(SString(second)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Found class name NoSuchSheetClass in the node"),
              std::string::npos);

    VObjectRef<CtrlStyle> top = CtrlStyle::FindStyleWithName(SString("SheetTop"));
    ASSERT_TRUE(top);
    EXPECT_FLOAT_EQ(top->GetFloatAttribute(CtrlStyle::realBorderWidth), 2.0f); // from the earlier sheet
    EXPECT_FLOAT_EQ(top->GetFloatAttribute(CtrlStyle::realCornerRounding), 4.0f); // from earlier in this one
    VObjectRef<VCtrl::VColour> red = VCtrl::VColour::FindNamedColour(SString("SheetRed"));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->iRed(), 255);
    EXPECT_EQ(red->iGreen(), 0);
    VObjectRef<VCtrl::VFont> font = NamedFont("SheetFont");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetSize(), 17);

    // The registry is shared by the whole process, so the test takes its own names out again,
    // along with the colour and the font below.
    for (const char* name : {"SheetBase", "SheetMiddle", "SheetTop"})
        CtrlStyle::UnregisterObject(CtrlStyle::FindStyleWithName(SString(name)));
    VCtrl::VColour::UnregisterObject(red);
    VCtrl::VFont::UnregisterObject(font);
}

TEST_F(Skins, LintFindsRenamedControlsAndUnknownClasses)
{
    const std::string path = Write("Lint.skin", " <CtrlPanel name=\"P\" rect=\"0, 0, 10, 10\">\n"
                                                "  <CtrlTextBox name=\"Tail\"/>\n"
                                                " </CtrlPanel>\n"
                                                " <CtrlRetiredThing name=\"old\"/>\n");
    // The first connection is right, the second names a control the skin does not have, and the
    // third gives a wrong class for one it has. With the unknown element in the file that makes
    // three problems.
    const SkinLint::Entry entry{"Lint.skin", {{"Tail", "CtrlTextBox"}, {"Start", "Ctrl"}, {"Tail", "CtrlPanel"}}};
    const std::vector<std::string> problems = SkinLint::CheckEntry(entry, m_folder);
    // Stops the test on another count, as the lines below index into the list. They also fix the
    // order: unknown classes first, then the connections in the order of the entry.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("CtrlRetiredThing"), std::string::npos);
    EXPECT_NE(problems[1].find("no control named Start"), std::string::npos);
    EXPECT_NE(problems[2].find("Tail is a CtrlTextBox, not a CtrlPanel"), std::string::npos);
    // The finder returns the full path, and in this folder it has just the one file written above
    // to find.
    EXPECT_EQ(SkinLint::RepositorySkinFiles(m_folder), std::vector<std::string>{path});
}

TEST_F(Skins, LintReadsStyleSheetFilesWithTheSheetReader)
{
    const std::string sheet = Write("Colours.stylesheet", " <VColour name=\"LintGreen\" colour=\"#00FF00\"/>\n"
                                                          " <VColourRetired name=\"old\"/>\n");
    const std::vector<std::string> problems = SkinLint::CheckFile(sheet);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("VColourRetired"), std::string::npos);
    // The sheet reader registered what it read.
    ASSERT_TRUE(VCtrl::VColour::FindNamedColour(SString("LintGreen")));
    EXPECT_EQ(VCtrl::VColour::FindNamedColour(SString("LintGreen"))->iGreen(), 255);
    // A missing file counts as a problem. If it gave an empty list, a wrong path would look like a
    // sheet that passed.
    EXPECT_EQ(SkinLint::CheckFile(m_folder + "/Missing.stylesheet").size(), 1u);
}

TEST_F(Skins, TheRepositorysSkinsAndStyleSheetsPassTheLint)
{
    // The entries in the table are checked with their connections, names and classes both; the
    // loop at the end checks files without any connections.
    for (const SkinLint::Entry& entry : SkinLint::Table())
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    const std::vector<std::string> files = SkinLint::RepositorySkinFiles(TORVA_SOURCE_ROOT);
    // Makes sure the search really finds these sheets. A finder that missed them would leave the
    // last loop with less to check, and the test would still pass.
    for (const char* sheetFile : {"Colours.stylesheet", "Fonts.stylesheet", "Styles.stylesheet"})
    {
        const std::string path =
            std::string(TORVA_SOURCE_ROOT) + "/Products/Torva/Resources/Styles/Torva2.style/" + sheetFile;
        EXPECT_NE(std::find(files.begin(), files.end(), path), files.end()) << path;
    }
    // Files that count as product skins are passed over in this loop.
    for (const std::string& file : files)
        if (!SkinLint::IsProductSkin(file))
            for (const std::string& problem : SkinLint::CheckFile(file)) ADD_FAILURE() << problem;
}

} // namespace
