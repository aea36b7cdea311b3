// What the companion programs (the product manager, the standalone shell,
// the sender's editor) rely on in the toolkit, pinned in one place.
#include <gtest/gtest.h>

#include "AnimationCurves.h"
#include "ApplicationFolders.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlPanel.h"
#include "CtrlPopupButton.h"
#include "CtrlProgressBar.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "FileDialog.h"
#include "ICtrlListener.h"
#include "ScriptedDialogs.h"
#include "TRect.h"
#include "VAppMenu.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VFont.h"
#include "VWindowAttributes.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

using namespace VCtrl;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Starts and stops the toolkit around each test that creates controls or uses registered objects.
// The tests on plain geometry, windows, menus and dialogs run without it.
class Library : public ::testing::Test
{
protected:
    void SetUp() override { InitializeLibrary(); }
    void TearDown() override { UninitializeLibrary(); }
};

// Writes into the same vector as the handlers under test, so the entries show who ran first. It
// keeps a reference, so the vector must outlive the listener.
class OrderListener : public ICtrlListener
{
public:
    explicit OrderListener(std::vector<std::string>& order) : m_order(order) {}
    void HandleControlEvent(const CtrlEvent&) override { m_order.push_back("listener"); }
    std::vector<std::string>& m_order;
};

} // namespace

TEST_F(Library, AnAnimationWithoutARootSetsTheRectangleAtOnceAndNeverCompletes)
{
    VObjectRef<Ctrl> loose = CtrlPanel::NewTyped();
    // The null parent leaves the panel outside any tree, so there is no root to run an animation.
    loose->Init(1, {0, 0, 10, 10}, nullptr);
    int completions = 0;
    // The duration of 200 has no effect here: the rectangle is in place when the call returns.
    // Code that waits for the completion callback would wait for ever on such a control.
    loose->SetRectAnimated({3, 4, 50, 60}, 200.0f, &AnimationCurves::Linear, [&](Animation const*) { ++completions; });
    EXPECT_EQ(loose->GetRect(), TRect<int>(3, 4, 50, 60));
    EXPECT_EQ(completions, 0);
}

TEST_F(Library, ConnectLeavesTheReferenceEmptyForAnotherClass)
{
    VObjectRef<CtrlPanel> parent = CtrlPanel::NewTyped();
    VObjectRef<CtrlLabel> label = CtrlLabel::NewTyped();
    label->SetName("Title");
    label->SetParent(parent.get());
    VObjectRef<CtrlButton> asButton;
    // The name matches, but the child is a label and not a button, so the call reports false and
    // leaves the reference null. A caller has to check one of the two before using it.
    EXPECT_FALSE(parent->Connect(asButton, "Title", -1, nullptr));
    EXPECT_FALSE(asButton);
    VObjectRef<CtrlLabel> asLabel;
    EXPECT_TRUE(parent->Connect(asLabel, "Title", -1, nullptr));
    // Asked for with the right class, the same name gives the child itself and not a copy.
    EXPECT_EQ(asLabel.get(), label.get());
}

TEST_F(Library, TheHandlerOfAnIdReplacesTheLastAndRunsBeforeTheListeners)
{
    VObjectRef<CtrlPanel> control = CtrlPanel::NewTyped();
    std::vector<std::string> order;
    OrderListener listener(order);
    // Registered before either handler, yet expected last: handlers go first whatever the order of
    // registration.
    control->SetListener(&listener, CtrlEvent::GetDefaultEventList());
    control->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent&) { order.push_back("first"); });
    // A second handler for the same event id takes the place of the first, so "first" must be
    // missing from the recorded order.
    control->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent&) { order.push_back("handler"); });
    control->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "listener"}));
}

TEST(CompanionGeometry, RectanglesFromTextIgnoreDecorationAndClampAtZero)
{
    const struct
    {
        const char* text;
        // Letters, colons and brackets are skipped and the numbers are taken in order, so labels
        // do not choose the field. Numbers that are missing leave 0, as "{x: 1, y: 2}" gives a
        // rectangle without size. Negative values become 0 for position and size alike: "(-5, 6,
        // -7, 8)" reads as 0, 6, 0, 8.
        TRect<int> expected;
    } cases[] = {
        {"1, 2, 3, 4", {1, 2, 3, 4}},
        {"[10, 20, 30, 40]", {10, 20, 30, 40}},
        {"x10 y20 w30 h40", {10, 20, 30, 40}},
        {"x: 10, y: 20, w: 30, h: 40", {10, 20, 30, 40}},
        {"{x: 1, y: 2}", {1, 2, 0, 0}},
        {"(-5, 6, -7, 8)", {0, 6, 0, 8}},
    };
    for (const auto& c : cases)
    {
        TRect<int> rect;
        rect.SetWithString(SString(c.text));
        EXPECT_EQ(rect, c.expected) << c.text;
        // Output is always the bare form, such as "10, 20, 30, 40", whatever decoration the input
        // had.
        EXPECT_EQ(TRect<int>(c.expected).GetAsString().StdString(),
                  std::to_string(c.expected.x) + ", " + std::to_string(c.expected.y) + ", " +
                      std::to_string(c.expected.width) + ", " + std::to_string(c.expected.height));
    }
}

TEST(CompanionWindows, MinimumSizeOfMinusOneIsNoneAndTheTypesGiveTheirStyles)
{
    const VWindowAttributes none("T", 0, TRect<int>(0, 0, 10, 10), 0, TSize<int>(-1, -1));
    EXPECT_FALSE(none.HasMinimumSize());
    EXPECT_TRUE(VWindowAttributes("T", 0, TRect<int>(0, 0, 10, 10), 0, TSize<int>(200, 100)).HasMinimumSize());
    const uint32_t titledClosableMini =
        VWindowAttributes::kStyleTitled | VWindowAttributes::kStyleClosable | VWindowAttributes::kStyleMiniaturizable;
    // Indexed by window type. Type 0 alone can be resized, types 1 and 2 have the same style
    // without that, and types 3 and 4 have no style bits at all.
    const uint32_t masks[] = {titledClosableMini | VWindowAttributes::kStyleResizable, titledClosableMini,
                              titledClosableMini, 0, 0};
    for (int type = 0; type < 5; ++type)
        EXPECT_EQ(VWindowAttributes("T", type, TRect<int>(0, 0, 10, 10), 0, TSize<int>(-1, -1)).m_styleMask,
                  masks[type])
            << type;
}

TEST(CompanionMenus, PreferencesItemsGoToTheApplicationMenusSubmenuFromAnyMenu)
{
    // The main menu is shared by the process, so it is reset here and again at the end to keep
    // tests apart.
    VAppMenu::ResetMainMenu();
    VAppMenu app("Torva2", 0, nullptr, true);
    VAppMenu preferences("Preferences", 0, nullptr, false);
    app.AppendMenu(&preferences);
    VAppMenu file("File", 0, nullptr, true);
    // Called through another menu: still the application menu's submenu.
    file.AppendToPreferencesMenu("Audio", 7, false, -1, false, false, false, false);
    // Passing the separator constant as the title makes the entry a separator and not an item with
    // that text.
    file.AppendToPreferencesMenu(VAppMenu::kAppMenuSeperator, 0, false, -1, false, false, false, false);
    const VAppMenu::Menu& submenu = *preferences.GetHostMenu();
    // An ASSERT, because the checks below index both items.
    ASSERT_EQ(submenu.m_items.size(), 2u);
    EXPECT_EQ(submenu.m_items[0].m_title, "Audio");
    EXPECT_EQ(submenu.m_items[0].m_tag, 7);
    EXPECT_TRUE(submenu.m_items[1].m_separator);
    // The menu the calls were made through gains nothing itself.
    EXPECT_TRUE(file.GetHostMenu()->m_items.empty());
    VAppMenu::ResetMainMenu();
}

TEST(CompanionDialogs, SaveDontSaveCancelAnswersZeroOneTwo)
{
    // Stands in for real dialogs: it hands back queued answers in order and records each call. An
    // answer is the index of the button as shown, which is not the number the function returns.
    ScriptedDialogs dialogs;
    // The buttons in the order shown: Save, Cancel, Don't Save.
    dialogs.QueueAnswer(0);
    EXPECT_EQ(FileDialog::DialogSaveDontCancel("Kit changed"), 0);
    dialogs.QueueAnswer(2);
    // The third button shown, Don't Save, comes back as 1, and the second, Cancel, as 2 below. A
    // caller that used the button index directly would mix up discarding and cancelling.
    EXPECT_EQ(FileDialog::DialogSaveDontCancel("Kit changed"), 1);
    dialogs.QueueAnswer(1);
    EXPECT_EQ(FileDialog::DialogSaveDontCancel("Kit changed"), 2);
    const auto calls = dialogs.Calls();
    ASSERT_EQ(calls.size(), 3u);
    // The title is a fixed question and not the text passed in.
    EXPECT_EQ(calls[0].title, "Save changes?");
}

TEST(CompanionDialogs, TheFolderChooserStartsInDocumentsWhenItsStartFolderIsEmptyOrMissing)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char made[] = "/tmp/contract-folder-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    const std::string documents = VFoundation::ApplicationFolders::GetUserDocumentsFolder().StdString();
    ScriptedDialogs dialogs;
    for (const std::string& start : {std::string(), folder + "/gone", folder})
    {
        SString result;
        // The queued path is returned for each start folder, so the result says nothing about
        // where the chooser opened. That shows only in the recorded calls.
        dialogs.QueuePath(folder);
        EXPECT_TRUE(FileDialog::RunChooseDirectoryDialog(SString("Choose"), SString(start.c_str()), SString("Where?"),
                                                         result, true));
        EXPECT_EQ(result.StdString(), folder);
    }
    const auto calls = dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(calls.size(), 3u);
    // An empty start and a folder that does not exist both open in the documents folder; the
    // existing one is used as given.
    EXPECT_EQ(calls[0].folder, documents) << "empty";
    EXPECT_EQ(calls[1].folder, documents) << "missing";
    EXPECT_EQ(calls[2].folder, folder);
    std::filesystem::remove_all(folder);
}

TEST_F(Library, TheProgressBarKeepsItsValueWithinZeroAndOne)
{
    VObjectRef<CtrlProgressBar> bar = CtrlProgressBar::NewTyped();
    const struct
    {
        // Values are limited to 0 to 1, so 7 and infinity both store 1. NaN needs its own rule
        // because each ordered comparison with it is false, and a simple clamp can let it through;
        // here it has to become 0.
        float in, stored;
    } cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {7.0f, 1.0f}, {NAN, 0.0f}, {INFINITY, 1.0f}};
    for (const auto& c : cases)
    {
        bar->SetValue(c.in);
        EXPECT_EQ(bar->GetValue(), c.stored) << c.in;
        EXPECT_EQ(bar->FloatValue(), c.stored) << c.in;
    }
}

TEST_F(Library, ThePopupButtonNamesItsSelectionAndTheMenuTakesAStyle)
{
    VObjectRef<CtrlPopupButton> button = CtrlPopupButton::NewTyped();
    // The button's own text for no selection; callers test the index.
    EXPECT_EQ(button->GetTitleOfSelectedItem().StdString(), "No item") << "nothing to select";
    button->AddItem(SString("Latest"));
    button->AddItem(SString("1.2.0"), nullptr);
    // The value is the zero-based index of the item, so 1 selects the second one.
    button->SetValue(1);
    EXPECT_EQ(button->GetTitleOfSelectedItem().StdString(), "1.2.0");
    button->RemoveAllItems();
    EXPECT_EQ(button->GetTitleOfSelectedItem().StdString(), "No item");
    // Adding to an emptied button selects the new item without a call to SetValue.
    button->AddItem(SString("Only"));
    EXPECT_EQ(button->GetTitleOfSelectedItem().StdString(), "Only") << "the first item is selected";

    VObjectRef<CtrlOptionMenu> menu = CtrlOptionMenu::NewTyped();
    VObjectRef<CtrlStyle> style = CtrlStyle::NewTyped();
    menu->SetStyle(style);
    EXPECT_EQ(menu->GetStyle().get(), style.get());
}

TEST_F(Library, AColumnResizesOnlyWhenItsMinimumAndMaximumDiffer)
{
    VObjectRef<CtrlTableView> table = CtrlTableView::NewTyped();
    table->Init(1, {0, 0, 400, 200}, nullptr);
    const struct
    {
        int width;
        unsigned minimum, maximum;
        bool resizable;
    } cases[] = {
        {50, 50, 50, false},
        {285, 285, 285, false},
        {350, 350, 700, true},
        {100, 50, CtrlTableColumn::kNoMaximumWidth, true},
    };
    for (const auto& c : cases)
    {
        const VObjectRef<CtrlTableColumn> column = table->AddColumn(SString("C"), c.width, c.minimum, c.maximum);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->IsResizable(), c.resizable) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(column->Width(), c.width);
    }
}

TEST_F(Library, StylesColoursAndFontsByName)
{
    // An unknown name gives an empty reference, with no default style in its place.
    EXPECT_FALSE(CtrlStyle::FindStyleWithName(SString("NoSuchStyleAnywhere")));

    // Clash 0: the new object takes the name; clash 1: the registered one
    // takes the new one's values.
    auto first = VFoundation::MakeRef<VColour>(1, 2, 3, 255, "ContractColour");
    VColour::RegisterObject(first, VColour::kNameClashReplace);
    auto second = VFoundation::MakeRef<VColour>(4, 5, 6, 255, "ContractColour");
    VColour::RegisterObject(second, VColour::kNameClashReplace);
    // After a replacing registration the name leads to the new object; the first one lives on only
    // through the reference held here.
    EXPECT_EQ(VColour::FindNamedColour(SString("ContractColour")).get(), second.get());
    auto third = VFoundation::MakeRef<VColour>(7, 8, 9, 255, "ContractColour");
    VColour::RegisterObject(third, VColour::kNameClashCopyContents);
    const auto found = VColour::FindNamedColour(SString("ContractColour"));
    // Copying contents keeps the registered object and changes its values, so code that already
    // holds the second colour sees red go from 4 to 7. With replacement it would have kept the old
    // colour.
    EXPECT_EQ(found.get(), second.get());
    EXPECT_EQ(second->iRed(), 7);

    VFont fixed(SString(VFont::kDefaultFixedWidthFontName), 12, false);
    EXPECT_STREQ(VFont::kDefaultFixedWidthFontName, "Menlo");
    // The font keeps the name it was asked for, while drawing uses a different family. Code that
    // compares names must know which of the two it has.
    EXPECT_EQ(fixed.GetDrawingFamily(), SString("DejaVu Sans Mono"));
}
