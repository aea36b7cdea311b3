// Drops onto the pad matrix on the real instrument: desktop sound files made
// by sox and kit and pad files the instrument saved, against the loads asked
// of the allocation manager and the layers they make; browser lists and what
// the panel writes into them; pad tiles dragged onto tiles with their
// cursors and undo; the flash preview of where a drop lands; the bank,
// repeat-rate and options menus read by text; the learn prototypes; and the
// pictures of the cursors, the preview and the menus.

#include "EditorPageBench.h"

#include "AllocationManager.h"
#include "Binding.h"
#include "BrowserController.h"
#include "BrowserDragList.h"
#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenuSliderItem.h"
#include "CtrlPopupButton.h"
#include "CtrlSlider.h"
#include "EditorPad.h"
#include "EditorPads.h"
#include "Engine.h"
#include "EngineState.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "RecordingAllocationManager.h"
#include "RootPicture.h"
#include "Styles.h"
#include "ScriptedDialogs.h"
#include "StepPattern.h"
#include "VFixedString.h"
#include "VImage.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VObjectWrapper.h"
#include "WaveDisplay.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using Call = RecordingAllocationManager::Call;
using Calls = std::vector<Call>;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;

// Engines and pads count from 0 in code and from 1 in the texts shown to the user, so this one
// appears as "engine 1".
constexpr int kEngine = 0;
constexpr int kShift = CtrlEvent::kShift;
constexpr int kOption = CtrlEvent::kOption;

// Records every load and hands it on to the instrument's own manager, so
// the layers it makes can be read back.
class ForwardingRecorder : public RecordingAllocationManager
{
public:
    void DoLoadFile(const VString& path, int engine, int pad, int layer, int pattern, bool preview, bool kill,
                    bool asOneSample, bool slice) override
    {
        // Recorded before it is forwarded, so the call is on the list whatever the real manager
        // then does with it.
        RecordingAllocationManager::DoLoadFile(path, engine, pad, layer, pattern, preview, kill, asOneSample, slice);
        // Without a real manager the load is recorded and goes no further.
        if (real) real->DoLoadFile(path, engine, pad, layer, pattern, preview, kill, asOneSample, slice);
    }
    // Borrowed, not owned; SetUp points it at the instrument's manager.
    IAllocationManager* real = nullptr;
};

// A drag source standing for the slicer's waveform display.
class WaveSource : public VCtrl::ICtrlDragSource
{
public:
    // The display is a real WaveDisplay because the panel can see no more of the drag's origin
    // than the control behind the source. The preview test expects a drag from here to flash a
    // single tile where the same loop from elsewhere flashes all sixteen.
    WaveSource() : m_display(VFoundation::MakeRef<WaveDisplay>()) {}
    VCtrl::Ctrl* GetCtrl() const override { return m_display.get(); }
    VCtrl::VMouseCursor* GetDragCursor(const VCtrl::ICtrlDragSource*, const VFoundation::VObject*) const override
    {
        // This source brings no cursor of its own.
        return nullptr;
    }

private:
    VObjectRef<WaveDisplay> m_display;
};

// Opens the pad page on the bench and puts recorders where the panel and its browser expect their
// allocation managers. The panel's recorder forwards to the real manager, so its loads do make
// layers; the browser's recorder has no manager behind it. TearDown undoes the exchange before the
// bench goes away.
class PadDropTest : public EditorPageBench
{
protected:
    void SetUp() override
    {
        EditorPageBench::SetUp();
        // A failed ASSERT in the base returns from the base's SetUp alone, so it is checked here
        // before the page is opened on a bench that is not complete.
        if (HasFatalFailure()) return;
        m_pads = OpenPadPage();
        ASSERT_NE(m_pads, nullptr);
        // Slicing would change where loops land, so the tests start with it off and switch it on
        // where they need it.
        m_torva->GetAllocationManager()->SetAutoSliceMode(false);
        // The real manager is fetched from the instrument, which keeps it; the panel alone is
        // given the recorder.
        m_loads.real = m_torva->GetAllocationManager();
        m_pads->SetAllocationManager(&m_loads);
        if (BrowserController* browser = m_pads->GetBrowserDelegate())
        {
            // Kept so that TearDown can hand the browser its own manager back.
            m_browserManager = browser->GetAllocationManager();
            browser->SetAllocationManager(&m_browserLoads);
        }
        // Opening the page may already have posted messages and notices. Clearing them lets a test
        // count just its own.
        m_recorder.seen.clear();
        m_notices.notices.Clear();
    }
    void TearDown() override
    {
        // m_pads is still null when SetUp stopped early.
        if (m_pads)
        {
            // The recorders are members of this fixture and die with it, so panel and browser have
            // to let go of them first. The base's TearDown comes last, because the panel must
            // still exist here.
            m_pads->SetAllocationManager(nullptr);
            if (BrowserController* browser = m_pads->GetBrowserDelegate()) browser->SetAllocationManager(m_browserManager);
        }
        EditorPageBench::TearDown();
    }

    // i is the pad's number on the whole engine, not its place in the shown bank, and has to name
    // an existing tile since the pointer is dereferenced.
    EditorPad& Tile(unsigned i) const { return *m_pads->GetPad(i); }
    // Gives a point in root coordinates, which the mouse driver and DropFiles work in. fx and fy
    // are fractions of the tile's size: on a tile 80 wide, fx 0.25 is 20 pixels from its left
    // edge. The defaults give the centre.
    TPoint<int> OnTile(unsigned i, float fx = 0.5f, float fy = 0.5f) const
    {
        const EditorPad& t = Tile(i);
        const TPoint<int> o = t.AbsoluteOffset();
        return {o.x + static_cast<int>(static_cast<float>(t.Width()) * fx),
                o.y + static_cast<int>(static_cast<float>(t.Height()) * fy)};
    }
    // The same point in the panel's coordinates.
    TPoint<int> InPanel(unsigned i, float fx = 0.5f, float fy = 0.5f) const
    {
        // For calls made straight to the panel, such as OnDroppedObject and DragEnter, which take
        // panel coordinates; a root point there would be off by the panel's own offset.
        const TPoint<int> root = OnTile(i, fx, fy);
        const TPoint<int> o = m_pads->AbsoluteOffset();
        return {root.x - o.x, root.y - o.y};
    }
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values = {})
    {
        // As the helper returns void, a failed ASSERT leaves just the helper, and the test itself
        // goes on.
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        // Lets the message take effect before the caller reads the instrument or the panel.
        Settle();
    }
    void SetMode(int mode) { Post(MT::e_setEngineMode, {kEngine}, {VValue(mode)}); }
    // The value is the bank's index: bank 0 shows pads 0 to 15, bank 1 pads 16 to 31 and bank 3
    // pads 48 to 63.
    void SetBank(int bank) { Post(MT::e_updateNumVisiblePadsChanged, {kEngine}, {VValue(bank)}); }
    void Lock(int pad, bool on) { Post(MT::e_lockPad, {kEngine, pad}, {VValue(on)}); }
    // Fills a slot without the loader or a file on disk: the layer gets a sound made in memory and
    // goes in by message, so the pad counts as occupied when the next line runs.
    void SeatLayer(int pad, int slot)
    {
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(kEngine, pad, slot, m_torva, nullptr);
        layer->SetAudioFile(KitTest::MemoryAudioFile(), true);
        Post(MT::e_setLayer, {kEngine, pad, slot}, {VValue(layer.get())});
    }
    void Name(int pad, const char* name)
    {
        Post(MT::e_setPadName, {kEngine, pad},
             {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>(name).get())});
    }
    // A selection is an anchor pad with a mask of one bit per pad. Pad 3 becomes anchor 3 with
    // mask 1 << 3, which is 8.
    void SelectOnly(int pad)
    {
        auto wrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>::NewTyped();
        wrapper->value = {pad, 1ul << pad};
        Post(MT::e_setPadSelections, {kEngine}, {VValue(wrapper.get())});
    }
    std::string PadName(int pad) const
    {
        const VObjectRef<Pad> p = m_torva->GetPad(kEngine, pad);
        // A pad that does not exist reads as an empty name.
        return p ? std::string(p->GetName().CString()) : std::string();
    }
    // Frames of the sound in the slot; -1 for an empty slot.
    long Frames(int pad, int layer) const
    {
        const Layer* l = m_torva->GetLayerPtr(kEngine, pad, layer);
        const AudioFile* file = l ? l->GetAudioFilePtr() : nullptr;
        // A layer without a sound counts as empty too. -1 keeps both cases apart from a sound of
        // zero frames.
        return file ? static_cast<long>(file->GetNumberOfFrames()) : -1;
    }
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }
    std::pair<int, unsigned long> Selection() const
    {
        const SelectionPair pair = m_torva->GetPadSelections(kEngine);
        return {pair.anchor, static_cast<unsigned long>(pair.items)};
    }
    Calls TakeLoads()
    {
        // Hands over the calls so far and empties the list, so each row of a table compares its
        // own loads and not those of earlier rows.
        Calls calls = m_loads.calls;
        m_loads.calls.clear();
        return calls;
    }
    // The visible tiles whose flash loop runs.
    std::set<unsigned> Flashing() const
    {
        // Walks the tiles of all the banks and leaves out the hidden ones, so the numbers in the
        // set are pad numbers of the bank on show.
        std::set<unsigned> on;
        for (unsigned i = 0; i < EditorPads::kNumPads; ++i)
            if (m_pads->GetPad(i) && m_pads->GetPad(i)->IsVisible() && m_pads->GetPad(i)->IsFlashLooping()) on.insert(i);
        return on;
    }
    // Half open: Range(2, 7) holds 2, 3, 4, 5 and 6.
    static std::set<unsigned> Range(unsigned from, unsigned to)
    {
        std::set<unsigned> out;
        for (unsigned i = from; i < to; ++i) out.insert(i);
        return out;
    }
    static VObjectRef<BrowserDragList> List(const std::vector<std::string>& paths)
    {
        // Builds what a drag out of the browser carries. Each entry gets its file name and nothing
        // else, so tests based on it rest on paths alone.
        auto items = VFoundation::MakeRef<BrowserDragList::Items>();
        for (const std::string& path : paths)
        {
            auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
            info->filename = SString(path.c_str());
            items->AddObjectTyped(info);
        }
        VObjectRef<BrowserDragList> list = BrowserDragList::NewTyped();
        list->SetList(items);
        return list;
    }
    static std::vector<std::string> Names(int n, const char* extension)
    {
        // Makes names, not files. Names(2, "wav") gives "Item 0.wav" and "Item 1.wav" in the Lists
        // folder, and nothing is written there.
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(TestTools::TempPath("Lists/Item " + std::to_string(i) + "." + extension));
        return out;
    }
    // A sine by sox: `frames` frames, at that width and channel count, with
    // the plain PCM header (sox writes the extensible one above 16 bits).
    static std::string Sound(const std::string& name, int frames, int channels, int bits)
    {
        std::filesystem::create_directories(TestTools::TempPath("Desktop"));
        const std::string path = TestTools::TempPath("Desktop/" + name);
        // With -n sox takes no input, and the "s" after the length makes it count samples instead
        // of seconds, so the file has exactly the frames asked for. Tests rely on this when they
        // recognise a sound by its length.
        EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-r", "44100", "-c", std::to_string(channels), "-n", "-b",
                                  std::to_string(bits), "-t", "wavpcm", path, "synth", std::to_string(frames) + "s", "sine", "440",
                                  "vol", "0.5"}),
                  0)
            << path;
        return path;
    }

    // Null until SetUp has opened the page; TearDown looks at it for that reason.
    EditorPads* m_pads = nullptr;
    ForwardingRecorder m_loads;
    // Its autoSlice flag is what the tests set to tell the browser's side whether slicing is on.
    RecordingAllocationManager m_browserLoads;
    IAllocationManager* m_browserManager = nullptr;
    // Keeps the alerts that were raised, so a test can read their text.
    VCtrl::ScriptedDialogs m_dialogs;
};

// --- desktop files and single paths

TEST_F(PadDropTest, DesktopAndPathDropsLoadWhereThePanelSaysAndTheLayersHoldTheFiles)
{
    // The drop table covers which pad and layer each file is sent to, then waits for the loader
    // and checks that the right sound arrived there.
    struct SoundFile
    {
        std::string path;
        int frames;
    };
    // The five lengths all differ, so the frame count found in a layer names the file: 1300 can
    // only be the mono 24 bit hat.
    const std::vector<SoundFile> sounds = {
        {Sound("Kick mono 16.wav", 1100, 1, 16), 1100}, {Sound("Snare stereo 16.wav", 1200, 2, 16), 1200},
        {Sound("Hat mono 24.wav", 1300, 1, 24), 1300},  {Sound("Clap stereo 24.wav", 1400, 2, 24), 1400},
        {Sound("Tom mono 16.wav", 1500, 1, 16), 1500},
    };
    // Saved by the instrument itself before any drop, for the second half of the test.
    const std::string kit = TestTools::TempPath("Desktop/Saved.torvakit");
    const std::string pad = TestTools::TempPath("Desktop/Saved.torvapad");
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(kit.c_str())));
    ASSERT_TRUE(m_torva->SerializeCurrentPad(SString(pad.c_str())));
    // Loads carry the current pattern, so the expected calls need it as well.
    const int pattern = m_torva->GetCurrentPatternOfCurrentEngineIndex();
    // One locked pad in bank 0 and one in bank 2, each the target of a row that expects no load.
    Lock(5, true);
    Lock(33, true);

    struct Expected
    {
        int pad, layer, sound;
    };
    // Without option, files go to consecutive pads at layer 0, with or without shift. With option
    // they stack as layers of the one pad. The run of pads does not stop at the bank's end: five
    // files on pad 14 reach pad 18, in the next bank. It does stop at the last pad, so of three
    // files on pad 62 two are loaded. A locked target takes none.
    const struct
    {
        const char* what;
        int bank;
        unsigned tile;
        std::vector<int> files; // indices into sounds
        int modifiers;
        bool single;            // one path: the cancel flag is set
        std::vector<Expected> loads;
    } rows[] = {
        {"one mono file", 0, 2, {0}, 0, true, {{2, 0, 0}}},
        {"one file with option on an empty pad", 0, 3, {3}, kOption, true, {{3, 0, 3}}},
        {"five files", 0, 14, {0, 1, 2, 3, 4}, 0, false, {{14, 0, 0}, {15, 0, 1}, {16, 0, 2}, {17, 0, 3}, {18, 0, 4}}},
        {"five files with option", 0, 8, {0, 1, 2, 3, 4}, kOption, false,
         {{8, 0, 0}, {8, 1, 1}, {8, 2, 2}, {8, 3, 3}, {8, 4, 4}}},
        {"five files with option and shift", 0, 9, {4, 3, 2, 1, 0}, kOption | kShift, false,
         {{9, 0, 4}, {9, 1, 3}, {9, 2, 2}, {9, 3, 1}, {9, 4, 0}}},
        {"two files with shift", 1, 20, {1, 2}, kShift, false, {{20, 0, 1}, {21, 0, 2}}},
        {"three files on pad 63's neighbour", 3, 62, {0, 1, 2}, 0, false, {{62, 0, 0}, {63, 0, 1}}},
        {"two files on a locked pad", 0, 5, {0, 1}, 0, false, {}},
        {"one file on a locked pad", 2, 33, {2}, kOption, true, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The bank has to be on show before the drop, since the point is taken from the tile's
        // place on the panel.
        SetBank(row.bank);
        std::vector<std::string> paths;
        for (int i : row.files) paths.push_back(sounds[static_cast<size_t>(i)].path);
        // The keys are down during the drop alone and let go before the results are read.
        Hold(row.modifiers);
        DropFiles(OnTile(row.tile), paths);
        Hold(0);
        Calls expected;
        for (const Expected& e : row.loads)
            expected.push_back(RecordingAllocationManager::Load(sounds[static_cast<size_t>(e.sound)].path, kEngine, e.pad,
                                                                e.layer, pattern, false, row.single));
        // The requests are compared before waiting, since they are made during the drop itself.
        // The layers are looked at after SettleLoads, when the loader has finished.
        EXPECT_EQ(TakeLoads(), expected);
        SettleLoads();
        for (const Expected& e : row.loads)
            EXPECT_EQ(Frames(e.pad, e.layer), sounds[static_cast<size_t>(e.sound)].frames) << e.pad << "/" << e.layer;
        EXPECT_TRUE(Flashing().empty()) << "the drop ended every flash";
    }
    EXPECT_EQ(Frames(5, 0), -1) << "the locked pads took nothing";
    EXPECT_EQ(Frames(33, 0), -1);

    // Kit and pad files reach the panel as paths (from the browser's own
    // drag or another panel) and go to the same call; the loader follows
    // the kind.
    SetBank(0);
    // Pad 4 has had no sound yet, so option finds layer 0 free and both rows expect the same
    // layer.
    const struct
    {
        // Refers to the two path strings above, which outlive this table.
        const std::string& path;
        unsigned tile;
        int modifiers;
        int layer;
    } files[] = {{pad, 4, kOption, 0}, {kit, 1, 0, 0}};
    for (const auto& f : files)
    {
        // A path drop returns false even though it asks for a load, so the result is no sign of
        // failure. A dropped browser list returns true.
        EXPECT_FALSE(m_pads->OnDroppedObject(InPanel(f.tile), f.modifiers, VString::NewString(f.path.c_str()).get(), nullptr));
        EXPECT_EQ(TakeLoads(), (Calls{RecordingAllocationManager::Load(f.path, kEngine, static_cast<int>(f.tile), f.layer,
                                                                      pattern, false, true)}))
            << f.path;
        SettleLoads();
    }
}

TEST_F(PadDropTest, OneFileWithOptionTakesTheFirstEmptyLayerAndAFullPadShowsTheAlert)
{
    // The file is given 900 frames so that it can be recognised in the layer it ends up in.
    const std::string file = Sound("Layer.wav", 900, 1, 16);
    // Slots 0 to 2 of pad 6 are taken, so the first free one is 3. Pad 7 has all eight slots
    // filled, which leaves none to offer. Pad 2 stays empty and gives 0.
    for (int slot = 0; slot < 3; ++slot) SeatLayer(6, slot);
    for (int slot = 0; slot < 8; ++slot) SeatLayer(7, slot);
    const int pattern = m_torva->GetCurrentPatternOfCurrentEngineIndex();
    const struct
    {
        unsigned tile;
        int layer; // -1: the alert, nothing loaded
    } rows[] = {{2, 0}, {6, 3}, {7, -1}};
    for (const auto& row : rows)
    {
        // Alerts of an earlier row would otherwise be counted in this one.
        m_dialogs.ClearCalls();
        Hold(kOption);
        DropFiles(OnTile(row.tile), {file});
        Hold(0);
        const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
        if (row.layer < 0)
        {
            // The refusal must come before any load is asked for, not after one has been sent.
            EXPECT_TRUE(TakeLoads().empty()) << row.tile;
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].text, EditorPads::kNoLayerText);
            // Nothing was loaded, so there is nothing to wait for and no layer to look at.
            continue;
        }
        EXPECT_TRUE(alerts.empty()) << row.tile;
        EXPECT_EQ(TakeLoads(), (Calls{RecordingAllocationManager::Load(file, kEngine, static_cast<int>(row.tile), row.layer,
                                                                      pattern, false, true)}));
        SettleLoads();
        EXPECT_EQ(Frames(static_cast<int>(row.tile), row.layer), 900);
    }
}

TEST_F(PadDropTest, OnlyPathsObjectsAndListsAreTakenAndADropBesideEveryTileDoesNothing)
{
    // This file is never created; whether an object is taken depends on its type and its name.
    const std::string wav = TestTools::TempPath("Desktop/A.wav");
    // One array is grown step by step: empty and with one sound it is taken, and adding a kit
    // turns the whole array down.
    auto paths = VFoundation::VObjectArrayTmpl<VFoundation::VObject>::NewTyped();
    EXPECT_TRUE(m_pads->CanAcceptDraggedObject(nullptr, paths.get())) << "an empty array";
    paths->AddObjectTyped(VString::NewString(wav.c_str()));
    EXPECT_TRUE(m_pads->CanAcceptDraggedObject(nullptr, paths.get()));
    paths->AddObjectTyped(VString::NewString(TestTools::TempPath("Desktop/B.torvakit").c_str()));
    EXPECT_FALSE(m_pads->CanAcceptDraggedObject(nullptr, paths.get())) << "a kit among sounds";
    // An array entry has to be a path string; a file info object in its place makes the array
    // unacceptable.
    auto withText = VFoundation::VObjectArrayTmpl<VFoundation::VObject>::NewTyped();
    withText->AddObjectTyped(VFoundation::MakeRef<VFoundation::VFileInfo>());
    EXPECT_FALSE(m_pads->CanAcceptDraggedObject(nullptr, withText.get())) << "no path";
    // A single string is taken whatever it says, with no look at extension or existence. The
    // stricter checks apply to arrays and lists.
    EXPECT_TRUE(m_pads->CanAcceptDraggedObject(nullptr, VString::NewString("anything").get()));
    EXPECT_TRUE(m_pads->CanAcceptDraggedObject(nullptr, &Tile(3)));
    EXPECT_FALSE(m_pads->CanAcceptDraggedObject(nullptr, BrowserDragList::NewTyped().get())) << "a list without items";
    // A file info on its own is refused, although a browser list is made of them.
    EXPECT_FALSE(m_pads->CanAcceptDraggedObject(nullptr, VFoundation::MakeRef<VFoundation::VFileInfo>().get()));

    // Between two tiles (the last two pixels of a tile count as the gap).
    const TPoint<int> gap = InPanel(3, 0.0f, 0.5f);
    // Left edge plus width minus 1 is the tile's last column. On a tile 60 wide, columns 58 and 59
    // belong to the gap; this point is column 59, and the one two pixels to its left, 57, still
    // hits the tile.
    const TPoint<int> between{gap.x + Tile(3).Width() - 1, gap.y};
    EXPECT_EQ(m_pads->GetTileAt(between), nullptr);
    EXPECT_EQ(m_pads->GetTileAt({between.x - 2, between.y}), &Tile(3));
    const int undos = UndoCount();
    // A path, a tile and a browser list are let go in the gap in turn, and none may load, write or
    // leave an undo entry.
    EXPECT_FALSE(m_pads->OnDroppedObject(between, 0, VString::NewString(wav.c_str()).get(), nullptr));
    EXPECT_FALSE(m_pads->OnDroppedObject(between, 0, &Tile(2), &Tile(2)));
    VObjectRef<BrowserDragList> list = List({wav});
    EXPECT_FALSE(m_pads->OnDroppedObject(between, 0, list.get(), nullptr));
    // The index is still at its starting value, so the browser has no target to load to.
    EXPECT_EQ(list->GetFirstDropIndex(), -1) << "nothing written";
    EXPECT_TRUE(TakeLoads().empty());
    EXPECT_EQ(UndoCount(), undos);
}

// --- browser lists

TEST_F(PadDropTest, BrowserListsAreTakenByCountKindModifiersAndAutoSlice)
{
    // The limits depend on the keys. Up to 64 sounds are taken without keys, and with option and
    // shift together up to 8, while option or shift alone still allows 9. With slicing on, a
    // single sound is the most. Kits and pads go one at a time and not mixed with sounds, and a
    // pattern is not taken at all.
    const struct
    {
        int count;
        const char* extension; // "mixed": a kit and a sound
        int modifiers;
        bool autoSlice;
        bool accepted;
    } rows[] = {
        {1, "wav", 0, false, true},           {1, "wav", 0, true, true},
        {2, "wav", 0, false, true},           {2, "wav", 0, true, false},
        {64, "wav", 0, false, true},          {65, "wav", 0, false, false},
        {8, "wav", kShift | kOption, false, true}, {9, "wav", kShift | kOption, false, false},
        {9, "wav", kOption, false, true},     {9, "wav", kShift, false, true},
        {1, "torvakit", 0, false, true},      {2, "torvakit", 0, false, false},
        {1, "torvakit", 0, true, true},       {1, "torvapad", 0, false, true},
        {2, "torvapad", 0, false, false},     {2, "mixed", 0, false, false},
        {1, "torvapattern", 0, false, false},
    };
    for (const auto& row : rows)
    {
        std::vector<std::string> paths;
        // The count column is not used for this row; the list is always one kit and one sound.
        if (std::string(row.extension) == "mixed")
            paths = {Names(1, "torvakit")[0], Names(1, "wav")[0]};
        else
            paths = Names(row.count, row.extension);
        // For browser lists the slicing flag is set on the browser's manager, not on the one given
        // to the panel.
        m_browserLoads.autoSlice = row.autoSlice;
        // CanAcceptDraggedObject has no argument for modifiers, so the keys have to be held for it
        // to see them.
        Hold(row.modifiers);
        EXPECT_EQ(m_pads->CanAcceptDraggedObject(nullptr, List(paths).get()), row.accepted)
            << row.count << " " << row.extension << " mods " << row.modifiers << " slice " << row.autoSlice;
        Hold(0);
    }
}

TEST_F(PadDropTest, ADroppedBrowserListCarriesTheEnginePadLayerCodeAndSpreadFlag)
{
    // The third engine is current.
    Post(MT::e_selectEngine, {2}, {});
    // Engine 2 instead of the usual 0, so a list that was never given the current engine cannot
    // pass by chance.
    ASSERT_EQ(m_torva->GetCurrentEngineIndex(), 2);
    // The second index depends on count and option, not on the kind of file: one item gives 9, or
    // 10 with option, and this holds for a sound, a kit or a pad. Several items give -2, or 0 with
    // option, and these alone set the spread flag.
    const struct
    {
        std::vector<std::string> paths;
        unsigned tile;
        int modifiers;
        int code;
        bool spread;
    } rows[] = {
        {Names(1, "wav"), 6, 0, 9, false},      {Names(1, "wav"), 6, kOption, 10, false},
        {Names(3, "wav"), 9, 0, -2, true},      {Names(3, "wav"), 9, kOption, 0, true},
        {Names(1, "torvakit"), 2, 0, 9, false}, {Names(1, "torvapad"), 11, kOption, 10, false},
    };
    for (const auto& row : rows)
    {
        VObjectRef<BrowserDragList> list = List(row.paths);
        // The panel writes the target into the list and returns; the list is the way the result
        // travels back to the browser.
        EXPECT_TRUE(m_pads->OnDroppedObject(InPanel(row.tile), row.modifiers, list.get(), nullptr));
        EXPECT_EQ(list->GetDropEngineIndex(), 2);
        EXPECT_EQ(list->GetFirstDropIndex(), static_cast<int>(row.tile));
        EXPECT_EQ(list->GetSecondDropIndex(), row.code) << row.paths.size() << " mods " << row.modifiers;
        EXPECT_EQ(list->GetSpreadFlag(), row.spread);
    }
    EXPECT_TRUE(TakeLoads().empty()) << "the browser loads them when its drag ends";
}

// --- the hover preview

TEST_F(PadDropTest, ThePreviewFlashesTheRangeAllTilesOrTheTileUnderThePointByKind)
{
    namespace fs = std::filesystem;
    // Two folders with a loop of the same name, so any difference in the preview comes from the
    // folder.
    fs::create_directories(TestTools::TempPath("Loops/Sliceable"));
    fs::create_directories(TestTools::TempPath("Loops/Unsliced"));
    const std::string loop = TestTools::TempPath("Loops/Sliceable/Beat.wav");
    const std::string kept = TestTools::TempPath("Loops/Unsliced/Beat.wav");
    // The contents are one letter and no audio, so the preview rows cannot depend on reading sound
    // data.
    std::ofstream(loop) << "x";
    std::ofstream(kept) << "x";
    // This file is what marks its folder: with slicing on, loops next to it flash one tile instead
    // of the whole bank.
    std::ofstream(TestTools::TempPath("Loops/Unsliced/Torva.noslice")) << "";
    BrowserController* browser = m_pads->GetBrowserDelegate();
    ASSERT_NE(browser, nullptr);
    WaveSource wave;
    // The same path five times will do, since the length of the range follows the number of
    // entries.
    auto five = VFoundation::VObjectArrayTmpl<VFoundation::VObject>::NewTyped();
    for (int i = 0; i < 5; ++i) five->AddObjectTyped(VString::NewString(loop.c_str()));

    // The whole of bank 0, the bank on show in this test.
    const std::set<unsigned> all = Range(0, 16);
    // Held here: the rows point at them.
    std::vector<VObjectRef<VFoundation::VObject>> held;
    // Stores a reference and returns the bare pointer. When held grows, the references move but
    // the objects stay where they are, so pointers given out earlier remain valid.
    const auto path = [&held](const std::string& p) {
        held.push_back(VFoundation::VObjectRefCast<VFoundation::VObject>(VString::NewString(p.c_str())));
        return held.back().get();
    };
    const auto list = [&held](const std::vector<std::string>& paths) {
        held.push_back(VFoundation::VObjectRefCast<VFoundation::VObject>(List(paths)));
        return held.back().get();
    };
    // The point is over pad 13 in all rows. Five paths would reach pad 17, but the preview stops
    // at the last tile on show and flashes 13, 14 and 15, whereas a real drop goes on into the
    // next bank. Option narrows a range to one tile. A kit, or a loop that will be sliced, flashes
    // the whole bank. Slicing counts only with a browser present, outside a marked folder and not
    // from the waveform.
    const struct
    {
        const char* what;
        VFoundation::VObject* object;
        VCtrl::ICtrlDragSource* source;
        bool withBrowser;
        bool autoSlice;
        int modifiers;
        std::set<unsigned> flashing;
    } rows[] = {
        {"a tile", &Tile(1), &Tile(1), true, false, 0, {13}},
        {"a path, slicing off", path(loop), nullptr, true, false, 0, {13}},
        {"a path, sliceable folder", path(loop), nullptr, true, true, 0, all},
        {"a path, marked folder", path(kept), nullptr, true, true, 0, {13}},
        {"a path, no browser", path(loop), nullptr, false, true, 0, {13}},
        {"a path from the waveform", path(loop), &wave, true, true, 0, {13}},
        {"five paths", five.get(), nullptr, true, false, 0, {13, 14, 15}},
        {"five paths with option", five.get(), nullptr, true, false, kOption, {13}},
        {"three sounds", list(Names(3, "wav")), nullptr, true, false, 0, {13, 14, 15}},
        {"three sounds with option", list(Names(3, "wav")), nullptr, true, false, kOption, {13}},
        {"a kit", list(Names(1, "torvakit")), nullptr, true, false, 0, all},
        {"a pad", list(Names(1, "torvapad")), nullptr, true, true, 0, {13}},
        {"a sliced loop", list({loop}), nullptr, true, true, 0, all},
        {"a loop from the waveform", list({loop}), &wave, true, true, 0, {13}},
        {"a loop of a marked folder", list({kept}), nullptr, true, true, 0, {13}},
        {"a loop without a browser", list({loop}), nullptr, false, true, 0, {13}},
    };
    for (const auto& row : rows)
    {
        m_pads->SetBrowserDelegate(row.withBrowser ? browser : nullptr);
        // Both managers get the same flag, so a row does not depend on which of them the panel
        // asks.
        m_browserLoads.autoSlice = row.autoSlice;
        m_torva->GetAllocationManager()->SetAutoSliceMode(row.autoSlice);
        EXPECT_TRUE(m_pads->DragEnter(row.source, row.object, InPanel(13), row.modifiers)) << row.what;
        EXPECT_EQ(Flashing(), row.flashing) << row.what;
        // Leaving ends the flash, so the next row starts with no tile lit.
        EXPECT_TRUE(m_pads->DragExit(row.source, row.object));
        EXPECT_TRUE(Flashing().empty()) << row.what;
    }
    // The last row took the browser away. It has to be back before TearDown, which reaches it
    // through the panel to return its allocation manager.
    m_pads->SetBrowserDelegate(browser);
    m_torva->GetAllocationManager()->SetAutoSliceMode(false);

    // The range moves with the point and ends at the last shown tile.
    m_pads->DragMove(nullptr, five.get(), InPanel(2), 0);
    // Five entries from pad 2 cover 2 to 6. The move comes without a new DragEnter, so DragMove
    // alone sets the range.
    EXPECT_EQ(Flashing(), Range(2, 7));
    m_pads->DragMove(nullptr, five.get(), InPanel(6), 0);
    EXPECT_EQ(Flashing(), Range(6, 11));
    // Over a locked pad nothing changes, and the drag still counts.
    Lock(10, true);
    // The true result keeps the drag alive, while the lit range stays where the last unlocked tile
    // put it, on 6 to 10.
    EXPECT_TRUE(m_pads->DragMove(nullptr, five.get(), InPanel(10), 0));
    EXPECT_EQ(Flashing(), Range(6, 11));
    // Objects the panel does not take are refused while moving as well.
    EXPECT_FALSE(m_pads->DragMove(nullptr, VFoundation::MakeRef<VFoundation::VFileInfo>().get(), InPanel(3), 0));
    EXPECT_FALSE(m_pads->DragMove(nullptr, BrowserDragList::NewTyped().get(), InPanel(3), 0));
    m_pads->DragExit(nullptr, five.get());
    EXPECT_TRUE(Flashing().empty());
}

// --- pad tiles dragged onto tiles

class PadDragTest : public PadDropTest
{
protected:
    // The two pads differ in name and in number of layers, one against two, so a swap, a copy and
    // a move leave different traces. Pad 3 ends as the sole selection and thus as the anchor.
    void Dress()
    {
        Name(3, "Kick");
        SeatLayer(3, 0);
        Name(7, "Snare");
        SeatLayer(7, 0);
        SeatLayer(7, 1);
        SelectOnly(3);
    }
    // Tile `from` picked up and carried over tile `to` (its cursor read on
    // the way), then let go there.
    VCtrl::VMouseCursor* DragTile(unsigned from, unsigned to, int modifiers, const TPoint<int>* at = nullptr)
    {
        // The picking up is done without keys, so the press selects the tile as a plain click
        // would.
        const TPoint<int> start = OnTile(from);
        Drive().Press(start);
        // A short move of 12 pixels turns the press into a drag before the target is approached.
        Drive().Move({start.x + 12, start.y});
        Settle();
        // Held from here until after the release, since both the cursor and the action follow the
        // keys.
        Hold(modifiers);
        // A caller that needs a point off the tiles passes it in at, and to is then ignored.
        const TPoint<int> end = at ? *at : OnTile(to);
        Drive().Move(end);
        // Read before the release, while the drag and its cursor still exist.
        VCtrl::VMouseCursor* shown = VCtrl::VMouse::GetCursor();
        Drive().Release(end);
        Hold(0);
        Settle();
        return shown;
    }
};

TEST_F(PadDragTest, SwapCopyAndMoveByModifiersEachOneUndoEntryThatRestoresTheEngine)
{
    Dress();
    // Both pads as they were before any drag. Undo has to bring them back to exactly this, not
    // just to the right names.
    const std::string kick = PadForm(kEngine, 3);
    const std::string snare = PadForm(kEngine, 7);
    // Pads 3 and 7 appear as 4 and 8 in the undo texts. A drop without shift selects pad 7 alone;
    // with shift the anchor stays at 3 and the selection runs from 3 to 7, bits 3 to 7 of the
    // mask, which is 0xF8. After a move the emptied pad shows the name "Pad 4" again.
    const struct
    {
        const char* what;
        int modifiers;
        EditorPads::DragCursorKind cursor;
        const char* undo;
        const char* name3;
        const char* name7;
        // -1 asks for an empty source pad; 0 means the frames are not looked at in this row.
        long frames3;
        int anchor;
        unsigned long selected;
    } rows[] = {
        {"swap", 0, EditorPads::kSwapCursor, "Swapping pads 4 and 8 on engine 1", "Snare", "Kick", 0, 7, 1ul << 7},
        // Shift extends the selection from the anchor.
        {"swap with shift", kShift, EditorPads::kSwapCursor, "Swapping pads 4 and 8 on engine 1", "Snare", "Kick", 0, 3,
         0xF8ul},
        {"copy", kOption, EditorPads::kCopyCursor, "Copying pad 4 to pad 8 on engine 1", "Kick", "Kick", 0, 7, 1ul << 7},
        {"move", kOption | kShift, EditorPads::kMoveCursor, "Moving pad 4 to pad 8 on engine 1", "Pad 4", "Kick", -1, 3,
         0xF8ul},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The row before left another selection. The shift rows need the anchor at 3 to arrive at
        // the range 3 to 7.
        SelectOnly(3);
        const int undos = UndoCount();
        VCtrl::VMouseCursor* shown = DragTile(3, 7, row.modifiers);
        // Without this, a missing cursor would match a null one in the next comparison and pass.
        ASSERT_NE(m_pads->GetDragCursorOfKind(row.cursor), nullptr);
        EXPECT_EQ(shown, m_pads->GetDragCursorOfKind(row.cursor));
        EXPECT_FALSE(Tile(3).IsDragging());
        // One entry for the whole action, although two pads change, so that a single Undo restores
        // both.
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoTop(), row.undo);
        EXPECT_EQ(PadName(3), row.name3);
        EXPECT_EQ(PadName(7), row.name7);
        if (row.frames3 < 0)
        {
            EXPECT_EQ(Frames(3, 0), -1) << "the source pad was emptied";
        }
        EXPECT_EQ(Selection().second, row.selected);
        EXPECT_EQ(Selection().first, row.anchor);
        // Undone in each row, so the next one starts from the dressed pads again.
        Undo();
        EXPECT_EQ(PadForm(kEngine, 3), kick);
        EXPECT_EQ(PadForm(kEngine, 7), snare);
        EXPECT_TRUE(Flashing().empty());
    }
}

TEST_F(PadDragTest, ADropOnItselfOnALockedPadOrBetweenTilesChangesNothing)
{
    Dress();
    Lock(9, true);
    // Taken after the lock, so the lock is part of the form that has to stay the same.
    const std::string kick = PadForm(kEngine, 3);
    const std::string locked = PadForm(kEngine, 9);
    const TPoint<int> o = Tile(3).AbsoluteOffset();
    // The last column of tile 3 at half height, in root coordinates because DragTile hands it to
    // the mouse driver.
    const TPoint<int> gap{o.x + Tile(3).Width() - 1, o.y + Tile(3).Height() / 2};
    // With a point in at, the tile number in to plays no part, so the 4 in the last row has no
    // effect.
    const struct
    {
        const char* what;
        unsigned to;
        const TPoint<int>* at;
    } rows[] = {{"itself", 3, nullptr}, {"a locked pad", 9, nullptr}, {"the gap", 4, &gap}};
    for (const auto& row : rows)
    {
        // A drop that does nothing must also leave no undo entry, which would otherwise undo
        // nothing visible.
        const int undos = UndoCount();
        DragTile(3, row.to, 0, row.at);
        EXPECT_EQ(UndoCount(), undos) << row.what;
        EXPECT_EQ(PadForm(kEngine, 3), kick) << row.what;
        EXPECT_EQ(PadForm(kEngine, 9), locked) << row.what;
        EXPECT_FALSE(Tile(3).IsDragging()) << "the drag ended";
    }
}

TEST_F(PadDragTest, TheCursorFollowsOptionAndShiftAndIsRebuiltAtEachDrag)
{
    // Drives the mouse by hand instead of through DragTile, because the keys change several times
    // within one drag.
    Dress();
    const TPoint<int> start = OnTile(3);
    Drive().Press(start);
    Drive().Move({start.x + 12, start.y});
    ASSERT_TRUE(Tile(3).IsDragging());
    VCtrl::VImage* first = m_pads->GetDragCursorImage(EditorPads::kSwapCursor);
    ASSERT_NE(first, nullptr);
    // The picture is larger than the tile by 10 pixels in width and 15 in height.
    EXPECT_EQ(static_cast<int>(first->GetWidth()), Tile(3).Width() + 10);
    EXPECT_EQ(static_cast<int>(first->GetHeight()), Tile(3).Height() + 15);
    // Shift alone means swap, like no key at all; it makes a move just together with option. The
    // last step returns from swap to copy, so the cursor has to follow the keys in both
    // directions.
    const struct
    {
        int modifiers;
        EditorPads::DragCursorKind kind;
    } steps[] = {{0, EditorPads::kSwapCursor},
                 {kOption, EditorPads::kCopyCursor},
                 {kOption | kShift, EditorPads::kMoveCursor},
                 {kShift, EditorPads::kSwapCursor},
                 {kOption, EditorPads::kCopyCursor}};
    int x = 0;
    for (const auto& step : steps)
    {
        Hold(step.modifiers);
        // Each step goes a tenth of the tile further, from 0.3 to 0.7 of its width, so it is a
        // real mouse move although the target tile stays the same.
        Drive().Move(OnTile(9, 0.3f + 0.1f * static_cast<float>(x++), 0.5f));
        EXPECT_EQ(VCtrl::VMouse::GetCursor(), m_pads->GetDragCursorOfKind(step.kind)) << step.modifiers;
        EXPECT_EQ(m_pads->GetDragCursor(nullptr, nullptr), m_pads->GetDragCursorOfKind(step.kind));
    }
    Hold(0);
    Drive().Release(OnTile(9));
    Settle();
    // The release over pad 9 was without keys and therefore a swap; it is taken back before the
    // second drag.
    Undo();
    // The next drag draws the tile afresh.
    const TPoint<int> again = OnTile(5);
    Drive().Press(again);
    Drive().Move({again.x, again.y + 12});
    // Compares image pointers: keeping the picture of the first drag would give the same one
    // again.
    EXPECT_NE(m_pads->GetDragCursorImage(EditorPads::kSwapCursor), first);
    Drive().Release({again.x, again.y + 12});
}

// --- menus

class PadMenuTest : public PadDropTest
{
protected:
    void OpenBank(int bank)
    {
        // The menu opens on a right click, and the buttons are in bank order, so the bank's index
        // picks the button.
        Drive().RightPress(RootDriver::CentreOf(*m_pads->GetBankSelector()->GetButtons()[static_cast<size_t>(bank)]));
        Drive().RightRelease(RootDriver::CentreOf(*m_pads->GetBankSelector()->GetButtons()[static_cast<size_t>(bank)]));
        ASSERT_TRUE(OpenMenu()) << "the bank menu";
    }
    bool Muted(int pad) const { return m_torva->GetPad(kEngine, pad)->IsMuted(); }
    bool Soloed(int pad) const { return m_torva->GetPad(kEngine, pad)->IsSoloed(); }
};

TEST_F(PadMenuTest, TheBankMenuCutsCopiesPastesMutesAndSolosWithOneUndoEach)
{
    // Four named pads with a sound each are enough to follow copying and pasting, and pad 2 is
    // locked to see which commands heed the lock.
    for (int pad = 0; pad < 4; ++pad)
    {
        Name(pad, ("Pad " + std::to_string(pad + 1)).c_str());
        SeatLayer(pad, 0);
    }
    Lock(2, true);
    // The forms of a plain pad and of the locked one in a single string, to compare after Undo.
    const std::string engine = PadForm(kEngine, 0) + PadForm(kEngine, 2);

    OpenBank(0);
    const std::vector<MenuRow> rows = Rows(*OpenMenu());
    // Empty texts are the rows without a title. They count towards the size but are not compared
    // one by one.
    const std::vector<std::string> titles = {"Cut",      "Copy",     "Paste",      "",
                                             "Mute all", "Solo all", "",           "Unmute all",
                                             "Unsolo all", "Clear all mute and solo"};
    ASSERT_EQ(rows.size(), titles.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (titles[i].empty()) continue;
        EXPECT_EQ(rows[i].title, titles[i]);
        // Paste is the one titled row that is disabled, and it stays so until a bank is on the
        // clipboard.
        EXPECT_EQ(rows[i].enabled, titles[i] != "Paste") << titles[i] << ": nothing to paste yet";
    }
    ChooseByText("Copy");
    ASSERT_TRUE(m_torva->GetClipboard()->HasPasteablePadBank());
    // The copy holds the whole bank of 16, the pads without sounds included, in pad order: index 1
    // is the pad named "Pad 2".
    EXPECT_EQ(m_torva->GetClipboard()->GetPasteablePadBank(m_torva).size(), 16u);
    EXPECT_STREQ(m_torva->GetClipboard()->GetPasteablePadBank(m_torva)[1]->GetName().CString(), "Pad 2");

    // Cut spares the locked pad.
    const int undos = UndoCount();
    OpenBank(0);
    ChooseByText("Cut");
    Settle();
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(UndoTop(), "Cut pad bank");
    EXPECT_EQ(Frames(0, 0), -1);
    // Pad 2 was locked and still has its sound.
    EXPECT_EQ(Frames(2, 0), static_cast<long>(KitTest::MemoryAudioFile()->GetNumberOfFrames()));
    // One message for each of the 16 pads except the locked one. Pads without a sound are
    // included, since just three unlocked pads had one.
    EXPECT_EQ(Posted(MT::e_deallocatePadSamples).size(), 15u);
    Undo();
    EXPECT_EQ(PadForm(kEngine, 0) + PadForm(kEngine, 2), engine);

    // Paste into bank B: all 16, the locked pads too.
    SetBank(1);
    // The form of the pad that receives the copy of pad 1, taken before the paste.
    const std::string bankB = PadForm(kEngine, 17);
    OpenBank(1);
    ChooseByText("Paste");
    Settle();
    EXPECT_EQ(UndoTop(), "Pasted pad bank");
    // Pad n of the copied bank lands on pad 16 + n, so pad 1 goes to 17 and pad 2, locked at its
    // source, to 18.
    EXPECT_EQ(PadName(17), "Pad 2");
    EXPECT_EQ(PadName(18), "Pad 3");
    EXPECT_GT(Frames(16, 0), 0);
    Undo();
    EXPECT_EQ(PadForm(kEngine, 17), bankB);

    // Mute and solo: every pad of the bank, locked or not.
    SetBank(0);
    // The rows build on each other without an undo in between: solo leaves the mutes in place, so
    // row two expects both, and unmuting leaves the solos. Muting and unmuting share one undo
    // text, and so do the two solo commands. The closing "Mute all" prepares the last part of the
    // test.
    const struct
    {
        const char* item;
        const char* undo;
        bool muted, soloed;
    } edits[] = {{"Mute all", "Muted pad bank", true, false},
                 {"Solo all", "Soloed pad bank", true, true},
                 {"Unmute all", "Muted pad bank", false, true},
                 {"Unsolo all", "Soloed pad bank", false, false},
                 {"Mute all", "Muted pad bank", true, false}};
    for (const auto& edit : edits)
    {
        OpenBank(0);
        ChooseByText(edit.item);
        Settle();
        EXPECT_EQ(UndoTop(), edit.undo) << edit.item;
        // The first pad, the locked one and the last pad of the bank.
        for (int pad : {0, 2, 15})
        {
            EXPECT_EQ(Muted(pad), edit.muted) << edit.item << " " << pad;
            EXPECT_EQ(Soloed(pad), edit.soloed) << edit.item << " " << pad;
        }
        EXPECT_FALSE(Muted(16)) << "the next bank is untouched";
    }
    // The pads are already muted, so after this command both flags are set and the clearing has
    // two things to undo.
    OpenBank(0);
    ChooseByText("Solo all");
    Settle();
    OpenBank(0);
    ChooseByText("Clear all mute and solo");
    Settle();
    EXPECT_EQ(UndoTop(), "Cleared mute and solo for pad bank");
    EXPECT_FALSE(Muted(4));
    EXPECT_FALSE(Soloed(4));
    // One Undo brings back the mutes and the solos together.
    Undo();
    EXPECT_TRUE(Muted(4));
    EXPECT_TRUE(Soloed(4));
}

TEST_F(PadMenuTest, TheRepeatRateMenuChecksTheRateAndTheSyncItemFlipsTheFlagWithoutAMessage)
{
    Post(MT::e_setNoteRepeatBase, {kEngine}, {VValue(5)});
    ASSERT_EQ(m_torva->GetEngineState(kEngine)->GetNoteRepeatBase(), 5);
    // Drops the message that set the rate above, so the count below covers the menu's own.
    m_recorder.seen.clear();
    Drive().ClickOn(*m_pads->GetRepeatCountButton());
    ASSERT_TRUE(OpenMenu());
    const std::vector<MenuRow> rows = Rows(*OpenMenu());
    // The rates come first, and the sync item is the last row, index 15.
    ASSERT_EQ(rows.size(), 16u);
    for (int i = 0; i < StepPattern::kNumberOfResolutions; ++i)
    {
        EXPECT_EQ(rows[static_cast<size_t>(i)].title, StepPattern::ToString(static_cast<StepPattern::Resolution>(i)));
        // Exactly one rate may be checked, the one stored in the engine.
        EXPECT_EQ(rows[static_cast<size_t>(i)].checked, i == 5) << i;
    }
    EXPECT_EQ(rows[15].title, "Sync to next division");
    EXPECT_EQ(rows[15].checked, m_torva->GetEngineState(kEngine)->IsNoteRepeatSynced());
    ChooseByText(StepPattern::ToString(StepPattern::Sixteenth));
    Settle();
    const auto posted = Posted(MT::e_setNoteRepeatBase);
    // The choice sends a single message with the new rate as value and the engine as first index.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].values[0].ValueAsInt(), static_cast<int>(StepPattern::Sixteenth));
    EXPECT_EQ(posted[0].indices[0], kEngine);

    m_recorder.seen.clear();
    const bool synced = m_torva->GetEngineState(kEngine)->IsNoteRepeatSynced();
    // Flips the flag twice, which also leaves it as it was found.
    for (bool expected : {!synced, synced})
    {
        Drive().ClickOn(*m_pads->GetRepeatCountButton());
        ASSERT_TRUE(OpenMenu());
        // The menu is opened before the choice and so still shows the old state. If the flag
        // starts off, the first pass expects true and finds the row unchecked.
        EXPECT_EQ(Rows(*OpenMenu())[15].checked, !expected);
        ChooseByText("Sync to next division");
        // Read without settling first: the flag changes during the choice itself.
        EXPECT_EQ(m_torva->GetEngineState(kEngine)->IsNoteRepeatSynced(), expected);
    }
    // Settling comes before the check, so a message that had been posted would have reached the
    // recorder by now.
    Settle();
    EXPECT_TRUE(m_recorder.seen.empty()) << "written directly";
}

TEST_F(PadMenuTest, TheOptionsMenuListsOnlyTheHiddenGroupsWithTheirDividers)
{
    // Measured before the panel is resized, since the widths below are all built on these edges.
    const int eraseEdge = m_pads->GetEraseButton()->GetRect().Right();
    const int repeatEdge = m_pads->GetRepeatCountButton()->GetRect().Right();
    const int knobEdge = m_pads->GetFullLevelKnob()->GetRect().Right();
    // Empty titles are dividers, except the last one: that row holds the slider for the full
    // level.
    const std::vector<std::string> all = {"Erase", "", "Repeat", "Pad Repeat Timing", "", "Full Level", ""};
    // An edge plus 25 pixels is still too narrow for the group ending at that edge, so that group
    // and those right of it move into the menu. In the Chromatic and Velocity modes the repeat
    // items are never listed, and Erase is listed even at the widest setting here. MuteAndSolo
    // lists everything at that width.
    const struct
    {
        int mode;
        int width;
        std::vector<std::string> titles;
    } rows[] = {
        {Engine::Normal, eraseEdge + 25, all},
        {Engine::Normal, repeatEdge + 25, {"Repeat", "Pad Repeat Timing", "", "Full Level", ""}},
        {Engine::Normal, knobEdge + 25, {"Full Level", ""}},
        {Engine::Chromatic, knobEdge + 25, {"Erase", "", "Full Level", ""}},
        {Engine::Velocity, knobEdge + 25, {"Erase", "", "Full Level", ""}},
        {Engine::MuteAndSolo, knobEdge + 25, all},
    };
    const int height = m_pads->Height();
    for (const auto& row : rows)
    {
        SetMode(row.mode);
        m_pads->SetRect(m_pads->GetRect().x, m_pads->GetRect().y, row.width, height);
        Settle();
        // The menu can be opened just while its button is on show, which is the case at all the
        // widths used here.
        ASSERT_TRUE(m_pads->GetOptionsButton()->IsVisible());
        Drive().ClickOn(*m_pads->GetOptionsButton());
        ASSERT_TRUE(OpenMenu()) << row.mode << " " << row.width;
        EXPECT_EQ(Titles(*OpenMenu()), row.titles) << "mode " << row.mode << " width " << row.width;
        // Closed by hand, because no item was chosen and the next row opens its own.
        OpenMenu()->Disappear();
    }
    // Narrow, Normal: each item drives its control.
    SetMode(Engine::Normal);
    // The narrowest width again, where all the groups are in the menu.
    m_pads->SetRect(m_pads->GetRect().x, m_pads->GetRect().y, eraseEdge + 25, height);
    Settle();
    // The mode change and the resizing are not part of what is counted below.
    m_recorder.seen.clear();
    Drive().ClickOn(*m_pads->GetOptionsButton());
    ChooseByText("Erase");
    Drive().ClickOn(*m_pads->GetOptionsButton());
    ChooseByText("Full Level");
    Drive().ClickOn(*m_pads->GetOptionsButton());
    VCtrl::CtrlOptionMenu* timing = SubmenuNamed(*OpenMenu(), "Pad Repeat Timing");
    ASSERT_NE(timing, nullptr);
    // The same 16 rows as the menu of the repeat count button.
    EXPECT_EQ(timing->Count(), 16u);
    // The slider row is the last item and has no title, so it is found by position and not by
    // text. The cast gives null for an item of another class.
    auto* sliderRow = dynamic_cast<VCtrl::CtrlOptionMenuSliderItem*>(OpenMenu()->GetItem(OpenMenu()->Count() - 1));
    ASSERT_NE(sliderRow, nullptr);
    VObjectRef<VCtrl::CtrlSlider> slider = sliderRow->GetSlider();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->GetStyle().get(), VCtrl::CtrlStyle::FindStyleWithName(SString("SliderStyle")).get());
    EXPECT_EQ(sliderRow->GetRequestedTextSize().width, 120);
    // The value is set and the listeners are told by hand, in place of a mouse drag. The
    // notification leads to the message with 0.25 checked below.
    slider->SetValue(0.25f);
    slider->NotifyListeners(CtrlEvent::eValueChanged);
    OpenMenu()->Disappear();
    Settle();
    // Choosing an item works its control once: one message for Erase, one for the Full Level
    // switch, and one level from the slider.
    ASSERT_EQ(Posted(MT::e_setNoteEraseState).size(), 1u);
    EXPECT_TRUE(Posted(MT::e_setNoteEraseState)[0].values[0].ValueAsBool());
    ASSERT_EQ(Posted(MT::e_setFullLevelState).size(), 1u);
    ASSERT_EQ(Posted(MT::e_setFullLevelLevel).size(), 1u);
    EXPECT_FLOAT_EQ(Posted(MT::e_setFullLevelLevel)[0].values[0].ValueAsFloat(), 0.25f);
}

// --- learning

TEST_F(PadDropTest, TheSixControlsLearnWithTheirNamesPathsMessagesAndInterpolation)
{
    Post(MT::e_selectEngine, {2}, {});
    // Index 2, shown as "Engine 3" in the paths below.
    ASSERT_EQ(m_torva->GetCurrentEngineIndex(), 2);
    const int pattern = m_torva->GetCurrentPatternOfCurrentEngineIndex();
    // Any other control keeps the binding's own name.
    const std::string unbound = Binding().GetName().CString();
    // Erase and Repeat are filed under "Global" and the other four under their engine. The two
    // controls that choose from a list, pad mode and repeat count, are not interpolated. The
    // options button stands for a control that cannot be learned: default name and type 0. Its
    // name points into the string above, which has to outlive the table.
    const struct
    {
        VCtrl::Ctrl* control;
        const char* name;
        const char* path;
        uint32_t type;
        bool interpolate;
    } rows[] = {
        {m_pads->GetPadModePopup(), "Pad Mode", "Engine 3", MT::e_setEngineMode, false},
        {m_pads->GetEraseButton(), "Erase", "Global", MT::e_setNoteEraseState, true},
        {m_pads->GetRepeatButton(), "Repeat", "Global", MT::e_setNoteRepeatState, true},
        {m_pads->GetFullLevelButton(), "Full level state", "Engine 3", MT::e_setFullLevelState, true},
        {m_pads->GetFullLevelKnob(), "Full level", "Engine 3", MT::e_setFullLevelLevel, true},
        {m_pads->GetRepeatCountButton(), "Repeat count", "Engine 3", MT::e_setNoteRepeatBase, false},
        {m_pads->GetOptionsButton(), unbound.c_str(), "Global", 0, true},
    };
    for (const auto& row : rows)
    {
        // A new reference for each row, so a control that got no binding cannot pass with the one
        // before.
        VObjectRef<Binding> binding;
        m_pads->GetBindingForControl(row.control, binding);
        ASSERT_TRUE(binding) << row.name;
        EXPECT_STREQ(binding->GetName().CString(), row.name);
        EXPECT_STREQ(binding->GetPath().CString(), row.path) << row.name;
        // From here to the target mode check all seven rows expect the same, the options button
        // included.
        EXPECT_EQ(binding->GetBindingType(), Binding::kContinuous);
        EXPECT_EQ(binding->GetMin(), 0.0f);
        EXPECT_EQ(binding->GetMax(), 1.0f);
        // Compares the functions' addresses: the value is written into and read from the message's
        // first value.
        EXPECT_EQ(binding->GetStuffer(), &Binding::StuffToValue0);
        EXPECT_EQ(binding->GetGetter(), &Binding::GetValueFromValue0);
        EXPECT_TRUE(binding->IsEnterTargetMode());
        EXPECT_EQ(binding->GetNeedsIterp(), row.interpolate) << row.name;
        const VMessaging::Message* prototype = binding->GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetMessageType(), row.type) << row.name;
        const std::vector<int32_t> indices = {prototype->GetMessageIndex(0), prototype->GetMessageIndex(1),
                                              prototype->GetMessageIndex(2), prototype->GetMessageIndex(3),
                                              prototype->GetMessageIndex(4), prototype->GetMessageIndex(5)};
        // Index 0 is the engine, index 3 the pattern, and the unused ones are -1. The engine is
        // filled in for the "Global" controls as well.
        EXPECT_EQ(indices, (std::vector<int32_t>{2, -1, -1, pattern, -1, -1})) << row.name;
    }
}

// --- pictures

// Pieces of pictures side by side on the panel ground, 10 pixels apart.
VObjectRef<VCtrl::VImage> Sheet(const std::vector<std::pair<VCtrl::VImage*, VCtrl::TRect<int>>>& pieces)
{
    // Starts with the left margin, and each piece adds its width and a gap of 10. Pieces 50 and 70
    // wide make a sheet of 150, with the second at x 70. The height is that of the tallest piece
    // plus 10 above and below.
    int width = 10, height = 0;
    for (const auto& [image, r] : pieces)
    {
        width += r.width + 10;
        height = std::max(height, r.height + 20);
    }
    VCtrl::OffscreenGraphicsContext offscreen;
    // An empty reference means that no picture could be made; MatchesSheet reports it as a
    // failure.
    if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    // The ground goes down first, since the pieces are drawn over it.
    g.DrawRectSolid(VCtrl::TRect<int>(0, 0, width, height), Styles::GetNamedColour(SString("PanelDark")));
    int x = 10;
    for (const auto& [image, r] : pieces)
    {
        // Source and target have the same size, so the pieces are copied pixel for pixel without
        // scaling.
        g.DrawImage(*image, x, 10, r.width, r.height, r.x, r.y, r.width, r.height);
        x += r.width + 10;
    }
    return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
}

::testing::AssertionResult MatchesSheet(const VObjectRef<VCtrl::VImage>& sheet, const std::string& name)
{
    // Checked before the sheet is dereferenced for the comparison.
    if (!sheet) return ::testing::AssertionFailure() << "no picture";
    return VCtrl::TestSupport::MatchesGolden(*sheet, std::string(TORVA_GOLDEN_DIR) + "/pad-editor", name);
}

// Built on the drag fixture for its dressed pads. Menu pictures are collected in two lists that
// belong together by index and are joined into one sheet at the end.
class PadDropGolden : public PadDragTest
{
protected:
    // The root drawn with the open menu, cut to the menu and its opener.
    void TakeMenuPiece(const VCtrl::Ctrl& opener)
    {
        // A counted reference, so the menu can still be measured and closed after the drawing.
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu);
        Tick(2);
        VObjectRef<VCtrl::VImage> root = DrawRoot(Root(), Root().Width(), Root().Height());
        ASSERT_TRUE(root);
        const TPoint<int> m = menu->AbsoluteOffset();
        const TPoint<int> o = opener.AbsoluteOffset();
        // The cut is the rectangle around menu and opener, widened by 6 pixels and kept inside the
        // root. A menu at x 100, 150 wide, with an opener at x 90, 40 wide, gives 84 to 256 and a
        // piece 172 wide.
        const int left = std::max(std::min(m.x, o.x) - 6, 0);
        const int top = std::max(std::min(m.y, o.y) - 6, 0);
        const int right = std::min(std::max(m.x + menu->Width(), o.x + opener.Width()) + 6, Root().Width());
        const int bottom = std::min(std::max(m.y + menu->Height(), o.y + opener.Height()) + 6, Root().Height());
        // The whole root picture is kept and the cut is noted beside it; the cutting happens when
        // the sheet is drawn.
        m_pieces.push_back(root);
        m_rects.emplace_back(left, top, right - left, bottom - top);
        // Closed so that it does not appear in the next piece.
        menu->Disappear();
    }
    // Owns the pictures, because the sheet is given bare pointers to them.
    std::vector<VObjectRef<VCtrl::VImage>> m_pieces;
    std::vector<VCtrl::TRect<int>> m_rects;
};

TEST_F(PadDropGolden, GoldenTheThreeDragCursorsOfOneTile)
{
    Dress();
    // The cursors are built by a direct call, without a drag, so the picture does not depend on
    // mouse movement.
    m_pads->MakeDragCursors(&Tile(3), TPoint<int>(30, 24));
    std::vector<std::pair<VCtrl::VImage*, VCtrl::TRect<int>>> pieces;
    for (auto kind : {EditorPads::kSwapCursor, EditorPads::kCopyCursor, EditorPads::kMoveCursor})
    {
        VCtrl::VImage* image = m_pads->GetDragCursorImage(kind);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(m_pads->GetDragCursorOfKind(kind), nullptr);
        // The whole cursor image is used, not a cut of it.
        pieces.emplace_back(image, VCtrl::TRect<int>(0, 0, static_cast<int>(image->GetWidth()),
                                                     static_cast<int>(image->GetHeight())));
    }
    EXPECT_TRUE(MatchesSheet(Sheet(pieces), "pad-drag-cursors.png"));
}

TEST_F(PadDropGolden, GoldenAFivePadTargetRangeFlashing)
{
    Dress();
    auto five = VFoundation::VObjectArrayTmpl<VFoundation::VObject>::NewTyped();
    // The paths need no files behind them; five entries are what makes the range five pads long.
    for (int i = 0; i < 5; ++i) five->AddObjectTyped(VString::NewString("/tmp/Beat.wav"));
    m_pads->DragEnter(nullptr, five.get(), InPanel(5), 0);
    // The range is checked by number first, so a picture that differs can be told from a wrong
    // range.
    EXPECT_EQ(Flashing(), Range(5, 10));
    EXPECT_TRUE(Snapshot("pad-drop-preview.png", "pad-editor"));
    m_pads->DragExit(nullptr, five.get());
}

TEST_F(PadDropGolden, GoldenTheBankRepeatRateAndOptionsMenusOpen)
{
    // Sets which rate is checked in the picture of the repeat menu.
    Post(MT::e_setNoteRepeatBase, {kEngine}, {VValue(8)});
    VCtrl::CtrlButton& bankA = *m_pads->GetBankSelector()->GetButtons()[0];
    Drive().RightPress(RootDriver::CentreOf(bankA));
    Drive().RightRelease(RootDriver::CentreOf(bankA));
    // Takes the picture and closes the menu, so the click on the next button meets no open one.
    TakeMenuPiece(bankA);
    Drive().ClickOn(*m_pads->GetRepeatCountButton());
    TakeMenuPiece(*m_pads->GetRepeatCountButton());
    const int eraseEdge = m_pads->GetEraseButton()->GetRect().Right();
    // The panel is narrowed after the first two menus were taken at full width. The options menu
    // needs it narrow to list all of its groups.
    m_pads->SetRect(m_pads->GetRect().x, m_pads->GetRect().y, eraseEdge + 25, m_pads->Height());
    Settle();
    Drive().ClickOn(*m_pads->GetOptionsButton());
    TakeMenuPiece(*m_pads->GetOptionsButton());
    // A failed ASSERT in TakeMenuPiece returns from the helper alone, so a menu that did not open
    // shows up here as a missing piece.
    ASSERT_EQ(m_pieces.size(), 3u);
    std::vector<std::pair<VCtrl::VImage*, VCtrl::TRect<int>>> pieces;
    // Picture and cut with the same index belong to the same menu.
    for (size_t i = 0; i < m_pieces.size(); ++i) pieces.emplace_back(m_pieces[i].get(), m_rects[i]);
    EXPECT_TRUE(MatchesSheet(Sheet(pieces), "pad-menus.png"));
}

} // namespace
} // namespace TorvaTest
