// The main object's lookups with their index rules, selections and their
// notices, the selection lists of the edit handlers, the lock queries, the
// modulation-source names and the queries voices and panels ask.
#include "AudioFileMarkers.h"
#include "Defines.h"
#include "EffectChain.h"
#include "Engine.h"
#include "EngineState.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "MessageType.h"
#include "ModelQueries.h"
#include "Modulator.h"
#include "Pad.h"
#include "ScopedRealtimeCheck.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "TorvaTestSupport.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using VFoundation::MakeRef;
using VFoundation::VObjectRef;

namespace {

// Drives one live instrument through its delegate interfaces and compares the answers with the
// objects that the engine tree itself holds. Each test gets a fresh instrument from the fixture,
// fills layer slots where it needs them, and then asks with indices inside and just outside the
// ranges. Tests of notices hold the editor mutex, drain the message port before they register a
// handler, post edits, drain again, and take the handler off the list because it is a local
// object. Tables of cases carry the expected values, so a changed rule usually means changing a
// row and not the loop below it.
class EditorDelegate : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
    }
    // A new layer in the slot (pads start without any).
    void GiveLayer(int engine, int pad, int layer)
    {
        // The layer is built with the same three indices as the slot it goes into, so what it
        // knows about its place agrees with where lookups will find it.
        VObjectRef<Layer> incoming =
            MakeRef<Layer>(engine, pad, layer, static_cast<ILayerSerializationDelegate*>(m_torva), m_torva->GetSongInfo());
        // Starts empty and lives until the function returns, so anything the swap hands back is
        // let go only after SwapLayer has finished.
        VObjectRef<Layer> outgoing;
        m_torva->GetPadPtr(engine, pad)->SwapLayer(static_cast<unsigned>(layer), incoming, outgoing);
    }
    // A plain pointer that this class never frees; SetUp fills it anew for each test.
    Torva* m_torva = nullptr;
};

// Records the notices it is handed, with the selection the main object holds
// at that moment.
class NoticeRecorder : public VMessaging::IMessageHandler
{
public:
    // One delivered notice. The selection in held stays zero for message types other than the
    // three selection changes.
    struct Notice
    {
        uint32_t type;
        int32_t index0;
        int32_t index1;
        SelectionPair held;
    };
    // Room for 64 entries is set aside at once; the tests here record at most a few, so the vector
    // does not grow while messages are handled.
    explicit NoticeRecorder(Torva& torva) : m_torva(torva) { m_notices.reserve(64); }
    // Reads the selection back from the main object at delivery instead of from the message. A
    // notice that went out ahead of its store would therefore be recorded with the old selection.
    void HandleMessage(VMessaging::Message* message) override
    {
        const int32_t e = message->GetMessageIndex(0);
        const int32_t p = message->GetMessageIndex(1);
        SelectionPair held{};
        // The message's indices say whose selection to read: none for the engines, index 0 for an
        // engine's pads, and both for a pad's layers.
        switch (message->GetMessageType())
        {
        case MessageType::e_updateEngineSelectionChanged: held = m_torva.GetEngineSelections(); break;
        case MessageType::e_updatePadSelectionChanged: held = m_torva.GetPadSelections(e); break;
        case MessageType::e_updateLayerSelectionChanged: held = m_torva.GetLayerSelections(e, p); break;
        default: break;
        }
        m_notices.push_back({message->GetMessageType(), e, p, held});
    }
    std::vector<Notice> m_notices;

private:
    Torva& m_torva;
};

// The voices' one call per chunk stands for five: it must give what each of
// them gives, for every index rule, with master pitch and the rows moved.
TEST_F(EditorDelegate, AChunkModelGivesWhatTheFiveLookupsGive)
{
    // Differs from the neutral 0.5, so a model that reports a default instead of the channel's own
    // value fails.
    m_torva->GetMasterChannel()->SetPitch(0.625f);
    IVoiceDelegate* voices = m_torva;
    // Taken before any write, as the reference for both passes of the loop below.
    const uint32_t before = voices->GetModGeneration();
    // Three pairs in range, including the last pad of the last engine, then four with one index
    // outside. For 2/64 the engine and its state must still be given while the pad is null, so a
    // bad pad index may not blank the whole model.
    const struct
    {
        int engine, pad;
    } cases[] = {{0, 0}, {2, 5}, {7, 63}, {2, 64}, {2, -1}, {8, 0}, {-1, 3}};
    // The first pass changes nothing and must leave the generation as it was; the second writes
    // the note sources and must move it. The order matters, because the write is not undone.
    for (const bool written : {false, true})
    {
        if (written) voices->SetNoteSources(0.3f, 0.4f);
        EXPECT_EQ(voices->GetModGeneration() != before, written);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.engine << "/" << c.pad << (written ? " written" : ""));
            IVoiceDelegate::ChunkModel model;
            // A value the channel does not hold, so a call that leaves the field unwritten cannot
            // pass.
            model.masterPitch = -1.0f;
            {
                // The inner braces end the check right after the call, which keeps the assertions
                // and the single lookups below out of it.
                TorvaTest::ScopedRealtimeCheck check("Torva::GetChunkModel");
                voices->GetChunkModel(c.engine, c.pad, model);
            }
            EXPECT_EQ(model.engine, voices->GetEnginePtr(c.engine));
            EXPECT_EQ(model.engineState, voices->GetEngineStatePtr(c.engine));
            EXPECT_EQ(model.pad, voices->GetPadPtr(c.engine, c.pad));
            EXPECT_EQ(model.masterPitch, 0.625f);
            EXPECT_EQ(model.modGeneration, voices->GetModGeneration());
        }
    }
}

TEST_F(EditorDelegate, LookupsFollowTheIndexRulesAndThePointerFormsTouchNoCount)
{
    // Fills slot 3 only, so slot 4 of the same pad can stand for the empty slot in the table.
    GiveLayer(2, 5, 3);
    Engine* engine2 = m_torva->GetEngine(2);
    Pad* pad = engine2->GetPadPtr(5);
    Layer* layer = pad->GetLayerPtr(3);
    StepPattern* pattern = engine2->GetPatternPtr(7);
    ASSERT_NE(layer, nullptr);

    // The text in what is more than a label: its first word picks the lookup in the loop below.
    // Indices a lookup does not use are left at 0.
    struct Case
    {
        const char* what;
        int engine, pad, layer, pattern, track;
        const void* expected;
    };
    // Each range is tried at its first wrong values: engines run 0 to 7, pads 0 to 63, layers 0 to
    // 7, patterns 0 to 23 and tracks 0 to 63. A good inner index under a bad outer one must also
    // give null.
    const Case cases[] = {
        {"engine", 2, 0, 0, 0, 0, engine2},
        {"engine -1", -1, 0, 0, 0, 0, nullptr},
        {"engine 8", 8, 0, 0, 0, 0, nullptr},
        {"pad", 2, 5, 0, 0, 0, pad},
        {"pad 64", 2, 64, 0, 0, 0, nullptr},
        {"pad -1", 2, -1, 0, 0, 0, nullptr},
        {"pad of engine 8", 8, 5, 0, 0, 0, nullptr},
        {"layer", 2, 5, 3, 0, 0, layer},
        {"empty layer slot", 2, 5, 4, 0, 0, nullptr},
        {"layer 8", 2, 5, 8, 0, 0, nullptr},
        {"layer -1", 2, 5, -1, 0, 0, nullptr},
        {"layer of pad 64", 2, 64, 3, 0, 0, nullptr},
        {"pattern", 2, 0, 0, 7, 0, pattern},
        {"pattern 24", 2, 0, 0, 24, 0, nullptr},
        {"pattern -1", 2, 0, 0, -1, 0, nullptr},
        {"track", 2, 0, 0, 7, 0, pattern->GetTrackPtr(0)},
        {"track 63", 2, 0, 0, 7, 63, pattern->GetTrackPtr(63)},
        {"track 64", 2, 0, 0, 7, 64, nullptr},
        {"track of pattern 24", 2, 0, 0, 24, 0, nullptr},
        {"state", 2, 0, 0, 0, 0, &engine2->GetEngineState()},
        {"state of engine 8", 8, 0, 0, 0, 0, nullptr},
    };
    const IEditorDelegate* editor = m_torva;
    const IStepSequencerDelegate* sequencer = m_torva;
    for (const Case& c : cases)
    {
        const std::string what = c.what;
        const void* viaPointer = nullptr;
        const void* viaReference = nullptr;
        // With start position 0, rfind finds a match only at the beginning, so this is a prefix
        // test. "pad of engine 8" goes to the pad lookup and "track of pattern 24" to the track
        // lookup. "empty layer slot" begins with neither and is compared whole, and a row with an
        // unknown first word would end in the engine state branch.
        if (what.rfind("engine", 0) == 0)
        {
            viaPointer = sequencer->GetEnginePtr(c.engine);
            viaReference = editor->GetEngine(c.engine);
        }
        else if (what.rfind("pad", 0) == 0)
        {
            viaPointer = sequencer->GetPadPtr(c.engine, c.pad);
            // The counted reference ends with this branch. Only the address is carried on, and it
            // is compared, never followed.
            VObjectRef<Pad> ref = editor->GetPad(c.engine, c.pad);
            viaReference = ref.get();
        }
        else if (what.rfind("layer", 0) == 0 || what == "empty layer slot")
        {
            viaPointer = sequencer->GetLayerPtr(c.engine, c.pad, c.layer);
            VObjectRef<Layer> ref = editor->GetLayer(c.engine, c.pad, c.layer);
            viaReference = ref.get();
        }
        else if (what.rfind("pattern", 0) == 0)
        {
            viaPointer = sequencer->GetPatternPtr(c.engine, c.pattern);
            viaReference = editor->GetPattern(c.engine, c.pattern);
        }
        else if (what.rfind("track", 0) == 0)
        {
            viaPointer = sequencer->GetTrackPtr(c.engine, c.pattern, c.track);
            // The reference is a temporary that is gone after this statement; the address is kept
            // for the comparison alone.
            viaReference = sequencer->GetTrack(c.engine, c.pattern, c.track).get();
        }
        else
        {
            viaPointer = sequencer->GetEngineStatePtr(c.engine);
            viaReference = editor->GetEngineState(c.engine);
        }
        EXPECT_EQ(viaPointer, c.expected) << what;
        EXPECT_EQ(viaReference, c.expected) << what;
    }

    // The pointer forms leave every count as it was; the counted forms give it
    // back when the caller lets go.
    const int32_t padCount = pad->RetainCount();
    const int32_t layerCount = layer->RetainCount();
    // Existing and created counts catch different slips: a temporary object made and destroyed
    // inside a lookup leaves the existing count unchanged but raises the created count.
    const int32_t existingPads = Pad::TheClass()->ExistingCount();
    const int32_t createdLayers = Layer::TheClass()->CreatedCount();
    for (int i = 0; i < 3; ++i)
    {
        (void)sequencer->GetPadPtr(2, 5);
        (void)sequencer->GetLayerPtr(2, 5, 3);
        (void)sequencer->GetTrackPtr(2, 7, 1);
    }
    EXPECT_EQ(pad->RetainCount(), padCount);
    EXPECT_EQ(layer->RetainCount(), layerCount);
    {
        // The braces bound the life of the reference, so the count can be seen one higher inside
        // and back at its old value right after.
        VObjectRef<Layer> held = sequencer->GetLayer(2, 5, 3);
        EXPECT_EQ(layer->RetainCount(), layerCount + 1);
    }
    EXPECT_EQ(layer->RetainCount(), layerCount);
    EXPECT_EQ(Pad::TheClass()->ExistingCount(), existingPads);
    EXPECT_EQ(Layer::TheClass()->CreatedCount(), createdLayers);
}

TEST_F(EditorDelegate, EffectChainsAndEffectsByOwner)
{
    // Gives pad 9 of engine 1 a layer in slot 2, while slot 3 stays empty for the null case.
    GiveLayer(1, 9, 2);
    const Engine* engine = m_torva->GetEngine(1);
    const Pad* pad = engine->GetPadPtr(9);
    struct Case
    {
        int engine, pad, layer;
        const EffectChain* expected;
    };
    // An index of -1 means "not this deep": 1/-1/-1 is the engine's own chain, 1/9/-1 the pad's
    // and 1/9/2 the layer's. With -4 in the engine place, the pad place holds the number of the
    // aux bus.
    const Case cases[] = {
        {1, -1, -1, &engine->GetEffectChain()},
        {1, 9, -1, &pad->GetEffectChain()},
        {1, 9, 2, &pad->GetLayerPtr(2)->GetEffectChain()},
        {1, 9, 3, nullptr},   // empty layer slot
        {1, -1, 2, nullptr},  // a layer of no pad
        {8, -1, -1, nullptr}, // missing engine
        {1, 64, -1, nullptr}, // missing pad
        {-4, 4, -1, nullptr}, // aux bus 4 does not exist
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_torva->GetEffectChain(c.engine, c.pad, c.layer).get(), c.expected)
            << c.engine << "/" << c.pad << "/" << c.layer;

    // Aux bus 2's chain whatever the layer argument says; the master's for -3.
    const VObjectRef<EffectChain> aux = ModelQueries::ChainOf(m_torva->GetGlobalAux(2));
    for (int x : {-1, 0, 7, 100}) EXPECT_EQ(m_torva->GetEffectChain(-4, 2, x), aux) << x;
    EXPECT_EQ(m_torva->GetEffectChain(-3, -1, -1), ModelQueries::ChainOf(m_torva->GetMasterChannel()));

    // Slots outside 0 .. 5, a missing chain and (in the chains built so far)
    // every empty slot give an empty reference.
    for (int slot : {-1, 0, 5, 6}) EXPECT_FALSE(m_torva->GetEffect(1, 9, -1, slot)) << slot;
    // A missing owner must end in an empty reference here too, since the effect is looked up by
    // way of the owner's chain indices.
    EXPECT_FALSE(m_torva->GetEffect(8, -1, -1, 0));
    EXPECT_FALSE(m_torva->GetAudioFileForLayer(1, 9, 3)) << "no layer in the slot";
    EXPECT_FALSE(m_torva->GetAudioFileForLayer(1, 9, 2)) << "layers hold no audio yet";
}

TEST_F(EditorDelegate, AudioFileSearchTakesTheCurrentEngineFirstAndMatchesMarkers)
{
    // Both files have the same length, so the same whole-file markers fit either one and the
    // search has to tell them apart by the file itself.
    const VObjectRef<AudioFile> file = KitTest::MemoryAudioFile(2000);
    const VObjectRef<AudioFile> other = KitTest::MemoryAudioFile(2000, 44100.0f, "/memory/Other.wav");
    // The file sits in two engines, and twice within engine 5, which lets the cases show both the
    // order of the engines and the order of pads inside one.
    for (auto [e, p, l] : {std::array{0, 4, 1}, std::array{5, 2, 0}, std::array{5, 7, 3}})
    {
        GiveLayer(e, p, l);
        m_torva->GetLayerPtr(e, p, l)->SetAudioFile(file, true);
    }
    GiveLayer(2, 0, 0);
    m_torva->GetLayerPtr(2, 0, 0)->SetAudioFile(other, true);
    // Read from a layer instead of written out, so the cases do not depend on how a whole file is
    // expressed as markers.
    const AudioFileMarkers whole = m_torva->GetLayerPtr(0, 4, 1)->GetStartEndMarkers();
    EXPECT_EQ(m_torva->GetAudioFileForLayer(5, 2, 0), file);
    EXPECT_FALSE(m_torva->GetAudioFileForLayer(5, 2, 1)) << "no layer in the slot";

    // The location in at is compared only when found is true.
    struct Case
    {
        int current;
        AudioFileMarkers markers;
        const VObjectRef<AudioFile>* wanted;
        bool found;
        std::array<int, 3> at;
    };
    // With engine 5 current, the answer is 5/2/0: engine 5 comes before engine 0, and pad 2 before
    // pad 7. With engine 3 current, which holds no layers, the search falls through to 0/4/1.
    const Case cases[] = {
        {0, whole, &file, true, {0, 4, 1}},
        {5, whole, &file, true, {5, 2, 0}}, // the current engine first, then the others in order
        {3, whole, &file, true, {0, 4, 1}},
        {3, AudioFileMarkers(0, 999), &file, false, {}}, // the same file with other markers
        {3, whole, &other, true, {2, 0, 0}},
    };
    for (const Case& c : cases)
    {
        m_torva->SetEngineSelections(SelectionPair::SelectionWithAnchor(c.current));
        // Starts at -1, which is no valid location, so a search that claims success without
        // writing its results fails.
        int engine = -1, pad = -1, layer = -1;
        EXPECT_EQ(m_torva->FindLocationOfAudioFile(engine, pad, layer, *c.wanted, c.markers), c.found) << c.current;
        if (c.found)
        {
            EXPECT_EQ((std::array{engine, pad, layer}), c.at) << c.current;
        }
    }
}

TEST_F(EditorDelegate, PatternLengthOverTheTempoMultiplier)
{
    Engine* engine = m_torva->GetEngine(3);
    // Read from pattern 0 but also used for pattern 23, which rests on the patterns of a new
    // instrument having equal lengths.
    const double length = ModelQueries::LengthInQuarterNotes(*engine->GetPatternPtr(0));
    ASSERT_GT(length, 0.0);
    struct Case
    {
        unsigned numerator, denominator;
        int pattern, engine;
        double expected;
    };
    // The length is divided by numerator over denominator: 2/1 halves it and 1/16 makes it sixteen
    // times as long. Patterns 24 and -1 and engine 8 do not exist and give 0.
    for (const Case& c : {Case{1, 1, 0, 3, length}, Case{2, 1, 0, 3, length / 2.0}, Case{1, 16, 23, 3, length * 16.0},
                          Case{1, 1, 24, 3, 0.0}, Case{1, 1, -1, 3, 0.0}, Case{1, 1, 0, 8, 0.0}})
    {
        // The multiplier goes to engine 3 in every row, even in the one that asks engine 8.
        engine->SetTempoNumerator(c.numerator);
        engine->SetTempoDenominator(c.denominator);
        // The pattern comes first here and the engine second, the reverse of the other lookups.
        EXPECT_DOUBLE_EQ(m_torva->GetLengthOfPatternIncludingMultiplierInQN(c.pattern, c.engine), c.expected)
            << c.numerator << "/" << c.denominator << " pattern " << c.pattern << " engine " << c.engine;
    }
}

TEST_F(EditorDelegate, SelectionSettersStoreThenNotifyInOrder)
{
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex()); // no tick drains meanwhile
    Torva::Port* port = m_torva->GetMessagePort();
    port->ProcessEditorMessages(); // the set-up's own notices
    NoticeRecorder recorder(*m_torva);
    // Registered only after the drain above, so the count of three below holds this test's notices
    // alone.
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &recorder, port->EditorHandlers());

    // The first number is the anchor and the second a bit mask of the selected items: 0b1001000
    // selects engines 3 and 6 with 3 as the current one.
    m_torva->SetEngineSelections({3, 0b1001000});
    m_torva->SetPadSelections(3, {9, (1ull << 9) | (1ull << 40)});
    m_torva->SetLayerSelections(3, 9, {2, 0b0110});
    m_torva->SetPadSelections(8, {1, 2});      // no engine: nothing stored, nothing posted
    m_torva->SetLayerSelections(3, 64, {1, 2}); // no pad
    port->ProcessEditorMessages();

    using namespace MessageType;
    // Stops the test on a wrong count, because the loop below indexes the list up to 2.
    ASSERT_EQ(recorder.m_notices.size(), 3u);
    // The indices name the owner of the selection: none for the engines, the engine for its pads,
    // and engine and pad for the layers.
    const NoticeRecorder::Notice expected[] = {
        {e_updateEngineSelectionChanged, -1, -1, {3, 0b1001000}},
        {e_updatePadSelectionChanged, 3, -1, {9, (1ull << 9) | (1ull << 40)}},
        {e_updateLayerSelectionChanged, 3, 9, {2, 0b0110}},
    };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(recorder.m_notices[i].type, expected[i].type) << i;
        EXPECT_EQ(recorder.m_notices[i].index0, expected[i].index0) << i;
        EXPECT_EQ(recorder.m_notices[i].index1, expected[i].index1) << i;
        EXPECT_EQ(recorder.m_notices[i].held, expected[i].held) << "stored before the notice went out: " << i;
    }

    // The three forms of each selection agree.
    SelectionPair pair{-5, 5};
    // The pair came in as {-5, 5}, so equality below shows that this form really wrote both
    // members.
    m_torva->GetEngineSelections(pair);
    EXPECT_EQ(pair, (SelectionPair{3, 0b1001000}));
    EXPECT_EQ(m_torva->GetCurrentEngineIndex(), 3);
    m_torva->GetPadSelections(3, pair);
    EXPECT_EQ(pair, m_torva->GetPadSelections(3));
    EXPECT_EQ(m_torva->GetCurrentPadOfCurrentEngineIndex(), 9);
    m_torva->GetLayerSelections(3, 9, pair);
    EXPECT_EQ(pair, (SelectionPair{2, 0b0110}));
    // A missing engine leaves the pair untouched.
    m_torva->GetPadSelections(8, pair);
    // Still the layer selection fetched just before, so the call for engine 8 wrote nothing.
    EXPECT_EQ(pair, (SelectionPair{2, 0b0110}));
    // The form that returns a value has no old pair to keep and answers with zeros instead.
    EXPECT_EQ(m_torva->GetPadSelections(8), (SelectionPair{0, 0}));

    // The list holds the address of a local object, so it has to go before the recorder does.
    if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass())) std::erase(*list, &recorder);
}

// Counts pad-selection notices and checks, as each arrives, that the
// selection it announces is already stored (the items count the edits).
class StoredBeforeNotice : public VMessaging::IMessageHandler
{
public:
    explicit StoredBeforeNotice(Torva& torva) : m_torva(torva) {}
    // The test stores i as the items of edit number i, so when notice n arrives the stored items
    // must be at least n. Larger is normal, since the writer may be several edits ahead. A fifth
    // notice that still finds items 4 was sent too early.
    void HandleMessage(VMessaging::Message* message) override
    {
        if (message->GetMessageType() != MessageType::e_updatePadSelectionChanged) return;
        ++m_notices;
        if (m_torva.GetPadSelections(0).items < m_notices) ++m_early;
    }
    // Plain counters: the draining thread writes them, and the test reads them only after joining
    // that thread.
    uint64_t m_notices = 0;
    int m_early = 0;

private:
    Torva& m_torva;
};

TEST_F(EditorDelegate, ANoticeNeverArrivesBeforeItsSelectionIsStored)
{
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex()); // this thread plays the audio side
    Torva::Port* port = m_torva->GetMessagePort();
    port->ProcessEditorMessages();
    StoredBeforeNotice check(*m_torva);
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &check, port->EditorHandlers());
    // Set by the thread that makes the edits, to tell the draining thread that no more will come.
    std::atomic<bool> done{false};
    std::thread editor([&] {
        while (!done.load(std::memory_order_acquire)) port->ProcessEditorMessages();
        // Messages may be posted between the loop's last drain and the flag. The acquire load that
        // saw the flag pairs with the release store, so this drain comes after all the edits.
        port->ProcessEditorMessages();
    });
    // Counting starts at 1 so that the items equal the number of edits made. The anchor wraps to
    // stay a valid pad: edit 65 stores anchor 1 and items 65.
    for (uint64_t i = 1; i <= 20000; ++i) m_torva->SetPadSelections(0, {static_cast<int32_t>(i % 64), i});
    done.store(true, std::memory_order_release);
    // The counters may be read only after the join.
    editor.join();
    // Guards against passing with nothing checked. It does not ask for 20000, as the ordering rule
    // can be judged from whatever arrived.
    EXPECT_GT(check.m_notices, 0u);
    EXPECT_EQ(check.m_early, 0);
    if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass())) std::erase(*list, &check);
}

TEST_F(EditorDelegate, SelectionQueriesWithAndWithoutTheEditAllModifiers)
{
    // Engine 0 current; pad 0 holds layers 0 and 3, pad 1 only layer 3.
    GiveLayer(0, 0, 0);
    GiveLayer(0, 0, 3);
    GiveLayer(0, 1, 3);
    // One row sets the modifiers and both selections, then states what the two yes-or-no queries
    // and the two forms of GetSelectionOptions give.
    struct Case
    {
        const char* what;
        bool editAllLayers, editAllPads;
        SelectionPair pads;   // engine 0's pad selection
        SelectionPair layers; // the layer selection of the current pad and of the pad asked
        bool multipleLayers, multiplePads;
        int optionPad;
        unsigned long padMask, layerMask; // GetSelectionOptions(0, optionPad, ...)
        unsigned long engineMask;         // GetSelectionOptions(0, ...)
    };
    const unsigned long all = ~0ul;
    // In "three pads" the bits are pads 0, 2 and 4: asking for pad 4 gives a mask of that pad
    // alone, while the engine-wide form gives all three bits. In the last row 0x301 is bits 0, 8
    // and 9; only bit 0 is a real layer, so the selection is not multiple, yet the mask comes back
    // unfiltered.
    const Case cases[] = {
        {"one pad, one layer", false, false, {0, 1}, {0, 1}, false, false, 0, 1, 1, 1},
        {"one layer, edit all layers", true, false, {0, 1}, {0, 1}, true, false, 0, 1, all, 1},
        {"three pads", false, false, {0, 0b10101}, {0, 1}, false, true, 4, 1ul << 4, 1, 0b10101},
        {"bit 5 only, asking pad 9", false, false, {5, 1ul << 5}, {1, 0b110}, true, false, 9, 1ul << 9, 0b110, 1ul << 5},
        {"pad 64 taken modulo 64", false, false, {0, 1}, {0, 0b11}, true, false, 64, 1, 0b11, 1},
        {"edit all pads", false, true, {0, 1}, {0, 1}, false, true, 3, all, 1, all},
        {"layer bits above 7 do not count", false, false, {0, 1}, {0, 0x301}, false, false, 0, 1, 0x301, 1},
    };
    EngineState& state = m_torva->GetEngine(0)->GetEngineState();
    for (const Case& c : cases)
    {
        m_torva->SetModifiers(c.editAllLayers, c.editAllPads);
        state.SetPadSelection(c.pads);
        const unsigned anchor = static_cast<unsigned>(c.pads.anchor);
        // Wraps as the query is expected to, so 64 prepares pad 0.
        const unsigned asked = static_cast<unsigned>(c.optionPad % 64);
        // The yes-or-no query reads the current pad and GetSelectionOptions the pad it is asked
        // about, so both get the row's layers.
        state.GetPadState(anchor).SetLayerSelection(c.layers);
        state.GetPadState(asked).SetLayerSelection(c.layers);
        EXPECT_EQ(m_torva->AreMultipleLayersSelected(), c.multipleLayers) << c.what;
        EXPECT_EQ(m_torva->AreMultiplePadsSelected(), c.multiplePads) << c.what;
        unsigned long padMask = 0, layerMask = 0, engineMask = 0;
        m_torva->GetSelectionOptions(0, c.optionPad, padMask, layerMask);
        m_torva->GetSelectionOptions(0, engineMask);
        EXPECT_EQ(padMask, c.padMask) << c.what;
        EXPECT_EQ(layerMask, c.layerMask) << c.what;
        EXPECT_EQ(engineMask, c.engineMask) << c.what;
        // Puts both pads back to layer 0 alone, so that a row leaves no layer bits behind in pads
        // that later rows do not set.
        state.GetPadState(anchor).SetLayerSelection({0, 1});
        state.GetPadState(asked).SetLayerSelection({0, 1});
    }

    // The lists of the edit handlers, in pad and layer order.
    struct ListCase
    {
        const char* what;
        bool editAllLayers, editAllPads;
        unsigned long padMask, layerMask;
        std::vector<std::pair<int, int>> layers; // (pad, layer) in order
        int pads;
    };
    // In the first row the layer mask 0b1001 means layers 0 and 3. Pad 0 has both and pad 1 only
    // layer 3, which makes three entries. An edit-all modifier overrides its mask, so a mask of 0
    // still reaches all 64 pads or every layer of the chosen pad.
    const ListCase lists[] = {
        {"the worked example", false, false, 0b11, 0b1001, {{0, 0}, {0, 3}, {1, 3}}, 2},
        {"empty slots take no entry", false, false, 0b11, 0b0110, {}, 2},
        {"edit all layers", true, false, 0b10, 0, {{1, 3}}, 1},
        {"edit all pads", false, true, 0, 0b1000, {{0, 3}, {1, 3}}, 64},
        {"nothing selected", false, false, 0, all, {}, 0},
    };
    for (const ListCase& c : lists)
    {
        m_torva->SetModifiers(c.editAllLayers, c.editAllPads);
        // Room for 64 pads of 8 layers each. The array is new for each row, so an entry past the
        // end of the list is empty unless the call wrote it.
        std::array<VObjectRef<Layer>, 512> layers;
        std::array<VObjectRef<Pad>, 64> pads;
        EXPECT_EQ(m_torva->GetSelectedLayers(0, c.padMask, c.layerMask, layers), static_cast<int>(c.layers.size()))
            << c.what;
        for (size_t i = 0; i < c.layers.size(); ++i)
            EXPECT_EQ(layers[i].get(), m_torva->GetLayerPtr(0, c.layers[i].first, c.layers[i].second)) << c.what << i;
        EXPECT_FALSE(layers[c.layers.size()]) << c.what << ": entries after the last one keep what they held";
        EXPECT_EQ(m_torva->GetSelectedPads(0, c.padMask, pads), c.pads) << c.what;
        // Walks the mask to find which pad belongs at each place in the list: with 0b10 it skips
        // pad 0 and expects pad 1. The inner loop ends only at a set bit, so a row without
        // edit-all-pads must not state more pads than its mask has bits.
        int expectedPad = 0;
        for (int i = 0; i < c.pads; ++i, ++expectedPad)
        {
            while (!c.editAllPads && !((c.padMask >> expectedPad) & 1ul)) ++expectedPad;
            EXPECT_EQ(pads[static_cast<size_t>(i)].get(), m_torva->GetPadPtr(0, expectedPad)) << c.what << i;
        }
    }
    std::array<VObjectRef<Pad>, 64> pads;
    // A marker from another slot, which shows that the call for a missing engine leaves the
    // caller's array alone.
    pads[0] = m_torva->GetPad(0, 63);
    m_torva->SetModifiers(false, false);
    EXPECT_EQ(m_torva->GetSelectedPads(8, all, pads), 0) << "no engine";
    EXPECT_EQ(pads[0].get(), m_torva->GetPadPtr(0, 63)) << "untouched";
}

// A pad or pattern that counts how often its lock is asked.
template <class Base>
class Counting : public Base
{
public:
    using Base::Base;
    // Counts the question and then gives the base class's own answer, so locking itself behaves as
    // usual.
    bool IsObjectLocked() const noexcept override
    {
        ++m_asked;
        return Base::IsObjectLocked();
    }
    // Mutable because the lock query it counts is const.
    mutable int m_asked = 0;
};

TEST_F(EditorDelegate, LockQueriesStopAtTheFirstUnlockedPadOrPattern)
{
    Engine* engine = m_torva->GetEngine(0);
    auto* delegate = static_cast<ILayerSerializationDelegate*>(m_torva);
    // Counting pads go in slots 4 and 6, one on each side of pad 5, and a counting pattern in slot
    // 11, just after pattern 10. Pad 5 and pattern 10 are the ones unlocked later.
    VObjectRef<Counting<Pad>> before = MakeRef<Counting<Pad>>(0u, 4u, delegate, m_torva->GetSongInfo());
    VObjectRef<Counting<Pad>> after = MakeRef<Counting<Pad>>(0u, 6u, delegate, m_torva->GetSongInfo());
    VObjectRef<Counting<StepPattern>> patternAfter = MakeRef<Counting<StepPattern>>(engine, 11u);
    // The references made above live on beside the engine's, so the counters can still be read
    // after the swaps.
    for (auto [slot, pad] : {std::pair<unsigned, Pad*>{4, before.get()}, {6, after.get()}})
    {
        VObjectRef<Pad> incoming(pad), outgoing;
        engine->SwapPad(slot, incoming, outgoing);
    }
    {
        VObjectRef<StepPattern> incoming(patternAfter.get()), outgoing;
        engine->SwapPattern(11, incoming, outgoing);
    }

    EXPECT_FALSE(m_torva->AreAllPadsOfCurrentEngineLocked());
    EXPECT_FALSE(m_torva->AreAllPatternsOfCurrentEngineLocked());
    engine->GloballyLockAllPads();
    engine->GloballyLockAllPatterns();
    EXPECT_TRUE(m_torva->AreAllPadsOfCurrentEngineLocked());
    EXPECT_TRUE(m_torva->AreAllPatternsOfCurrentEngineLocked());

    // The queries above have already asked these objects, so the counts start again here.
    before->m_asked = after->m_asked = patternAfter->m_asked = 0;
    engine->GetPadPtr(5)->UnLock();
    engine->GetPatternPtr(10)->UnLock();
    EXPECT_FALSE(m_torva->AreAllPadsOfCurrentEngineLocked());
    EXPECT_FALSE(m_torva->AreAllPatternsOfCurrentEngineLocked());
    // Pads 0 to 4 are still locked, so the walk passes pad 4 once and ends at pad 5.
    EXPECT_EQ(before->m_asked, 1);
    EXPECT_EQ(after->m_asked, 0) << "pad 6 is past the first unlocked pad";
    EXPECT_EQ(patternAfter->m_asked, 0) << "pattern 11 is past the first unlocked pattern";

    // Another engine's locks do not answer for the current one.
    m_torva->SetEngineSelections({1, 2});
    EXPECT_FALSE(m_torva->AreAllPadsOfCurrentEngineLocked());
}

TEST_F(EditorDelegate, ModulationSourceNames)
{
    // Slots are counted from 0 here but from 1 in the source names, so index 2 is Slot3; likewise
    // macro index 3 is Macro4.
    m_torva->GetGlobalModulator(2) = Modulator::AllocateModulator(Modulator::kMorphingLFO); // Slot3
    m_torva->SetMacroName(3, VFoundation::SString("Kick"));   // Macro4
    // False shows as "(<->)"; Random, left as it was, shows "(->)".
    m_torva->SetModulationPolarity(Defines::Velocity, false);
    using namespace Defines;
    struct Case
    {
        int source;
        bool shortForm, withPolarity;
        const char* expected;
    };
    // An empty slot goes by its number, a filled one by its modulator's name with the slot in
    // brackets. A macro still called "Macro 2" shortens to "M 2", but one renamed "Kick" reads
    // "Kick (M4)" in both forms. A source outside the table gives an empty string, even when
    // polarity is asked for.
    const Case cases[] = {
        {ActualParameter, true, false, "Src"},
        {ActualParameter, false, false, "Actual Parameter"},
        {AmpEnvelope, false, false, "Amp Envelope"},
        {Velocity, true, true, "Vel (<->)"},
        {Random, true, true, "Rnd (->)"},
        {Slot1, true, false, "S 1"},
        {Slot1, false, false, "Slot1"},
        {Slot16, true, false, "S 16"},
        {Slot3, true, false, "MLFO (S3)"},
        {Slot3, false, true, "MorphingLFO (S3) (->)"},
        {Macro2, true, false, "M 2"},
        {Macro2, false, false, "Macro 2 (M2)"},
        {Macro4, true, false, "Kick (M4)"},
        {Macro4, false, false, "Kick (M4)"},
        {ModWheel, false, false, "Mod Wheel"},
        {ChannelPress, true, false, "Press"},
        {ChannelPress, false, false, "Channel Press"},
        {Transport, true, true, "Tprt (->)"},
        {-1, true, true, ""},
        {kNumberOfQuellixSources, false, false, ""},
    };
    const IQuellixHost* host = m_torva->GetTorvaAsQuellixHost();
    for (const Case& c : cases)
        EXPECT_EQ(std::string(host->GetQuellixSourceDisplayName(c.source, c.shortForm, c.withPolarity).CString()),
                  c.expected)
            << c.source << (c.shortForm ? " short" : " long");
    // Every source of a new instance's table, both forms.
    const char* const shortNames[] = {"Src",  "A-En", "F-En", "Vel",  "Rnd",  "S 1",  "S 2",   "S 3",  "S 4",  "S 5",
                                      "S 6",  "S 7",  "S 8",  "S 9",  "S 10", "S 11", "S 12",  "S 13", "S 14", "S 15",
                                      "S 16", "M 1",  "M 2",  "M 3",  "M 4",  "Mod",  "Pch",   "Press", "Tprt"};
    const char* const longNames[] = {
        "Actual Parameter", "Amp Envelope", "Free Envelope", "Velocity",     "Random",       "Slot1",
        "Slot2",            "Slot3",        "Slot4",         "Slot5",        "Slot6",        "Slot7",
        "Slot8",            "Slot9",        "Slot10",        "Slot11",       "Slot12",       "Slot13",
        "Slot14",           "Slot15",       "Slot16",        "Macro 1 (M1)", "Macro 2 (M2)", "Macro 3 (M3)",
        "Macro 4 (M4)",     "Mod Wheel",    "Pitch Wheel",   "Channel Press", "Transport"};
    // The tables describe a new instrument, so the modulator and the macro name set above have to
    // go first.
    m_torva->GetGlobalModulator(2).reset();
    // Writing the default text back is enough to count as unnamed: the short form is "M 4" again.
    m_torva->SetMacroName(3, VFoundation::SString("Macro 4"));
    // The position in both tables is the source number, so a source added or moved needs its entry
    // in each table at the same place. The velocity polarity changed above does not matter, as
    // polarity is not asked for.
    for (int source = 0; source < kNumberOfQuellixSources; ++source)
    {
        EXPECT_EQ(std::string(host->GetQuellixSourceDisplayName(source, true, false).CString()), shortNames[source]);
        EXPECT_EQ(std::string(host->GetQuellixSourceDisplayName(source, false, false).CString()), longNames[source]);
    }
    // Fills the slot again, so that the reset below starts from a modulator that is really there.
    m_torva->GetGlobalModulator(2) = Modulator::AllocateModulator(Modulator::kMorphingLFO);

    // The slot itself is handed out: an emptied slot names itself again.
    m_torva->GetGlobalModulator(2).reset();
    EXPECT_EQ(std::string(host->GetQuellixSourceDisplayName(Slot3, true, false).CString()), "S 3");
    EXPECT_FALSE(m_torva->GetGlobalModulator(16)) << "outside the slots";
}

TEST_F(EditorDelegate, QueriesAnswerFromTheLiveObjects)
{
    m_torva->setBlockSize(64);
    // A reference to engine 4's own state: what is written here directly must come back through
    // the interfaces, with no message or audio block in between.
    EngineState& state = m_torva->GetEngine(4)->GetEngineState();
    state.SetCurrentPattern(6);
    state.SetGateEnabled(true);
    state.SetCurrentLimitedStep(13);
    state.SetPatternPower(true);
    state.SetFullLevelEnabled(true);
    state.SetFullLevelVelocity(101);
    m_torva->SetEngineSelections({4, 1u << 4});
    // Only engine 4's pad selection is set, so the question about pad 12 of engine 3 fails on the
    // engine and the one about pad 11 on the pad.
    state.SetPadSelection({12, 1ull << 12});

    IStepSequencerDelegate* sequencer = m_torva;
    IEditorDelegate* editor = m_torva;
    EXPECT_TRUE(sequencer->IsEngineTheCurrentEngine(4));
    EXPECT_FALSE(sequencer->IsEngineTheCurrentEngine(0));
    EXPECT_TRUE(sequencer->IsPadTheCurrentPadOfTheCurrentEngine(12, 4));
    EXPECT_FALSE(sequencer->IsPadTheCurrentPadOfTheCurrentEngine(12, 3));
    EXPECT_FALSE(sequencer->IsPadTheCurrentPadOfTheCurrentEngine(11, 4));
    EXPECT_TRUE(editor->IsPadCurrentPadOfCurrentEngine(12));
    EXPECT_TRUE(sequencer->IsPatternTheCurrentPattern(4, 6));
    EXPECT_FALSE(sequencer->IsPatternTheCurrentPattern(4, 5));
    EXPECT_FALSE(sequencer->IsPatternTheCurrentPattern(8, 0));
    EXPECT_TRUE(sequencer->IsEngineGateEnabled(4));
    EXPECT_FALSE(sequencer->IsEngineGateEnabled(3));
    EXPECT_FALSE(sequencer->IsEngineGateEnabled(8));
    EXPECT_EQ(sequencer->GetCurrentStep(4), 13u);
    EXPECT_EQ(sequencer->GetCurrentStep(8), 0u);
    EXPECT_TRUE(editor->IsEnginesPatternPowerEnabled(4));
    EXPECT_FALSE(editor->IsEnginesPatternPowerEnabled(8));
    bool enabled = false;
    int velocity = 0;
    editor->GetFullLevelDetailsForEngine(4, enabled, velocity);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(velocity, 101);
    // The variables still hold true and 101 from the call before, so the checks show that a
    // missing engine clears them. The pair form of GetPadSelections behaves otherwise and keeps
    // what the caller had.
    editor->GetFullLevelDetailsForEngine(8, enabled, velocity);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(velocity, 0);

    sequencer->SuppressStep(4, 30);
    EXPECT_EQ(state.GetPadSupression(30), 2);
    sequencer->SuppressStep(4, 64); // ignored
    sequencer->SuppressStep(8, 0);

    editor->SetEditorAutomationExpansionState(4, 30, true);
    EXPECT_TRUE(editor->GetEditorAutomationExpansionState(4, 30));
    EXPECT_FALSE(editor->GetEditorAutomationExpansionState(4, 31));
    EXPECT_FALSE(editor->GetEditorAutomationExpansionState(8, 30));
    // The indices are out of order on purpose: they must come back as given, not sorted.
    editor->SetEditorAutomationIndex(4, 30, {3, 1, 4});
    EXPECT_EQ(editor->GetEditorAutomationIndex(4, 30), (std::vector<unsigned>{3, 1, 4}));
    EXPECT_TRUE(editor->GetEditorAutomationIndex(4, 64).empty());
    EXPECT_TRUE(editor->GetEditorAutomationIndex(8, 30).empty());

    TimeInfo& time = const_cast<TimeInfo&>(*m_torva->GetTimeInfo()); // the block sets these; none runs here
    time.SetTempo(133.0);
    time.SetPlaying(true);
    EXPECT_FLOAT_EQ(sequencer->GetTempo(), 133.0f);
    EXPECT_TRUE(editor->IsTransportRunning());
    EXPECT_FLOAT_EQ(sequencer->GetMasterPitch(), 0.5f) << "the master channel's neutral pitch";
    for (int aux = 0; aux < Torva::kNumGlobalAux; ++aux) EXPECT_FALSE(sequencer->IsGlobalAuxPreFade(aux)) << aux;
    EXPECT_FALSE(sequencer->IsGlobalAuxSoloed());
    EXPECT_TRUE(editor->CanSongChangePatternsOnEngine(2));

    // Scratch buffers by number and the aux pairs as addresses into the table.
    for (int i = 0; i < Torva::kNumTemporaryBuffers; ++i)
        EXPECT_EQ(sequencer->GetTemporaryAudioBuffer(i), m_torva->GetBuffer(i)) << i;
    for (int aux = 0; aux < Torva::kNumGlobalAux; ++aux)
    {
        // The result points into the buffer table, so the right channel is simply the next entry:
        // bus 0 has buffers 21 and 22, bus 1 has 23 and 24. The two buffers of a bus must stay
        // neighbours in the table.
        float** pair = sequencer->GetGlobalAuxBuffer(aux);
        EXPECT_EQ(pair[0], m_torva->GetBuffer(21 + 2 * aux)) << aux;
        EXPECT_EQ(pair[1], m_torva->GetBuffer(22 + 2 * aux)) << aux;
    }
    EXPECT_EQ(sequencer->GetModValues(), m_torva->GetModValues());
    // The cast converts to the base interface first, so that both sides are pointers of the same
    // type.
    EXPECT_EQ(sequencer->GetTorvaAsQuellixHost(), static_cast<IQuellixHost*>(m_torva));
    EXPECT_EQ(&sequencer->GetMetronome(), &m_torva->GetMetronome());
    EXPECT_EQ(editor->GetTorva(), m_torva);
}

TEST_F(EditorDelegate, SendMessageToSynthPostsTheEditOrReportsItLost)
{
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
    Torva::Port* port = m_torva->GetMessagePort();
    // Drained before the recorder is registered, which keeps the count below to the one edit.
    m_torva->ProcessMessages(); // the set-up's own notices
    NoticeRecorder recorder(*m_torva);
    // The synth side's list this time, served by ProcessMessages and not by ProcessEditorMessages.
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &recorder, port->SynthHandlers());
    // After the type come six indices, with -1 for the unused ones, and three values, which
    // matches the TMessage<6, 3> class the recorder is registered for.
    EXPECT_TRUE(m_torva->SendMessageToSynth(42, 1, 2, -1, -1, -1, -1, VFoundation::VValue(0.5f),
                                            VFoundation::VValue(3), VFoundation::VValue(true)));
    m_torva->ProcessMessages();
    ASSERT_EQ(recorder.m_notices.size(), 1u);
    EXPECT_EQ(recorder.m_notices[0].type, 42u);
    EXPECT_EQ(recorder.m_notices[0].index0, 1);
    EXPECT_EQ(recorder.m_notices[0].index1, 2);
    // Taken off the same list it was put on, before the recorder's life ends.
    if (auto* list = port->SynthHandlers().Find(VMessaging::TMessage<6, 3>::TheClass())) std::erase(*list, &recorder);
}

} // namespace
