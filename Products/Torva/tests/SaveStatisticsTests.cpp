// What each save reports of what it holds: a table of small real models and
// the exact hits each one gives, then the instrument's own saves (once each,
// before the file exists, also when the write fails), a preset save beside a
// running audio thread, and texts with "&" and "=" through the real sender.
#include "AnalyticsHelper.h"
#include "AnalyticsHitRecorder.h"
#include "Binding.h"
#include "BindingMap.h"
#include "BindingTestSupport.h"
#include "Effect.h"
#include "EffectChain.h"
#include "Engine.h"
#include "EngineState.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "LoopbackServer.h"
#include "Modulator.h"
#include "Pad.h"
#include "Scene.h"
#include "SceneManager.h"
#include "Step.h"
#include "StepPattern.h"
#include "TorvaTestSupport.h"
#include "Track.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

namespace {

// (label, value) in the order sent; the category is checked apart.
using Hit = std::pair<std::string, int>;
using Hits = std::vector<Hit>;

// Keeps the order in which the hits were recorded, so comparing the result with a list checks
// sequence as well as content. Only label and value survive; the application name has to be
// checked on the raw record. Hits pile up until ClearRecordedHits runs, so a test clears just
// before the call it measures.
Hits HitsOf(const std::string& category)
{
    Hits hits;
    for (const TorvaTest::RecordedHit& hit : TorvaTest::RecordedHits())
        if (hit.category == category) hits.emplace_back(hit.label, hit.value);
    return hits;
}

void PutEffect(EffectChain& chain, int slot, Effect::EEffectType type)
{
    // Even kNoEffect goes in as a real Effect object, so the slot is occupied by an effect of type
    // 0 instead of being left alone. The first case depends on this difference, since it expects
    // such a slot to count.
    auto effect = MakeRef<Effect>(nullptr);
    effect->SetEffect(type, nullptr, false);
    EffectChain::EffectRef in = effect, out;
    chain.SetEffect(slot, in, out);
}

// A layer in the slot; with a path it holds a sample read from that path.
Layer& AddLayer(Pad& pad, unsigned slot, const char* path)
{
    // The layer is built with the indices of the pad it goes into and with its slot, so both must
    // match the place where SwapLayer puts it.
    auto layer = MakeRef<Layer>(pad.GetEngineIndex(), pad.GetPadIndex(), slot, nullptr, nullptr);
    // Without a path the layer still exists and has a usable effect chain, but no sample. The
    // reports treat the two kinds differently: only a layer with a sample counts as used.
    if (path) layer->SetAudioFile(KitTest::MemoryAudioFile(100, 44100.0f, path), true);
    VObjectRef<Layer> old;
    pad.SwapLayer(slot, layer, old);
    // The reference is to the layer now held in the pad's slot, so it must not be used after the
    // pad is gone or the slot is swapped again.
    return *pad.GetLayerPtr(slot);
}

// A missing track is created with the pattern's current number of steps, and GetStep is
// dereferenced without a check. A longer pattern therefore needs SetNumberOfSteps first: step 31
// is only reached after the length has been set to 32. A track that already exists is reused, so
// steps turned on earlier stay on.
void TurnOn(StepPattern& pattern, unsigned track, std::initializer_list<int> steps)
{
    if (!pattern.GetTrackPtr(track))
    {
        VObjectRef<Track> made = MakeRef<Track>(pattern.GetNumberOfSteps()), old;
        pattern.SetTrack(made, track, old);
    }
    for (int s : steps) pattern.GetTrackPtr(track)->GetStep(s)->SetStepOn();
}

// The three hits every pad of a kit or a lone pad sends.
Hits PadHead(const std::string& prefix, int layers, int layerEffects)
{
    // The prefix carries its own trailing dot, and "enabled" is derived from the layer count.
    // PadHead("engine0.pad1.", 2, 0) gives engine0.pad1.enabled 1, engine0.pad1.num-layers-used 2
    // and engine0.pad1.num-layer-effects-used 0.
    return {{prefix + "enabled", layers > 0 ? 1 : 0},
            {prefix + "num-layers-used", layers},
            {prefix + "num-layer-effects-used", layerEffects}};
}

void Append(Hits& to, const Hits& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Gives each test a running instrument inside a reporting period, with an empty hit record. Tests
// either build lone models with NewEngine and NewPad and call AnalyticsHelper directly, or fill
// m_torva and save through it.
class SaveStatistics : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        TorvaTest::StartBindings();
        m_torva = MakeInstrument();
        ASSERT_TRUE(AnalyticsHelper::IsRunning());
        // Clearing comes last, so hits sent while the instrument starts are not taken for those of
        // a test.
        TorvaTest::ClearRecordedHits();
    }
    void TearDown() override
    {
        // The hook is global to the recorder and would otherwise go on running for later tests. It
        // is removed before the base class tears down, so hits sent during the shutdown no longer
        // reach it.
        TorvaTest::SetRecordHook(nullptr);
        InstrumentTest::TearDown();
    }
    // Static, as is NewPad, because the captureless lambdas of the case table call them without a
    // fixture object. The engine belongs to no instrument; its index is what shows in the labels,
    // so NewEngine(3) reports as "engine3".
    static VObjectRef<Engine> NewEngine(unsigned index) { return MakeRef<Engine>(index, nullptr, nullptr); }
    static VObjectRef<Pad> NewPad() { return MakeRef<Pad>(0u, 0u, nullptr, nullptr); }
    // The channel counts from 0 here while the report counts from 1: channel 9 is sent as 10. The
    // controller number is sent unchanged. The index only goes into the message the binding
    // carries and appears in no expected hit.
    void AddBinding(unsigned channel, unsigned controller, const char* path, const char* name,
                    Binding::BindingType type, int index)
    {
        auto binding = TorvaTest::MakeBinding(path, name, MessageType::e_setEngineParameter, {index, 0, 0}, type);
        m_torva->GetBindingMap()->AddMIDICCBinding(channel, controller, binding);
    }

    // Set by MakeInstrument and not deleted here. The tests that call CloseInstrument do not touch
    // it afterwards.
    Torva* m_torva = nullptr;
};

// One row of the table: save builds a model and reports it, expected lists the hits by hand. Both
// are functions, so nothing is built until the loop reaches the row, after the record has been
// cleared.
struct Case
{
    const char* name;
    const char* category;
    std::function<void()> save;
    std::function<Hits()> expected;
};

} // namespace

TEST_F(SaveStatistics, EachKindSendsExactlyTheHitsOfWhatItHolds)
{
    const Case cases[] = {
        {"a pad alone: its chain as engine-1, its layers under pad-1; type 0 counts",
         "data.save-pad-detailed",
         [] {
             VObjectRef<Pad> pad = NewPad();
             PutEffect(AddLayer(*pad, 0, "/s/kick.wav").GetEffectChain(), 2, Effect::kGain);
             PutEffect(AddLayer(*pad, 3, "/s/snare.wav").GetEffectChain(), 0, Effect::kNoEffect);
             // The pad's own chain is filled last but reported first, ahead of the layers. Its
             // Delay does not add to num-layer-effects-used, which stays at 2 for the Gain and the
             // typeless effect.
             PutEffect(pad->GetEffectChain(), 5, Effect::kDelay);
             AnalyticsHelper::LogPadInfo(pad);
         },
         [] {
             Hits hits = PadHead("", 2, 2);
             // The pad was built with indices 0 and 0, yet the labels say engine-1 and pad-1, so a
             // pad reported alone does not show its own indices. A value of -1 goes with hits
             // whose information is all in the label.
             Append(hits, {{"engine-1.effects.slot5:Delay", -1},
                           {"pad-1.layer0.effects.slot2:Gain", -1},
                           {"pad-1.layer3.effects.slot0:No Effect", -1}});
             return hits;
         }},
        {"a layer with a chain and no sample: its effects count, the layer does not",
         "data.save-pad-detailed",
         [] {
             VObjectRef<Pad> pad = NewPad();
             AddLayer(*pad, 1, "/s/kick.wav");
             Layer& silent = AddLayer(*pad, 6, nullptr);
             PutEffect(silent.GetEffectChain(), 0, Effect::kGain);
             PutEffect(silent.GetEffectChain(), 4, Effect::kChorus);
             AnalyticsHelper::LogPadInfo(pad);
         },
         [] {
             Hits hits = PadHead("", 1, 2);
             Append(hits, {{"pad-1.layer6.effects.slot0:Gain", -1}, {"pad-1.layer6.effects.slot4:Chorus", -1}});
             return hits;
         }},
        {"a pad with no sample reports nothing of its chains", "data.save-pad-detailed",
         [] {
             VObjectRef<Pad> pad = NewPad();
             // The layer has an effect but no sample, so the pad counts as unused. Then even the
             // number of layer effects is 0, unlike the previous case, where one sampled layer
             // elsewhere in the pad made the silent layer's two effects count.
             PutEffect(AddLayer(*pad, 0, nullptr).GetEffectChain(), 0, Effect::kGain);
             PutEffect(pad->GetEffectChain(), 0, Effect::kGain);
             AnalyticsHelper::LogPadInfo(pad);
         },
         [] { return PadHead("", 0, 0); }},
        {"a kit of three used pads: all 64 pads without numbers, chains named by pad", "data.save-kit-detailed",
         [] {
             VObjectRef<Engine> engine = NewEngine(4);
             AddLayer(*engine->GetPadPtr(0), 0, "/s/a.wav");
             Pad& fifth = *engine->GetPadPtr(5);
             AddLayer(fifth, 0, "/s/b.wav");
             AddLayer(fifth, 7, "/s/c.wav");
             PutEffect(fifth.GetEffectChain(), 1, Effect::kGain);
             PutEffect(AddLayer(*engine->GetPadPtr(63), 2, "/s/a.wav").GetEffectChain(), 3, Effect::kDelay);
             AnalyticsHelper::LogKitInfo(engine);
         },
         [] {
             Hits hits;
             // Unused pads send their three hits too, so the report holds 64 * 3 hits plus the two
             // effects, 194 in all. With no pad number in the three counts, only their position
             // tells which pad they belong to; each effect hit follows directly after its own
             // pad's counts.
             for (int i = 0; i < 64; ++i)
             {
                 const int layers = i == 0 || i == 63 ? 1 : i == 5 ? 2 : 0;
                 Append(hits, PadHead("", layers, i == 63 ? 1 : 0));
                 if (i == 5) hits.emplace_back("pad5.effects.slot1:Gain", -1);
                 if (i == 63) hits.emplace_back("pad63.layer2.effects.slot3:Delay", -1);
             }
             return hits;
         }},
        {"an empty pattern: zero counts", "data.save-pattern-detailed",
         [] { AnalyticsHelper::LogPatternInfo(MakeRef<StepPattern>()); },
         [] { return Hits{{"num-steps-used", 0}, {"length-in-steps", 0}}; }},
        {"a pattern with steps on two tracks, the others missing", "data.save-pattern-detailed",
         [] {
             auto pattern = MakeRef<StepPattern>();
             // The length is set before any step is turned on, because TurnOn sizes new tracks
             // from it and step 23 needs all 24. The count then adds up over tracks: two steps on
             // track 0 and one on track 41 make 3.
             pattern->SetNumberOfSteps(24, true);
             TurnOn(*pattern, 0, {0, 4});
             TurnOn(*pattern, 41, {23});
             AnalyticsHelper::LogPatternInfo(pattern);
         },
         [] { return Hits{{"num-steps-used", 3}, {"length-in-steps", 24}}; }},
        {"a bank of two used patterns: the counts, then only the used ones", "data.save-pattern-bank-detailed",
         [] {
             VObjectRef<Engine> engine = NewEngine(1);
             // This pattern's length is never set, and 16 is expected for it. The bank total of 4
             // is its three steps plus the single one in pattern 10.
             TurnOn(*engine->GetPatternPtr(3), 2, {1, 2, 3});
             engine->GetPatternPtr(10)->SetNumberOfSteps(32, true);
             TurnOn(*engine->GetPatternPtr(10), 63, {31});
             AnalyticsHelper::LogPatternBankInfo(engine);
         },
         [] {
             return Hits{{"num-patterns-used", 2}, {"num-pattern-steps-used", 4},  {"num-steps-used", 3},
                         {"length-in-steps", 16},  {"num-steps-used", 1},          {"length-in-steps", 32}};
         }},
        {"an engine with pads, power off: numbered pads, patterns and chains", "data.save-engine-detailed",
         [] {
             VObjectRef<Engine> engine = NewEngine(3);
             // Power off changes only engine3.enabled to 0; pads, patterns and effects are still
             // reported in full.
             engine->GetEngineState().SetPatternPower(false);
             Pad& pad = *engine->GetPadPtr(2);
             PutEffect(AddLayer(pad, 0, "/s/a.wav").GetEffectChain(), 3, Effect::kGain);
             PutEffect(pad.GetEffectChain(), 0, Effect::kChorus);
             TurnOn(*engine->GetPatternPtr(4), 0, {5});
             PutEffect(engine->GetEffectChain(), 1, Effect::kDelay);
             AnalyticsHelper::LogEngineInfo(engine);
         },
         [] {
             // The pattern counts appear twice: once among the engine's totals and again at the
             // head of the pattern list that follows the pads. The engine's own effects close the
             // report.
             return Hits{{"engine3.enabled", 0},
                         {"engine3.num-pads-used", 1},
                         {"engine3.num-layers-used", 1},
                         {"engine3.num-layer-effects-used", 1},
                         {"engine3.num-pad-effects-used", 1},
                         {"engine3.num-patterns-used", 1},
                         {"engine3.num-pattern-steps-used", 1},
                         {"engine3.pad2.enabled", 1},
                         {"engine3.pad2.num-layers-used", 1},
                         {"engine3.pad2.num-layer-effects-used", 1},
                         {"engine3.pad2.effects.slot0:Chorus", -1},
                         {"engine3.pad2.layer0.effects.slot3:Gain", -1},
                         {"engine3.num-patterns-used", 1},
                         {"engine3.num-pattern-steps-used", 1},
                         {"engine3.pattern4.num-steps-used", 1},
                         {"engine3.pattern4.length-in-steps", 16},
                         {"engine3.effects.slot1:Delay", -1}};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorvaTest::ClearRecordedHits();
        c.save();
        EXPECT_EQ(HitsOf(c.category), c.expected());
        // HitsOf filters by category, so a hit sent under the wrong save category would slip past
        // the comparison above. This second pass over the raw record catches it, and ignores hits
        // that belong to no save.
        for (const TorvaTest::RecordedHit& hit : TorvaTest::RecordedHits())
            if (hit.category.rfind("data.save-", 0) == 0)
            {
                EXPECT_EQ(hit.category, c.category);
                EXPECT_EQ(hit.applicationName, "Torva2");
            }
    }
}

TEST_F(SaveStatistics, APresetCountsSamplesPerEngineScenesModulatorsAndMappingsChannelFirst)
{
    // The tempo is reported in hundredths, as a whole number: 120.5 becomes 12050.
    m_torva->GetTransportTimeInfo().SetTempo(120.5);
    Engine& first = *m_torva->GetEngine(0);
    Engine& second = *m_torva->GetEngine(1);
    // Only the first is on: the others' pads count, they do not.
    for (int e = 1; e < Torva::kNumEngines; ++e) m_torva->GetEngine(e)->GetEngineState().SetPatternPower(false);
    first.GetEngineState().SetPatternPower(true);
    // Twice in one engine: once; again in the second engine: counted again.
    AddLayer(*first.GetPadPtr(0), 0, "/s/kick.wav");
    // Unique samples are counted per engine and then added: two paths in the first engine, one in
    // the second and one in engine 7 make 4, although only two different paths exist.
    AddLayer(*first.GetPadPtr(1), 0, "/s/kick.wav");
    AddLayer(*first.GetPadPtr(1), 1, "/s/snare.wav");
    AddLayer(*second.GetPadPtr(9), 4, "/s/kick.wav");
    PutEffect(second.GetEffectChain(), 0, Effect::kGain);
    // Engines beyond the first two count in the totals but send nothing of their own.
    AddLayer(*m_torva->GetEngine(7)->GetPadPtr(0), 0, "/s/kick.wav");
    // This pad effect and the second engine's Gain are the only effects, so the totals are 0 for
    // layers, 1 for pads, 1 for engines and 2 overall.
    PutEffect(m_torva->GetEngine(7)->GetPadPtr(0)->GetEffectChain(), 2, Effect::kDelay);
    Scene used;
    used.SetUsed(true);
    m_torva->GetSceneManager().UpdateScene(0, used);
    m_torva->GetSceneManager().UpdateScene(95, used);
    m_torva->SetModulator(0, Modulator::AllocateModulator(Modulator::kSampleAndHold));
    m_torva->SetModulator(5, Modulator::AllocateModulator(Modulator::kBouncingBall));
    // A slot holding a modulator of no type is left out of the file: out of the report too.
    m_torva->SetModulator(9, MakeRef<Modulator>());
    m_torva->GetBindingMap()->RemoveAllBindings();
    // Added in the reverse of the expected order. The report sorts by channel and then by
    // controller, so (9, 3), (0, 7), (0, 1) come out as (1, 1), (1, 7), (10, 3) once the channels
    // count from 1.
    AddBinding(9, 3, "Engine 1/Gain", "Gain", Binding::kFlipFlop, 0);
    AddBinding(0, 7, "Engine 2/Gain", "Gain 2", Binding::kContinuous, 1);
    AddBinding(0, 1, "Engine 3/Gain", "Gain 3", Binding::kLatching, 2);
    TorvaTest::ClearRecordedHits();

    AnalyticsHelper::LogPresetInfo(*m_torva);

    // Totals over all engines come first: four used pads and five layers, including those in
    // engines that are off. Only the number of engines used depends on power.
    Hits expected = {{"tempo", 12050},
                     {"num-engines-used", 1},
                     {"num-pads-used", 4},
                     {"num-layers-used", 5},
                     {"num-layer-effects-used", 0},
                     {"num-pad-effects-used", 1},
                     {"num-engine-effects-used", 1},
                     {"num-total-effects-used", 2},
                     {"num-unique-samples-used", 4},
                     {"num-scenes-used", 2},
                     {"engine0.enabled", 1},
                     {"engine0.num-pads-used", 2},
                     {"engine0.num-layers-used", 3},
                     {"engine0.num-layer-effects-used", 0},
                     {"engine0.num-pad-effects-used", 0},
                     {"engine0.num-patterns-used", 0},
                     {"engine0.num-pattern-steps-used", 0}};
    Append(expected, PadHead("engine0.pad0.", 1, 0));
    Append(expected, PadHead("engine0.pad1.", 2, 0));
    // The pattern counts are repeated after the pads even when they are zero, so an engine without
    // patterns still sends them twice.
    Append(expected, {{"engine0.num-patterns-used", 0},
                      {"engine0.num-pattern-steps-used", 0},
                      {"engine1.enabled", 0},
                      {"engine1.num-pads-used", 1},
                      {"engine1.num-layers-used", 1},
                      {"engine1.num-layer-effects-used", 0},
                      {"engine1.num-pad-effects-used", 0},
                      {"engine1.num-patterns-used", 0},
                      {"engine1.num-pattern-steps-used", 0}});
    Append(expected, PadHead("engine1.pad9.", 1, 0));
    Append(expected, {{"engine1.num-patterns-used", 0},
                      {"engine1.num-pattern-steps-used", 0},
                      {"engine1.effects.slot0:Gain", -1},
                      {"quellix.slot0:Sample And Hold", -1},
                      {"quellix.slot5:Bouncing Ball", -1}});
    // The rows stand in the order the report must have. They share one initializer list, so all
    // three tuples have to deduce to the same type.
    for (const auto& [channel, controller, path, name, type] :
         {std::tuple{1, 1, "Engine 3/Gain", "Gain 3", "Latching"}, std::tuple{1, 7, "Engine 2/Gain", "Gain 2", "Continuous"},
          std::tuple{10, 3, "Engine 1/Gain", "Gain", "Flip Flop"}})
        Append(expected, {{"mapping.midi-channel", channel},
                          {"mapping.cc-index", controller},
                          {std::string("mapping.target-path:") + path, -1},
                          {std::string("mapping.target-name:") + name, -1},
                          {std::string("mapping.type:") + type, -1}});
    EXPECT_EQ(HitsOf("data.save-preset-detailed"), expected);
}

TEST_F(SaveStatistics, ABindingsSaveSendsFiveHitsPerMapping)
{
    m_torva->GetBindingMap()->RemoveAllBindings();
    // Added first but expected last, since channel 15 sorts after channel 2. The next two share
    // channel and controller: neither replaces the other, and they are reported in the order they
    // were added.
    AddBinding(15, 127, "Pads/Pad 64/Gain", "Last", Binding::kTrigger, 0);
    AddBinding(2, 0, "Engine 1/Pan", "Pan", Binding::kMomentary, 1);
    AddBinding(2, 0, "Engine 1/Pitch", "Pitch", Binding::kGated, 2);
    TorvaTest::ClearRecordedHits();
    AnalyticsHelper::LogMappingsInfo(*m_torva->GetBindingMap());
    // The extra parentheses around the list are needed because braces do not stop the preprocessor
    // from splitting macro arguments at commas.
    EXPECT_EQ(HitsOf("data.save-mappings-detailed"),
              (Hits{{"mapping.midi-channel", 3},         {"mapping.cc-index", 0},
                    {"mapping.target-path:Engine 1/Pan", -1}, {"mapping.target-name:Pan", -1},
                    {"mapping.type:Momentary", -1},      {"mapping.midi-channel", 3},
                    {"mapping.cc-index", 0},             {"mapping.target-path:Engine 1/Pitch", -1},
                    {"mapping.target-name:Pitch", -1},   {"mapping.type:Gated", -1},
                    {"mapping.midi-channel", 16},        {"mapping.cc-index", 127},
                    {"mapping.target-path:Pads/Pad 64/Gain", -1}, {"mapping.target-name:Last", -1},
                    {"mapping.type:Trigger", -1}}));
}

TEST_F(SaveStatistics, OutsideAReportingPeriodNothingIsSent)
{
    // Closing the instrument ends the reporting period. The models below are built without an
    // instrument, so the log calls can still be made, and the whole record is checked, not just
    // one category.
    CloseInstrument();
    ASSERT_FALSE(AnalyticsHelper::IsRunning());
    TorvaTest::ClearRecordedHits();
    VObjectRef<Engine> engine = NewEngine(0);
    AddLayer(*engine->GetPadPtr(0), 0, "/s/a.wav");
    AnalyticsHelper::LogEngineInfo(engine);
    AnalyticsHelper::LogKitInfo(engine);
    AnalyticsHelper::LogPatternInfo(MakeRef<StepPattern>());
    EXPECT_TRUE(TorvaTest::RecordedHits().empty());
}

// --- through the instrument's own saves

namespace {

// The file a save is writing, and whether it already existed when a
// statistics hit went.
std::string g_savingTo;
std::atomic<int> g_hitsAfterTheFile{0};

// Called for each hit as it is recorded, which makes the order of report and write visible: a save
// that wrote its file first would find it here and raise the counter. Hits outside the save
// categories may go at any time and are not counted.
void NoteWhetherTheFileExists(const TorvaTest::RecordedHit& hit)
{
    if (hit.category.rfind("data.save-", 0) == 0 && fs::exists(g_savingTo)) ++g_hitsAfterTheFile;
}

struct Save
{
    const char* category;
    const char* label;
    // The kit row has 64 because every pad sends num-layers-used without a prefix. The other rows
    // name a label sent once; for an engine that cannot be num-patterns-used, which appears twice.
    // The mappings row holds only while exactly one binding exists.
    size_t times; // how often one report sends that label
    const char* file;
    std::function<bool(Torva&, const SString&)> run;
};

const Save kSaves[] = {
    {"data.save-preset-detailed", "tempo", 1, "p.torvapreset",
     [](Torva& t, const SString& p) { return t.SerializeCurrentState(p); }},
    {"data.save-engine-detailed", "engine0.enabled", 1, "e.torvaengine",
     [](Torva& t, const SString& p) { return t.SerializeCurrentEngine(p); }},
    {"data.save-kit-detailed", "num-layers-used", 64, "k.torvakit",
     [](Torva& t, const SString& p) { return t.SerializeCurrentKit(p); }},
    {"data.save-pad-detailed", "enabled", 1, "d.torvapad",
     [](Torva& t, const SString& p) { return t.SerializeCurrentPad(p); }},
    {"data.save-pattern-bank-detailed", "num-patterns-used", 1, "b.torvabank",
     [](Torva& t, const SString& p) { return t.SerializeCurrentPatternBank(p); }},
    {"data.save-pattern-detailed", "num-steps-used", 1, "s.torvapattern",
     [](Torva& t, const SString& p) { return t.SerializeCurrentPattern(p); }},
    {"data.save-mappings-detailed", "mapping.midi-channel", 1, "m.torvabinding",
     [](Torva& t, const SString& p) { return t.SerializeBindingMap(p, false); }},
};

size_t Count(const Hits& hits, const std::string& label)
{
    return static_cast<size_t>(std::count_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.first == label; }));
}

} // namespace

TEST_F(SaveStatistics, EverySaveReportsOnceBeforeItsFileExistsAndAFailedWriteStillReportsAndFails)
{
    AddLayer(*m_torva->GetEngine(0)->GetPadPtr(0), 0, "/s/kick.wav");
    m_torva->GetBindingMap()->RemoveAllBindings();
    AddBinding(0, 10, "Engine 1/Gain", "Gain", Binding::kContinuous, 0);
    // HOME must be set, since a path cannot be built from a null pointer. The files must also not
    // exist beforehand, or every hit of the first pass would look as if it came after the write.
    const fs::path folder = fs::path(std::getenv("HOME")) / "statistics";
    fs::create_directories(folder);
    // Not a folder at all: no write can succeed there, not even for root.
    const fs::path blocked = folder / "a-file";
    // The temporary stream is destroyed at the end of the statement, so the file is on disk before
    // the first save tries to use it as a folder.
    std::ofstream(blocked) << "x";
    TorvaTest::SetRecordHook(&NoteWhetherTheFileExists);
    for (const Save& save : kSaves)
    {
        SCOPED_TRACE(save.category);
        for (const bool writable : {true, false})
        {
            SCOPED_TRACE(writable ? "writable" : "blocked");
            // The hook reads this path, so it has to be set before the save runs. In the blocked
            // pass it lies below a regular file, where fs::exists answers false.
            g_savingTo = ((writable ? folder : blocked) / save.file).string();
            g_hitsAfterTheFile = 0;
            TorvaTest::ClearRecordedHits();
            EXPECT_EQ(save.run(*m_torva, SString(g_savingTo.c_str())), writable);
            EXPECT_EQ(fs::exists(g_savingTo), writable);
            const Hits hits = HitsOf(save.category);
            // Checked in both passes: a failing write must neither suppress the report nor cause a
            // second one.
            EXPECT_EQ(Count(hits, save.label), save.times);
            EXPECT_EQ(g_hitsAfterTheFile.load(), 0) << "every statistics hit goes before the write";
        }
    }
}

TEST_F(SaveStatistics, APresetSaveBesideARunningAudioThreadReadsTheModelAsTheSaveDoes)
{
    // The model is complete before the audio thread starts, so during the saves the test itself
    // changes nothing in it.
    for (unsigned p = 0; p < 8; ++p)
    {
        Layer& layer = AddLayer(*m_torva->GetEngine(0)->GetPadPtr(p), 0, "/s/kick.wav");
        PutEffect(layer.GetEffectChain(), 0, Effect::kGain);
    }
    const std::string path = (fs::path(std::getenv("HOME")) / "running.torvapreset").string();
    StartAudio();
    for (int i = 0; i < 5; ++i)
    {
        // Needed in each round because the check below reads by position; without it, index 2
        // would keep showing the first save's hit.
        TorvaTest::ClearRecordedHits();
        ASSERT_TRUE(m_torva->SerializeCurrentState(SString(path.c_str())));
        // The third hit, after tempo and num-engines-used. Using at() turns a report that is too
        // short into a test failure instead of a read past the end.
        EXPECT_EQ(HitsOf("data.save-preset-detailed").at(2), (Hit{"num-pads-used", 8}));
    }
    StopAudio();
}

TEST_F(SaveStatistics, BindingTextsWithAmpersandsAndEqualsArriveIntactAtTheServer)
{
    TestTools::LoopbackServer server;
    VFoundation::VRegistry torva{"com.Vendrasil.Torva2"};
    // The address must be in place before the save, so that the hits queued by it go to the local
    // server.
    torva.WriteStringForKey("AnalyticsBatchURL", server.URL("/batch").c_str());
    m_torva->GetBindingMap()->RemoveAllBindings();
    AddBinding(4, 20, "Fx&Mix=1/Send", "A=B&C", Binding::kContinuous, 0);
    const std::string path = (fs::path(std::getenv("HOME")) / "amp.torvabinding").string();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(path.c_str()), false));
    // Has to come before the requests are read, as the bindings hits may still be waiting in the
    // queue until then.
    CloseInstrument(); // posts what is queued
    torva.WriteStringForKey("AnalyticsBatchURL", "");

    std::vector<std::string> actions;
    // Each request body can carry several hits, one per line, so the number of requests does not
    // matter, only the order of the lines.
    for (const TestTools::LoopbackServer::Request& request : server.Requests())
    {
        std::stringstream lines(request.body);
        std::string line;
        while (std::getline(lines, line))
        {
            std::string category, action;
            std::stringstream fields(line);
            std::string pair;
            // Fields are split at "&" before anything is decoded. Decoding first would turn the
            // escaped "&" in "Fx&Mix=1/Send" back into a separator and cut the action short.
            while (std::getline(fields, pair, '&'))
            {
                // Only the first "=" separates key and value. If a field has none, npos + 1 wraps
                // to 0 and the whole field serves as both key and value, so it is ignored unless
                // it is exactly "ec" or "ea".
                const size_t equals = pair.find('=');
                const std::string value = TestTools::PercentDecode(pair.substr(equals + 1));
                if (pair.substr(0, equals) == "ec") category = value;
                if (pair.substr(0, equals) == "ea") action = value;
            }
            if (category == "zerm.app.Torva2:data.save-mappings-detailed") actions.push_back(action);
        }
    }
    // On the wire a number is joined to its label, as in "mapping.midi-channel=5" for channel 4,
    // while a hit with value -1 sends the label alone.
    EXPECT_EQ(actions, (std::vector<std::string>{"mapping.midi-channel=5", "mapping.cc-index=20",
                                                 "mapping.target-path:Fx&Mix=1/Send", "mapping.target-name:A=B&C",
                                                 "mapping.type:Continuous"}));
}
