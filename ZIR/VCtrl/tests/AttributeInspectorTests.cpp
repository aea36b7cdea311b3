// The attribute inspector over a headless root with controls made here:
// a button's rows and their controls, an "opt" edit, a stepper edit, two
// buttons edited at once, a button and a label disabling the table, fewer
// attributes removing rows, and the golden picture.
#include "CtrlAttributeInspector.h"
#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlLabel.h"
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "CtrlValueStepper.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "RootDriver.h"
#include "SerializationNode.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlAttributeInspector;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Names = std::vector<std::string>;

namespace {

// The root is constructed with a pointer to this delegate; the empty body means a change of scale
// has no effect on these tests.
class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

// The control's stored text of the key, "?" without one.
std::string StoredText(Ctrl& control, const char* key)
{
    // A fresh node for each call holds just what this Serialize wrote, so "?" tells a key that was
    // not stored from one stored with empty text.
    VFoundation::SerializationNode node(SString("root"), SString(""), 1);
    control.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    return node.GetAttributeAsString(SString(key), SString("?")).StdString();
}

} // namespace

// Each test gets its own root with an inspector on the right, from x = 100 to 420. The strip left
// of it is where the tests put the controls to be inspected, so neither covers the other and
// clicks reach what they aim at.
class AttributeInspector : public testing::Test
{
public:
    void SetUp() override
    {
        // The library has to be up before the first control or root is made, and TearDown shuts it
        // down last, after the references held here are gone.
        VCtrl::InitializeLibrary();
        // The root starts with a 1 x 1 rect and gets its working size of 420 x 300 in the next two
        // calls. The delegate is passed by address, so m_scaling must live as long as the root.
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, 420, 300));
        m_root->SetRectAndResizeParent(0, 0, 420, 300);
        m_inspector = CtrlAttributeInspector::NewTyped();
        m_inspector->Init(0, {100, 0, 320, 300}, m_root.get());
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    void TearDown() override
    {
        // The inspector and the driver both refer to the root, so they go before it is
        // uninitialized and released. Controls held by a test body are locals and have already
        // dropped their references by now.
        m_inspector = nullptr;
        m_drive.reset();
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    VObjectRef<CtrlButton> Button(const char* text)
    {
        VObjectRef<CtrlButton> button = CtrlButton::NewTyped();
        // m_made moves each further button 30 down: the first lies at y = 10, the second at y =
        // 40. With a height of 20 they never overlap.
        button->Init(0, {10, 10 + 30 * m_made++, 80, 20}, m_root.get());
        button->SetText(SString(text));
        return button;
    }
    void Inspect(std::initializer_list<Ctrl*> controls)
    {
        // A null pointer in the list becomes an array entry that holds nothing; one test uses this
        // to inspect a null control.
        VFoundation::VObjectArrayTmpl<Ctrl> list(0);
        for (Ctrl* c : controls) list.AddObjectTyped(VObjectRef<Ctrl>(c));
        m_inspector->InspectTheseControls(list);
    }
    Names Keys() const
    {
        Names keys;
        for (unsigned r = 0; r < m_inspector->GetRowCount(); ++r) keys.push_back(m_inspector->GetRowKey(r).StdString());
        return keys;
    }
    // Finds the first row with the key and casts the control in its value cell. Null means either
    // that no row has the key or that the row hosts another type, so a non-null result proves both
    // the row and the kind of its control. The pointer is borrowed from the cell and adds no
    // reference.
    template <class T>
    T* Hosted(const char* key) const
    {
        for (unsigned r = 0; r < m_inspector->GetRowCount(); ++r)
            if (m_inspector->GetRowKey(r).StdString() == key)
                return dynamic_cast<T*>(m_inspector->GetValueCell(r)->GetHostedControl());
        return nullptr;
    }

    // Constructed with the fixture, before SetUp runs, so it is already there when the root is
    // initialized.
    VCtrl::TestSupport::HeadlessHostView m_host;
    Scaling m_scaling;
    int m_parent = 0;
    int m_made = 0;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlAttributeInspector> m_inspector;
    std::unique_ptr<RootDriver> m_drive;
};

TEST_F(AttributeInspector, ANewInspectorHasADisabledEmptyTable)
{
    EXPECT_EQ(m_inspector->GetRowCount(), 0u);
    EXPECT_FALSE(m_inspector->GetAttributeTable().IsEnabled());
    EXPECT_EQ(m_inspector->GetAttributeTable().GetColumnAt(0), nullptr) << "no columns before a control";
}

TEST_F(AttributeInspector, AButtonShowsItsOwnKeysInByteOrderWithAControlByPrefix)
{
    VObjectRef<CtrlButton> button = Button("Play");
    Inspect({button.get()});
    EXPECT_TRUE(m_inspector->GetAttributeTable().IsEnabled());
    // Byte order puts "optClipChildren" before "optClipSelf" because 'C' sorts before 'S'. These
    // six are what is left of the button's attributes once hidden keys such as "rect" and "style"
    // are skipped.
    EXPECT_EQ(Keys(), (Names{"optClipChildren", "optClipSelf", "optIsMomentary", "optSendOnMouseDown", "realAlpha", "text"}));
    for (const char* key : {"optClipChildren", "optClipSelf", "optIsMomentary", "optSendOnMouseDown"})
        EXPECT_NE(Hosted<CtrlButton>(key), nullptr) << key;
    ASSERT_NE(Hosted<VCtrl::CtrlValueStepper>("realAlpha"), nullptr);
    EXPECT_FLOAT_EQ(Hosted<VCtrl::CtrlValueStepper>("realAlpha")->FloatValue(), 1.0f);
    ASSERT_NE(Hosted<VCtrl::CtrlTextBox>("text"), nullptr);
    EXPECT_EQ(Hosted<VCtrl::CtrlTextBox>("text")->GetText().StdString(), "Play");
    for (const char* hidden : {"style", "rect", "id", "displayName", "zorder", "ARTop", "AR"})
        EXPECT_TRUE(CtrlAttributeInspector::IsHiddenKey(SString(hidden))) << hidden;
    // The match is case-sensitive: "AR" is hidden while "Ar" is not.
    EXPECT_FALSE(CtrlAttributeInspector::IsHiddenKey(SString("Ar")));
}

TEST_F(AttributeInspector, EditsGoIntoTheControlThroughItsOwnRestore)
{
    VObjectRef<CtrlButton> button = Button("Play");
    // Set before the inspection, so that the row starts ticked and a single click has to turn the
    // flag off.
    button->SetIsMomentary(true);
    Inspect({button.get()});
    CtrlButton* momentary = Hosted<CtrlButton>("optIsMomentary");
    ASSERT_NE(momentary, nullptr);
    EXPECT_TRUE(momentary->BoolValue()) << "ticked for \"true\"";
    m_drive->ClickOn(*momentary);
    EXPECT_FALSE(button->IsMomentary());
    // The live flag and the stored text are checked separately, since an edit has to show up in
    // both.
    EXPECT_EQ(StoredText(*button, "optIsMomentary"), "false");

    VCtrl::CtrlValueStepper* alpha = Hosted<VCtrl::CtrlValueStepper>("realAlpha");
    ASSERT_NE(alpha, nullptr);
    alpha->SetValue(12.0f);
    // The event is sent by hand after the value is set, so whoever listens finds 12 in the
    // stepper.
    alpha->NotifyListeners(CtrlEvent::eValueChanged);
    // rfind with position 0 tests for a prefix, so the number of decimals in the stored text does
    // not matter.
    EXPECT_EQ(StoredText(*button, "realAlpha").rfind("12", 0), 0u) << StoredText(*button, "realAlpha");

    // Inspecting the same button again still replaces the stepper, unlike the check box row in the
    // test with fewer attributes, which keeps its control.
    Inspect({button.get()});
    EXPECT_NE(Hosted<VCtrl::CtrlValueStepper>("realAlpha"), alpha) << "a stepper is made anew";
}

TEST_F(AttributeInspector, TwoButtonsAreEditedAtOnceAndAButtonWithALabelDisablesTheTable)
{
    VObjectRef<CtrlButton> a = Button("A");
    VObjectRef<CtrlButton> b = Button("B");
    // The order of the list counts: the rows show the values of a, while an edit is written to
    // both.
    Inspect({a.get(), b.get()});
    VCtrl::CtrlTextBox* text = Hosted<VCtrl::CtrlTextBox>("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText().StdString(), "A") << "the first one's values";
    text->SetText(SString("Both"));
    text->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(a->GetText().StdString(), "Both");
    EXPECT_EQ(b->GetText().StdString(), "Both");

    VObjectRef<VCtrl::CtrlLabel> label = VCtrl::CtrlLabel::NewTyped();
    label->Init(0, {10, 200, 80, 20}, m_root.get());
    // Taken before the mixed inspection, because the rows must come through it unchanged even
    // though the table is disabled.
    const Names before = Keys();
    Inspect({a.get(), label.get()});
    EXPECT_FALSE(m_inspector->GetAttributeTable().IsEnabled());
    EXPECT_EQ(Keys(), before) << "the old rows stay";
    Inspect({nullptr});
    EXPECT_FALSE(m_inspector->GetAttributeTable().IsEnabled());
}

TEST_F(AttributeInspector, AControlWithFewerAttributesRemovesTheSurplusRows)
{
    VObjectRef<CtrlButton> button = Button("Play");
    Inspect({button.get()});
    // Remembered to show by identity that the row's control survives a change to a control of
    // another class.
    Ctrl* kept = Hosted<CtrlButton>("optClipChildren");
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
    panel->Init(0, {10, 200, 40, 40}, m_root.get());
    Inspect({panel.get()});
    const Names keys = Keys();
    // Six is the number of rows a button has, so fewer proves that surplus rows were removed and
    // not merely left blank.
    EXPECT_LT(keys.size(), 6u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.front(), "optClipChildren");
    EXPECT_EQ(Hosted<CtrlButton>("optClipChildren"), kept) << "a check box row is reused";
}

TEST_F(AttributeInspector, GoldenPictureOfAButtonsAttributes)
{
    VObjectRef<CtrlButton> button = Button("Play");
    Inspect({button.get()});
    // The host has to draw before it has an image to compare; the ASSERT below guards the
    // dereference.
    m_host.DisplayAll();
    ASSERT_TRUE(m_host.GetImage());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_host.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "attribute-inspector.png"));
}
