// Effect slot presets, the slot clipboard and the empty slot on the real
// instrument: preset trees made on disk (user presets in the test's
// documents home, factory presets in the test bundle's resource folder),
// the dialogs answered by a script, the slot editor hosted as the chain
// editor will host it.

#include "EffectSlotEditorBench.h"

#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlOptionMenu.h"
#include "EffectPanel.h"
#include "EmptyEffectPanel.h"
#include "GoldenImage.h"
#include "Paths.h"
#include "RootPicture.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "SerializationNode.h"
#include "VFixedString.h"
#include "VXMLFile.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// Parameter row 1, the row these tests modulate. WritePreset gives it the value 0.8 and a Slot1
// depth of 0.4, and the clipboard test gives it a depth of 0.45, so a load or paste that drops the
// depths shows up.
constexpr unsigned kFeedback = 1;

// Adds three things to the slot editor bench: preset folders that start empty for each test,
// scripted answers to the dialogs, and one hosted empty slot. A test writes its files first, then
// shows a slot, acts on it, settles it, and compares names, dialogs, posts and the serialized
// slot.
class EffectSlotPresetTest : public EffectSlotEditorTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the paths and the instrument are used from here on. The
        // dialogs are scripted before the test body runs, so no save or alert in a test can wait
        // for a person.
        EffectSlotEditorTest::SetUp();
        m_dialogs.emplace();
        ClearPresets();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp. The empty slot has to leave the root while
        // the base still keeps that root, and the base goes down last.
        DropEmpty();
        ClearPresets();
        m_dialogs.reset();
        EffectSlotEditorTest::TearDown();
    }
    void ClearPresets()
    {
        // With an error code the calls report failures there instead of throwing, so a failed
        // removal does not abort SetUp or TearDown. A folder that does not exist is no error for
        // remove_all either.
        std::error_code ignored;
        fs::remove_all(Paths::GetUserEffectsPath().StdString(), ignored);
        fs::remove_all(Paths::GetSystemEffectsPath().StdString(), ignored);
    }

    static std::string User(Effect::EEffectType type, const std::string& name)
    {
        // The name may hold a sub folder, as in "Sub/Bright.fxpreset". The result is compared byte
        // for byte with the slot's preset name, so tests build expected names here as well as file
        // paths.
        return EffectPanel::UserPresetFolder(type).StdString() + "/" + name;
    }
    static std::string Factory(Effect::EEffectType type, const std::string& name)
    {
        return EffectPanel::FactoryPresetFolder(type).StdString() + "/" + name;
    }
    // A preset written by the effect's own save: the Delay with its first
    // rows set, the slot values given.
    std::string WritePreset(const std::string& path, Effect::EEffectType type = Effect::kDelay, float first = 0.3f,
                            float mix = 0.7f, float level = 0.6f, float trim = 0.9f)
    {
        // The sub folders in a name such as "Tape/Slow Tape" are made here. The folder that counts
        // is the one in the path, not the type argument, which is how the bad file test puts a
        // Chorus preset among the Delay ones.
        fs::create_directories(fs::path(path).parent_path());
        // The file comes from a separate Effect object and not from the slot on screen, so writing
        // a preset leaves the shown slot, its name and the undo history as they were.
        VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
        effect->SetEffect(type, m_torva->GetSongInfo(), false);
        effect->SetParameter(first, 0, Defines::ActualParameter);
        effect->SetParameter(0.8f, kFeedback, Defines::ActualParameter);
        effect->SetParameter(0.4f, kFeedback, Defines::Slot1);
        effect->SetMix(mix, Defines::ActualParameter);
        effect->SetOutputLevel(level, Defines::ActualParameter);
        effect->SetInputTrim(trim, Defines::ActualParameter);
        // A failed save is reported with its path but does not stop the test, since this helper
        // returns a value and a fatal assertion needs a void function.
        EXPECT_TRUE(effect->SaveToFile(SString(path))) << path;
        return path;
    }
    static void WriteText(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(path).parent_path());
        TestTools::WriteText(path, text);
    }
    void SetPresetName(const std::string& name)
    {
        // Only the name changes: no file is read and no value moves. Tests use this to claim a
        // preset that was never loaded, or one whose file does not exist. The title on the type
        // button is not refreshed here, so a test that checks it calls SetEffectTypeText
        // afterwards.
        Effect::PresetNameRef made = VFoundation::MakeRef<VFoundation::VFixedString<260>>(name.c_str()), old;
        GetSlotEffect()->SetNameOfCurrentPreset(made, old);
    }
    std::string PresetName() const { return GetSlotEffect()->GetNameOfCurrentPreset().CString(); }
    // The slot as it would be stored: every value, depth and name.
    std::string SlotForm() const
    {
        // Two slots are compared by comparing these texts, so one string comparison covers the
        // values, the modulation depths and the preset name together. An empty slot gives
        // "(empty)", which keeps the comparison usable after a removal.
        Effect* effect = GetSlotEffect();
        if (!effect) return "(empty)";
        VFoundation::SerializationNode node(SString("Effect"), SString(), 1);
        effect->Serialize(node, VFoundation::ISerializable::kSerializeStore);
        std::string text;
        VFoundation::VXMLFile::SaveToText(node, text);
        return text;
    }
    std::vector<std::string> AlertTexts() const
    {
        // Texts come back in the order the alerts were shown. The scripted dialogs keep their
        // calls until ClearCalls, so a test that checks several steps clears them in between or
        // expects the sum.
        std::vector<std::string> texts;
        for (const ScriptedDialogs::Call& call : m_dialogs->Calls(ScriptedDialogs::Kind::Alert))
            texts.push_back(call.text);
        return texts;
    }
    // The type menu, opened by a click on the type button.
    VObjectRef<VCtrl::CtrlOptionMenu> OpenTypeMenu()
    {
        // A real click at the button's centre goes through the root's hit testing, so the test
        // also fails if the button is covered or disabled. The result can be null, which is why
        // callers assert on it before use.
        Drive().Click(RootDriver::CentreOf(*Slot().GetTypeButton()));
        return OpenMenu();
    }
    // The slot's context menu, by a right click on the header strip.
    VObjectRef<VCtrl::CtrlOptionMenu> OpenSlotMenu()
    {
        const VCtrl::TRect<int> slot = Slot().AbsRect();
        // The point lies 100 to the right of and 10 below the slot's top left corner, which is on
        // the strip and clear of the knobs and buttons that answer a right click themselves.
        Drive().RightClick({slot.x + 100, slot.y + 10});
        return OpenMenu();
    }
    // A menu as a tree: "title", "[x] title" for a checked row, "title >"
    // with its rows indented for a sub menu, "--" for a divider.
    static void Tree(const VCtrl::CtrlOptionMenu& menu, const std::string& indent, std::vector<std::string>& out)
    {
        for (const MenuRow& row : Rows(menu))
        {
            // A row without a title counts as a divider only if it has no sub menu, so an untitled
            // sub menu would still be printed as " >" and be noticed.
            if (row.title.empty() && !row.submenu)
            {
                out.push_back(indent + "--");
                continue;
            }
            out.push_back(indent + (row.checked ? "[x] " : "") + row.title + (row.submenu ? " >" : ""));
            // Each level adds two spaces to the indent, so a row "Bright" inside "Sub" prints as "
            // Bright". The sub menu is looked up by its title, which relies on sibling sub menus
            // having different titles.
            if (row.submenu) Tree(*SubmenuNamed(menu, row.title), indent + "  ", out);
        }
    }
    static std::vector<std::string> Tree(const VCtrl::CtrlOptionMenu& menu)
    {
        std::vector<std::string> out;
        Tree(menu, "", out);
        return out;
    }
    // The rows from the first preset to the divider before "Remove effect".
    static std::vector<std::string> PresetPart(const VCtrl::CtrlOptionMenu& menu)
    {
        // Works on the printed tree, so the rows of sub menus stay in the result. The 2 added to
        // the position of "Revert to default" skips that row and the divider under it. With no
        // presets the range is empty and so is the result.
        std::vector<std::string> all = Tree(menu);
        const auto first = std::find(all.begin(), all.end(), "Revert to default") + 2;
        const auto last = std::find(all.begin(), all.end(), "Remove effect");
        return first < last ? std::vector<std::string>(first, last) : std::vector<std::string>{};
    }

    // The empty slot in the chain editor's call order.
    EmptyEffectPanel& ShowEmpty(const SlotIdentity& identity, int slot)
    {
        // At most one empty slot is hosted at a time, so a second call replaces the first and the
        // reference returned earlier must not be used after it.
        DropEmpty();
        m_empty = EmptyEffectPanel::NewTyped();
        m_empty->SetID(slot);
        m_empty->SetRect(600, 120, 40, 260);
        Root().AddChild(m_empty.get());
        m_empty->SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        m_empty->SetBoundsResizeMode(2);
        m_empty->SetIdentity(identity.engine, identity.pad, identity.layer);
        m_empty->SetDelegate(m_torva);
        // The panel is enabled only if the chain it names exists. This is worked out once, at the
        // moment of the call, so a chain made later does not enable a panel already shown.
        m_empty->SetEnabled(static_cast<bool>(m_torva->GetEffectChain(identity.engine, identity.pad, identity.layer)));
        return *m_empty;
    }
    void DropEmpty()
    {
        if (!m_empty) return;
        // The panel leaves its parent before the fixture gives up its reference, so the root is
        // not left with a child the test no longer manages. Calling this with no panel shown does
        // nothing.
        if (m_empty->GetParent()) m_empty->GetParent()->RemoveChild(m_empty.get());
        m_empty.reset();
    }

    // Optional so that the script lives exactly from SetUp to TearDown and each test begins with
    // no queued answers and no recorded calls.
    std::optional<ScriptedDialogs> m_dialogs;
    // The fixture's own reference to the hosted empty slot, null while none is shown. ShowEmpty
    // and DropEmpty are the only places that change it.
    VObjectRef<EmptyEffectPanel> m_empty;
};

// --- the preset part of the type menu ---------------------------------------------------

TEST_F(EffectSlotPresetTest, TheTypeMenuListsUserPresetsThenFactoryPresetsWithSubMenusAndChecks)
{
    // "Default" is written to both folders and "notes.txt" to the user's, yet neither is in the
    // expected rows: defaults are reached through "Revert to default", and only preset files are
    // listed.
    const Effect::EEffectType delay = Effect::kDelay;
    for (const char* name : {"Alpha", "Beta", "Sub/Bright", "Default"})
        WritePreset(User(delay, std::string(name) + ".fxpreset"));
    for (const char* name : {"Alpha", "Gamma", "Sub/Bright", "Default"})
        WritePreset(Factory(delay, std::string(name) + ".fxpreset"));
    WriteText(User(delay, "notes.txt"), "not a preset");
    ShowSlot(kKinds[0].identity, delay);
    // The name is set without loading. "Gamma" exists only as a factory preset, so exactly one row
    // can carry the check.
    SetPresetName(Factory(delay, "Gamma.fxpreset"));

    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenTypeMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu).at(0), "Save preset");
    EXPECT_EQ(Titles(*menu).at(1), "Save as default");
    EXPECT_EQ(Titles(*menu).at(2), "Revert to default");
    EXPECT_TRUE(menu->GetTokenise());
    // Folders first; the factory "Sub" joins the user's sub menu of that
    // name (the menu finds a sub menu by its title); only the byte-exact
    // path is checked, not the user preset of the same name.
    EXPECT_EQ(PresetPart(*menu), (std::vector<std::string>{"Sub >", "  Bright", "  Bright", "Alpha", "Beta", "--",
                                                           "Alpha", "[x] Gamma", "--"}));
    for (const MenuRow& row : Rows(*menu))
    {
        // Dividers are rows too, but whether one is enabled means nothing here.
        if (row.title.empty()) continue; // a divider
        EXPECT_TRUE(row.enabled) << row.title;
    }

    // Choosing a row loads that very file.
    Choose(ItemNamed(*menu, "Beta"));
    SettleSlot();
    EXPECT_EQ(PresetName(), User(delay, "Beta.fxpreset"));
    // The menu is opened anew because the check belongs to the preset that was current when the
    // menu was built. It has now moved from the factory's Gamma to the user's Beta.
    menu = OpenTypeMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(PresetPart(*menu), (std::vector<std::string>{"Sub >", "  Bright", "  Bright", "Alpha", "[x] Beta", "--",
                                                           "Alpha", "Gamma", "--"}));
    // Both rows in this sub menu are titled "Bright", and a lookup by title gives the first. Since
    // user presets are added before factory ones, that is the user's file, and the full path in
    // the name proves it.
    Choose(ItemNamed(*SubmenuNamed(*menu, "Sub"), "Bright"));
    SettleSlot();
    EXPECT_EQ(PresetName(), User(delay, "Sub/Bright.fxpreset")) << "the first Bright is the user's";
}

// Labels and grouping depend on the path text alone, so made-up folders are enough here and
// nothing is read from disk or shown on screen.
TEST_F(EffectSlotPresetTest, PresetLabelsAndGroupsFollowTheFoldersAPathUnderNeitherIsInBoth)
{
    const SString user("/home/u/Effects/Delay");
    const SString factory("/opt/bundle/Resources/Effects/Delay");
    // The folder in front and the extension go, and what is left becomes the label. Backslashes
    // turn into slashes, so "Delay\Win\Old.fxpreset" gives "Win/Old". A path under neither folder
    // keeps its whole length without the leading slash, and of several dots only the last starts
    // the extension.
    const struct
    {
        const char* path;
        const char* label;
    } labels[] = {
        {"/home/u/Effects/Delay/Warm.fxpreset", "Warm"},
        {"/home/u/Effects/Delay/Tape/Slow.fxpreset", "Tape/Slow"},
        {"/opt/bundle/Resources/Effects/Delay/Dub.fxpreset", "Dub"},
        {"/home/u/Effects/Delay\\Win\\Old.fxpreset", "Win/Old"},
        {"/mnt/shared/Odd.fxpreset", "mnt/shared/Odd"},
        {"/home/u/Effects/Delay/dots.in.name.fxpreset", "dots.in.name"},
    };
    for (const auto& row : labels)
        EXPECT_EQ(EffectPanel::PresetLabel(SString(row.path), user, factory).StdString(), row.label) << row.path;

    const std::vector<SString> presets{SString("/home/u/Effects/Delay/Warm.fxpreset"),
                                       SString("/mnt/Odd.fxpreset"),
                                       SString("/opt/bundle/Resources/Effects/Delay/Dub.fxpreset")};
    // The middle preset is under neither folder, so it is listed once with the user presets and
    // once with the factory ones. The order is then Warm, mnt/Odd, divider, mnt/Odd, Dub, divider.
    std::vector<std::string> loaded;
    auto menu = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>();
    // With tokenising on, a slash in a label makes a sub menu: "mnt/Odd" becomes the row "Odd"
    // inside "mnt". Without it the expected tree would not come out.
    menu->SetTokenise(true);
    EffectPanel::AddPresetItems(*menu, presets, user, factory, SString("/mnt/Odd.fxpreset"),
                                [&](const SString& path) { loaded.push_back(path.StdString()); });
    // The factory group's "mnt/Odd" joins the sub menu the user group made.
    EXPECT_EQ(Tree(*menu), (std::vector<std::string>{"Warm", "mnt >", "  [x] Odd", "  [x] Odd", "--", "Dub", "--"}));
    // The callback receives the full path the row was made from, not the label "Dub", so two rows
    // with equal labels can still load different files.
    Choose(ItemNamed(*menu, "Dub"));
    EXPECT_EQ(loaded, (std::vector<std::string>{"/opt/bundle/Resources/Effects/Delay/Dub.fxpreset"}));

    // No presets: no rows and no divider.
    auto none = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>();
    // The callbacks in this and the next case do nothing, because only the rows that were built
    // are looked at.
    EffectPanel::AddPresetItems(*none, {}, user, factory, SString(), [](const SString&) {});
    EXPECT_EQ(none->Count(), 0u);
    // Only factory presets: no divider before them.
    auto factoryOnly = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>();
    EffectPanel::AddPresetItems(*factoryOnly, {presets[2]}, user, factory, SString(), [](const SString&) {});
    EXPECT_EQ(Tree(*factoryOnly), (std::vector<std::string>{"Dub", "--"}));
}

// --- loading ------------------------------------------------------------------------------

TEST_F(EffectSlotPresetTest, LoadingPostsTheBlockThenMixLevelAndTrimAndUndoRestoresTheSlot)
{
    // The same steps run once in a layer's slot and once in the master's, whose chains are
    // addressed by different indices. The posts are checked against SlotIndices for the kind at
    // hand.
    for (const SlotKind& kind : {kKinds[0], kKinds[4]})
    {
        SCOPED_TRACE(kind.name);
        const std::string path = WritePreset(User(Effect::kDelay, "Warm Tape Echo.fxpreset"));
        ShowSlot(kind.identity, Effect::kDelay);
        // Moves the mix to 0.2, away from the 0.7 in the file, so the load has something to change
        // and the undo something to bring back.
        SetRow(MessageType::e_setFXMix, 0.2f, Defines::ActualParameter);
        SettleSlot();
        const std::string before = SlotForm();
        const int undos = UndoCount();
        // Cleared after the slot has settled, so what is recorded from here on belongs to the load
        // and not to showing the slot or setting the mix.
        m_recorder.seen.clear();

        Slot().DoLoadPreset(SString(path));
        // Checked before the slot settles: the undo entry is there as soon as the call returns and
        // does not wait for the audio side.
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoTop(), "Loaded effect preset");
        SettleSlot();
        // Other posts may lie between these, so only the four types of interest are kept. Their
        // relative order is the thing tested: the block with the parameter rows first, then mix,
        // level and trim.
        std::vector<PostedMessage> order;
        for (const PostedMessage& p : m_recorder.seen)
            if (p.type == MessageType::e_setAllFXParameters || p.type == MessageType::e_setFXMix ||
                p.type == MessageType::e_setFXLevel || p.type == MessageType::e_setFXTrim)
                order.push_back(p);
        ASSERT_EQ(order.size(), 4u);
        const uint32_t types[] = {MessageType::e_setAllFXParameters, MessageType::e_setFXMix, MessageType::e_setFXLevel,
                                  MessageType::e_setFXTrim};
        // The first entry only fills the place of the block message, which the loop leaves before
        // comparing a value. The other three are the values WritePreset uses when none are given.
        const float values[] = {0.0f, 0.7f, 0.6f, 0.9f};
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(order[i].type, types[i]);
            EXPECT_EQ(order[i].indices, SlotIndices());
            if (i == 0) continue;
            EXPECT_FLOAT_EQ(order[i].values.at(1).ValueAsFloat(), values[i]);
            EXPECT_EQ(order[i].values.at(2).ValueAsInt(), 0) << "source 0";
        }

        // The rows the audio side applied are the file's rows.
        VFoundation::SerializationNode root(SString("root"), SString(""), 1);
        // The file is read a second time without the slot editor, through the XML loader and the
        // static Serialize. What arrived in the slot is thus compared with what the file says and
        // not with the editor's own reading of it.
        ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path), root));
        EffectParams file;
        Effect::Serialize(*root.GetChildWithClassName(SString("Effect")), VFoundation::ISerializable::kSerializeRestore,
                          Effect::kDelay, file);
        Effect* now = GetSlotEffect();
        // Goes through every parameter row and, in each, every source, so the stored modulation
        // depths are compared as well as the values themselves.
        for (int p = 0; p < now->GetNumberOfParameters(); ++p)
            for (int c = 0; c < Defines::kNumberOfQuellixSources; ++c)
                EXPECT_FLOAT_EQ(now->GetParameter(static_cast<unsigned>(p), static_cast<Defines::QuellixSources>(c)),
                                file.rows[p][c])
                    << p << " " << c;
        // Spelled out with the written numbers, because a depth lost by both the save and the load
        // would pass the comparison above as two equal defaults.
        EXPECT_FLOAT_EQ(now->GetParameter(kFeedback, Defines::Slot1), 0.4f);
        EXPECT_FLOAT_EQ(now->GetMix(Defines::ActualParameter), 0.7f);
        EXPECT_FLOAT_EQ(now->GetOutputLevel(Defines::ActualParameter), 0.6f);
        EXPECT_FLOAT_EQ(now->GetInputTrim(Defines::ActualParameter), 0.9f);
        EXPECT_EQ(PresetName(), path);
        EXPECT_EQ(Slot().GetTypeButton()->GetDisplayName().StdString(), "Delay (Warm Tape Echo)");

        // The title falls back to plain "Delay", so the undo restores the preset name along with
        // the values.
        Undo();
        SettleSlot();
        EXPECT_EQ(SlotForm(), before) << "undo puts the slot back whole";
        EXPECT_EQ(Slot().GetTypeButton()->GetDisplayName().StdString(), "Delay");
        EXPECT_TRUE(AlertTexts().empty());
        // The second round writes the same file again and shows another slot, so the first slot
        // and its presets are taken away first.
        DropSlot();
        ClearPresets();
    }
}

TEST_F(EffectSlotPresetTest, ABadFileShowsItsAlertAndChangesNothing)
{
    // One slot serves all the rows. That works because a refused load must leave it as it was, and
    // each row compares against a form taken just before its own load.
    ShowSlot(kKinds[1].identity, Effect::kDelay);
    const std::string folder = EffectPanel::UserPresetFolder(Effect::kDelay).StdString();
    // A perfectly readable preset of the wrong type. It lies in the Delay folder, so only the type
    // stored inside the file can give it away.
    const std::string chorus = WritePreset(folder + "/Chorus Copy.fxpreset", Effect::kChorus);
    const std::string huge = folder + "/Huge.fxpreset";
    WriteText(huge, "<root>");
    // One byte over the loader's limit. The file is refused with the same [1] as one that cannot
    // be read.
    fs::resize_file(huge, VFoundation::VXMLFile::kDefaultMaximumFileSize + 1); // sparse: no disk taken
    // The number in the alert tells how far the load came. [1] means no XML could be loaded. [2]
    // comes for a child whose class and name both differ from "Effect". [3] comes for a child that
    // is named "Effect" or has no name but is of another class.
    const struct
    {
        const char* name;
        std::string path;
        std::string text; // written unless empty and the file exists already
        const char* alert;
    } rows[] = {
        {"not XML", folder + "/Not XML.fxpreset", "this is no preset", "Failed to load the file Not XML.fxpreset. The file appears corrupt [1]"},
        {"empty", folder + "/Empty.fxpreset", "", "Failed to load the file Empty.fxpreset. The file appears corrupt [1]"},
        {"missing", folder + "/Gone.fxpreset", "-", "Failed to load the file Gone.fxpreset. The file appears corrupt [1]"},
        {"no Effect by name", folder + "/Other.fxpreset", "<root><Other name=\"Else\"/></root>",
         "Failed to load the file Other.fxpreset. The file appears corrupt [2]"},
        {"no Effect by class", folder + "/Class.fxpreset", "<root><Other name=\"Effect\" EffectType=\"Delay\"/></root>",
         "Failed to load the file Class.fxpreset. The file appears corrupt [3]"},
        {"unnamed of another class", folder + "/Unnamed.fxpreset", "<root><Layer EffectType=\"Delay\"/></root>",
         "Failed to load the file Unnamed.fxpreset. The file appears corrupt [3]"},
        {"another type", chorus, "-", "The preset chosen is not a Delay preset, it is a Chorus preset!"},
        {"huge", huge, "-", "Failed to load the file Huge.fxpreset. The file appears corrupt [1]"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A text of "-" leaves the file as it is on disk, for the Chorus and the huge preset. An
        // empty text is written like any other, so the "empty" row loads a file of zero length.
        if (row.text != "-") WriteText(row.path, row.text);
        if (std::string(row.name) == "missing") fs::remove(row.path);
        const std::string before = SlotForm();
        const std::string name = PresetName();
        const int undos = UndoCount();
        // Both records are cleared for each row, so exactly one alert is expected and a post left
        // from an earlier row cannot be counted against this one.
        m_dialogs->ClearCalls();
        m_recorder.seen.clear();
        Slot().DoLoadPreset(SString(row.path));
        SettleSlot();
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{row.alert});
        // Fatal, because the next line takes the first alert and there must be one.
        ASSERT_FALSE(m_dialogs->Calls(ScriptedDialogs::Kind::Alert).empty());
        EXPECT_EQ(m_dialogs->Calls(ScriptedDialogs::Kind::Alert)[0].title, "ALERT!");
        for (uint32_t type : {MessageType::e_setAllFXParameters, MessageType::e_setFXMix, MessageType::e_setFXLevel,
                              MessageType::e_setFXTrim, MessageType::e_setEffect, MessageType::e_setFXParameter})
            EXPECT_TRUE(Posts(type).empty()) << "posted " << type;
        EXPECT_EQ(UndoCount(), undos) << "nothing recorded";
        EXPECT_EQ(PresetName(), name);
        EXPECT_EQ(SlotForm(), before);
    }
    fs::remove(huge);
}

// A load needs a message from the pool to carry the parameter block. If there is none, it has to
// give up before it touches the undo history or the preset name, or the title and the sound would
// disagree.
TEST_F(EffectSlotPresetTest, WithoutAPooledMessageALoadChangesNothingAndRecordsNothing)
{
    const std::string path = WritePreset(User(Effect::kDelay, "Warm.fxpreset"));
    ShowSlot(kKinds[2].identity, Effect::kDelay);
    const std::string before = SlotForm();
    const int undos = UndoCount();
    // Takes the pool after the slot is shown, since showing it may need messages too. The pool is
    // given back before SettleSlot so that the settling itself can work.
    HoldPool(EffectMessage::TheClass());
    Slot().DoLoadPreset(SString(path));
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_EQ(PresetName(), "Default") << "the title claims no preset whose values never arrived";
    ReleasePools();
    SettleSlot();
    EXPECT_EQ(SlotForm(), before);
}

TEST_F(EffectSlotPresetTest, APresetSavedAtUnityOutputAndTrimComesBackAtUnity)
{
    // The stored form leaves out values at their defaults: mix 0.5, level
    // and trim 1.
    const std::string path = WritePreset(User(Effect::kDelay, "Unity.fxpreset"), Effect::kDelay, 0.3f, 0.5f, 1.0f, 1.0f);
    const std::string text = TestTools::ReadText(path);
    for (const char* left : {" Mix=", " Level=", " Trim="})
        EXPECT_EQ(text.find(left), std::string::npos) << left << " is left out of " << text;
    // The slot is first moved to 0.2, 0.3 and 0.4. A load that skipped attributes missing from the
    // file would leave these numbers in place, so reading 0.5, 1 and 1 afterwards proves that a
    // missing attribute means its default.
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    SetRow(MessageType::e_setFXMix, 0.2f, Defines::ActualParameter);
    SetRow(MessageType::e_setFXLevel, 0.3f, Defines::ActualParameter);
    SetRow(MessageType::e_setFXTrim, 0.4f, Defines::ActualParameter);
    Slot().DoLoadPreset(SString(path));
    SettleSlot();
    EXPECT_FLOAT_EQ(GetSlotEffect()->GetMix(Defines::ActualParameter), 0.5f);
    EXPECT_FLOAT_EQ(GetSlotEffect()->GetOutputLevel(Defines::ActualParameter), 1.0f);
    EXPECT_FLOAT_EQ(GetSlotEffect()->GetInputTrim(Defines::ActualParameter), 1.0f);
}

// --- stepping, buttons, revert --------------------------------------------------------------

TEST_F(EffectSlotPresetTest, NextAndPreviousWrapTakeTheFirstForAStrangeNameAndTheButtonsFollowTheList)
{
    // The list to step through is Alpha, Beta, Gamma: the user's presets first, then the
    // factory's. Stepping runs across the border between the two folders as if they were one list.
    const Effect::EEffectType delay = Effect::kDelay;
    const std::string alpha = WritePreset(User(delay, "Alpha.fxpreset"));
    const std::string beta = WritePreset(User(delay, "Beta.fxpreset"));
    const std::string gamma = WritePreset(Factory(delay, "Gamma.fxpreset"));
    ShowSlot(kKinds[3].identity, delay);
    ASSERT_TRUE(Slot().GetNextPresetButton()->IsEnabled());
    ASSERT_TRUE(Slot().GetPreviousPresetButton()->IsEnabled());
    // After Gamma comes Alpha, and before Alpha comes Gamma. A name that is not in the list leads
    // to the first preset in both directions, and "/elsewhere/Beta.fxpreset" is such a name
    // because the whole path is compared and not just the file name.
    const struct
    {
        std::string from;
        bool next;
        std::string to;
    } rows[] = {
        {gamma, true, alpha},  {alpha, true, beta},       {beta, true, gamma},       {alpha, false, gamma},
        {gamma, false, beta},  {"Default", true, alpha},  {"Default", false, alpha}, {"/elsewhere/Beta.fxpreset", true, alpha},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.from + (row.next ? " next" : " previous"));
        // Setting only the name is enough to choose the starting point, since stepping looks up
        // the current name in the list and does not look at the slot's values.
        SetPresetName(row.from);
        Drive().Click(RootDriver::CentreOf(row.next ? *Slot().GetNextPresetButton() : *Slot().GetPreviousPresetButton()));
        SettleSlot();
        EXPECT_EQ(PresetName(), row.to);
        EXPECT_EQ(UndoTop(), "Loaded effect preset");
    }
    EXPECT_TRUE(EffectPanel::AdjacentPreset({}, SString("Default"), true).IsEmpty());

    // Buttons: two or more presets and an active effect.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setFXActive, m_identity.engine, m_identity.pad,
                                            m_identity.layer, -1, -1, -1, SValue(static_cast<int>(kSlot)), SValue(false),
                                            SValue(0)));
    // The switch has to reach the effect before the buttons are updated, as their state is taken
    // from the effect at the moment of the call.
    SettleSlot();
    Slot().UpdateNextPreviousButtons();
    EXPECT_FALSE(Slot().GetNextPresetButton()->IsEnabled()) << "switched off";
    ShowSlot(kKinds[3].identity, delay);
    // Shown afresh, the slot has an active effect again. With Beta and Gamma gone only Alpha is
    // left, so it is the length of the list that disables the buttons now.
    fs::remove(beta);
    fs::remove(gamma);
    Slot().UpdateNextPreviousButtons();
    EXPECT_FALSE(Slot().GetNextPresetButton()->IsEnabled()) << "a single preset";
    EXPECT_FALSE(Slot().GetPreviousPresetButton()->IsEnabled());
    // The last preset goes too, and the two steps are called directly because the disabled buttons
    // would not pass a click on.
    fs::remove(alpha);
    const int undos = UndoCount();
    Slot().DoLoadNextPreset();
    Slot().DoLoadPreviousPreset();
    EXPECT_EQ(UndoCount(), undos) << "an empty list does nothing";
}

TEST_F(EffectSlotPresetTest, RevertTakesTheUserDefaultBeforeTheFactoryOne)
{
    // The two defaults differ in the first parameter, 0.11 for the user's and 0.22 for the
    // factory's, so the value shows which file was loaded even apart from the name.
    const std::string user = WritePreset(User(Effect::kDelay, "Default.fxpreset"), Effect::kDelay, 0.11f);
    const std::string factory = WritePreset(Factory(Effect::kDelay, "Default.fxpreset"), Effect::kDelay, 0.22f);
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    SetPresetName(Factory(Effect::kDelay, "Other.fxpreset"));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenTypeMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Revert to default"));
    SettleSlot();
    EXPECT_EQ(PresetName(), user);
    EXPECT_FLOAT_EQ(GetSlotEffect()->GetParameter(0, Defines::ActualParameter), 0.11f);
    EXPECT_EQ(Slot().GetTypeButton()->GetDisplayName().StdString(), "Delay (Default)");
    // With the user's default gone the same call finds the factory's. The folders are looked at on
    // each revert, so nothing has to be refreshed in between.
    fs::remove(user);
    Slot().DoRevertToDefault();
    SettleSlot();
    EXPECT_EQ(PresetName(), factory);
    EXPECT_FLOAT_EQ(GetSlotEffect()->GetParameter(0, Defines::ActualParameter), 0.22f);
    // Neither folder has a default now. The revert does nothing and leaves no undo entry behind.
    fs::remove(factory);
    const int undos = UndoCount();
    Slot().DoRevertToDefault();
    EXPECT_EQ(UndoCount(), undos) << "no default: nothing";
}

// --- saving -------------------------------------------------------------------------------

TEST_F(EffectSlotPresetTest, SaveAsksWhereSavesWhatLoadsBackAndACancelSavesNothing)
{
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    // Mix and level are moved to 0.35 and 0.65 so that they are written to the file at all, as
    // values at their defaults are left out of it.
    SetRow(MessageType::e_setFXMix, 0.35f, Defines::ActualParameter);
    ASSERT_TRUE(Slot().DoSendEffectFloatMessageChange(MessageType::e_setFXLevel, 0.65f, 0));
    SettleSlot();
    const std::string folder = EffectPanel::UserPresetFolder(Effect::kDelay).StdString();
    // Makes sure the folder really is missing beforehand, so that finding it after the cancelled
    // dialog shows that asking for a place creates it.
    ASSERT_FALSE(fs::exists(folder));

    // Cancelled: nothing written, the name stays; the folder is made.
    m_dialogs->QueuePath("");
    // An empty path in the script stands for a cancelled dialog. The first save goes through the
    // menu row to cover its wiring, and the later ones call the method directly.
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenTypeMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Save preset"));
    // The call is recorded even though it was cancelled, with what the user would have seen: the
    // title, the start folder, the proposed name and the filters.
    std::vector<ScriptedDialogs::Call> saves = m_dialogs->Calls(ScriptedDialogs::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, "Please select the location to save to");
    EXPECT_EQ(saves[0].startFolder, folder);
    EXPECT_EQ(saves[0].proposedName, "New Preset.fxpreset") << "a Default slot suggests a new name";
    ASSERT_GE(saves[0].filters.size(), 1u);
    EXPECT_EQ(saves[0].filters[0].label.StdString(), "Torva FX preset files");
    EXPECT_EQ(saves[0].filters[0].extension.StdString(), "fxpreset");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(PresetName(), "Default");
    EXPECT_TRUE(fs::is_empty(folder));

    // Confirmed: the file, the name and the title.
    const std::string mine = folder + "/Mine.fxpreset";
    m_dialogs->QueuePath(mine);
    const int undos = UndoCount();
    m_recorder.seen.clear();
    Slot().DoSaveCurrentPreset();
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_EQ(PresetName(), mine);
    EXPECT_EQ(Slot().GetTypeButton()->GetDisplayName().StdString(), "Delay (Mine)");
    EXPECT_EQ(UndoCount(), undos) << "saving records nothing";
    // A post might arrive late, so the instrument is given time before the record is found empty.
    Settle();
    EXPECT_TRUE(m_recorder.seen.empty()) << "and posts nothing";
    // The next save suggests the preset's own name.
    m_dialogs->ClearCalls();
    m_dialogs->QueuePath("");
    Slot().DoSaveCurrentPreset();
    ASSERT_EQ(m_dialogs->Calls(ScriptedDialogs::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(m_dialogs->Calls(ScriptedDialogs::Kind::SaveFile)[0].proposedName, "Mine.fxpreset");

    // What was saved loads back equal.
    const std::string saved = SlotForm();
    // Both values are moved away from what was saved, so the load has to bring them back.
    // Comparing the whole slot form also covers the preset name, which is the path of the saved
    // file both times.
    SetRow(MessageType::e_setFXMix, 0.9f, Defines::ActualParameter);
    SetRow(MessageType::e_setFXLevel, 0.1f, Defines::ActualParameter);
    Slot().DoLoadPreset(SString(mine));
    SettleSlot();
    EXPECT_EQ(SlotForm(), saved);
}

TEST_F(EffectSlotPresetTest, SaveAsDefaultAsksBeforeOverwritingAndNoLeavesEverything)
{
    ShowSlot(kKinds[4].identity, Effect::kDelay);
    const std::string path = User(Effect::kDelay, "Default.fxpreset");
    // No answer is queued for this first save, since no default exists yet and no question may be
    // asked.
    Slot().DoSaveAsDefault();
    EXPECT_TRUE(m_dialogs->Calls(ScriptedDialogs::Kind::Question).empty()) << "nothing to overwrite yet";
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(PresetName(), path);
    EXPECT_EQ(Slot().GetTypeButton()->GetDisplayName().StdString(), "Delay (Default)");

    // The new mix makes the slot differ from the file already written, so an overwrite is visible
    // in the file's text. The new name lets the test see whether the answer No leaves the name
    // alone.
    SetRow(MessageType::e_setFXMix, 0.15f, Defines::ActualParameter);
    SetPresetName(User(Effect::kDelay, "Elsewhere.fxpreset"));
    const std::string first = TestTools::ReadText(path);
    m_dialogs->QueueAnswer(VCtrl::FileDialog::kNo);
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenTypeMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Save as default"));
    std::vector<ScriptedDialogs::Call> questions = m_dialogs->Calls(ScriptedDialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "You already have a default preset. Would you like to overwrite it?");
    EXPECT_EQ(TestTools::ReadText(path), first) << "No leaves the file";
    EXPECT_EQ(PresetName(), User(Effect::kDelay, "Elsewhere.fxpreset")) << "and the name";

    // The same save with the other answer: now the file changes and the slot takes the name of the
    // default preset.
    m_dialogs->QueueAnswer(VCtrl::FileDialog::kYes);
    Slot().DoSaveAsDefault();
    EXPECT_NE(TestTools::ReadText(path), first) << "Yes overwrites";
    EXPECT_EQ(PresetName(), path);
}

TEST_F(EffectSlotPresetTest, AFailingSaveShowsTheAlertAndKeepsTheOldName)
{
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    const std::string folder = EffectPanel::UserPresetFolder(Effect::kDelay).StdString();
    const std::string kept = User(Effect::kDelay, "Kept.fxpreset");
    const std::string failed = "Failed to save to file, Please check the run time log for more detailed information";
    SetPresetName(kept);
    // SetPresetName does not touch the button, so the title is brought up to date here. Otherwise
    // the later check for "Delay (Kept)" would say nothing about the failed save.
    Slot().SetEffectTypeText();
    // A file where the folder should be: no one can write there, root neither.
    WriteText(folder + "/Blocker", "a file");
    m_dialogs->QueuePath(folder + "/Blocker/Refused.fxpreset");
    Slot().DoSaveCurrentPreset();
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{failed});
    EXPECT_EQ(PresetName(), kept);
    EXPECT_EQ(Slot().GetTypeButton()->GetDisplayName().StdString(), "Delay (Kept)");

    // Permission bits do not stop root from writing. Skipping leaves the test body at once, but
    // TearDown still runs and clears the folders.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder; the rest needs an ordinary user";
    m_dialogs->ClearCalls();
    // Without the write permission no new file can be made in the folder. No default preset exists
    // there either, so DoSaveAsDefault goes straight to writing without a question.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    m_dialogs->QueuePath(folder + "/Refused.fxpreset");
    Slot().DoSaveCurrentPreset();
    Slot().DoSaveAsDefault();
    // Given back before the checks, so the folder can be emptied again in TearDown whatever they
    // find.
    fs::permissions(folder, fs::perms::owner_all);
    // One alert from each of the two saves, with the same text.
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>(2, failed)));
    EXPECT_EQ(PresetName(), kept);
    EXPECT_FALSE(fs::exists(folder + "/Refused.fxpreset"));
    EXPECT_EQ(Slot().GetTypeButton()->GetDisplayName().StdString(), "Delay (Kept)");
}

// --- the clipboard ------------------------------------------------------------------------

TEST_F(EffectSlotPresetTest, CutCopyAndPasteCarryTheWholeSlotBetweenALayerAndTheMaster)
{
    // An empty clipboard: the alert, nothing posted or recorded.
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    const int undos = UndoCount();
    Slot().DoPasteEffect();
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"No effect on the clipboard!"});
    EXPECT_EQ(UndoCount(), undos);
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenSlotMenu();
    ASSERT_TRUE(menu) << "a right click on the strip opens the slot's menu";
    // "Paste" is listed but disabled while the clipboard is empty. The rows keep their places
    // whether or not something was copied.
    EXPECT_EQ(Rows(*menu), (std::vector<MenuRow>{{"Cut", true}, {"Copy", true}, {"Paste", false}}));
    Choose(ItemNamed(*menu, "Copy"));

    // A right click on a knob opens the knob's own menu.
    Drive().RightClick(RootDriver::CentreOf(*Slot().GetMixKnob()));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit", "", "Remove all modulation from this control"}));
    menu->Disappear();
    // Buttons keep their right click to themselves; the type editor's knobs
    // open their own menu.
    for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(Slot().GetTypeButton()),
                                 static_cast<VCtrl::Ctrl*>(Slot().GetActiveButton()),
                                 Slot().GetTypeEditor()->GetBoundControl(kFeedback)})
    {
        SCOPED_TRACE(control->GetName().StdString());
        Drive().RightClick(RootDriver::CentreOf(*control));
        menu = OpenMenu();
        if (!menu) continue;
        EXPECT_EQ(ItemNamed(*menu, "Cut"), nullptr) << "not the slot's menu";
        menu->Disappear();
    }

    // The layer's Delay, with its own values, into the master's Chorus.
    SetRow(MessageType::e_setFXMix, 0.3f, Defines::ActualParameter);
    // The modulation depth makes the copy more than a type and a mix, so the comparison of the
    // forms also shows that depths travel through the clipboard.
    ModulateSlot(Defines::Slot1, kFeedback, 0.45f);
    SettleSlot();
    const std::string layerForm = SlotForm();
    menu = OpenSlotMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Copy"));
    // A slot of another type in another chain: the paste has to replace the type, not merely set
    // values on an effect that is already there.
    ShowSlot(kKinds[4].identity, Effect::kChorus);
    const std::string chorus = SlotForm();
    menu = OpenSlotMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(ItemNamed(*menu, "Paste")->IsEnabled());
    Choose(ItemNamed(*menu, "Paste"));
    EXPECT_EQ(UndoTop(), "Pasted effect");
    SettleSlot();
    EXPECT_EQ(Posts(MessageType::e_setEffect).size(), 1u);
    EXPECT_EQ(SlotForm(), layerForm) << "the whole slot came over";
    // The form describes the effect alone. This checks that the panel followed and now shows the
    // Delay's editor in place of the Chorus's.
    EXPECT_EQ(Slot().GetTypeEditor()->GetEffectType(), static_cast<unsigned>(Effect::kDelay));
    Undo();
    SettleSlot();
    EXPECT_EQ(SlotForm(), chorus);

    // Cut: the clipboard takes it and the slot empties through the removal.
    menu = OpenSlotMenu();
    ASSERT_TRUE(menu);
    // After the undo the slot holds the Chorus again, so the cut puts the Chorus on the clipboard
    // in place of the copied Delay. The last paste below depends on that.
    Choose(ItemNamed(*menu, "Cut"));
    EXPECT_EQ(UndoTop(), "Changed effect type");
    SettleSlot();
    // A removed effect may leave no object behind or an object of the type kNoEffect. Both count
    // as an empty slot.
    EXPECT_TRUE(!GetSlotEffect() || GetSlotEffect()->GetEffectType() == Effect::kNoEffect);
    DropSlot();

    // Into an empty slot of the layer's chain, through the empty slot's menu.
    EmptyEffectPanel& empty = ShowEmpty(kKinds[0].identity, 4);
    Drive().RightClick(RootDriver::CentreOf(empty));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Rows(*menu), (std::vector<MenuRow>{{"Paste", true}}));
    Choose(ItemNamed(*menu, "Paste"));
    EXPECT_EQ(UndoTop(), "Pasted effect");
    Settle();
    // Engine 0, pad 2, layer 1 are the indices of the layer used above, and 4 is the slot given to
    // ShowEmpty. The effect is asked from the instrument, as the empty panel holds none.
    VObjectRef<Effect> pasted = m_torva->GetEffect(0, 2, 1, 4);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetEffectType(), Effect::kChorus) << "the cut Chorus";
}

// --- the empty slot -----------------------------------------------------------------------

TEST_F(EffectSlotPresetTest, TheEmptySlotAddsEveryTypeWithItsDefaultPresetAfterItsUndoEntry)
{
    SetSlot(kKinds[2].identity, 0, Effect::kDelay); // the engine's chain, slot 3 left empty
    // Filling slot 0 is only needed to give the engine's chain an effect. Its panel goes away so
    // that the empty slot is the one under test.
    DropPanel();
    const int slot = 3;
    EmptyEffectPanel& empty = ShowEmpty(kKinds[2].identity, slot);
    EXPECT_EQ(empty.GetBoundsResizeMode(), 2);
    ASSERT_NE(empty.GetAddButton(), nullptr);
    EXPECT_EQ(empty.GetAddButton()->GetDisplayName().StdString(), "Add effect");

    // With an empty clipboard "Paste" is offered disabled.
    Drive().RightClick(RootDriver::CentreOf(empty));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Rows(*menu), (std::vector<MenuRow>{{"Paste", false}}));
    menu->Disappear();

    Drive().Click(RootDriver::CentreOf(*empty.GetAddButton()));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Distortion", "Dynamics", "EQ", "Filters", "FX", "Reverbs"}));
    for (const MenuRow& row : Rows(*menu)) EXPECT_TRUE(row.submenu) << "nothing at the top level: " << row.title;
    // The menu hangs from the button: left edges meet, and the menu's top overlaps the button's
    // last pixel row by one.
    const VCtrl::TRect<int> button = empty.GetAddButton()->AbsRect();
    EXPECT_EQ(menu->AbsRect().x, button.x);
    EXPECT_EQ(menu->AbsRect().y, button.Bottom() - 1);
    // The titles are copied as category and title pairs while the menu is open, because the menu
    // is closed before the loop starts and opened again for each type.
    std::vector<std::pair<std::string, std::string>> items;
    for (const std::string& category : Titles(*menu))
        for (const std::string& title : Titles(*SubmenuNamed(*menu, category))) items.push_back({category, title});
    ASSERT_EQ(items.size(), 47u);
    menu->Disappear();

    for (const auto& [category, title] : items)
    {
        SCOPED_TRACE(title);
        const Effect::EEffectType type = Effect::GetEffectTypeForType(title.c_str());
        ASSERT_NE(type, Effect::kNoEffect);
        // With 47 types the history would reach its 20 steps, and a further entry would then push
        // out an old one without raising the count. Clearing it in each round keeps the check for
        // one more entry meaningful.
        m_torva->GetUndoManager()->DoClear(); // the history holds 20 steps
        const int undos = UndoCount();
        m_recorder.seen.clear();
        Drive().Click(RootDriver::CentreOf(*empty.GetAddButton()));
        menu = OpenMenu();
        ASSERT_TRUE(menu);
        Choose(ItemNamed(*SubmenuNamed(*menu, category), title));
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoTop(), "Changed effect type");
        Settle();
        const std::vector<PostedMessage> posts = Posts(MessageType::e_setEffect);
        ASSERT_EQ(posts.size(), 1u);
        // The engine's chain is addressed by the engine alone, here 2, and the other five indices
        // stay at -1. The slot number travels as the first value and not as an index.
        EXPECT_EQ(posts[0].indices, (std::vector<int32_t>{2, -1, -1, -1, -1, -1}));
        EXPECT_EQ(posts[0].values.at(0).ValueAsInt(), slot);
        VObjectRef<Effect> made = m_torva->GetEffect(2, -1, -1, slot);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetEffectType(), type);
        // Every parameter of the new effect has to stand at its type's default, so nothing is
        // carried over from the type added in the round before.
        for (int p = 0; p < made->GetNumberOfParameters(); ++p)
            EXPECT_FLOAT_EQ(made->GetParameter(static_cast<unsigned>(p), Defines::ActualParameter),
                            made->GetDefaultValue(p));
        // Emptied again for the next type, as the undo would.
        ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setEffect, 2, -1, -1, -1, -1, -1, SValue(slot), {}, {}));
        Settle();
    }
    EXPECT_FALSE(m_torva->GetEffect(2, -1, -1, slot));

    // Without a pooled message nothing is recorded.
    const int undos = UndoCount();
    // Holds the pool of the six index, three value message that a change of effect is posted with.
    // The call must then leave the history and the slot alone.
    HoldPool(VMessaging::TMessage<6, 3>::TheClass());
    empty.DoSendEffectChangeMessage(Effect::kBloom);
    EXPECT_EQ(UndoCount(), undos);
    ReleasePools();
    Settle();
    EXPECT_FALSE(m_torva->GetEffect(2, -1, -1, slot));

    // A chain that does not exist (a layer never seated): disabled, and it
    // offers nothing.
    EmptyEffectPanel& missing = ShowEmpty({Defines::kLayerEffectChain, 5, 9, 3}, 0);
    EXPECT_FALSE(missing.IsEnabled());
    // A click on the button and a right click on the panel are both tried, since the two menus
    // open by separate ways and each has to respect the disabled state.
    Drive().Click(RootDriver::CentreOf(*missing.GetAddButton()));
    EXPECT_FALSE(OpenMenu());
    Drive().RightClick(RootDriver::CentreOf(missing));
    EXPECT_FALSE(OpenMenu());
}

TEST_F(EffectSlotPresetTest, TheEmptySlotSkinHoldsItsButton)
{
    SkinLint::Entry entry{"Products/Torva/Resources/Effects/EmptyEffect.skin", {{"AddButton", "CtrlButton"}}};
    // Each problem found is reported as its own failure without stopping, so one run lists
    // everything that is wrong with the skin.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// --- pictures -----------------------------------------------------------------------------

// A part of the root drawn at a scale: the whole root as the host view
// draws it, then the part cut out.
VObjectRef<VCtrl::VImage> DrawRegion(VCtrl::Ctrl& root, const VCtrl::TRect<int>& region, float scale)
{
    VCtrl::OffscreenGraphicsContext whole;
    const int w = root.Width();
    const int h = root.Height();
    // The size is given in points and the scale separately, so at scale 2 the picture has twice as
    // many pixels each way. An empty reference is returned if any step fails, and the caller
    // asserts on it.
    if (!whole.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *whole.GetGraphicsContext();
    // Both update rectangles cover the whole root, so no control is left out for lying outside the
    // area to be drawn.
    g.SetAbsoluteUpdateRect({0, 0, w, h});
    g.SetLocalUpdateRect({0, 0, w, h});
    root.Draw(g);
    if (!whole.StopDrawing() || !whole.GetImage()) return {};
    VCtrl::OffscreenGraphicsContext part;
    if (!part.StartDrawing(static_cast<unsigned>(region.width), static_cast<unsigned>(region.height), scale, 0, 0))
        return {};
    // The source in the whole picture's pixels, the target in points.
    const auto px = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    part.GetGraphicsContext()->DrawImage(*whole.GetImage(), {0, 0}, {region.width, region.height},
                                         {px(region.x), px(region.y)}, {px(region.width), px(region.height)});
    // The picture may be taken only after drawing has been stopped, and a failed stop gives an
    // empty reference like the failures above.
    return part.StopDrawing() ? part.GetImage() : VObjectRef<VCtrl::VImage>();
}

TEST_F(EffectSlotPresetTest, GoldenEmptySlotAndTypeMenuOnAPresetSubMenu)
{
    // The names make a sub menu "Tape" with two user presets, two user presets beside it and two
    // factory presets, so the picture shows a sub menu, both groups and the divider between them.
    for (const char* name : {"Tape/Slow Tape", "Tape/Warm Tape Echo", "Dub Echo", "Ping Pong"})
        WritePreset(User(Effect::kDelay, std::string(name) + ".fxpreset"));
    for (const char* name : {"Slapback", "Long Tail"}) WritePreset(Factory(Effect::kDelay, std::string(name) + ".fxpreset"));
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        // The slot is built anew for each scale, so the second pair of pictures starts from the
        // same state as the first. The load gives the menu a checked row inside "Tape".
        ShowSlot(kKinds[0].identity, Effect::kDelay);
        Slot().DoLoadPreset(SString(User(Effect::kDelay, "Tape/Warm Tape Echo.fxpreset")));
        SettleSlot();
        EmptyEffectPanel& empty = ShowEmpty(kKinds[0].identity, 3);
        VObjectRef<VCtrl::VImage> picture = DrawPanel(empty, scale);
        ASSERT_TRUE(picture);
        // 40 is the panel's width in ShowEmpty, so the picture is 40 pixels wide at scale 1 and 80
        // at scale 2.
        EXPECT_EQ(picture->GetWidth(), static_cast<unsigned>(40 * scale));
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "empty-slot.png" : "empty-slot@2x.png"));
        // The empty slot leaves the root before the menu is drawn, because the second picture is
        // cut out of the whole root and would show it.
        DropEmpty();

        VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenTypeMenu();
        ASSERT_TRUE(menu);
        VCtrl::CtrlOptionMenuItem* tape = ItemNamed(*menu, "Tape");
        ASSERT_NE(tape, nullptr);
        // Making the row the target opens its sub menu without moving a pointer there, so the
        // picture does not depend on hover timing.
        menu->SetTargetItem(tape);
        ASSERT_NE(menu->GetOpenSubMenu(), nullptr) << "the preset sub menu is open";
        VCtrl::TRect<int> region = menu->AbsRect();
        const VCtrl::TRect<int> sub = menu->GetOpenSubMenu()->AbsRect();
        // The menu, its open sub menu and their shadows.
        region.width = std::max(region.Right(), sub.Right()) - region.x + 16;
        region.height = std::max(region.Bottom(), sub.Bottom()) - region.y + 16;
        // The size has already grown by 16, and moving the corner back by 8 spreads that evenly. A
        // menu from 100 whose sub menu ends at 400 gets a width of 316 and starts at 92, so the
        // cut ends at 408. The sizes must be worked out first, as they use the corner before it
        // moves.
        region.x -= 8;
        region.y -= 8;
        picture = DrawRegion(Root(), region, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "slot-type-menu.png" : "slot-type-menu@2x.png"));
        menu->Disappear();
        DropSlot();
    }
}

} // namespace
} // namespace TorvaTest
