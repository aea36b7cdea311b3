// The pad and layer context menus on the real instrument: which entries each
// state offers, enables and checks; every action's undo label read back from
// the undo manager, the message it posts as the audio side receives it, the
// model after the audio side applied it and again after the undo; renaming
// through the field editor; cloning; saving a layer's sample as a WAV that
// Python and sox read back; the colour-label palette; and the pictures of the
// open menus.
#include "AudioFile.h"
#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "Clipboard.h"
#include "Convertor.h"
#include "CtrlColourOptionMenu.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPanel.h"
#include "CtrlPopupEditBox.h"
#include "Defines.h"
#include "Editor.h"
#include "FieldDriver.h"
#include "FileDialog.h"
#include "GoldenImage.h"
#include "LayerTestSupport.h"
#include "MenuConstructor.h"
#include "OffscreenGraphicsContext.h"
#include "PlatformHooks.h"
#include "Paths.h"
#include "RootControl.h"
#include "StepPattern.h"
#include "Torva2_EditBox.h"
#include "Track.h"
#include "UndoTestSupport.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VObjectWrapper.h"

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VCtrl::CtrlOptionMenu;
using VCtrl::CtrlOptionMenuItem;
using VCtrl::SColour;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

// What the audio side received, before its handlers took the objects out.
class SynthSideRecorder : public VMessaging::IMessageHandler
{
public:
    // Fields are copied out while the message passes, so a record never refers back to the
    // message. Unused index places keep -1, which is also what ExpectPosted demands for places a
    // test leaves out.
    struct Seen
    {
        uint32_t type = 0;
        int32_t index[6] = {-1, -1, -1, -1, -1, -1};
        double value = 0.0;
        const char* object = nullptr; // the class of value 0's object
    };
    // A fixed array bounds the recording: once 64 records are in, further messages pass by
    // unrecorded until count goes back to 0.
    static constexpr int kMax = 64;
    void HandleMessage(VMessaging::Message* message) override
    {
        // A full recorder returns early too, so the write into seen_ below cannot run past the
        // array.
        if (!message || count >= kMax) return;
        Seen& seen = seen_[count++];
        // Slots are reused once count is back at 0. Without this reset, a message with two indices
        // would show the later indices of whatever filled the slot before.
        seen = Seen{};
        seen.type = message->GetMessageType();
        for (unsigned long i = 0; i < 6 && i < message->GetNumberOfMessageIndicies(); ++i)
            seen.index[i] = message->GetMessageIndex(i);
        // A message without values leaves value at 0.0 and object at null, so a test can describe
        // it by type and indices alone.
        if (message->GetNumberOfMessageValues() == 0) return;
        const VFoundation::VValue& v = message->GetMessageValue(0);
        // For an object just its class name is kept, because the handlers that run next may take
        // the object out of the message. Plain values go through a double: a lock flag of true is
        // compared as 1.0, and a swap target of pad index 9 as 9.0.
        if (v.GetValueType() == VFoundation::SValue::kValueObject && v.ValueAsObject())
            seen.object = v.ValueAsObject()->ClassName();
        else
            seen.value = v.ValueAsDouble();
    }
    // The edits, without the notices the audio side passes through its own
    // queue while it applies them.
    std::vector<Seen> Taken()
    {
        std::vector<Seen> out;
        // The eight characters compared are exactly the prefix "e_update". The records that remain
        // keep their order of arrival, which matters for edits that post two messages.
        for (int i = 0; i < count; ++i)
            if (std::string_view(MessageType::kMessageTypeStrings[seen_[i].type]).substr(0, 8) != "e_update")
                out.push_back(seen_[i]);
        // Taking also empties the recorder, so a second call returns nothing until new messages
        // arrive.
        count = 0;
        return out;
    }
    // Tests set this to 0 just before the action they watch. Read directly, it counts the e_update
    // notices as well, which makes a check for 0 stricter than an empty Taken().
    int count = 0;

private:
    Seen seen_[kMax];
};

// Alerts are kept; file panels answer with the chosen path (none: cancel).
class RecordingDialogs : public VCtrl::IDialogBackend
{
public:
    void ShowAlert(const char*, const char* text, const std::vector<SString>&) override { alerts.emplace_back(text); }
    int AskQuestion(const char*, const char*, const std::vector<SString>&) override { return 0; }
    bool RunFilePanel(const VCtrl::FileDialog::PanelRequest& request, std::vector<SString>& chosen) override
    {
        // The request is stored before the answer is looked at, so a cancelled panel still shows
        // up in requests with its title, proposed name and start folder.
        requests.push_back(request);
        if (answer.empty()) return false;
        chosen = {SString(answer.c_str())};
        return true;
    }
    std::vector<std::string> alerts;
    std::vector<VCtrl::FileDialog::PanelRequest> requests;
    std::string answer;
};

// One line per row: the title, "(off)" when disabled, "[x]" when checked,
// "->" when it opens a sub menu; a divider is "--".
std::vector<std::string> Lines(const CtrlOptionMenu& menu)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < menu.Count(); ++i)
    {
        CtrlOptionMenuItem* item = menu.GetItem(i);
        // Dividers are dealt with before any title is read, so they show as "--" whatever text
        // they carry.
        if (dynamic_cast<VCtrl::CtrlOptionMenuDivider*>(item))
        {
            lines.emplace_back("--");
            continue;
        }
        // The order of the suffixes is part of what the tests compare: check mark, then arrow,
        // then "(off)". A disabled row with a sub menu therefore reads "Clear pad layer... ->
        // (off)".
        std::string line = item->StringValue().StdString();
        if (auto* check = dynamic_cast<VCtrl::CtrlOptionMenuCheckItem*>(item); check && check->IsChecked())
            line += " [x]";
        if (item->GetSubMenu()) line += " ->";
        if (!item->IsEnabled()) line += " (off)";
        lines.push_back(line);
    }
    return lines;
}

// Finds the first row whose title matches exactly, without the suffixes that Lines adds. A null
// menu gives null, which lets RowAt step through a row that has no sub menu.
CtrlOptionMenuItem* Row(const CtrlOptionMenu* menu, const std::string& title)
{
    for (size_t i = 0; menu && i < menu->Count(); ++i)
        if (menu->GetItem(i)->StringValue().StdString() == title) return menu->GetItem(i);
    return nullptr;
}

// A row down a path of titles ("Swap pad to...", "Pad 5").
CtrlOptionMenuItem* RowAt(const CtrlOptionMenu& menu, const std::vector<std::string>& path)
{
    const CtrlOptionMenu* at = &menu;
    CtrlOptionMenuItem* row = nullptr;
    for (const std::string& title : path)
    {
        row = Row(at, title);
        if (!row) return nullptr;
        // This becomes null for a row without a sub menu. If the path goes on, the next lookup
        // returns null and so does the function; if it was the last title, the row itself is
        // returned.
        at = row->GetSubMenu();
    }
    return row;
}

// What a tool printed (standard output and error).
std::string Output(const std::vector<std::string>& arguments)
{
    const std::string path = TestTools::TempPath("tool-output.txt");
    // A function that returns a value cannot use the ASSERT macros, so a failing tool is recorded
    // here and the output is still returned for the caller to compare.
    EXPECT_EQ(TestTools::RunWithOutput(arguments, path), 0) << arguments[0];
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture puts a recorder in front of the audio side's handlers and replaces the file and
// alert dialogs, so picking a menu row runs the real path from undo entry to message to model
// without a window waiting for an answer. Engine, pad, layer and pattern numbers are zero-based
// here, while titles and undo labels count from one.
class ContextMenus : public UndoRoadTest
{
protected:
    void SetUp() override
    {
        UndoRoadTest::SetUp();
        // The backend is shared by the whole program, so the earlier one is kept and put back in
        // TearDown.
        m_previousDialogs = VCtrl::FileDialog::SetBackend(&m_dialogs);
        Torva::Port* port = m_torva->GetMessagePort();
        auto* list = port->SynthHandlers().Find(VMessaging::TMessage<6, 3>::TheClass());
        ASSERT_NE(list, nullptr);
        // The place at the front matters. The handlers after it may take the object out of a
        // message, and a recorder behind them would then find no class name.
        list->insert(list->begin(), &m_synthSide);
        m_kick = LayerTest::MakeSine("Kick.wav", "3000s");
        // The "s" in the length counts samples: a file made with "3000s" reads back as 3000
        // further down. The snare is 48000 Hz stereo, which the saving test relies on for its
        // frame layout.
        m_snare = LayerTest::MakeSine("Snare.wav", "2000s", 48000, 2);
    }
    void TearDown() override
    {
        // The list holds a plain pointer to a member of this fixture, so the recorder has to leave
        // before the fixture goes away. The null check covers a SetUp that stopped because there
        // was no list.
        if (auto* list = m_torva->GetMessagePort()->SynthHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_synthSide));
        VCtrl::FileDialog::SetBackend(m_previousDialogs);
        UndoRoadTest::TearDown();
    }
    // A layer of a sox-made file, put in place as a load leaves it.
    Layer& Load(int e, int p, unsigned l, const std::string& path)
    {
        VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(path.c_str()));
        EXPECT_TRUE(file) << path;
        auto layer = VFoundation::MakeRef<Layer>(static_cast<unsigned>(e), static_cast<unsigned>(p), l,
                                                 static_cast<ILayerSerializationDelegate*>(m_torva),
                                                 m_torva->GetSongInfo());
        // The audio file goes in before the layer is swapped into the pad, so the pad receives a
        // complete layer in one step.
        layer->SetAudioFile(file, true);
        VObjectRef<Layer> old;
        m_torva->GetPadPtr(e, p)->SwapLayer(l, layer, old);
        // The reference is fetched from the pad after the swap. The layer that was there before is
        // let go when old leaves scope, so a reference from an earlier Load of the same slot
        // should not be used after this call.
        return *m_torva->GetPadPtr(e, p)->GetLayerPtr(l);
    }
    // A selection as the editor sends it, applied by the audio side.
    void SelectPads(int e, int anchor, unsigned long items)
    {
        // Items is a bit mask in which bit n stands for item n. An anchor of 2 with (1ul << 2) |
        // (1ul << 5) selects pads 3 and 6 as the user counts them.
        auto pair = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>::NewTyped();
        pair->value = {anchor, items};
        Apply(MT::e_setPadSelections, {e}, VFoundation::SValue(pair.get()));
    }
    void SelectLayers(int e, int p, int anchor, unsigned long items)
    {
        auto pair = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>::NewTyped();
        pair->value = {anchor, items};
        Apply(MT::e_setLayerSelections, {e, p}, VFoundation::SValue(pair.get()));
    }
    VObjectRef<CtrlOptionMenu> LayerMenu(unsigned e, unsigned p, unsigned l)
    {
        // The rows are built from the model as it stands at this call. Tests therefore arrange
        // locks, selection and clipboard first and ask for the menu afterwards; the slicer test
        // does the reverse on purpose to get a stale one.
        auto menu = CtrlOptionMenu::NewTyped();
        MenuConstructor::ConstructLayerMenu(*menu, e, p, l, m_torva);
        return menu;
    }
    // The control is needed where a row has to place something on screen: the rename test passes a
    // panel, and its edit box is centred on it. The other rows are tested with null.
    VObjectRef<CtrlOptionMenu> PadMenu(unsigned e, unsigned p, unsigned pattern = 0, VCtrl::Ctrl* control = nullptr)
    {
        auto menu = CtrlOptionMenu::NewTyped();
        MenuConstructor::ConstructPadMenu(*menu, e, p, pattern, control, m_torva);
        return menu;
    }
    // Picks the row, lets the audio side apply what it posted and takes
    // what it received.
    std::vector<SynthSideRecorder::Seen> Pick(CtrlOptionMenuItem* row)
    {
        // A title that was not found arrives here as null. It is reported as a failure and
        // answered with an empty list, so the test can carry on to its own checks.
        EXPECT_NE(row, nullptr);
        if (!row) return {};
        // Messages from arranging the test are forgotten here, so the result holds what this one
        // row caused.
        m_synthSide.count = 0;
        row->FireEvent();
        // The recorder fills while the audio side works through its queue, so Taken has to come
        // after this. The tests also read the model right after Pick and expect the edit to be in
        // it.
        Drain();
        Take();
        EditorSide();
        return m_synthSide.Taken();
    }
    Pad& PadAt(int e, int p) { return *m_torva->GetPadPtr(e, p); }
    // False covers both an empty slot and a layer whose waveform is not valid, so checks after a
    // cut or clear hold whether the layer object went away or just its sample.
    bool HasAudio(int e, int p, unsigned l)
    {
        const Layer* layer = PadAt(e, p).GetLayerPtr(l);
        return layer && layer->IsWaveformValid();
    }
    // The track index is the same as the pad index. The result may be null, so a caller that has
    // not set a step there first should check it.
    Track* TrackAt(int e, int pattern, int p) { return m_torva->GetPattern(e, pattern)->GetTrackPtr(static_cast<unsigned>(p)); }

    RecordingDialogs m_dialogs;
    VCtrl::IDialogBackend* m_previousDialogs = nullptr;
    SynthSideRecorder m_synthSide;
    std::string m_kick, m_snare;
};

// ---- What each state offers

TEST_F(ContextMenus, TheLayerMenuOffersOnlyWhatTheLayerAllows)
{
    // The rows of the menu in their fixed order. Each case lists just the rows that are off, and
    // the expected text is put together from the two, so a row that is missing, extra or moved
    // fails as well.
    const std::vector<std::string> all = {"Cut",   "Copy", "Paste", "--",     "Clear",          "Reset",
                                          "Reset Envelopes", "--",  "Lock",   "--",   "Send to slicer"};
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        unsigned layer;
        std::vector<std::string> off; // the disabled rows
        bool checked;
    };
    // The order of the cases matters: those that expect Paste to be off with nothing copied must
    // run before the first CopyLayer. Slot 5 is never loaded, so it stands for the empty slot
    // throughout.
    const Case cases[] = {
        {"an empty slot", [] {}, 5, {"Cut", "Copy", "Paste", "Clear", "Reset", "Reset Envelopes", "Lock", "Send to slicer"},
         false},
        {"a loaded layer", [] {}, 0, {"Paste"}, false},
        {"a locked layer", [&] { PadAt(0, 3).GetLayerPtr(0)->SetLockState(true); }, 0,
         {"Cut", "Paste", "Clear", "Reset", "Reset Envelopes"}, true},
        {"several layers selected", [&] { SelectLayers(0, 3, 0, 0b11); }, 0, {"Cut", "Copy", "Paste"}, false},
        // The clipboard keeps its layer from here on.
        {"an empty slot, a layer on the clipboard",
         [&] { m_torva->GetClipboard()->CopyLayer(m_torva, 0, 3, 0); },
         5, {"Cut", "Copy", "Clear", "Reset", "Reset Envelopes", "Lock", "Send to slicer"}, false},
        {"a loaded layer of a locked pad, a layer on the clipboard",
         [&] {
             // A locked pad turns off the same rows as a locked layer, Paste included although a
             // layer is ready on the clipboard. The check mark stays away because it shows the
             // layer's own lock, not the pad's.
             m_torva->GetClipboard()->CopyLayer(m_torva, 0, 3, 0);
             PadAt(0, 3).SetLockState(true);
         },
         0, {"Cut", "Paste", "Clear", "Reset", "Reset Envelopes"}, false},
    };
    // The layer selection that counts is the current pad's.
    Apply(MT::e_selectPad, {0, 3});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh layers go in before arrange runs, because arrange locks, selects or copies what it
        // finds in slots 0 and 1.
        Load(0, 3, 0, m_kick);
        Load(0, 3, 1, m_snare);
        c.arrange();
        std::vector<std::string> expected;
        for (const std::string& row : all)
        {
            // The check mark is added before "(off)", in the same order as Lines writes them.
            std::string line = row;
            if (row == "Lock" && c.checked) line += " [x]";
            if (std::find(c.off.begin(), c.off.end(), row) != c.off.end()) line += " (off)";
            expected.push_back(line);
        }
        EXPECT_EQ(Lines(*LayerMenu(0, 3, c.layer)), expected);
        // Back to one unlocked pad, one layer selected and nothing copied.
        PadAt(0, 3).SetLockState(false);
        PadAt(0, 3).GetLayerPtr(0)->SetLockState(false);
        SelectLayers(0, 3, 0, 0b1);
    }
}

TEST_F(ContextMenus, ALockedLayerWithoutAudioCanStillBeUnlocked)
{
    // The last argument leaves the layer without audio. In a slot with no layer Lock is off; here
    // the layer exists and is locked, so the row must stay usable or the lock could not be taken
    // off from this menu.
    KitTest::AddLayer(PadAt(0, 4), 2, false).SetLockState(true);
    const auto lines = Lines(*LayerMenu(0, 4, 2));
    // The numbers are places in the layer menu's eleven rows, dividers counted: 0 is Cut, 8 is
    // Lock and 10 is Send to slicer.
    EXPECT_EQ(lines[8], "Lock [x]");
    EXPECT_EQ(lines[10], "Send to slicer (off)");
    EXPECT_EQ(lines[0], "Cut (off)");
}

TEST_F(ContextMenus, ThePadMenuOffersItsLongFormWithTheValidLayersInEachLayerSubmenu)
{
    // Slots 0 and 2 leave a gap, which shows that sub menu titles carry the slot number and not
    // the position in the list: the second entry reads "Layer 3 (Snare)", not "Layer 2". The name
    // in brackets is the file's name without its ending.
    Load(1, 6, 0, m_kick);
    Load(1, 6, 2, m_snare);
    KitTest::AddLayer(PadAt(1, 6), 4, false); // no audio: not listed
    const std::vector<std::string> expected = {
        "Cut", "Cut with track", "Copy", "Copy with track", "Paste (off)", "Paste with track (off)", "--",
        "Clear pad", "Clear all pads", "Clear pad layer... ->", "--", "Lock pad", "Unlock all pads",
        "Lock track and pad", "--", "Rename pad", "--", "Swap pad to... ->", "Copy pad to... ->",
        "Move pad to... ->", "Clone pad... ->", "--", "Copy sample path... ->",
        "Open parent folder in browser... ->", "Reveal in File Manager ->", "Save layer sample... ->", "--",
        "Set colour label... ->"};
    const VObjectRef<CtrlOptionMenu> menu = PadMenu(1, 6);
    EXPECT_EQ(Lines(*menu), expected);
    for (const char* sub : {"Clear pad layer...", "Copy sample path...", "Open parent folder in browser...",
                            "Reveal in File Manager", "Save layer sample..."})
        EXPECT_EQ(Lines(*Row(menu.get(), sub)->GetSubMenu()),
                  (std::vector<std::string>{"Layer 1 (Kick)", "Layer 3 (Snare)"}))
            << sub;
    EXPECT_EQ(Lines(*Row(menu.get(), "Clone pad...")->GetSubMenu()),
              (std::vector<std::string>{"Upwards", "Downwards", "Centered"}));
    // The palette's rows hold swatches instead of titles, so it is its menu class that is checked
    // here and not its text.
    const CtrlOptionMenu* palette = Row(menu.get(), "Set colour label...")->GetSubMenu();
    ASSERT_NE(dynamic_cast<const VCtrl::CtrlColourOptionMenu*>(palette), nullptr);
}

TEST_F(ContextMenus, ThePadMenuFollowsLocksTheClipboardAndTheSelection)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> changed; // rows that differ from the plain pad's (title as shown)
    };
    // The clipboard case stands last because nothing in the loop empties the clipboard, and a
    // copied pad would change the Paste rows of later cases. With just the track locked a single
    // row differs: "Lock pad" stays unchecked while the joint row already offers to unlock.
    const Case cases[] = {
        {"a locked pad", [&] { PadAt(0, 8).SetLockState(true); },
         {"Cut (off)", "Cut with track (off)", "Clear pad (off)", "Clear pad layer... -> (off)", "Lock pad [x]",
          "Unlock track and pad"}},
        {"only the track locked", [&] { TrackAt(0, 0, 8)->SetLockState(true); }, {"Unlock track and pad"}},
        {"a pad without valid layers", [&] { PadAt(0, 8).ClearAudioFiles(); },
         {"Clear pad (off)", "Clear pad layer... -> (off)", "Copy sample path... -> (off)",
          "Open parent folder in browser... -> (off)", "Reveal in File Manager -> (off)",
          "Save layer sample... -> (off)"}},
        {"a pad and a track copied",
         [&] {
             m_torva->GetClipboard()->CopyPad(m_torva, 0, 9);
             m_torva->GetClipboard()->CopyTrack(m_torva, 0, 0, 9);
         },
         {"Paste", "Paste with track"}},
    };
    // The six indices are engine, pad, layer, pattern, track and step, with -1 where a level does
    // not apply. Here step 1 of pad 9's track in pattern 1 is switched on, and the cases below
    // then reach that track through TrackAt.
    Apply(MT::e_setStepOn, {0, 8, -1, 0, 8, 0}, true);
    Load(0, 8, 0, m_kick);
    const std::vector<std::string> plain = Lines(*PadMenu(0, 8));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Loading again undoes the case that cleared the audio files, and the next line undoes the
        // track lock, so each case is measured against the same plain pad.
        Load(0, 8, 0, m_kick);
        if (Track* track = TrackAt(0, 0, 8)) track->SetLockState(false);
        c.arrange();
        std::vector<std::string> now = Lines(*PadMenu(0, 8)), differing;
        // The rows are compared by position, so both lists must have the same length before the
        // loop indexes them. A changed title counts as a difference just like a changed suffix.
        ASSERT_EQ(now.size(), plain.size());
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != plain[i]) differing.push_back(now[i]);
        EXPECT_EQ(differing, c.changed);
        PadAt(0, 8).SetLockState(false);
    }
}

TEST_F(ContextMenus, WithAnotherPadSelectedThePadMenuIsShort)
{
    Load(0, 2, 0, m_kick);
    // The mask holds the pad itself and one more. Clear pad is then off although pad 3 has a
    // sample, and the rows for cutting, copying, renaming, cloning and saving are gone altogether.
    SelectPads(0, 2, (1ul << 2) | (1ul << 5));
    EXPECT_EQ(Lines(*PadMenu(0, 2)),
              (std::vector<std::string>{"Clear pad (off)", "Clear all pads", "--", "Lock pad", "Unlock all pads",
                                        "Lock track and pad", "--", "Set colour label... ->"}));
}

TEST_F(ContextMenus, PadTargetsLeaveOutThePadItselfAndForCopiesLockedPads)
{
    // Locked pads stay in the lists as disabled rows, so each sub menu still counts 64 and the row
    // number remains the pad index. Index 20 is the row titled "Pad 21".
    PadAt(0, 20).SetLockState(true);
    const VObjectRef<CtrlOptionMenu> menu = PadMenu(0, 4);
    for (const char* sub : {"Swap pad to...", "Copy pad to...", "Move pad to..."})
    {
        SCOPED_TRACE(sub);
        const CtrlOptionMenu* targets = Row(menu.get(), sub)->GetSubMenu();
        ASSERT_EQ(targets->Count(), 64u);
        std::vector<int> off;
        for (size_t i = 0; i < 64; ++i)
        {
            EXPECT_EQ(targets->GetItem(i)->StringValue().StdString(), "Pad " + std::to_string(i + 1));
            if (!targets->GetItem(i)->IsEnabled()) off.push_back(static_cast<int>(i));
        }
        // Pad 5 can never be its own target. The locked pad 21 is refused as the target of a copy
        // or move, which would overwrite it, but is still offered for a swap.
        const std::vector<int> expected = std::string(sub) == "Swap pad to..." ? std::vector<int>{4} : std::vector<int>{4, 20};
        EXPECT_EQ(off, expected);
    }
}

// ---- What each action does

struct Posted
{
    // One expected message. With objectClass set, the class name of the object is compared; with
    // null, the number in value is, and its default of 0.0 also matches a message that carried no
    // value.
    uint32_t type;
    std::vector<int32_t> indices; // the first ones; the rest are -1
    double value = 0.0;
    const char* objectClass = nullptr;
};

void ExpectPosted(const std::vector<SynthSideRecorder::Seen>& seen, const std::vector<Posted>& expected)
{
    // The names of all recorded messages are gathered first, so a wrong count shows which messages
    // came and not just how many.
    std::string types;
    for (const auto& s : seen) types += std::string(MessageType::kMessageTypeStrings[s.type]) + " ";
    // A failed ASSERT leaves this helper but not the test that called it. It also protects the
    // loop below, which indexes both lists with one counter.
    ASSERT_EQ(seen.size(), expected.size()) << types;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(MessageType::kMessageTypeStrings[expected[i].type]);
        EXPECT_EQ(seen[i].type, expected[i].type);
        // Places beyond the given indices must be -1. For {1, 3} the loop expects 1, 3, -1, -1,
        // -1, -1, so a stray layer or pattern index is caught.
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(seen[i].index[k], k < expected[i].indices.size() ? expected[i].indices[k] : -1) << k;
        if (expected[i].objectClass)
        {
            ASSERT_NE(seen[i].object, nullptr);
            EXPECT_STREQ(seen[i].object, expected[i].objectClass);
        }
        else
            EXPECT_EQ(seen[i].value, expected[i].value);
    }
}

TEST_F(ContextMenus, EveryActionRecordsItsUndoThenPostsItsEditAndTheUndoPutsTheModelBack)
{
    struct Case
    {
        const char* name;
        bool padMenu;
        std::vector<std::string> path;
        const char* label; // null: no undo entry
        std::vector<Posted> posted;
        std::function<void()> check; // the model after the audio side applied it
        bool wholeEngine = false;   // undo compared on the engine, else the pad
    };
    // Each case names one row, and the label and indices describe the same place in two ways: {1,
    // 3, 1} is "layer 2 of pad 4 of engine 2". Edits that reach past pad 4, to a track or to other
    // pads, set wholeEngine so that the comparison after the undo covers those too.
    const Case cases[] = {
        {"cut layer", false, {"Cut"}, "Cut layer 2 of pad 4 of engine 2", {{MT::e_deallocateSample, {1, 3, 1}}},
         [&] {
             EXPECT_FALSE(HasAudio(1, 3, 1));
             EXPECT_TRUE(m_torva->GetClipboard()->HasPasteableLayer());
         }},
        {"paste layer", false, {"Paste"}, "Pasted to layer 2 of pad 4 of engine 2",
         {{MT::e_setLayer, {1, 3, 1}, 0, "Layer"}},
         [&] { EXPECT_EQ(PadAt(1, 3).GetLayerPtr(1)->GetAudioFile()->GetNameOfFile().StdString(), "Kick"); }},
        {"clear layer", false, {"Clear"}, "Clearing E 2 P 4 L 2", {{MT::e_clearLayer, {1, 3, 1}}},
         [&] { EXPECT_FALSE(HasAudio(1, 3, 1)); }},
        {"reset layer", false, {"Reset"}, "Reset layer 2 of pad 4 of engine 2", {{MT::e_resetLayer, {1, 3, 1}}},
         [&] {
             // The setup gives this layer a gain of 0.2, and the expected value is read from a
             // newly built layer, so the test follows the default if that ever changes.
             EXPECT_FLOAT_EQ(PadAt(1, 3).GetLayerPtr(1)->GetLayerParameter(Layer::Gain, Defines::ActualParameter),
                             Layer(1, 3, 1, nullptr, nullptr).GetLayerParameter(Layer::Gain, Defines::ActualParameter));
         }},
        {"reset envelopes", false, {"Reset Envelopes"}, "Reset envs of layer 2 of pad 4 of engine 2",
         {{MT::e_resetLayerEnvelopes, {1, 3, 1}}}, [] {}},
        {"copy layer", false, {"Copy"}, nullptr, {},
         [&] {
             // The setup has put the kick on the clipboard, so finding the snare there shows that
             // the row copied the layer the menu was opened for.
             EXPECT_EQ(m_torva->GetClipboard()->GetPasteableLayer(m_torva)->GetAudioFile()->GetNameOfFile().StdString(),
                       "Snare");
         }},
        {"copy pad with track", true, {"Copy with track"}, nullptr, {},
         [&] {
             EXPECT_EQ(m_torva->GetClipboard()->GetPasteablePad(m_torva)->GetLayerPtr(1)->GetAudioFile()->GetNameOfFile().StdString(),
                       "Snare");
             EXPECT_TRUE(m_torva->GetClipboard()->GetPasteableTrack(m_torva)->GetStep(0)->IsStepOn());
         }},
        {"lock layer", false, {"Lock"}, "Locked layer 2 of pad 4 of engine 2", {{MT::e_setLayerLock, {1, 3, 1}, 1.0}},
         [&] { EXPECT_TRUE(PadAt(1, 3).GetLayerPtr(1)->IsObjectLocked()); }},
        {"cut pad", true, {"Cut"}, "Cut pad 4 of engine 2", {{MT::e_deallocatePadSamples, {1, 3}}},
         [&] {
             EXPECT_FALSE(HasAudio(1, 3, 0));
             EXPECT_TRUE(m_torva->GetClipboard()->HasPasteablePad());
         }},
        {"cut pad with track", true, {"Cut with track"}, "Cut pad 4 of engine 2 and its track",
         {{MT::e_deallocatePadSamples, {1, 3}}, {MT::e_clearTrack, {1, 3, -1, 0, 3}}},
         [&] {
             // Two messages go out, the pad's samples first and its track second, but they share a
             // single undo entry: the loop below requires exactly one more step.
             EXPECT_FALSE(TrackAt(1, 0, 3)->GetStep(0)->IsStepOn());
             EXPECT_TRUE(m_torva->GetClipboard()->HasPasteableTrack());
         },
         true},
        {"paste pad", true, {"Paste"}, "Pasted to pad 4 of engine 2", {{MT::e_setPad, {1, 3}, 0, "Pad"}},
         [&] { EXPECT_STREQ(PadAt(1, 3).GetName().CString(), "Copied"); }},
        {"paste pad with track", true, {"Paste with track"}, "Pasted pad 4 of engine 2 and its track",
         {{MT::e_setPad, {1, 3}, 0, "Pad"}, {MT::e_pastePadTrack, {1, 3, -1, 0, 3}, 0, "Track"}},
         [&] {
             EXPECT_STREQ(PadAt(1, 3).GetName().CString(), "Copied");
             // Step index 5 was set on pad 13's track, whereas the setup gives pad 4's own track
             // step 0. Finding step 5 on means the copied track arrived.
             EXPECT_TRUE(TrackAt(1, 0, 3)->GetStep(5)->IsStepOn());
         },
         true},
        {"clear pad", true, {"Clear pad"}, "Clearing samples on pad 4 of engine 2",
         {{MT::e_deallocatePadSamples, {1, 3}}}, [&] { EXPECT_FALSE(HasAudio(1, 3, 1)); }},
        {"clear all pads", true, {"Clear all pads"}, "Clearing all samples on engine 2",
         {{MT::e_deallocateEngineSamples, {1, 3}}}, [&] { EXPECT_FALSE(HasAudio(1, 9, 0)); }, true},
        {"clear one layer", true, {"Clear pad layer...", "Layer 2 (Snare)"},
         "Clearing sample on layer 2 of pad 4 of engine 2", {{MT::e_deallocateSample, {1, 3, 1}}},
         [&] {
             EXPECT_FALSE(HasAudio(1, 3, 1));
             EXPECT_TRUE(HasAudio(1, 3, 0));
         }},
        {"lock pad", true, {"Lock pad"}, "Setting lock status on pad 4 of engine 2", {{MT::e_lockPad, {1, 3}, 1.0}},
         [&] { EXPECT_TRUE(PadAt(1, 3).IsObjectLocked()); }},
        {"unlock all pads", true, {"Unlock all pads"}, "Setting lock status on all pads of engine 2",
         {{MT::e_unlockAllPads, {1, 3}}}, [&] { EXPECT_FALSE(PadAt(1, 40).IsObjectLocked()); }, true},
        {"lock track and pad", true, {"Lock track and pad"}, "Setting lock status on pad / track 4 of engine 2",
         {{MT::e_lockPad, {1, 3}, 1.0}, {MT::e_lockTrack, {1, 3, -1, 0, 3}, 1.0}},
         [&] {
             EXPECT_TRUE(PadAt(1, 3).IsObjectLocked());
             EXPECT_TRUE(TrackAt(1, 0, 3)->IsObjectLocked());
         },
         true},
        {"swap pads", true, {"Swap pad to...", "Pad 10"}, "Swapping pads 4 and 10 on engine 2",
         {{MT::e_swapPads, {1, 3}, 9.0}},
         [&] {
             // The target travels in the message's value as a zero-based index, so "Pad 10" is
             // posted as 9.0. Before the swap pad 4 had the kick in its first layer and pad 10 the
             // snare, so a snare in both places checked here means that both directions took
             // effect.
             EXPECT_EQ(PadAt(1, 3).GetLayerPtr(0)->GetAudioFile()->GetNameOfFile().StdString(), "Snare");
             EXPECT_EQ(PadAt(1, 9).GetLayerPtr(1)->GetAudioFile()->GetNameOfFile().StdString(), "Snare");
         },
         true},
        {"copy pad", true, {"Copy pad to...", "Pad 11"}, "Copied pad 4 to pad 11 on engine 2",
         {{MT::e_setPad, {1, 10}, 0, "Pad"}},
         [&] {
             // The copy must take on the index of the pad it lands in. Keeping 3 would leave a pad
             // in place 10 that still claims to be pad 4.
             EXPECT_EQ(PadAt(1, 10).GetPadIndex(), 10u);
             EXPECT_EQ(PadAt(1, 10).GetLayerPtr(1)->GetAudioFile()->GetNameOfFile().StdString(), "Snare");
             EXPECT_TRUE(HasAudio(1, 3, 1));
         },
         true},
        {"move pad", true, {"Move pad to...", "Pad 11"}, "Copied pad 4 to pad 11 on engine 2",
         {{MT::e_setPad, {1, 10}, 0, "Pad"}, {MT::e_deallocatePadSamples, {1, 3}}},
         [&] {
             // A move is a copy followed by clearing the source, which is why its label says
             // "Copied" and why the setPad message comes before the deallocation. One undo takes
             // back both.
             EXPECT_EQ(PadAt(1, 10).GetLayerPtr(1)->GetAudioFile()->GetNameOfFile().StdString(), "Snare");
             EXPECT_FALSE(HasAudio(1, 3, 1));
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Engine 2, pad 4: a kick and a snare; pad 10 a snare; pad 41 locked;
        // a step on in pattern 1; a pad named "Copied" and a track with step 6
        // on the clipboard; layer 1 of pad 4 copied.
        Load(1, 3, 0, m_kick);
        // The whole starting state is laid out again for each case, because earlier cases cut,
        // copy and paste and so change both the pads and the clipboard.
        Load(1, 3, 1, m_snare);
        Load(1, 9, 0, m_snare);
        PadAt(1, 3).GetLayerPtr(1)->SetLayerParameter(Layer::Gain, 0.2f, Defines::ActualParameter);
        PadAt(1, 40).SetLockState(true);
        Apply(MT::e_setStepOn, {1, 3, -1, 0, 3, 0}, true);
        Apply(MT::e_setStepOn, {1, 12, -1, 0, 12, 5}, true);
        PadAt(1, 12).SetName(VFoundation::VFixedString<64>("Copied"));
        m_torva->GetClipboard()->CopyPad(m_torva, 1, 12);
        m_torva->GetClipboard()->CopyTrack(m_torva, 1, 0, 12);
        m_torva->GetClipboard()->CopyLayer(m_torva, 1, 3, 0);
        // The step edits are settled before the snapshot below. Edits still waiting would
        // otherwise become part of what the picked row seems to have done.
        Drain();
        Take();

        // The engine is kept as XML text, which turns "the undo puts everything back" into one
        // string comparison.
        const std::string before = c.wholeEngine ? EngineXml(1) : PadXml(1, 3);
        const int steps = Manager().GetNumUndoSteps();
        const VObjectRef<CtrlOptionMenu> menu = c.padMenu ? PadMenu(1, 3) : LayerMenu(1, 3, 1);
        CtrlOptionMenuItem* row = RowAt(*menu, c.path);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->IsEnabled());
        ExpectPosted(Pick(row), c.posted);
        // The streamed front() is evaluated just when the check fails, that is, when there is an
        // alert to print.
        EXPECT_TRUE(m_dialogs.alerts.empty()) << m_dialogs.alerts.front();
        c.check();
        // Copying changes nothing in the model, so these cases must leave both the number of undo
        // steps and the XML as they were.
        if (!c.label)
        {
            EXPECT_EQ(Manager().GetNumUndoSteps(), steps);
            EXPECT_EQ(c.wholeEngine ? EngineXml(1) : PadXml(1, 3), before);
            continue;
        }
        // This has to hold before Top() is read, or the label of an older entry would be compared.
        ASSERT_EQ(Manager().GetNumUndoSteps(), steps + 1);
        EXPECT_EQ(Top()->GetDescription().StdString(), c.label);
        Undo();
        EXPECT_EQ(c.wholeEngine ? EngineXml(1) : PadXml(1, 3), before);
        PadAt(1, 40).SetLockState(false);
    }
}

TEST_F(ContextMenus, ClearingWidensItsUndoLabelWithTheSelection)
{
    const struct
    {
        // The two masks pick the wording. Pad mask 1ul << 1 is pad 2 alone: layer mask 0b1 then
        // names the layer, and 0b11 gives "multiple layers". With bit 9 added, pad 10 joins the
        // selection and the label speaks of the engine alone.
        int padAnchor;
        unsigned long pads, layers;
        const char* label;
    } rows[] = {{1, 1ul << 1, 0b1, "Clearing E 1 P 2 L 1"},
                {1, 1ul << 1, 0b11, "Clearing multiple layers on E 1 P 2"},
                {1, (1ul << 1) | (1ul << 9), 0b1, "Clearing multiple pads on E 1"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        Load(0, 1, 0, m_kick);
        Load(0, 1, 1, m_snare);
        SelectPads(0, row.padAnchor, row.pads);
        SelectLayers(0, 1, 0, row.layers);
        // The menu is a temporary that lives until the end of this statement, so the row is still
        // valid while Pick fires it. Keeping the row in a variable past this line would leave it
        // dangling.
        Pick(Row(LayerMenu(0, 1, 0).get(), "Clear"));
        EXPECT_EQ(Top()->GetDescription().StdString(), row.label);
        EXPECT_FALSE(HasAudio(0, 1, 0));
    }
}

TEST_F(ContextMenus, UnlockTrackAndPadUnlocksBothWhenOnlyOneWasLocked)
{
    Apply(MT::e_setStepOn, {0, 6, -1, 0, 6, 0}, true);
    TrackAt(0, 0, 6)->SetLockState(true);
    // One lock out of two is enough to turn the title to "Unlock", and both messages then carry
    // 0.0, the one for the already unlocked pad included. Flipping each lock separately would have
    // locked the pad here.
    ExpectPosted(Pick(Row(PadMenu(0, 6).get(), "Unlock track and pad")),
                 {{MT::e_lockPad, {0, 6}, 0.0}, {MT::e_lockTrack, {0, 6, -1, 0, 6}, 0.0}});
    EXPECT_FALSE(PadAt(0, 6).IsObjectLocked());
    EXPECT_FALSE(TrackAt(0, 0, 6)->IsObjectLocked());
}

TEST_F(ContextMenus, AColourPickSetsTheColourWithoutAnUndoAndTheFirstSwatchIsTransparent)
{
    const int steps = Manager().GetNumUndoSteps();
    const VObjectRef<CtrlOptionMenu> menu = PadMenu(0, 7);
    // The palette is one item that draws all its colours, so the swatches are reached through item
    // 0 and not as rows of their own.
    auto* row = static_cast<VCtrl::CtrlColourOptionMenuItem*>(Row(menu.get(), "Set colour label...")->GetSubMenu()->GetItem(0));
    ASSERT_EQ(row->GetSwatchCount(), 64u);
    struct
    {
        // Swatch 9 is picked first, so the transparent pick that follows has a visible colour to
        // replace.
        int swatch;
        SColour expected;
    } const picks[] = {{9, SColour(SString("#2576c6"))}, {0, VCtrl::VColour::Transparent()}};
    for (const auto& pick : picks)
    {
        const VCtrl::TRect<int> at = row->GetSwatchRect(static_cast<size_t>(pick.swatch));
        // Firing the item uses the swatch under the mouse, so the mouse is moved to the middle of
        // the wanted swatch first and the hover is confirmed before the pick.
        row->OnMouseMove({at.x + at.width / 2, at.y + at.height / 2}, 0);
        ASSERT_EQ(row->GetHoveredSwatch(), pick.swatch);
        ExpectPosted(Pick(row), {{MT::e_setPadColour, {0, 7}, 0, "VColour"}});
        EXPECT_EQ(PadAt(0, 7).GetPadColour(), pick.expected);
    }
    EXPECT_EQ(Manager().GetNumUndoSteps(), steps);
}

TEST_F(ContextMenus, SendToSlicerHandsTheFileToTheLoaderAndDoesNothingOnceTheLayerIsGone)
{
    Load(0, 0, 0, m_kick);
    // The loader's loop path takes the slicer page in before it queues its job.
    ASSERT_FALSE(m_torva->IsSlicerOpen());
    Row(LayerMenu(0, 0, 0).get(), "Send to slicer")->FireEvent();
    EXPECT_TRUE(m_torva->IsSlicerOpen());
    // The loader works on its own job server, so the test polls it, for at most about five seconds
    // (500 rounds of 10 ms).
    for (int i = 0; i < 500 && m_torva->GetAllocationManager()->GetJobServer()->CountJobs() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // What the loader has posted is dealt with here, before the second half of the test starts
    // counting messages.
    Drain();
    Take();

    Load(0, 0, 0, m_kick);
    // This menu is built while the layer still exists. The swap below then puts an empty reference
    // in the slot, so the row fires for a layer that is no longer there.
    const VObjectRef<CtrlOptionMenu> stale = LayerMenu(0, 0, 0);
    const int steps = Manager().GetNumUndoSteps();
    VObjectRef<Layer> none, old;
    PadAt(0, 0).SwapLayer(0, none, old);
    m_synthSide.count = 0;
    Row(stale.get(), "Send to slicer")->FireEvent();
    EXPECT_EQ(Manager().GetNumUndoSteps(), steps);
    EXPECT_EQ(m_synthSide.count, 0);
}

TEST_F(ContextMenus, WithNoFreeMessageTheUndoStaysAndNothingIsPosted)
{
    Load(0, 5, 0, m_kick);
    // The menu is built and the step count read before the messages run out, so the shortage
    // affects just the firing of the row.
    const VObjectRef<CtrlOptionMenu> menu = LayerMenu(0, 5, 0);
    const int steps = Manager().GetNumUndoSteps();
    Torva::Port* port = m_torva->GetMessagePort();
    std::vector<VObjectRef<VMessaging::Message>> held;
    // Messages come from the port until it answers null, and holding the references keeps them
    // from being available again.
    while (VObjectRef<VMessaging::Message> m = port->GetMessage(VMessaging::TMessage<6, 3>::TheClass()))
        held.push_back(m);
    m_synthSide.count = 0;
    Row(menu.get(), "Reset")->FireEvent();
    // The step is there although no message could be had, which shows that the undo entry is
    // recorded before the message is asked for.
    EXPECT_EQ(Manager().GetNumUndoSteps(), steps + 1);
    // The messages go back to the port by hand before the references are dropped, so the port can
    // serve the drain below and the teardown.
    for (auto& m : held) port->DisposeOfMessage(m);
    held.clear();
    Drain();
    EXPECT_EQ(m_synthSide.count, 0);
}

TEST_F(ContextMenus, CopySamplePathPutsOnlyThePathOnTheClipboardAndAlertsWhenItCannot)
{
    Load(0, 2, 0, m_kick);
    std::vector<std::string> copied;
    bool accept = true;
    // The hook is global and the new one captures local variables by reference, so it must be
    // replaced by the earlier one before this test returns.
    const VFoundation::Platform::ClipboardHook previous = VFoundation::Platform::GetClipboardHook();
    VFoundation::Platform::SetClipboardHook([&](const std::string& text) {
        // The text is noted before the answer is given, so a refused copy is listed as well. That
        // is why the path is expected twice but the alert once.
        copied.push_back(text);
        return accept;
    });
    const VObjectRef<CtrlOptionMenu> menu = PadMenu(0, 2);
    CtrlOptionMenuItem* row = RowAt(*menu, {"Copy sample path...", "Layer 1 (Kick)"});
    ASSERT_NE(row, nullptr);
    row->FireEvent();
    accept = false;
    row->FireEvent();
    VFoundation::Platform::SetClipboardHook(previous);
    EXPECT_EQ(copied, (std::vector<std::string>{m_kick, m_kick}));
    EXPECT_EQ(m_dialogs.alerts, (std::vector<std::string>{"The path to Kick is\n" + m_kick +
                                                          "\nWe were unable to copy this path to the system clipboard, "
                                                          "as an error occured"}));
}

TEST_F(ContextMenus, OpenParentFolderPostsTheFolderAsTextToTheBrowser)
{
    Load(0, 2, 0, m_kick);
    // A listener for the editor's side of the port, since this row talks to the browser and not to
    // the audio side, where the recorder sits.
    struct Heard : VMessaging::IMessageHandler
    {
        void HandleMessage(VMessaging::Message* message) override
        {
            types.push_back(message->GetMessageType());
            message->GetMessageValue(0).ValueAsString(text);
        }
        std::vector<uint32_t> types;
        SString text;
    } heard;
    // The check below wants exactly one message, so whatever the load left behind is taken before
    // the row fires.
    Take();
    RowAt(*PadMenu(0, 2), {"Open parent folder in browser...", "Layer 1 (Kick)"})->FireEvent();
    Torva::Port* port = m_torva->GetMessagePort();
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &heard, port->EditorHandlers());
    port->FlushEditorMessagesToSpecificHandler(&heard);
    // The listener lives on this function's stack, so it has to be off the port's list before the
    // test ends.
    std::erase(*port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()),
               static_cast<VMessaging::IMessageHandler*>(&heard));
    EXPECT_EQ(heard.types, std::vector<uint32_t>{MT::e_updateBrowserGoToLocation});
    EXPECT_EQ(heard.text.StdString(), fs::path(m_kick).parent_path().string());
}

// ---- Clone

TEST_F(ContextMenus, CloningLoadsAnEngineWithRetunedCopiesInTheChosenDirection)
{
    struct Case
    {
        const char* title;
        const char* label;
        // The values run outwards from pad 10, so {-1, -2} means pad 9 is one semitone down and
        // pad 8 two.
        std::vector<int> below, above; // semitones of pads 9 and 8, 11 and 12; empty: no layer
    };
    const Case cases[] = {
        {"Upwards", "Cloned pad 10 upwards on engine 3", {}, {1, 2}},
        {"Downwards", "Cloned pad 10 downwards on engine 3", {-1, -2}, {}},
        {"Centered", "Cloned pad 10 centered on engine 3", {-1, -2}, {1, 2}},
    };
    // Gives the coarse tuning of a pad's first layer as a list with one entry, or an empty list
    // when there is no layer, so both outcomes compare directly with the case. Rounding removes
    // the small error of the normalised float.
    auto semitones = [&](int pad) {
        const Layer* layer = PadAt(2, pad).GetLayerPtr(0);
        return layer ? std::vector<int>{static_cast<int>(std::lround(Convertor::ConvertNormalisedValueToPitch(
                           layer->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), false)))}
                     : std::vector<int>{};
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        Apply(MT::e_deallocateEngineSamples, {2});
        Load(2, 9, 0, m_kick);
        const std::string before = EngineXml(2);
        // The pointer is kept just to be compared. Cloning posts a whole new engine instead of
        // editing the pads one by one, so the address must differ afterwards.
        const Engine* old = m_torva->GetEngine(2);
        ExpectPosted(Pick(RowAt(*PadMenu(2, 9), {"Clone pad...", c.title})), {{MT::e_loadEngine, {2}, 0, "Engine"}});
        EXPECT_NE(m_torva->GetEngine(2), old);
        EXPECT_EQ(Top()->GetDescription().StdString(), c.label);
        std::vector<int> below = semitones(8), above = semitones(10);
        // The second neighbour is read when the first one exists. For "Upwards", pad 11 gives 1
        // and pad 12 adds 2, while below stays empty; at(0) throws, and so fails the test, if the
        // second copy is missing.
        if (!below.empty()) below.push_back(semitones(7).at(0));
        if (!above.empty()) above.push_back(semitones(11).at(0));
        EXPECT_EQ(below, c.below);
        EXPECT_EQ(above, c.above);
        EXPECT_EQ(semitones(9), std::vector<int>{0});
        Undo();
        EXPECT_EQ(EngineXml(2), before);
    }
}

// ---- Rename

TEST_F(ContextMenus, RenamingThroughTheFieldEditorKeepsANameBlanksGiveTheDefaultAndLongNamesAreCut)
{
    RootControl* root = m_torva->GetEditor()->GetRoot();
    auto pad = VCtrl::CtrlPanel::NewTyped();
    // The odd width and height make the halves round down, to 30 and 20, which the expected place
    // of the edit box includes.
    pad->Init(0, VCtrl::TRect<int>(101, 51, 61, 41), root);
    // A name is held in a fixed string of 64 bytes, one of them for the terminator, so 63 of the
    // 80 letters remain.
    const std::string longName(80, 'k');
    // A two-byte letter across the 63-byte limit goes whole, never in half.
    const std::string split = std::string(62, 'k') + "\xC3\xA9t";
    const struct
    {
        std::string typed;
        std::string name;
    } rows[] = {{"Big Kick", "Big Kick"},
                {"   ", "Pad 12"},
                {"", "Pad 12"},
                {longName, longName.substr(0, 63)},
                {split, std::string(62, 'k')}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.typed);
        // Taken before the edit opens: every fetch drops the box's listeners.
        VCtrl::CtrlPopupEditBox* box = root->GetFieldEditor();
        const VObjectRef<CtrlOptionMenu> menu = PadMenu(0, 11, 0, pad.get());
        Row(menu.get(), "Rename pad")->FireEvent();
        // Centred on the pad: 101 + 30 - 75, 51 + 20 - 10, 150 x 20.
        EXPECT_EQ(box->GetEditBoxRect(), VCtrl::TRect<int>(56, 61, 150, 20));
        auto* field = static_cast<VCtrl::Torva2_TextField*>(box->GetPlatformField());
        ASSERT_NE(field, nullptr);
        VCtrl::TestSupport::FieldDriver keys(*field);
        // One backspace is enough to empty the field, so the typed text replaces the old name
        // instead of being added to it. For the empty row this is the whole edit.
        keys.Tap(XK_BackSpace);
        keys.Type(row.typed);
        // Counting starts just before Return, because that key is what commits the name; opening
        // the box and typing are not part of the expected message.
        m_synthSide.count = 0;
        keys.Tap(XK_Return);
        Drain();
        Take();
        EditorSide();
        ExpectPosted(m_synthSide.Taken(), {{MT::e_setPadName, {0, 11}, 0, "VFixedString_64"}});
        EXPECT_EQ(std::string(PadAt(0, 11).GetName().CString()), row.name);
        EXPECT_EQ(Top()->GetDescription().StdString(), "Changed name of pad 12 of engine 1");
        EXPECT_TRUE(box->IsEditBoxVisible()) << "hidden (the flag reads true while hidden)";
    }
    // The panel belongs to this test but hangs in the editor's root, so it is taken out before its
    // reference ends.
    root->RemoveChild(pad.get());
}

// ---- Save layer sample

using SavedSample = ContextMenus;

// SavedSample is another name for the same fixture class, so these tests run with the same setup
// but are listed as a suite of their own.
TEST_F(SavedSample, TheLayersRegionIsWrittenAs24BitWavThatPythonAndSoxRead)
{
    Layer& layer = Load(0, 0, 0, m_snare);
    AudioFileMarkers& region = layer.GetStartEndMarkers();
    region.SetStartSample(500);
    region.SetEndSample(1499);
    const std::string out = TestTools::TempPath("Saved/Snare take.wav");
    // The folder has to exist beforehand: the failure test below shows that saving into a missing
    // one ends in an alert.
    fs::create_directories(fs::path(out).parent_path());
    m_dialogs.answer = out;
    Row(Row(PadMenu(0, 0).get(), "Save layer sample...")->GetSubMenu(), "Layer 1 (Snare)")->FireEvent();
    EXPECT_TRUE(m_dialogs.alerts.empty()) << m_dialogs.alerts.front();
    ASSERT_EQ(m_dialogs.requests.size(), 1u);
    EXPECT_EQ(m_dialogs.requests[0].title.StdString(), "Please select the location to save to");
    EXPECT_EQ(m_dialogs.requests[0].proposedName.StdString(), "Snare.wav");
    EXPECT_EQ(m_dialogs.requests[0].startFolder.StdString(), Paths::GetUserLocalDocumentsPath().StdString());

    // Python: the format and the frames against the source's own frames.
    const std::string compare = R"(
import sys, wave
out = wave.open(sys.argv[1]); src = wave.open(sys.argv[2]); start, length = int(sys.argv[3]), int(sys.argv[4])
src.readframes(start); want = src.readframes(length)
got = out.readframes(out.getnframes())
def s16(b, i): return int.from_bytes(b[i:i+2], 'little', signed=True) / 32768.0
def s24(b, i): return int.from_bytes(b[i:i+3], 'little', signed=True) / 8388608.0
worst = max(abs(s24(got, 3 * k) - s16(want, 2 * k)) for k in range(2 * length))
print(out.getsampwidth(), out.getnchannels(), out.getframerate(), out.getnframes(), worst < 1e-4)
)";
    // The length is asked from the region instead of being worked out from 500 and 1499, so the
    // test does not decide whether the end sample counts; it just requires at least 999.
    const std::string length = std::to_string(region.GetSampleLength());
    ASSERT_EQ(region.GetStartSample(), 500u);
    EXPECT_GE(region.GetSampleLength(), 999u);
    // The script compares 2 * length samples because the file is stereo, stepping three bytes per
    // sample in the result and two in the 16-bit source. Both are scaled to the range of -1 to 1,
    // and the tolerance of 1e-4 is a little over three 16-bit steps. The leading 3 in the expected
    // line is the sample width in bytes.
    EXPECT_EQ(Output({"/usr/bin/python3", "-c", compare, out, m_snare, "500", length}),
              "3 2 48000 " + length + " True\n");
    EXPECT_EQ(Output({"/usr/bin/soxi", "-b", out}), "24\n");
    EXPECT_EQ(Output({"/usr/bin/soxi", "-s", out}), length + "\n");
}

TEST_F(SavedSample, ARegionThatDoesNotFitLeavesTheWholeSample)
{
    // A name with a dot of its own keeps it in the proposed name.
    Layer& layer = Load(0, 0, 0, LayerTest::MakeSine("Tom 1.5.wav", "3000s"));
    layer.GetStartEndMarkers().SetStartSample(2500);
    layer.GetStartEndMarkers().SetEndSample(9000);
    const std::string out = TestTools::TempPath("whole.wav");
    m_dialogs.answer = out;
    // Confirms that the region really ends past the file's 3000 frames. Had the markers limited
    // the values themselves, the check on the written length would prove nothing about saving.
    ASSERT_GT(layer.GetStartEndMarkers().GetStartSample() + layer.GetStartEndMarkers().GetSampleLength(), 3000u);
    MenuConstructor::SaveLayerSample(PadAt(0, 0).GetLayer(0));
    ASSERT_EQ(m_dialogs.requests.size(), 1u);
    // The ".5" must not be mistaken for a file ending, or the proposal would be "Tom 1.wav".
    EXPECT_EQ(m_dialogs.requests[0].proposedName.StdString(), "Tom 1.5.wav");
    EXPECT_EQ(Output({"/usr/bin/soxi", "-s", out}), "3000\n");
}

TEST_F(SavedSample, EachFailureShowsItsAlertAndACancelWritesNothing)
{
    Load(0, 0, 0, m_kick);
    auto noBuffer = VFoundation::MakeRef<Layer>(0u, 0u, 1u, nullptr, nullptr);
    auto file = AudioFile::NewTyped();
    // An audio file object that was never loaded has no buffers, which is a different failure from
    // a layer without any file, and each has its own text.
    noBuffer->SetAudioFile(file, true);
    const std::string unwritable = TestTools::TempPath("no such folder/out.wav");
    struct Case
    {
        const char* name;
        VObjectRef<Layer> layer;
        std::string answer;
        // The complete list of alerts, so the cancel with its empty list also checks that nothing
        // is shown.
        std::vector<std::string> alerts;
    };
    const Case cases[] = {
        {"no audio file", VFoundation::MakeRef<Layer>(0u, 0u, 2u, nullptr, nullptr), "x.wav",
         {"Could not save, because the audio file is now null"}},
        {"no buffer", noBuffer, "x.wav", {"Could not save, because the audio file doesnt have any buffers"}},
        {"an unwritable folder", PadAt(0, 0).GetLayer(0), unwritable, {"Failed to write file " + unwritable}},
        {"a cancel", PadAt(0, 0).GetLayer(0), "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same dialog recorder serves all cases, so the alerts of the case before have to go
        // first.
        m_dialogs.alerts.clear();
        m_dialogs.answer = c.answer;
        MenuConstructor::SaveLayerSample(c.layer);
        EXPECT_EQ(m_dialogs.alerts, c.alerts);
    }
    EXPECT_FALSE(fs::exists(unwritable));
}

// ---- The palette

TEST(ColourLabelPalette, SixtyFourColoursTransparentFirstThenOpaqueRowsOfTheGrid)
{
    // This test uses no fixture, so it starts the library itself and shuts it down at the end.
    VCtrl::InitializeLibrary();
    const std::vector<SColour> palette = MenuConstructor::GetMenuColourOptions();
    ASSERT_EQ(palette.size(), 64u);
    EXPECT_EQ(palette[0], VCtrl::VColour::Transparent());
    for (size_t i = 1; i < 64; ++i) EXPECT_EQ(palette[i].iAlpha(), 255) << i;
    // The first and last of each row, and a few between.
    const struct
    {
        // The grid has eight colours to a row, so rows start at multiples of 8 and end seven
        // later, as with 8 and 15. The first row is checked from 1 because index 0 is the
        // transparent entry.
        size_t index;
        int r, g, b;
    } rows[] = {{1, 0x24, 0x24, 0x24}, {7, 0xf5, 0xf5, 0xf5}, {8, 0x00, 0x80, 0xff}, {15, 0x06, 0x35, 0x63},
                {16, 0x96, 0x00, 0xff}, {18, 0xda, 0xa6, 0xff}, {24, 0xea, 0x07, 0x07}, {31, 0x45, 0x16, 0x16},
                {32, 0x0e, 0xda, 0xec}, {39, 0x08, 0x57, 0x5e}, {40, 0x12, 0xf0, 0x6b}, {47, 0x06, 0x67, 0x2d},
                {48, 0xf2, 0xdf, 0x0f}, {55, 0x64, 0x5d, 0x09}, {56, 0xf4, 0x81, 0x11}, {63, 0x79, 0x43, 0x0e}};
    for (const auto& row : rows) EXPECT_EQ(palette[row.index], SColour(row.r, row.g, row.b, 255)) << row.index;

    std::vector<SColour> copy = MenuConstructor::GetMenuColourOptions();
    EXPECT_EQ(copy, palette);
    // Changing and shortening the returned list must not reach the palette itself, or one caller
    // could alter the menu of the next. The fresh list below is compared with the untouched first
    // one.
    copy[5] = SColour(1, 2, 3, 4);
    copy.pop_back();
    EXPECT_EQ(MenuConstructor::GetMenuColourOptions(), palette);
    VCtrl::UninitializeLibrary();
}

// ---- Pictures

class MenuPictures : public ContextMenus
{
protected:
    VObjectRef<VCtrl::VImage> DrawRoot(RootControl& root, int width, int height)
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        // A surface that cannot be started or finished gives an empty reference, which the tests
        // check before comparing pictures.
        if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0)) return {};
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        // Both update areas span the whole picture, so no part of the root is left out as not
        // needing a redraw.
        g.SetAbsoluteUpdateRect({0, 0, width, height});
        g.SetLocalUpdateRect({0, 0, width, height});
        root.Draw(g);
        return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
    }
    // The root's shared menu, filled and shown at the control's centre.
    VObjectRef<CtrlOptionMenu> Open(RootControl& root, VCtrl::Ctrl& control, const std::function<void(CtrlOptionMenu&)>& fill)
    {
        VObjectRef<CtrlOptionMenu> menu = root.GetOptionMenu(true, true, true, {});
        // The rows go in before the menu appears, so it is complete by the time it is shown.
        fill(*menu);
        menu->Appear({control.Width() / 2, control.Height() / 2}, &control, 0);
        return menu;
    }
    void SetUp() override
    {
        // The base setup comes first because it provides the instrument whose editor root is used
        // on the next line.
        ContextMenus::SetUp();
        m_root = m_torva->GetEditor()->GetRoot();
        // With the editor's own controls gone, the pictures show the panel and the menu alone and
        // do not change when the rest of the interface does.
        m_root->RemoveAllChildren();
        m_control = VCtrl::CtrlPanel::NewTyped();
        m_control->Init(0, VCtrl::TRect<int>(20, 20, 60, 60), m_root);
        Load(0, 4, 0, m_kick);
        Load(0, 4, 1, m_snare);
    }
    RootControl* m_root = nullptr;
    VObjectRef<VCtrl::CtrlPanel> m_control;
};

TEST_F(MenuPictures, PadMenuGolden)
{
    const auto menu = Open(*m_root, *m_control, [&](CtrlOptionMenu& m) {
        MenuConstructor::ConstructPadMenu(m, 0, 4, 0, m_control.get(), m_torva);
    });
    ASSERT_TRUE(menu->IsOpen());
    // Targeting the row opens its sub menu, so the picture also covers the list with the kick and
    // the snare.
    menu->SetTargetItem(Row(menu.get(), "Clear pad layer..."));
    const VObjectRef<VCtrl::VImage> image = DrawRoot(*m_root, 520, 640);
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "pad-menu.png"));
}

TEST_F(MenuPictures, LayerMenuGolden)
{
    // The lock is set before the menu is built, so the picture contains a check mark and disabled
    // rows next to enabled ones.
    PadAt(0, 4).GetLayerPtr(1)->SetLockState(true);
    const auto menu = Open(*m_root, *m_control, [&](CtrlOptionMenu& m) {
        MenuConstructor::ConstructLayerMenu(m, 0, 4, 1, m_torva);
    });
    ASSERT_TRUE(menu->IsOpen());
    const VObjectRef<VCtrl::VImage> image = DrawRoot(*m_root, 320, 300);
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "layer-menu.png"));
}

TEST_F(MenuPictures, ColourPaletteGolden)
{
    const auto menu = Open(*m_root, *m_control, [&](CtrlOptionMenu& m) {
        MenuConstructor::ConstructPadMenu(m, 0, 4, 0, m_control.get(), m_torva);
    });
    menu->SetTargetItem(Row(menu.get(), "Set colour label..."));
    // Without an open sub menu the picture would show the parent menu alone, so this stops the
    // test before a comparison that could not say anything about the palette.
    ASSERT_NE(menu->GetOpenSubMenu(), nullptr);
    const VObjectRef<VCtrl::VImage> image = DrawRoot(*m_root, 560, 720);
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "colour-palette.png"));
}

} // namespace
