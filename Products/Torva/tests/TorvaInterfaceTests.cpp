// The main object answers through each interface other parts hold it by, and
// drains the to-synth queue with the port's synth-side mark raised.
#include "Defines.h"
#include "Engine.h"
#include "GlobalAux.h"
#include "EngineState.h"
#include "ScopedRealtimeCheck.h"
#include "TimeInfo.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Makes an instrument in each test and calls it through base-class pointers, as its callers hold
// it. The drain test posts to the port's to-synth queue and lets a handler on the synth side note
// what it sees during delivery. The realtime test makes its calls inside a check that covers the
// rest of its scope, so the instrument is built beforehand. The last test compares answers given
// through the interfaces with those of the object itself, at the edges of each index range too.
class Interfaces : public TorvaTest::InstrumentTest
{
};

// Records, for each message it receives, its type and whether the mark was up.
class MarkWatcher : public VMessaging::IMessageHandler
{
public:
    // Room for eight entries is made up front because the handler runs inside the realtime check:
    // three deliveries fit, while a ninth would grow the vector and allocate there.
    explicit MarkWatcher(Torva::Port& port) : m_port(port) { m_seen.reserve(8); }
    void HandleMessage(VMessaging::Message* message) override
    {
        // The mark has to be read during delivery, since it is down again by the time
        // ProcessMessages returns.
        m_seen.push_back({message->GetMessageType(), m_port.IsSynthSideProcessing()});
    }
    struct Seen
    {
        uint32_t type;
        bool markRaised;
    };
    std::vector<Seen> m_seen;

private:
    Torva::Port& m_port;
};

TEST_F(Interfaces, ProcessMessagesDrainsInOrderWithTheMarkRaisedOnlyMeanwhile)
{
    Torva* torva = MakeInstrument();
    Torva::Port* port = torva->GetMessagePort();
    // Drained before the watcher registers, otherwise these would be counted among its three.
    torva->ProcessMessages(); // the set-up's mute and solo notices
    MarkWatcher watcher(*port);
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &watcher, port->SynthHandlers());
    // The types are neither ascending nor descending, so a queue that sorted them (3, 7, 9) or
    // reversed them (9, 3, 7) would fail below.
    for (uint32_t type : {7u, 3u, 9u}) ASSERT_TRUE(port->PostMessageToSynth(type, {1}, {}));
    EXPECT_FALSE(port->IsSynthSideProcessing());
    {
        TorvaTest::ScopedRealtimeCheck check("ProcessMessages");
        // Through the song sequencer's view, as it drains inside a block.
        static_cast<ISongSequencerDelegate*>(torva)->ProcessMessages();
    }
    // Asserted, not just expected, because the loop below indexes three entries.
    ASSERT_EQ(watcher.m_seen.size(), 3u);
    const uint32_t expected[] = {7u, 3u, 9u};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(watcher.m_seen[i].type, expected[i]);
        EXPECT_TRUE(watcher.m_seen[i].markRaised) << "message " << i;
    }
    EXPECT_FALSE(port->IsSynthSideProcessing()) << "lowered after the drain";
    // An empty queue still leaves the mark down.
    torva->ProcessMessages();
    EXPECT_FALSE(port->IsSynthSideProcessing());
    // Still three: a message is delivered by one drain and not again by the next.
    EXPECT_EQ(watcher.m_seen.size(), 3u);
}

TEST_F(Interfaces, AudioThreadEntriesThroughTheirInterfacesNeitherAllocateNorLock)
{
    Torva* torva = MakeInstrument();
    const VstMidiEvent event{};
    TorvaTest::ScopedRealtimeCheck check("interface entries");
    static_cast<IAutomationDelegate*>(torva)->HandleMIDIEventImmediate(event);
    static_cast<IProcessInterpolator*>(torva)->UpdateInterpolatedParameters();
    static_cast<ISceneDelegate*>(torva)->RecalculateMixerEffectiveMuteStatus();
    // The type comes first, then six indices and three values; here only the first two indices are
    // given, the others staying at -1.
    static_cast<ISongSequencerDelegate*>(torva)->PostMessageToSynthImmediate(
        5, 0, 1, -1, -1, -1, -1, VFoundation::VValue(1.0f), VFoundation::VValue(2), VFoundation::VValue(true));
    static_cast<IExportJobDelegate*>(torva)->PostMessageToSynthImmediate(
        5, -1, -1, -1, -1, -1, -1, VFoundation::VValue(0.0), VFoundation::VValue(0), VFoundation::VValue(0));
    EXPECT_FALSE(static_cast<ISongSequencerDelegate*>(torva)->IsSlavedToHost()) << "no host time record yet";
    EXPECT_NE(static_cast<ISongSequencerDelegate*>(torva)->GetEngineState(7), nullptr);
}

TEST_F(Interfaces, EachInterfaceReachesTheSameInstance)
{
    Torva* torva = MakeInstrument();
    // A pattern other than 0 lets the checks below tell engine 0 from an untouched engine, which
    // reports 0.
    torva->GetEngine(0)->GetEngineState().SetCurrentPattern(3);

    const IBindingMapDelegate* binding = torva;
    EXPECT_EQ(binding->GetCurrentEngineIndex(), 0);
    EXPECT_EQ(binding->GetCurrentPadOfCurrentEngineIndex(), 0);
    EXPECT_EQ(binding->GetCurrentLayerOfCurrentPadOfCurrentEngineIndex(),
              static_cast<int>(torva->GetEngine(0)->GetEngineState().GetCurrentLayer(0)));
    EXPECT_EQ(binding->GetCurrentPatternOfCurrentEngineIndex(), 3);

    const IMemoryManagerDelegate* memory = torva;
    EXPECT_EQ(memory->GetMemoryManager(), torva->GetMemoryManager());
    // Two null pointers would also compare equal above.
    EXPECT_NE(memory->GetMemoryManager(), nullptr);

    const ISongSequencerDelegate* song = torva;
    EXPECT_EQ(song->GetTimeInfo(), static_cast<const IVoiceDelegate*>(torva)->GetTimeInfo());
    for (int engine : {-1, 0, 7, 8})
    {
        const bool inRange = engine >= 0 && engine < Torva::kNumEngines;
        EXPECT_EQ(song->GetEngine(engine), torva->GetEngine(engine)) << engine;
        // The state must be the engine's own object, not a copy. For -1 and 8 the condition keeps
        // the engine pointer from being dereferenced.
        EXPECT_EQ(song->GetEngineState(engine),
                  inRange ? &torva->GetEngine(engine)->GetEngineState() : nullptr)
            << engine;
    }

    ISceneDelegate* scene = torva;
    EXPECT_EQ(scene->GetTimeInfo(), song->GetTimeInfo());
    // Asking twice must give the same object, not a new one for each call.
    EXPECT_EQ(scene->GetSongEditorDelegate(), scene->GetSongEditorDelegate());
    EXPECT_NE(scene->GetSongEditorDelegate(), nullptr);
    for (int aux = 0; aux < Torva::kNumGlobalAux; ++aux) EXPECT_EQ(scene->GetMutableGlobalAux(aux), torva->GetGlobalAux(aux));
    struct PatternCase
    {
        int engine;
        int pattern;
        bool exists;
    };
    const int lastPattern = static_cast<int>(Engine::kNumberOfPatterns) - 1;
    // Both corners of the valid range, then one step outside each end of each index. The flag also
    // keeps a pattern of -1 from being cast to unsigned, where it would become a huge index.
    for (const PatternCase& c : {PatternCase{0, 0, true}, PatternCase{7, lastPattern, true}, PatternCase{-1, 0, false},
                                 PatternCase{8, 0, false}, PatternCase{0, -1, false}, PatternCase{0, lastPattern + 1, false}})
        EXPECT_EQ(scene->GetPattern(c.engine, c.pattern),
                  c.exists ? torva->GetEngine(c.engine)->GetPatternPtr(static_cast<unsigned>(c.pattern)) : nullptr)
            << c.engine << "/" << c.pattern;
    EXPECT_EQ(scene->GetCurrentPatternForEngine(0), 3u);
    EXPECT_EQ(scene->GetCurrentPatternForEngine(1), 0u);
    // An engine out of range gives 0, the same answer as an engine on its first pattern, so
    // callers can't detect a bad index from it.
    EXPECT_EQ(scene->GetCurrentPatternForEngine(8), 0u) << "outside the engines";
    EXPECT_EQ(scene->GetEngineState(2), song->GetEngineState(2));

    const IQuellixHost* quellix = torva;
    struct NameCase
    {
        int source;
        const char* name;
    };
    // The first and last sources have names, and one step beyond either end gives an empty string.
    // It can't be a null pointer, as a std::string is built from it.
    for (const NameCase& c : {NameCase{0, "Actual Parameter"}, NameCase{Defines::kNumberOfQuellixSources - 1, "Transport"},
                              NameCase{-1, ""}, NameCase{Defines::kNumberOfQuellixSources, ""}})
        EXPECT_EQ(std::string(quellix->GetQuellixSourceDisplayName(c.source, false, false).CString()), c.name) << c.source;

    VFoundation::SString text;
    VMessaging::TMessage<6, 3> message;
    EXPECT_FALSE(static_cast<VMessaging::IMessageLogTextConvertor*>(torva)->ConvertMessageToTextMessageForLogging(
        &message, text));

    // Empty until the export is built, but callable on an instance.
    IExportJobDelegate* exportJob = torva;
    exportJob->PreExportSaveState(false, 8);
    exportJob->PostExportRestoreState();

    // The remaining views are interfaces with nothing yet asked through them.
    EXPECT_EQ(static_cast<Torva*>(static_cast<IUndoManagerDelegate*>(torva)), torva);
    // A base may sit at its own offset inside the object, so the cast down has to undo the
    // adjustment made by the cast up.
    EXPECT_EQ(static_cast<Torva*>(static_cast<IAutomationDelegate*>(torva)), torva);
    EXPECT_EQ(static_cast<Torva*>(static_cast<IProcessInterpolator*>(torva)), torva);
}

} // namespace
