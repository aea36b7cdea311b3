// Scenes: their file forms, the scene messages through a real port, and
// switches landing on their sample inside the instrument's own blocks.

#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"
#include "SceneManager.h"
#include "SceneUpdateMessage.h"
#include "ScopedRealtimeCheck.h"
#include "SerializationNode.h"
#include "StderrCapture.h"
#include "StepPattern.h"
#include "Track.h"
#include "TorvaAudioBlockFixture.h"
#include "TorvaMessageRoad.h"

#include <gtest/gtest.h>

#include <thread>

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// Builds a used scene whose engines are filled from engine 0 in list order: {{3, true}, {23,
// false}} gives engine 0 pattern 3 with power on and engine 1 pattern 23 with power off. Engines
// beyond the list keep a new scene's values, and list entries for which GetEngine returns null are
// skipped.
Scene UsedScene(Scene::Start start, std::initializer_list<std::pair<unsigned, bool>> engines, const char* name = "")
{
    Scene scene;
    scene.SetUsed(true);
    scene.SetStart(start);
    scene.SetName(name);
    int i = 0;
    for (const auto& [pattern, power] : engines)
        if (SceneEngine* engine = scene.GetEngine(i++))
        {
            engine->SetPattern(pattern);
            engine->SetPatternPower(power);
        }
    return scene;
}

// Gives the pattern one step that is on, so that it does not count as empty; a snapshot stores an
// engine with an empty pattern as powered off. The tracks have to be allocated before track 0 can
// be reached.
void PutStepOn(StepPattern& pattern)
{
    pattern.AllocateAllTracks(1);
    pattern.GetTrackPtr(0)->GetStep(0)->SetStepOn();
}

} // namespace

// --- the file forms

TEST(SceneFileForm, UsedScenesKeepEverythingAndUnusedOnesOnlyTheirFlagAndName)
{
    Scene scene = UsedScene(Scene::kBar, {{3, true}, {23, false}}, "Chorus");
    SerializationNode node;
    scene.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(node.GetAttributeAsString(SString("used")), "true");
    EXPECT_EQ(node.GetAttributeAsString(SString("start")), "bar");
    // All eight engines are written, although only two were set.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(node.HasChildWithInstanceName(SString(("Eng" + std::to_string(i)).c_str())));

    Scene back;
    back.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_TRUE(back.IsUsed());
    EXPECT_EQ(back.GetStart(), Scene::kBar);
    EXPECT_STREQ(back.GetName().CString(), "Chorus");
    EXPECT_EQ(back.GetEngine(0)->GetPattern(), 3u);
    EXPECT_TRUE(back.GetEngine(0)->IsPatternPowerOn());
    EXPECT_EQ(back.GetEngine(1)->GetPattern(), 23u);
    EXPECT_FALSE(back.GetEngine(1)->IsPatternPowerOn());

    // The node of an unused scene serves twice: its contents are checked here, and then it is
    // restored over the used scene to show that nothing of that scene survives.
    Scene unused;
    SerializationNode empty;
    unused.Serialize(empty, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(empty.GetAttributeAsString(SString("used")), "false");
    EXPECT_FALSE(empty.HasAttributeNamed(SString("start")));
    EXPECT_EQ(empty.GetChildCount(), 1u) << "the name only";
    // Restoring an unused scene over a used one clears it whole.
    back.Serialize(empty, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_FALSE(back.IsUsed());
    EXPECT_EQ(back.GetEngine(0)->GetPattern(), 0u);
    EXPECT_STREQ(back.GetName().CString(), "");
}

// Each row restores a sparse node over a scene that already holds other values, which separates
// what is overwritten from what is kept. The start mode is not kept: the scene begins at kBar, yet
// a missing or unknown text gives kImmediate, and the match is case-sensitive, as "BAR" shows.
TEST(SceneFileForm, RestoreTakesOnlyWhatIsThere)
{
    struct Row
    {
        const char* start;
        Scene::Start expected;
    } rows[] = {{"beat", Scene::kBeat}, {"bar", Scene::kBar}, {"imm", Scene::kImmediate}, {"BAR", Scene::kImmediate},
                {nullptr, Scene::kImmediate}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.start ? row.start : "(none)");
        SerializationNode node;
        node.SetAttribute(SString("used"), true);
        if (row.start) node.SetAttribute(SString("start"), row.start);
        // Eng0 names only its pattern, Eng1 only its power.
        node.AddChildNode(SString("SceneEngine"), SString("Eng0"), 1)->SetAttribute(SString("patt"), 5u);
        node.AddChildNode(SString("SceneEngine"), SString("Eng1"), 1)->SetAttribute(SString("pattpower"), true);
        // Engine 0 goes from pattern 9 to 5 and keeps its power; engine 1 keeps pattern 7 and its
        // power goes from off to on.
        Scene scene = UsedScene(Scene::kBar, {{9, true}, {7, false}});
        scene.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_EQ(scene.GetStart(), row.expected);
        EXPECT_EQ(scene.GetEngine(0)->GetPattern(), 5u);
        EXPECT_TRUE(scene.GetEngine(0)->IsPatternPowerOn()) << "a missing attribute keeps the value";
        EXPECT_EQ(scene.GetEngine(1)->GetPattern(), 7u);
        EXPECT_TRUE(scene.GetEngine(1)->IsPatternPowerOn());
    }
    // Without "used" a used scene stays used.
    SerializationNode bare;
    // The node is empty, so the flag can only come from the scene itself.
    Scene kept = UsedScene(Scene::kBeat, {{2, true}});
    kept.Serialize(bare, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_TRUE(kept.IsUsed());
}

TEST(SceneFileForm, NamesAreCutTo63Bytes)
{
    Scene scene;
    const std::string longName(80, 'x');
    scene.SetName(longName.c_str());
    EXPECT_EQ(std::string(scene.GetName().CString()), std::string(63, 'x'));
}

// --- the manager on a running instrument

class Scenes : public MessageRoadTest
{
protected:
    // This is the running instrument's own manager, so calls through it act at once and bypass the
    // message port.
    SceneManager& Manager() { return m_torva->GetSceneManager(); }
    // What the scene messages posted, in order, with their one value.
    std::vector<std::pair<uint32_t, int>> Notices(const RoadRecorder& taken)
    {
        // Order is kept, so a comparison with a list also checks the sequence and that nothing
        // else was posted. Only the first value of each notice is looked at.
        std::vector<std::pair<uint32_t, int>> out;
        for (int i = 0; i < taken.notices.Count(); ++i)
            out.emplace_back(taken.notices.At(i).type, static_cast<int>(taken.notices.At(i).value[0]));
        return out;
    }
};

TEST_F(Scenes, EditingMessagesChangeTheirSceneAndSayWhich)
{
    using Notice = std::pair<uint32_t, int>;
    // Asking for the state changes no scene but is still answered.
    EXPECT_EQ(Notices(Apply(MT::e_sceneRequestState, {})), (std::vector<Notice>{{MT::e_scenesLoaded, 0}}));

    // The scene is set directly, and Take then empties the record so that the next comparison sees
    // only its own message's notices.
    Manager().UpdateScene(4, UsedScene(Scene::kImmediate, {{2, true}}, "Verse"));
    Take();
    // The arguments are the scene's number and the mode; mode 2 is kBar, as the next line shows.
    EXPECT_EQ(Notices(Apply(MT::e_sceneSetStartMode, {}, 4, 2)), (std::vector<Notice>{{MT::e_sceneStateChanged, 4}}));
    EXPECT_EQ(Manager().GetScene(4).GetStart(), Scene::kBar);
    Apply(MT::e_sceneSetName, {}, 4, SString("Bridge"));
    EXPECT_STREQ(Manager().GetScene(4).GetName().CString(), "Bridge");

    // Copy, paste, cut.
    EXPECT_EQ(Notices(Apply(MT::e_scenePasteFromClipboard, {}, 9)), std::vector<Notice>{}) << "empty clipboard";
    Apply(MT::e_sceneCopyToClipboard, {}, 4);
    EXPECT_EQ(Notices(Apply(MT::e_scenePasteFromClipboard, {}, 9)),
              (std::vector<Notice>{{MT::e_sceneStateChanged, 9}}));
    EXPECT_STREQ(Manager().GetScene(9).GetName().CString(), "Bridge");
    // Cutting clears the source and reports it. The paste into scene 5 below still finds pattern
    // 2, so the clipboard does not depend on scene 4 staying as it was.
    EXPECT_EQ(Notices(Apply(MT::e_sceneCutToClipboard, {}, 4)), (std::vector<Notice>{{MT::e_sceneStateChanged, 4}}));
    EXPECT_FALSE(Manager().GetScene(4).IsUsed());
    Apply(MT::e_scenePasteFromClipboard, {}, 5);
    EXPECT_EQ(Manager().GetScene(5).GetEngine(0)->GetPattern(), 2u);

    EXPECT_EQ(Notices(Apply(MT::e_sceneSelect, {}, 7)), (std::vector<Notice>{{MT::e_sceneSelectionChanged, 7}}));
    EXPECT_EQ(Manager().GetStoredCurrentSceneID(), 7);
    EXPECT_EQ(Notices(Apply(MT::e_sceneClear, {}, 9)), (std::vector<Notice>{{MT::e_sceneStateChanged, 9}}));
    EXPECT_FALSE(Manager().GetScene(9).IsUsed());
    // Clearing everything posts one plural notice with value 0, not one notice for each scene.
    EXPECT_EQ(Notices(Apply(MT::e_sceneClearAll, {})), (std::vector<Notice>{{MT::e_sceneStatesChanged, 0}}));
    EXPECT_FALSE(Manager().GetScene(5).IsUsed());

    // The scenes page's undo carries whole scenes.
    auto update = m_torva->GetMessagePort()->GetAllocatableMessageTyped<SceneUpdateMessage>();
    // The message comes from the port and may be missing, so this is checked before Init.
    ASSERT_TRUE(update);
    update->Init(11, UsedScene(Scene::kBeat, {{6, true}}, "Undo"));
    VFoundation::VObjectRef<VMessaging::Message> message(update.get());
    ASSERT_TRUE(m_torva->GetMessagePort()->PostMessageToSynth(message));
    // Posting only queues the message; the scene can be read after the queue has been drained.
    Drain();
    EXPECT_STREQ(Manager().GetScene(11).GetName().CString(), "Undo");
    EXPECT_EQ(Manager().GetScene(11).GetStart(), Scene::kBeat);
}

// Scenes are numbered 0 to 95, so 96 is the first bad number. A message that carries it is dropped
// with a traced line and no notice, whereas GetScene throws.
TEST_F(Scenes, BadSceneNumbersChangeNothingAndTraceTheirLine)
{
    // The traced wording does not always follow the message's name: select reports "triggered",
    // trigger reports "selected", and cut reports the same line as copy.
    const struct
    {
        uint32_t type;
        const char* trace;
    } rows[] = {{MT::e_sceneClear, "Error: unexpected scene triggered 96"},
                {MT::e_sceneSelect, "Error: unexpected scene triggered 96"},
                {MT::e_sceneSnapshot, "Error: unexpected scene selected 96"},
                {MT::e_sceneSetStartMode, "Error: unexpected scene start mode set 96"},
                {MT::e_sceneSetName, "Error: unexpected scene name set 96"},
                {MT::e_scenePasteFromClipboard, "Error: unexpected scene paste id 96"},
                {MT::e_sceneCopyToClipboard, "Error: unexpected scene copy id 96"},
                {MT::e_sceneCutToClipboard, "Error: unexpected scene copy id 96"},
                {MT::e_sceneTrigger, "Error: unexpected scene selected 96"}};
    // Scene 0 is used and selected, so the check after the loop can tell whether a rejected
    // message moved the selection.
    Manager().UpdateScene(0, UsedScene(Scene::kImmediate, {{1, true}}));
    Apply(MT::e_sceneSelect, {}, 0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(MessageType::kMessageTypeStrings[row.type]);
        // Error paths trace through the log, so they drain here without the real-time guard.
        ASSERT_TRUE(Send(row.type, {}, 96, 1));
        // The capture has to be open before the messages are processed, since that is when the
        // line is traced.
        TorvaTest::StderrCapture capture;
        m_torva->ProcessMessages();
        const int notices = Take().notices.Count();
        const std::string text = capture.Finish();
        EXPECT_EQ(notices, 0);
        EXPECT_NE(text.find(row.trace), std::string::npos) << text;
    }
    EXPECT_EQ(Manager().GetStoredCurrentSceneID(), 0);
    EXPECT_EQ(Manager().GetNumberOfPendingChanges(), 0u);
    EXPECT_THROW(Manager().GetScene(96), std::out_of_range);
}

TEST_F(Scenes, SnapshotsTakeEachEnginesPatternAndPowerButNotEmptyPatterns)
{
    // Engine 0 plays a pattern with a step, engine 1 an empty one, engine 2
    // has its power off, engine 3 plays with its gate closed.
    for (int engine = 0; engine < 4; ++engine)
    {
        // Patterns 1 to 4 are chosen so that each engine's number in the scene is its own and
        // differs from the default 0.
        EngineState& state = State(engine);
        state.SetCurrentPattern(engine + 1);
        state.SetPatternPower(engine != 2);
        state.SetGateEnabled(engine != 3);
        if (engine != 1) PutStepOn(*m_torva->GetPattern(engine, engine + 1));
    }
    Apply(MT::e_sceneSnapshot, {}, 3);
    const Scene& scene = Manager().GetScene(3);
    ASSERT_TRUE(scene.IsUsed());
    // True means that the scene stores the power as on. Engine 1 is stored as off because its
    // pattern is empty and engine 2 because its power was off; the closed gate of engine 3 makes
    // no difference.
    const bool stopped[] = {true, false, false, true};
    for (int engine = 0; engine < 4; ++engine)
    {
        EXPECT_EQ(scene.GetEngine(engine)->GetPattern(), static_cast<unsigned>(engine + 1));
        EXPECT_EQ(scene.GetEngine(engine)->IsPatternPowerOn(), stopped[engine]) << engine;
    }

    // To next: the first unused slot; with all 96 used, the full notice.
    Apply(MT::e_sceneSnapshotToNext, {});
    // Only slot 3 was taken, so the first unused one is slot 0.
    EXPECT_TRUE(Manager().GetScene(0).IsUsed());
    // A scene with no engines listed still counts as used, which is enough to fill every slot.
    for (unsigned i = 0; i < 96; ++i) Manager().UpdateScene(i, UsedScene(Scene::kImmediate, {}));
    Take();
    const auto& full = Apply(MT::e_sceneSnapshotToNext, {});
    ASSERT_EQ(full.notices.Count(), 1);
    EXPECT_EQ(full.notices.At(0).type, MT::e_scenesFull);
    EXPECT_EQ(full.notices.At(0).value[0], 1.0);
}

TEST_F(Scenes, NextAndPreviousStopAtTheEnds)
{
    // With no current scene (-1) both directions queue scene 0. At 95 and at 0 the outward
    // direction queues nothing and does not wrap round.
    const struct
    {
        int stored;
        uint32_t type;
        int queued; // -1: nothing
    } rows[] = {{-1, MT::e_sceneTriggerNext, 0}, {-1, MT::e_sceneTriggerPrev, 0}, {4, MT::e_sceneTriggerNext, 5},
                {4, MT::e_sceneTriggerPrev, 3},  {95, MT::e_sceneTriggerNext, -1}, {0, MT::e_sceneTriggerPrev, -1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.stored);
        // Restoring this node sets the row's starting point: without the attribute the current
        // scene becomes -1. It also clears every slot, because the node has no scene children, so
        // the triggers below queue scenes that are unused.
        SerializationNode reset;
        if (row.stored >= 0) reset.SetAttribute(SString("CurrentScene"), row.stored);
        Manager().Serialize(reset, VFoundation::ISerializable::kSerializeRestore);
        Apply(row.type, {}, true);
        if (row.queued < 0)
        {
            EXPECT_EQ(Manager().GetNumberOfPendingChanges(), 0u);
            continue;
        }
        ASSERT_EQ(Manager().GetNumberOfPendingChanges(), 1u);
        EXPECT_EQ(Manager().GetPendingChange(0).scene, static_cast<unsigned>(row.queued));
        EXPECT_TRUE(Manager().GetPendingChange(0).on);
        // Releasing: a deactivation for each queued activation.
        Apply(row.type, {}, false);
        // No block has run in between, so the activation is still waiting in front of its
        // deactivation.
        ASSERT_EQ(Manager().GetNumberOfPendingChanges(), 2u);
        EXPECT_FALSE(Manager().GetPendingChange(1).on);
        EXPECT_EQ(Manager().GetPendingChange(1).scene, static_cast<unsigned>(row.queued));
        // The queue has to be empty again before the next row counts its entries.
        m_host.ProcessReplacing(64); // applies both
        EXPECT_EQ(Manager().GetNumberOfPendingChanges(), 0u);
    }
}

// The changes arrive with falling deltas, from 100,000 down, so each new one belongs at the front
// and the order must come from the queue. The last two have the smallest deltas, 99,872 and
// 99,871, and are still refused: a full queue does not push out later changes to make room.
TEST_F(Scenes, TheQueueHoldsAtMost128SortedChanges)
{
    // Deltas far beyond the block: nothing applies while queueing.
    for (unsigned i = 0; i < 130; ++i) Manager().AddSceneChangeNoGateCheck(i % 96, 100000 - i, i % 2 == 0);
    ASSERT_EQ(Manager().GetNumberOfPendingChanges(), 128u) << "the 129th and 130th are dropped";
    // Checks that no entry sorts before its predecessor; equal neighbours would be allowed.
    for (unsigned i = 1; i < 128; ++i)
        EXPECT_FALSE(SceneChange::CompareDelta(Manager().GetPendingChange(i), Manager().GetPendingChange(i - 1)));
    // At equal deltas an activation comes first, whatever the arrival order.
    EXPECT_TRUE(SceneChange::CompareDelta({1, 7, true}, {2, 7, false}));
    // The fields are scene, delta and on. At equal deltas only the on flag decides and the scene's
    // number plays no part, so two activations compare false, as a strict ordering must for equal
    // items.
    EXPECT_FALSE(SceneChange::CompareDelta({1, 7, false}, {2, 7, true}));
    EXPECT_FALSE(SceneChange::CompareDelta({1, 7, true}, {2, 7, true}));
}

// Stores two scenes and the bookkeeping, changes the manager, and restores. The second half checks
// the defaults: an empty node gives current scene -1 and base 0, and storing those writes neither
// attribute.
TEST_F(Scenes, TheManagersFileFormKeepsUsedScenesAndItsBookkeeping)
{
    Manager().UpdateScene(2, UsedScene(Scene::kBeat, {{4, true}}, "A"));
    Manager().UpdateScene(70, UsedScene(Scene::kBar, {{0, false}, {8, true}}, "B"));
    Manager().SetBaseSceneID(64);
    Apply(MT::e_sceneSelect, {}, 70);
    SerializationNode node;
    Manager().Serialize(node, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(node.GetChildCount(), 2u) << "used scenes only";
    EXPECT_TRUE(node.HasChildWithInstanceName(SString("Scene2")));
    EXPECT_TRUE(node.HasChildWithInstanceName(SString("Scene70")));
    EXPECT_EQ(node.GetAttribute<int32_t>(SString("CurrentScene")), 70);
    EXPECT_EQ(node.GetAttribute<uint32_t>(SString("EditorBase")), 64u);

    // Scene 50 is added after the store, so the node has no child for it and the restore has to
    // clear it.
    Manager().UpdateScene(50, UsedScene(Scene::kImmediate, {{1, true}}));
    Take();
    Manager().Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_FALSE(Manager().GetScene(50).IsUsed()) << "a slot without a child is cleared";
    EXPECT_STREQ(Manager().GetScene(70).GetName().CString(), "B");
    EXPECT_EQ(Manager().GetScene(70).GetEngine(1)->GetPattern(), 8u);
    // Take ran just before the restore, so these two notices, in this order, are all that it
    // posts.
    EXPECT_EQ(Types(Take()), (std::vector<uint32_t>{MT::e_scenesLoaded, MT::e_sceneStatesChanged}));

    // Defaults are left out and come back when missing.
    SerializationNode fresh;
    Apply(MT::e_sceneClearAll, {});
    SerializationNode empty;
    // The restore from an empty node comes before the store, so that the manager is at its
    // defaults when it writes them.
    Manager().Serialize(empty, VFoundation::ISerializable::kSerializeRestore);
    Manager().Serialize(fresh, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(fresh.GetChildCount(), 0u);
    EXPECT_FALSE(fresh.HasAttributeNamed(SString("CurrentScene")));
    EXPECT_FALSE(fresh.HasAttributeNamed(SString("EditorBase")));
    EXPECT_EQ(Manager().GetStoredCurrentSceneID(), -1);
    EXPECT_EQ(Manager().GetBaseSceneID(), 0u);
}

TEST_F(Scenes, TheWholeStateCarriesTheScenes)
{
    Manager().UpdateScene(12, UsedScene(Scene::kBar, {{3, true}}, "Drop"));
    std::vector<unsigned char> chunk = m_host.GetChunk(false);
    // Without the reset the scene would still be there, and the checks after SetChunk would pass
    // even if the chunk carried no scenes.
    Manager().Reset();
    ASSERT_FALSE(Manager().GetScene(12).IsUsed());
    ASSERT_GT(m_host.SetChunk(chunk, false), 0);
    EXPECT_TRUE(Manager().GetScene(12).IsUsed());
    EXPECT_STREQ(Manager().GetScene(12).GetName().CString(), "Drop");
    EXPECT_EQ(Manager().GetScene(12).GetStart(), Scene::kBar);
}

// --- switches inside the instrument's blocks

class SceneSwitch : public BlockTest
{
protected:
    void SetUp() override
    {
        // The base class sets up the instrument and host first; the lines below only adjust the
        // host's time info.
        BlockTest::SetUp();
        VstTimeInfo& time = HostTime();
        time.sampleRate = 44100.0;
        time.tempo = 120.0; // 22,050 samples a beat
        time.timeSigNumerator = 4;
        time.timeSigDenominator = 4;
        // A host marks which time fields are valid by flags, so the values set above count only
        // with these. They are added with |= to keep the flags the base class set.
        time.flags |= kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid;
    }
    SceneManager& Manager() { return m_torva->GetSceneManager(); }
    // The sub-block start at which the pattern message of `type` for `engine`
    // was handled, or -1.
    double HandledAt(uint32_t type, int engine)
    {
        // handled and handledAt run in parallel, one position for each message, and the first
        // match is returned. Positions count from the start of the block, so 0 is a valid answer
        // and -1 is free to mean "not handled".
        for (int i = 0; i < m_torva->handled.Count(); ++i)
            if (m_torva->handled.At(i).type == type && m_torva->handled.At(i).index[0] == engine)
                return m_torva->handledAt[i];
        return -1.0;
    }
};

// Queues a change at delta 0 for each row and checks the delta it was moved to: beats to go times
// 22,050, truncated. For 4.3 with kBeat that is 0.7 x 22,050 = 15,435. The row at 5.000001 matters
// because rounding up strictly would delay the switch by almost a whole beat, about 22,049
// samples.
TEST_F(SceneSwitch, StartModesMoveTheSwitchToTheirBeatOrBar)
{
    const struct
    {
        Scene::Start start;
        double ppq;
        int numerator, denominator;
        unsigned delta; // as queued at delta 0
    } rows[] = {
        {Scene::kImmediate, 4.3, 4, 4, 0},
        {Scene::kBeat, 4.875, 4, 4, 2756},         // 0.125 beats to go: 2,756.25 samples, truncated
        {Scene::kBeat, 5.000001, 4, 4, 0},          // a hair after the beat stays on it
        {Scene::kBeat, 4.3, 4, 4, 15435},           // 0.7 beats later
        {Scene::kBar, 6.5, 4, 4, 33075},            // 1.5 beats to bar 3
        {Scene::kBar, 4.0, 3, 4, 44100},            // bars of 3 beats from 0: the next at 6
        {Scene::kBar, 4.0, 6, 8, 44100},            // 6/8 is 3 beats too
        {Scene::kBar, 8.0, 4, 4, 0},                // on the bar line itself
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.ppq);
        SCOPED_TRACE(row.start);
        HostTime().ppqPos = row.ppq;
        HostTime().timeSigNumerator = row.numerator;
        HostTime().timeSigDenominator = row.denominator;
        Block(32); // the time info takes the host's tempo and metre
        // The block has moved the position on by 32 samples, so it is put back to where the row's
        // delta is counted from.
        m_torva->GetTransportTimeInfo().SetSongPosition(row.ppq); // as at the start of the block
        // The start mode is applied when the change is added, so the scene has to be in place
        // first.
        Manager().UpdateScene(1, UsedScene(row.start, {}));
        Manager().AddSceneChangeNoGateCheck(1, 0, true);
        ASSERT_EQ(Manager().GetNumberOfPendingChanges(), 1u);
        EXPECT_EQ(Manager().GetPendingChange(0).delta, row.delta);
        // A window of one sample at the expected delta must take the change out. This also leaves
        // the queue empty for the next row.
        Manager().ProcessSceneChanges(row.delta, row.delta + 1);
        EXPECT_EQ(Manager().GetNumberOfPendingChanges(), 0u);
    }
}

TEST_F(SceneSwitch, AQuantisedSwitchSendsItsPatternMessagesOnItsSample)
{
    // Engines 0 and 1 play pattern 5 in the scene, engine 2 is bypassed.
    Manager().UpdateScene(6, UsedScene(Scene::kBeat, {{5, true}, {5, true}, {5, true}}));
    // With a step in it the pattern is not an empty one; engine 2 gets the same, so its bypass is
    // the only difference.
    for (int engine = 0; engine < 3; ++engine) PutStepOn(*m_torva->GetPattern(engine, 5));
    Manager().SetBypassTrack(2);
    HostTime().ppqPos = 4.875;
    m_torva->handled.Clear();
    SendMidi({{100, 0x9A, 6, 100}}); // scene 6's note on channel 11
    {
        // The braces limit the real-time check to the block itself; the log built below allocates
        // strings.
        ScopedRealtimeCheck check("a block with a scene switch");
        Block(4096);
    }
    // Queued at sample 100 and moved to the beat at 2,756.
    std::string log;
    for (int i = 0; i < m_torva->handled.Count(); ++i)
        log += std::string(MessageType::kMessageTypeStrings[m_torva->handled.At(i).type]) + " at " +
               std::to_string(m_torva->handledAt[i]) + "\n";
    // The beat lies 0.125 x 22,050 = 2,756.25 samples from the start of the block. The note's
    // offset of 100 is not added to that.
    EXPECT_EQ(HandledAt(MT::e_selectPattern, 0), 2756.0) << log;
    EXPECT_EQ(HandledAt(MT::e_startPattern, 1), 2756.0);
    EXPECT_EQ(HandledAt(MT::e_selectPattern, 2), -1.0) << "the bypassed engine is left alone";
    EXPECT_EQ(Manager().GetStoredCurrentSceneID(), 6);
    const MessageRecord& notices = TakeNotices();
    // Being cued and being activated are separate notices, and here both fall in the same block.
    ASSERT_NE(notices.Find(MT::e_sceneChangeCued), nullptr);
    ASSERT_NE(notices.Find(MT::e_sceneChangeActivated), nullptr);
    EXPECT_EQ(notices.Find(MT::e_sceneChangeActivated)->value[0], 6.0);
}

TEST_F(SceneSwitch, APendingSwitchCarriesIntoTheNextBlock)
{
    Manager().UpdateScene(3, UsedScene(Scene::kBeat, {{2, true}}));
    PutStepOn(*m_torva->GetPattern(0, 2));
    HostTime().ppqPos = 4.75; // the beat is 5,512.5 samples away
    m_torva->handled.Clear();
    SendMidi({{0, 0x9A, 3, 100}});
    Block(4096);
    // The beat is past the 4,096 samples of this block, so the change has to stay queued.
    EXPECT_EQ(HandledAt(MT::e_selectPattern, 0), -1.0);
    ASSERT_EQ(Manager().GetNumberOfPendingChanges(), 1u);
    // What remains is counted from the start of the next block: 5,512 - 4,096 = 1,416, the sample
    // checked at the end.
    EXPECT_EQ(Manager().GetPendingChange(0).delta, 5512u - 4096u);
    // The second block must run without the note, or the scene could be triggered again.
    m_host.ClearEvents();
    // The host's position has to move on by exactly one block, or the beat would no longer lie
    // where the queued delta puts it.
    HostTime().ppqPos = 4.75 + 4096.0 / 22050.0;
    Block(4096);
    EXPECT_EQ(HandledAt(MT::e_selectPattern, 0), 1416.0);
}

TEST_F(SceneSwitch, ANoteReleasedBeforeItsBarSwitchesOnAndOffThere)
{
    // Engine 0 plays a Gate pattern: switched on, then stopped again at the bar.
    Manager().UpdateScene(8, UsedScene(Scene::kBar, {{1, true}}));
    StepPattern& gate = *m_torva->GetPattern(0, 1);
    PutStepOn(gate);
    // In this mode the release of the note stops the pattern, which is what the test needs to see.
    gate.SetSyncMode(StepPattern::Gate);
    State(0).SetCurrentPattern(1);
    State(0).SetPatternPower(true);
    State(0).SetGateEnabled(true);
    HostTime().ppqPos = 7.9; // the bar at 8 is 2,205 samples away (2,204 after truncation)
    m_torva->handled.Clear();
    // Pressed at sample 10 and released at 20, both well before the bar, so both changes are
    // waiting when it arrives.
    SendMidi({{10, 0x9A, 8, 100}, {20, 0x8A, 8, 0}});
    Block(4096);
    // The two positions are compared with each other and not with a fixed number, since truncation
    // decides the exact sample.
    const double on = HandledAt(MT::e_startPattern, 0);
    const double off = HandledAt(MT::e_stopPattern, 0);
    // Also rules out -1, so a missing start message cannot match a missing stop message in the
    // next check.
    ASSERT_GT(on, 0.0);
    EXPECT_EQ(off, on) << "the release lands on the same sample";
    // Both messages carry the same position, so only their places in the record tell which was
    // handled first.
    int start = -1, stop = -1;
    for (int i = 0; i < m_torva->handled.Count(); ++i)
    {
        if (m_torva->handled.At(i).type == MT::e_startPattern && start < 0) start = i;
        if (m_torva->handled.At(i).type == MT::e_stopPattern && stop < 0) stop = i;
    }
    EXPECT_LT(start, stop) << "on before off";
}

TEST_F(SceneSwitch, StoppingTheTransportDropsCuedSwitches)
{
    Manager().UpdateScene(2, UsedScene(Scene::kBar, {}));
    // One block runs with the transport playing, so that the later block sees it go from playing
    // to stopped.
    HostTime().flags |= kVstTransportPlaying;
    HostTime().ppqPos = 4.5;
    Block(64);
    // From 4.5 the next bar is at 8, some 77,000 samples away. The 64-sample block below cannot
    // reach it, so an empty queue means that the change was dropped and not applied.
    Manager().AddSceneChangeNoGateCheck(2, 0, true);
    ASSERT_EQ(Manager().GetNumberOfPendingChanges(), 1u);
    // Removes the notices of the cueing, so that the last check sees only what the stop posted.
    TakeNotices();
    HostTime().flags &= ~kVstTransportPlaying;
    Block(64);
    EXPECT_EQ(Manager().GetNumberOfPendingChanges(), 0u);
    EXPECT_NE(TakeNotices().Find(MT::e_sceneChangesCleared), nullptr);
}

// The page reads live scenes while the audio thread edits them.
TEST_F(Scenes, ThePageReadsScenesWhileTheAudioThreadEditsThem)
{
    // The only signal between the two threads; it is set after the last edit and ends the reading
    // loop.
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 2000; ++i)
        {
            // Each round makes two edits, the whole scene and then its name alone, so the reader
            // can meet a scene between them.
            Manager().UpdateScene(static_cast<unsigned>(i % 96), UsedScene(Scene::kBeat, {{unsigned(i % 24), true}}, "Live"));
            Manager().SetSceneName(static_cast<unsigned>(i % 96), SString(i % 2 ? "Odd" : "Even"));
        }
        done = true;
    });
    // The sum gives the values read a use. Its result means nothing, and wrapping round is
    // harmless for an unsigned number.
    unsigned seen = 0;
    while (!done)
        for (unsigned i = 0; i < 96; ++i)
        {
            // A reference to the live scene, not a copy, so the reads really do overlap the edits.
            const Scene& scene = Manager().GetScene(i);
            if (scene.IsUsed()) seen += scene.GetEngine(0)->GetPattern() + scene.GetName().GetLength();
        }
    // The thread uses this function's variables by reference, so it has to end before they do, and
    // before the final state is checked.
    audio.join();
    // The last round is i = 1999, which is odd and falls on scene 1999 - 20 x 96 = 79, so that
    // scene must end with the name "Odd".
    EXPECT_STREQ(Manager().GetScene(1999 % 96).GetName().CString(), "Odd");
    (void)seen;
}
