// Clicks, load requests and drops on the real instrument as the editor
// delegate: first what the browser asks of a recording allocation manager
// (every argument), then the real allocation manager loading, refusing and
// failing as a musician sees it.

#include "AllocationTestSupport.h"
#include "BrowserController.h"
#include "BrowserTestTree.h"
#include "Defines.h"
#include "EngineState.h"
#include "RecordingAllocationManager.h"
#include "ScriptedDialogs.h"
#include "StepPattern.h"
#include "TestTiming.h"
#include "VFileManager.h"

#include <filesystem>
#include <fstream>

namespace AllocTest {
namespace {

namespace fs = std::filesystem;
using TorvaTest::BrowserTestTree;
using TorvaTest::RecordingAllocationManager;
using Recorder = RecordingAllocationManager;
using Call = RecordingAllocationManager::Call;
using Calls = std::vector<Call>;

// Builds the file description that the controller's handlers take. The folder flag is read from
// disk and the call's result is ignored, so a test has to create the file or folder before it
// calls this.
VFoundation::VFileInfo Info(const std::string& path)
{
    VFoundation::VFileInfo info;
    bool folder = false;
    VFoundation::VFileManager::FileExistsAtPath(SString(path), &folder);
    info.isDirectory = folder;
    info.filename = SString(path);
    return info;
}

// Fixture that joins a real BrowserController and the real instrument to a recorder standing in as
// allocation manager. Requested loads are noted and not carried out, so a pad holds only what Fill
// put there, however many clicks a test makes.
class BrowserHandOff : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_controller->SetAllocationManager(&m_recorder);
    }
    void TearDown() override
    {
        // The controller goes first because it was given both the instrument and the address of
        // m_recorder; the base teardown runs once it is gone.
        m_controller.reset();
        HubTest::TearDown();
    }
    // The current engine and pad, and the pad's layer selection.
    void Select(int engine, int pad, int layerAnchor)
    {
        m_torva->SetEngineSelections(SelectionPair::SelectionWithAnchor(engine));
        // Pad and layer selections are stored on the engine and pad named in the arguments, so a
        // test can prepare several pads and still have one current engine.
        m_torva->GetEngineState(engine)->SetPadSelection(SelectionPair::SelectionWithAnchor(pad));
        m_torva->GetEngineState(engine)->GetPadState(static_cast<unsigned>(pad))
            .SetLayerSelection(SelectionPair::SelectionWithAnchor(layerAnchor));
    }
    // Occupies layers 0 to layers - 1 with one shared sound, loaded on first use. The first free
    // layer is then the value of layers: Fill(1, 6, 3) leaves layer 3 as the next one, and 8 fills
    // a pad.
    void Fill(int engine, int pad, int layers)
    {
        if (!m_sound) m_sound = Loaded(Sound("Filler.wav", 200));
        for (int layer = 0; layer < layers; ++layer) PutLayer(engine, pad, layer, m_sound);
    }
    // Hands over the recorded calls and empties the recorder, so each check sees only what
    // happened since the previous Take. Calls left untaken would show up in the next comparison.
    Calls Take()
    {
        Calls calls = m_recorder.calls;
        m_recorder.calls.clear();
        return calls;
    }

    RecordingAllocationManager m_recorder;
    VObjectRef<BrowserController> m_controller;
    VObjectRef<AudioFile> m_sound;
    VCtrl::ScriptedDialogs m_dialogs;
};

// Runs seven kinds of file through all eight switch settings and all four argument pairs, and
// compares the full list of calls, order included, with a list worked out from the rules in the
// loop body.
TEST_F(BrowserHandOff, ClickDecisionTable)
{
    BrowserTestTree tree("click-table");
    const std::string sliceable = tree.Wav("Loops/Loop.wav", 100);
    const std::string marked = tree.Wav("Marked/Hit.wav", 100);
    // The marker lies only in the folder of Hit.wav, so the two audio files differ in whether
    // auto-slice applies to them.
    tree.Text("Marked/Torva.noslice", "");
    const std::vector<std::string> own = tree.InstrumentFiles(*m_torva, "Own");
    const std::string kit = own[0], pattern = own[2], preset = own[4];
    const std::string folder = tree.Folder("Sub"), unsupported = tree.Text("notes.txt", "x");
    // Engine 1, pad 6: layers 0 to 2 hold sounds, layer 5 is selected.
    Fill(1, 6, 3);
    // The selected layer 5 differs from the first free layer 3, so an expected call shows which of
    // the two the click used.
    Select(1, 6, 5);
    // The pattern index belongs to the current engine, so it is read after Select has made engine
    // 1 current.
    const int engine = 1, pad = 6, pattern0 = m_torva->GetCurrentPatternOfCurrentEngineIndex();

    struct Item
    {
        const char* kind;
        std::string path;
        // inSliceable describes the folder, not the file type. Pattern and kit have it set while
        // audio is false, which checks that auto-slice alone does not load them.
        bool audio, inSliceable, isPreset, ignored;
    };
    const Item items[] = {
        {"audio, sliceable folder", sliceable, true, true, false, false},
        {"audio, marked folder", marked, true, false, false, false},
        {"preset", preset, false, false, true, false},
        {"pattern", pattern, false, true, false, false},
        {"kit", kit, false, true, false, false},
        {"folder", folder, false, false, false, true},
        {"unsupported", unsupported, false, false, false, true},
    };
    int rows = 0;
    for (const Item& item : items)
        for (int switches = 0; switches < 8; ++switches)
            for (int arguments = 0; arguments < 4; ++arguments)
            {
                // Each bit is one switch: 5 means auto-allocate and preview on, auto-slice off.
                // The arguments work the same way, so 2 asks for the first free layer without
                // asking for a load.
                const bool autoAllocate = switches & 1, autoSlice = switches & 2, preview = switches & 4;
                const bool load = arguments & 1, firstFree = arguments & 2;
                m_recorder.autoAllocate = autoAllocate;
                m_recorder.autoSlice = autoSlice;
                m_recorder.previewPlayback = preview;
                m_controller->HandleFileClick(Info(item.path), firstFree, load);

                // The Part's table, row by row.
                Calls expected;
                if (!item.ignored && item.isPreset)
                {
                    // A preset is loaded in every row, whatever the switches and arguments. It
                    // targets the whole engine, hence -1 for pad and layer, and its preview flag
                    // stays false even with preview switched on.
                    expected.push_back(Recorder::Load(item.path, engine, -1, -1, pattern0, false, true));
                }
                else if (!item.ignored)
                {
                    // Auto-allocate loads any supported file, auto-slice only audio from a
                    // sliceable folder.
                    const bool autoLoad = autoAllocate || (autoSlice && item.audio && item.inSliceable);
                    // A separate preview is expected only when nothing loads by itself. With just
                    // preview on and a load asked for, both calls come, preview first, and the
                    // load carries the preview flag too.
                    if (preview && !autoLoad) expected.push_back(Recorder::Preview(item.path));
                    if (autoLoad || load)
                        expected.push_back(Recorder::Load(item.path, engine, pad, firstFree ? 3 : 5, pattern0, preview, true));
                }
                // Ignored items are compared as well: their expected list is empty, so any call at
                // all fails the row.
                EXPECT_EQ(Take(), expected) << item.kind << " auto-allocate " << autoAllocate << " auto-slice "
                                            << autoSlice << " preview " << preview << " load " << load
                                            << " first free " << firstFree;
                ++rows;
            }
    EXPECT_EQ(rows, 7 * 8 * 4);

    // A full pad falls back to the selected layer; an unset selection to the
    // current layer of the current pad.
    m_recorder.autoAllocate = true;
    // The last row left all three switches on. Auto-slice stays on here, which makes no difference
    // for a file in the marked folder.
    m_recorder.previewPlayback = false;
    Fill(1, 6, 8);
    m_controller->HandleFileClick(Info(marked), true, false);
    EXPECT_EQ(Take(), Calls{Recorder::Load(marked, 1, 6, 5, pattern0, false, true)});
    m_torva->GetEngineState(1)->GetPadState(6).SetLayerSelection({-1, 0});
    // Read after the selection is cleared, since that may change the answer. A negative index is
    // expected to become layer 0.
    const int current = m_torva->GetCurrentLayerOfCurrentPadOfCurrentEngineIndex();
    m_controller->HandleFileClick(Info(marked), true, false);
    EXPECT_EQ(Take(), Calls{Recorder::Load(marked, 1, 6, current < 0 ? 0 : current, pattern0, false, true)});
}

TEST_F(BrowserHandOff, LoadRequestsTakeTheCurrentEngine)
{
    BrowserTestTree tree("load-requests");
    const std::string kick = tree.Wav("Kick.wav", 100), snare = tree.Wav("Snare.wav", 100);
    const std::string pattern = tree.InstrumentFiles(*m_torva, "Own")[2];
    Fill(2, 4, 2);
    Fill(2, 7, 8);
    // Pad 0 and its layer 6 are current but appear in no expected call: a load request names its
    // own pad and takes only the engine from the selection.
    Select(2, 0, 6);
    m_torva->GetEngineState(2)->GetPadState(7).SetLayerSelection(SelectionPair::SelectionWithAnchor(3));
    const int pattern0 = m_torva->GetCurrentPatternOfCurrentEngineIndex();

    m_controller->HandleLoadRequest(Info(kick), 4);  // first free layer of pad 4
    m_controller->HandleLoadRequest(Info(snare), 7); // full: that pad's selected layer
    m_controller->HandleLoadRequest(Info(pattern), 4);
    // The folder's name ends like an audio file, so it must be turned down for being a folder.
    // Neither it nor the pattern before it adds a call to the two expected below.
    m_controller->HandleLoadRequest(Info(tree.Folder("Sub.wav")), 4);
    EXPECT_EQ(Take(), (Calls{Recorder::Load(kick, 2, 4, 2, pattern0, false, true),
                             Recorder::Load(snare, 2, 7, 3, pattern0, false, true)}));

    // The list: every engine becomes the current one, earlier loads cancelled.
    const std::vector<IAllocationManager::FileTarget> list = {{SString(kick), 0u, 1u, 2u}, {SString(snare), 9u, 3u, 0u}};
    // Engines 0 and 9 in the list must both come out as 2, while pads and layers stay as given.
    // The whole list travels in one call, not one per file.
    m_controller->HandleLoadRequest(list);
    const Calls calls = Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "loadAudio");
    EXPECT_TRUE(calls[0].kill);
    EXPECT_EQ(calls[0].files, (std::vector<IAllocationManager::FileTarget>{{SString(kick), 2u, 1u, 2u},
                                                                            {SString(snare), 2u, 3u, 0u}}));
}

TEST_F(BrowserHandOff, DropsByLayerCode)
{
    BrowserTestTree tree("drops");
    const std::string kick = tree.Wav("Kick.wav", 100);
    const std::string pattern = tree.InstrumentFiles(*m_torva, "Own")[2];
    Fill(0, 1, 8);
    Fill(3, 2, 2);
    Fill(3, 5, 8);
    Select(0, 1, 0);
    m_recorder.previewPlayback = true; // never asked by a drop

    // Code 9 means layer 0, code 10 the first free layer, and another code is the layer itself.
    // The argument after the layer repeats the drop's index, which is the slot when the file is a
    // pattern. The last flag is false here, where clicks and load requests have true.
    const struct
    {
        const char* what;
        int engine, index, code;
        Calls expected;
        size_t alerts;
    } rows[] = {
        {"code 9: layer 0 whatever it holds", 0, 1, 9, {Recorder::Load(kick, 0, 1, 0, 1, false, false)}, 0},
        {"code 10 on the drop's engine", 3, 2, 10, {Recorder::Load(kick, 3, 2, 2, 2, false, false)}, 0},
        {"code 10 on the drop's full pad", 3, 5, 10, {}, 1},
        {"code 10 on the current engine's full pad", 0, 1, 10, {}, 1},
        {"any other code as the layer", 3, 5, 4, {Recorder::Load(kick, 3, 5, 4, 5, false, false)}, 0},
        {"a missing pad", 3, 64, 10, {}, 1},
    };
    for (const auto& row : rows)
    {
        // Alerts pile up across rows, so they are cleared for the count to belong to this row.
        m_dialogs.ClearCalls();
        m_controller->HandleDragAndDrop(Info(kick), row.engine, row.index, row.code);
        EXPECT_EQ(Take(), row.expected) << row.what;
        const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
        // Stops the test on a wrong count, so that alerts[0] below is not read from an empty list.
        ASSERT_EQ(alerts.size(), row.alerts) << row.what;
        if (row.alerts)
        {
            EXPECT_EQ(alerts[0].text, "No available layers on selected pad!") << row.what;
        }
    }
    // A pattern file goes into the slot of its index.
    m_controller->HandleDragAndDrop(Info(pattern), 2, 5, 9);
    EXPECT_EQ(Take(), Calls{Recorder::Load(pattern, 2, 5, 0, 5, false, false)});
    // A folder, or any drop while auto-allocate is on, does nothing.
    m_controller->HandleDragAndDrop(Info(tree.Folder("Sub")), 0, 1, 9);
    m_recorder.autoAllocate = true;
    EXPECT_FALSE(m_controller->IsDragAndDropPermitted());
    m_controller->HandleDragAndDrop(Info(kick), 0, 1, 9);
    // Covers both drops above: the folder while auto-allocate was still off, and the sound after
    // it was switched on.
    EXPECT_TRUE(Take().empty());
}

TEST_F(BrowserHandOff, NothingWithoutAnAllocationManagerOrAnEditorDelegate)
{
    BrowserTestTree tree("nobody");
    const std::string kick = tree.Wav("Kick.wav", 100);
    m_recorder.autoAllocate = true;
    m_recorder.previewPlayback = true;
    auto noDelegate = BrowserController::NewTyped();
    noDelegate->SetAllocationManager(&m_recorder);
    auto noManager = BrowserController::NewTyped();
    noManager->SetDelegate(m_torva);
    for (BrowserController* controller : {noDelegate.get(), noManager.get()})
    {
        controller->HandleFileClick(Info(kick), true, true);
        controller->HandleLoadRequest(Info(kick), 0);
        controller->HandleLoadRequest(std::vector<IAllocationManager::FileTarget>{{SString(kick), 0u, 0u, 0u}});
        // Auto-allocate blocks drops by itself, so it is off here; otherwise the drop would do
        // nothing for that reason and not for the missing partner. It goes back on for the next
        // controller's click.
        m_recorder.autoAllocate = false;
        controller->HandleDragAndDrop(Info(kick), 0, 0, 9);
        m_recorder.autoAllocate = true;
    }
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(noManager->IsDragAndDropPermitted());
    // Without a delegate to ask, the output location falls back to 1.
    EXPECT_EQ(noDelegate->GetPreviewOutputLocation(), 1);
}

// ---- The real allocation manager

class BrowserLoads : public BrowserHandOff
{
protected:
    void SetUp() override
    {
        BrowserHandOff::SetUp();
        // The base SetUp has created the controller and attached the recorder; this replaces the
        // recorder, so it has to come second. From here on the tests look at layers, alerts and
        // notices instead of recorded calls.
        m_controller->SetAllocationManager(&Hub());
        // Sounds go onto layers, not sliced over the pads.
        Hub().SetAutoSliceMode(false);
    }
    // The model is read from this thread while the audio thread runs only
    // after the audio side has handled what was posted (a load's own message
    // is waited for by its count, which is stored after the handling).
    bool CaughtUp()
    {
        Torva::Port* port = m_torva->GetMessagePort();
        // The count is taken once, before waiting, so messages posted during the wait do not move
        // the goal.
        const uint64_t posted = port->SynthMessagesPosted();
        return TickUntil([&] { return port->HasSynthSideHandled(posted); }, 10.0);
    }
    // A missing layer and a layer without an audio file give the same result, so one comparison
    // covers both.
    std::string LayerPath(int engine, int pad, int layer)
    {
        const Layer* found = m_torva->GetLayerPtr(engine, pad, layer);
        return found && found->GetAudioFilePtr() ? found->GetAudioFilePtr()->GetPath().StdString() : "";
    }
    bool Ended(const std::string& path)
    {
        // A load has ended when a progress notice for its path carries 1.5, a value a float holds
        // exactly, so == is sound. Notices accumulate: before loading a path whose end was already
        // reported, clear them.
        for (const Notice& notice : m_editor.notices)
            if (notice.type == MT::e_notifyFileLoadProgress && notice.path == path && notice.value == 1.5f) return true;
        return false;
    }
};

TEST_F(BrowserLoads, AClickFillsTheFirstFreeLayerOfTheCurrentPad)
{
    BrowserTestTree tree("click-loads");
    const std::string first = tree.Wav("First.wav", 300), second = tree.Wav("Second.wav", 400);
    Select(0, 3, 0);
    StartAudio();
    Hub().SetAutoAllocateState(true);
    Hub().SetPreviewPlaybackState(false);
    // Baseline for the waits below, which expect one more handled layer message after each click.
    const int placed = m_torva->Count(MT::e_setLayer);
    m_controller->HandleFileClick(Info(first), true, false);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, placed + 1));
    // On the layer before the next click asks for the first free one.
    ASSERT_EQ(LayerPath(0, 3, 0), first);
    m_controller->HandleFileClick(Info(second), true, false);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, placed + 2));
    ASSERT_EQ(LayerPath(0, 3, 1), second) << LayerPath(0, 3, 0) << " | " << LayerPath(0, 0, 0);
    EXPECT_EQ(LayerPath(0, 3, 0), first);
    EXPECT_TRUE(m_torva->GetLayerPtr(0, 3, 1)->IsWaveformValid());
    // The two sounds were written with 300 and 400 frames, so the length confirms which one is on
    // layer 1.
    EXPECT_EQ(m_torva->GetLayerPtr(0, 3, 1)->GetAudioFilePtr()->GetNumberOfFrames(), 400u);
    EXPECT_TRUE(Ended(second));
}

TEST_F(BrowserLoads, DropsFillPatternSlotsAndFreePadsOfTheirEngine)
{
    BrowserTestTree tree("drop-loads");
    const std::string pattern = tree.InstrumentFiles(*m_torva, "Own")[2];
    const std::string kick = tree.Wav("Kick.wav", 300);
    Fill(1, 0, 8);
    Select(0, 0, 0);
    StartAudio();
    // Drops are ignored while auto-allocate is on.
    Hub().SetAutoAllocateState(false);
    // Kept only for comparing addresses: the load is expected to put a different pattern object
    // into the slot, not to edit the present one.
    StepPattern* before = m_torva->GetPattern(0, 5);
    const int patterns = m_torva->Count(MT::e_setPattern), placed = m_torva->Count(MT::e_setLayer);
    m_controller->HandleDragAndDrop(Info(pattern), 0, 5, 9);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, patterns + 1));
    ASSERT_NE(m_torva->GetPattern(0, 5), before);

    m_controller->HandleDragAndDrop(Info(kick), 1, 0, 10); // engine 1's full pad
    // Checked straight after the call, as the refusal is raised within the drop itself. The calls
    // are not cleared beforehand, so a count of one also shows that the pattern drop raised no
    // alert.
    EXPECT_EQ(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).size(), 1u);
    m_controller->HandleDragAndDrop(Info(kick), 1, 2, 10); // its free pad
    ASSERT_TRUE(Settle());
    // One more than the baseline is enough, because neither the pattern nor the refused drop
    // places a layer.
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, placed + 1));
    ASSERT_EQ(LayerPath(1, 2, 0), kick);
    EXPECT_EQ(LayerPath(0, 2, 0), "") << "not the current engine's pad";
}

TEST_F(BrowserLoads, EachBadFileEndsWithAnAlertAndLeavesTheLoaderFree)
{
    BrowserTestTree tree("bad-clicks");
    const std::vector<std::string> bad = tree.BadFiles("Bad");
    const std::string good = tree.Wav("Good.wav", 500);
    std::vector<std::string> clicked;
    for (const std::string& path : bad)
    {
        const std::string name = fs::path(path).filename().string();
        if (name == "Truncated.wav" || name == "HugeChunk.wav" || name == "Notes.aif" || name == "Pipe.wav" ||
            name == "NotXML.torvakit")
            clicked.push_back(path);
    }
    // Makes sure every name in the filter was found; a renamed sample would otherwise drop out of
    // the test unnoticed.
    ASSERT_EQ(clicked.size(), 5u);
    Select(0, 4, 0);
    StartAudio();
    Hub().SetAutoAllocateState(true);
    Hub().SetPreviewPlaybackState(false);
    // Remembered to show that the broken kit file leaves the current kit in place.
    const std::string padName = PadName(0, 0);
    const int placed = m_torva->Count(MT::e_setLayer);
    // Counts the good files placed so far, which is also the first free layer. In the third round
    // it is 2: the bad file must leave layer 2 empty and the good one must land there. Five rounds
    // use layers 0 to 4, so the pad does not fill up.
    int layers = 0;
    for (const std::string& path : clicked)
    {
        const std::string name = fs::path(path).filename().string();
        m_dialogs.ClearCalls();
        m_editor.notices.clear();
        const auto start = std::chrono::steady_clock::now();
        m_controller->HandleFileClick(Info(path), true, false);
        EXPECT_TRUE(TickUntil([&] { return Ended(path); }, 5.0 * TorvaTest::kSanitizerTimeScale)) << name;
        // The clock started before the click, so this also counts time spent inside
        // HandleFileClick, which the limit in TickUntil above does not include.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::duration<double>(5.0 * TorvaTest::kSanitizerTimeScale))
            << name;
        ASSERT_TRUE(Settle()) << name;
        // A failed load places no layer whose message could be counted, so the test waits for
        // everything posted so far before it reads the model.
        ASSERT_TRUE(CaughtUp()) << name;
        const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
        ASSERT_EQ(alerts.size(), 1u) << name;
        EXPECT_NE(alerts[0].text.find(name), std::string::npos) << alerts[0].text;
        EXPECT_EQ(LayerPath(0, 4, layers), "") << name << ": nothing changed";
        EXPECT_EQ(PadName(0, 0), padName) << name << ": the kit stays";

        // A good file loads right after it.
        m_controller->HandleFileClick(Info(good), true, false);
        ASSERT_TRUE(Settle()) << name;
        // Only good files add to the count: the first round waits for the baseline plus 1, the
        // fifth for the baseline plus 5.
        ASSERT_TRUE(WaitForSynth(MT::e_setLayer, placed + layers + 1)) << name;
        EXPECT_EQ(LayerPath(0, 4, layers), good) << name;
        ++layers;
    }
}

} // namespace
} // namespace AllocTest
