// Toolkit start-up: the class records by name with their parents, nested
// start and stop, which shut-down hooks run, and a start-up that throws.
#include "Ctrl.h"
#include "CtrlStyle.h"
#include "GraphicsRenderer.h"
#include "StderrCapture.h"
#include "VCtrlLibrary.h"
#include "VException.h"
#include "VRect.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlPanel;
using VFoundation::VClass;
using VFoundation::VObjectRef;

namespace LibraryProbes {

int g_editorUninitialized = 0;
int g_windowUninitialized = 0;

// An instrument's editor panel: a control class registered outside the toolkit.
class ProbeEditorPanel : public CtrlPanel
{
public:
    V_DECLARE_CLASS(ProbeEditorPanel)
    explicit ProbeEditorPanel(VClass* cls = nullptr) : CtrlPanel(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS_WITH_HOOKS(ProbeEditorPanel, CtrlPanel)
void ProbeEditorPanel::InitializeClass() {}
void ProbeEditorPanel::UninitializeClass() { ++g_editorUninitialized; }

// A class that is no control and no style, as a window is.
class ProbeWindow : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(ProbeWindow)
    explicit ProbeWindow(VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS_WITH_HOOKS(ProbeWindow, VFoundation::VObject)
void ProbeWindow::InitializeClass() {}
void ProbeWindow::UninitializeClass() { ++g_windowUninitialized; }

// Two levels below Ctrl, asked for only by the test of first use.
class ProbeContainer : public CtrlPanel
{
public:
    V_DECLARE_CLASS(ProbeContainer)
    explicit ProbeContainer(VClass* cls = nullptr) : CtrlPanel(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS(ProbeContainer, CtrlPanel)

class ProbeListBox : public ProbeContainer
{
public:
    V_DECLARE_CLASS(ProbeListBox)
    explicit ProbeListBox(VClass* cls = nullptr) : ProbeContainer(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS(ProbeListBox, ProbeContainer)

class ProbeButton : public Ctrl
{
public:
    V_DECLARE_CLASS(ProbeButton)
    explicit ProbeButton(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS(ProbeButton, Ctrl)

} // namespace LibraryProbes

namespace {

using namespace LibraryProbes;

VClass* ThrowsAnything()
{
    throw std::runtime_error("no record");
}

VClass* ThrowsVException()
{
    throw VFoundation::VException(42, nullptr, "probe", 7);
}

int RecordsNamed(const char* name)
{
    int n = 0;
    for (size_t i = 0; i < VClass::ClassesCount(); ++i)
        if (VClass* c = VClass::ClassAtIndex(static_cast<int>(i)); c && std::string(c->Name()) == name) ++n;
    return n;
}

TEST(ToolkitLibrary, StartUpRegistersTheBuiltClassesWithTheirParentsAndTracesTheRest)
{
    ASSERT_FALSE(VCtrl::IsLibraryInitialized());
    TorvaTest::StderrCapture errors;
    VCtrl::InitializeLibrary();
    const std::string trace = errors.Finish();
    EXPECT_TRUE(VCtrl::IsLibraryInitialized());

    const struct
    {
        const char* name;
        const char* parent;
    } built[] = {{"Ctrl", "VObject"},         {"CtrlPanel", "Ctrl"},           {"CtrlRoot", "Ctrl"},
                 {"CtrlStyle", "VObject"},    {"GraphicsRenderer", "VObject"}, {"VPoint", "VObject"},
                 {"VSize", "VObject"},        {"VRect", "VObject"},            {"VColour", "VObject"},
                 {"VFont", "VObject"}};
    for (const auto& c : built)
    {
        VClass* record = VClass::ClassForClassName(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        ASSERT_NE(record->Parent(), nullptr) << c.name;
        EXPECT_STREQ(record->Parent()->Name(), c.parent) << c.name;
        EXPECT_EQ(record->Version(), 1) << c.name;
        EXPECT_EQ(RecordsNamed(c.name), 1) << c.name;
    }
    int count = 0;
    const VCtrl::LibraryClassEntry* table = VCtrl::LibraryClasses(count);
    // Every class of the table is built: its start traces nothing.
    for (int i = 0; i < count; ++i) EXPECT_NE(table[i].theClass, nullptr) << table[i].name;
    EXPECT_EQ(trace, "");
    EXPECT_EQ(count, 88);
    EXPECT_STREQ(table[0].name, "VColour");
    EXPECT_STREQ(table[6].name, "Ctrl");
    EXPECT_STREQ(table[count - 1].name, "CtrlTextBox");
    VCtrl::UninitializeLibrary();
    EXPECT_FALSE(VCtrl::IsLibraryInitialized());
}

TEST(ToolkitLibrary, AClassAskedForBeforeStartUpRegistersItsParentsOnceAndStartUpReusesThem)
{
    std::set<std::string> before;
    for (size_t i = 0; i < VClass::ClassesCount(); ++i) before.insert(VClass::ClassAtIndex(static_cast<int>(i))->Name());
    EXPECT_EQ(before.count("ProbeContainer"), 0u);
    VClass* list = ProbeListBox::TheClass();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Parent(), ProbeContainer::TheClass());
    EXPECT_EQ(list->Parent()->Parent(), CtrlPanel::TheClass());
    EXPECT_EQ(list->Parent()->Parent()->Parent(), Ctrl::TheClass());
    const std::set<std::string> allowed = {"VClass", "VObject", "VCriticalSection", "Ctrl", "CtrlPanel", "ProbeContainer", "ProbeListBox"};
    for (size_t i = 0; i < VClass::ClassesCount(); ++i)
    {
        const std::string name = VClass::ClassAtIndex(static_cast<int>(i))->Name();
        EXPECT_TRUE(before.count(name) || allowed.count(name)) << name << " was made by asking for the list box";
    }
    for (const std::string& name : allowed) EXPECT_LE(RecordsNamed(name.c_str()), 1) << name;
    for (const char* name : {"Ctrl", "CtrlPanel", "ProbeContainer", "ProbeListBox"}) EXPECT_EQ(RecordsNamed(name), 1) << name;

    const size_t made = VClass::ClassesCount();
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    EXPECT_EQ(ProbeListBox::TheClass(), list);
    EXPECT_EQ(RecordsNamed("ProbeContainer"), 1);
    EXPECT_EQ(RecordsNamed("CtrlPanel"), 1);
    EXPECT_GE(VClass::ClassesCount(), made);
    VCtrl::UninitializeLibrary();
}

TEST(ToolkitLibrary, NestedStartsStopOnceAndOnlyControlAndStyleHooksRunAtShutDown)
{
    ProbeEditorPanel::TheClass();
    ProbeWindow::TheClass();
    g_editorUninitialized = g_windowUninitialized = 0;
    TorvaTest::QuietStandardError quiet;

    VCtrl::InitializeLibrary();
    VCtrl::InitializeLibrary();
    VCtrl::UninitializeLibrary();
    EXPECT_EQ(g_editorUninitialized, 0) << "the second start still counts";
    EXPECT_TRUE(VCtrl::IsLibraryInitialized());
    VCtrl::UninitializeLibrary();
    EXPECT_EQ(g_editorUninitialized, 1);
    EXPECT_EQ(g_windowUninitialized, 0) << "a class that is no control nor style is left alone";
    EXPECT_FALSE(VCtrl::IsLibraryInitialized());

    VCtrl::UninitializeLibrary(); // without a started library: nothing, and no count goes below
    EXPECT_EQ(g_editorUninitialized, 1);
    VCtrl::InitializeLibrary();
    VCtrl::UninitializeLibrary();
    EXPECT_EQ(g_editorUninitialized, 2) << "one start, one stop: the stop runs the hooks";
}

TEST(ToolkitLibrary, AStartUpThatThrowsCountsForNothingSoTheRetryStopsCleanly)
{
    ProbeEditorPanel::TheClass();
    g_editorUninitialized = 0;
    TorvaTest::QuietStandardError quiet;

    VCtrl::SetLibraryStartupProbe(&ThrowsAnything);
    try
    {
        VCtrl::InitializeLibrary();
        FAIL() << "start-up should throw";
    }
    catch (const VFoundation::VException& e)
    {
        EXPECT_EQ(e.Code(), 0);
        EXPECT_EQ(e.Text().StdString(), "VCtrl::InitializeLibrary");
        EXPECT_EQ(e.Line(), -1);
    }
    EXPECT_FALSE(VCtrl::IsLibraryInitialized());

    VCtrl::SetLibraryStartupProbe(&ThrowsVException);
    try
    {
        VCtrl::InitializeLibrary();
        FAIL() << "start-up should throw";
    }
    catch (const VFoundation::VException& e)
    {
        EXPECT_EQ(e.Code(), 42) << "a VException passes on as a copy";
        EXPECT_EQ(e.Text().StdString(), "probe");
        EXPECT_EQ(e.Line(), 7);
    }

    VCtrl::SetLibraryStartupProbe(nullptr);
    VCtrl::InitializeLibrary();
    VCtrl::UninitializeLibrary();
    EXPECT_EQ(g_editorUninitialized, 1) << "the matching stop ran the shut-down";
    EXPECT_FALSE(VCtrl::IsLibraryInitialized());
}

TEST(ToolkitLibrary, TypedFactoriesAndTheCheckedCastAcrossUnrelatedClasses)
{
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Class(), CtrlPanel::TheClass());
    VObjectRef<Ctrl> asCtrl = panel;
    EXPECT_FALSE(VFoundation::VObjectRefCast<ProbeButton>(asCtrl)) << "a panel is no button";
    EXPECT_EQ(VFoundation::VObjectRefCast<CtrlPanel>(asCtrl).get(), panel.get());
    EXPECT_FALSE(VFoundation::VObjectRefCast<VCtrl::VRect>(asCtrl));

    ASSERT_NE(VCtrl::CtrlRoot::TheClass(), nullptr);
    VObjectRef<VFoundation::VObject> made = VClass::ClassForClassName("CtrlRoot")->NewInstance();
    EXPECT_TRUE(VFoundation::VObjectRefCast<VCtrl::CtrlRoot>(made));
    EXPECT_TRUE(VCtrl::VRect::NewTyped());
    EXPECT_NE(VCtrl::GraphicsRenderer::DefaultRenderer(), nullptr);
    EXPECT_EQ(Ctrl::NewTyped()->GetRenderer().get(), VCtrl::GraphicsRenderer::DefaultRenderer())
        << "every control starts with the shared renderer";
}

} // namespace
