// The voice manager heard through the render host: states built in the test
// on the render loop's own instance, handed back through the host chunk, WAV
// fixtures written at test time, and each case one render of MIDI events.
#include "Engine.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EffectProbeNode.h"
#include "EngineState.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "RenderTestSupport.h"
#include "TorvaVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TorvaRender::MidiEvent;
using TorvaTest::Aux;
using TorvaTest::kFullVelocity;
using TorvaTest::Note;
using TorvaTest::NoticeCounter;
using TorvaTest::Peak;
using TorvaTest::RealtimeGuard;
using TorvaTest::Sub;
using VFoundation::MakeRef;
using VFoundation::VObjectRef;

constexpr int kRate = TorvaTest::kRenderRate;

class VoiceRender : public TorvaTest::RenderTest
{
};

// Which of the four layers (on sub outputs 1 to 4, pairs 1 to 4) sounded
// during the note at `at`: bit k for layer k.
unsigned LayersHeard(const TorvaRender::RenderResult& r, int64_t at)
{
    unsigned heard = 0;
    for (int k = 0; k < 4; ++k)
        if (Peak(r, 2 * (k + 1), at + 64, at + 900) > 0.01f) heard |= 1u << k;
    return heard;
}

// --- layer choice

TEST_F(VoiceRender, EachPadLayerModeAndForcedLayerChoosesItsLayers)
{
    constexpr int64_t kGap = 2000;
    struct Case
    {
        const char* name;
        Pad::EPadLayerMode mode;
        float forced; // the live step's ForcedLayer value; 0 none
        bool fallThrough;
        int velocities[4];
        unsigned expected[4];
    };
    const Case cases[] = {
        {"all layers", Pad::kAllLayers, 0.0f, false, {127, 127, 127, 127}, {15, 15, 15, 15}},
        {"velocity split", Pad::kVelocitySplit, 0.0f, false, {10, 40, 70, 120}, {1, 2, 4, 8}},
        {"round robin", Pad::kRoundRobin, 0.0f, false, {127, 127, 127, 127}, {1, 2, 4, 8}},
        {"round robin with reset", Pad::kRoundRobinReset, 0.0f, false, {127, 127, 127, 127}, {1, 2, 4, 8}},
        {"forced slot 2", Pad::kAllLayers, 3.5f / 8.0f, false, {127, 127, 127, 127}, {4, 4, 4, 4}},
        {"forced empty slot, no fall-through", Pad::kAllLayers, 6.5f / 8.0f, false, {127, 127, 127, 127},
         {0, 0, 0, 0}},
        {"forced empty slot falls through", Pad::kAllLayers, 6.5f / 8.0f, true, {127, 127, 127, 127},
         {15, 15, 15, 15}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(4 * kGap);
        const VObjectRef<AudioFile> file = Wav(1000, 0.5f);
        for (int k = 0; k < 4; ++k)
            AddLayer(0, 0, k, file, static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + k));
        Pad& pad = *T().GetPadPtr(0, 0);
        pad.SetLayerMode(c.mode);
        pad.AutoVelocitySplit();
        Voices().SetForcedLayersFallThrough(c.fallThrough);
        Voices().SetDummyStepGraphValue(Step::ForcedLayer, c.forced, 0, 0);
        std::vector<MidiEvent> events;
        for (int i = 0; i < 4; ++i) events.push_back(Note(i * kGap, 0, c.velocities[i]));
        const TorvaRender::RenderResult r = Render(events);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(LayersHeard(r, i * kGap), c.expected[i]) << "note " << i;
    }
}

// Hits that overlap mix linearly: the render of all of them is the sum of
// each rendered alone, sample for sample, within float rounding. A read that
// drifts between frames or an envelope that depends on the other voices would
// break it.
TEST_F(VoiceRender, SeveralHitsRenderAsTheExactSumOfEachRenderedAlone)
{
    constexpr int64_t kLength = 6000;
    Open(kLength);
    // Four decaying noise bursts of different lengths, one per pad.
    std::vector<std::vector<float>> files;
    uint32_t seed = 12345;
    for (int pad = 0; pad < 4; ++pad)
    {
        std::vector<float> frames(static_cast<size_t>(1500 + 700 * pad));
        for (size_t i = 0; i < frames.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            frames[i] = noise * std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(frames.size()));
        }
        AddLayer(0, pad, 0, Fixture("hit" + std::to_string(pad) + ".wav", frames));
        files.push_back(std::move(frames));
    }
    // Offsets inside blocks of 256 and overlapping tails, velocities apart.
    const std::vector<MidiEvent> hits = {Note(37, 0, 127), Note(300, 1, 90), Note(301, 2, 64), Note(1100, 3, 33)};
    const TorvaRender::RenderResult together = Render(hits);
    std::vector<TorvaRender::RenderResult> alone;
    for (const MidiEvent& hit : hits) alone.push_back(Render({hit}));

    // Each hit alone is its file at one gain per channel, sample for sample
    // after the attack ramp: a read that drifts between frames interpolates.
    for (size_t h = 0; h < hits.size(); ++h)
    {
        const std::vector<float>& file = files[h];
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE(::testing::Message() << "hit " << h << " channel " << channel);
            const std::vector<float>& out = alone[h].channels[static_cast<size_t>(channel)];
            ASSERT_EQ(out.size(), static_cast<size_t>(kLength));
            const auto first = std::find_if(out.begin(), out.end(), [](float v) { return v != 0.0f; });
            ASSERT_NE(first, out.end());
            const size_t onset = static_cast<size_t>(first - out.begin());
            const size_t loudest = static_cast<size_t>(
                std::max_element(file.begin() + 8, file.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                file.begin());
            const double gain = double(out[onset + loudest]) / file[loudest];
            ASSERT_GT(std::fabs(gain), 0.01);
            for (size_t k = 3; k + 40 < file.size(); ++k)
                ASSERT_NEAR(out[onset + k], gain * file[k], 1e-6 * std::fabs(gain) + 1e-9) << "frame " << k;
        }
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE(channel);
        ASSERT_EQ(together.channels[static_cast<size_t>(channel)].size(), static_cast<size_t>(kLength));
        int overlapping = 0;
        for (int64_t i = 0; i < kLength; ++i)
        {
            double sum = 0.0, magnitude = 0.0;
            int sounding = 0;
            for (const TorvaRender::RenderResult& one : alone)
            {
                const std::vector<float>& samples = one.channels[static_cast<size_t>(channel)];
                const double v = samples.empty() ? 0.0 : samples[static_cast<size_t>(i)];
                sum += v;
                magnitude += std::fabs(v);
                sounding += v != 0.0;
            }
            overlapping += sounding > 1;
            const double got = together.channels[static_cast<size_t>(channel)][static_cast<size_t>(i)];
            ASSERT_NEAR(got, sum, 4.0 * 1.2e-7 * magnitude + 1e-9) << "sample " << i;
        }
        EXPECT_GT(overlapping, 2000) << "the hits must overlap for the sum to mean anything";
    }
}

TEST_F(VoiceRender, RandomLayersAreOnePerNoteAndRepeatWithTheSeed)
{
    std::vector<unsigned> picks[2];
    for (auto& pick : picks)
    {
        Open(16 * 2000, 256, 1234u);
        const VObjectRef<AudioFile> file = Wav(1000, 0.5f);
        for (int k = 0; k < 4; ++k)
            AddLayer(0, 0, k, file, static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + k));
        T().GetPadPtr(0, 0)->SetLayerMode(Pad::kRandom);
        std::vector<MidiEvent> events;
        for (int i = 0; i < 16; ++i) events.push_back(Note(i * 2000, 0));
        const TorvaRender::RenderResult r = Render(events);
        for (int i = 0; i < 16; ++i)
        {
            const unsigned heard = LayersHeard(r, i * 2000);
            EXPECT_EQ(std::popcount(heard), 1) << "note " << i;
            pick.push_back(heard);
        }
        m_loop.reset();
    }
    EXPECT_EQ(picks[0], picks[1]) << "the seed fixes the draws";
    EXPECT_GT(std::count(picks[0].begin(), picks[0].end(), picks[0][0]), 0);
    EXPECT_LT(std::count(picks[0].begin(), picks[0].end(), picks[0][0]), 16) << "not always the same layer";
}

// --- pools and stealing

TEST_F(VoiceRender, The129thNormalVoiceStealsTheOldestAndTimeStretchVoicesStealAmongThemselves)
{
    Open(2048);
    const VObjectRef<AudioFile> file = Wav(48000, 0.1f);
    // Pads 0 .. 62 start two voices each, pad 63 one: 126 voices, then pad
    // 63 twice more reaches 128 and one more steals.
    std::vector<MidiEvent> events;
    for (int pad = 0; pad < 64; ++pad)
    {
        AddLayer(0, pad, 0, file).SetLayerCutMode(Layer::NotCut);
        if (pad < 63) AddLayer(0, pad, 1, file).SetLayerCutMode(Layer::NotCut);
    }
    // Pad 1's two time-stretched layers on engine 1, played 9 times: 18 voices
    // of the 16.
    for (int slot = 0; slot < 2; ++slot)
    {
        Layer& layer = AddLayer(1, 1, slot, file);
        layer.SetLayerCutMode(Layer::NotCut);
        layer.SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
    }
    for (int pad = 0; pad < 63; ++pad) events.push_back(Note(pad, pad));
    for (int i = 0; i < 3; ++i) events.push_back(Note(100 + i, 63));
    for (int i = 0; i < 9; ++i) events.push_back({200 + i, 0x91, 37, 127});
    NoticeCounter stolen(MessageType::e_updateVoiceStolen);
    Listen(stolen);
    Render(events);
    StopListening(stolen);

    const VoiceHandler& normal = Voices().GetNormalPool();
    const VoiceHandler& stretch = Voices().GetTimeStretchPool();
    EXPECT_EQ(normal.GetPlayingList().Size(), 128u);
    EXPECT_EQ(normal.GetFreeList().Size(), 0u);
    EXPECT_EQ(stretch.GetPlayingList().Size(), 16u);
    EXPECT_EQ(Voices().GetSortedVoices().size(), 144u);
    bool firstVoiceLeft = false, secondVoiceLeft = false;
    int pad63 = 0, engine1 = 0;
    for (const TorvaVoice* v : Voices().GetSortedVoices())
    {
        if (v->GetEngine() == 0 && v->GetPad() == 0) (v->GetLayerIndex() == 0 ? firstVoiceLeft : secondVoiceLeft) = true;
        if (v->GetEngine() == 0 && v->GetPad() == 63) ++pad63;
        if (v->GetEngine() == 1)
        {
            ++engine1;
            EXPECT_TRUE(v->IsTimeStretchVoice());
        }
    }
    EXPECT_FALSE(firstVoiceLeft) << "the oldest voice was stolen";
    EXPECT_TRUE(secondVoiceLeft) << "every other voice plays on";
    EXPECT_EQ(pad63, 3);
    EXPECT_EQ(engine1, 16);
    EXPECT_EQ(stolen.count.load(), 1 + 2) << "one notice per steal";
}

// --- cut groups

TEST_F(VoiceRender, CutGroupsFadeTheCutVoiceFromItsNextChunk)
{
    constexpr int64_t kSecond = 1000; // inside the fourth sub-block (992 .. 1024)
    struct Case
    {
        const char* name;
        int cutMode;
        int secondPad;
        bool cut;
    };
    const Case cases[] = {
        {"not cut", Layer::NotCut, 0, false},
        {"by self", Layer::BySelf, 0, true},
        {"by pad", Layer::ByPad, 0, true},
        {"by other pads: same pad", Layer::ByOtherPads, 0, false},
        {"by other pads", Layer::ByOtherPads, 1, true},
        {"by type: same group of four", Layer::ByType, 3, true},
        {"by type: another group", Layer::ByType, 4, false},
        {"engine group 1", Layer::ByEngineGroup1, 1, true},
        {"global group 3", Layer::ByGlobalGroup3, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(4096, 64);
        const VObjectRef<AudioFile> file = Wav(48000, 0.25f);
        AddLayer(0, 0, 0, file).SetLayerCutMode(c.cutMode);
        if (c.secondPad != 0) AddLayer(0, c.secondPad, 0, file).SetLayerCutMode(c.cutMode);
        const TorvaRender::RenderResult r = Render({Note(0, 0), Note(kSecond, c.secondPad)});
        // Both sound through the cut voice's current sub-block.
        const float single = Peak(r, 0, 500, 900);
        ASSERT_GT(single, 0.1f);
        EXPECT_NEAR(Peak(r, 0, kSecond + 2, 1024), 2.0f * single, 1e-3f) << "the cut waits for the next chunk";
        const float after = Peak(r, 0, 1024 + 260, 2000);
        EXPECT_NEAR(after, c.cut ? single : 2.0f * single, 1e-3f) << "gone 250 samples later, or still there";
    }
}

// --- kills and tails

TEST_F(VoiceRender, AKilledVoiceKeepsItsChainRingingUntilTheTailIsSilent)
{
    // The voice's state after every block of 256.
    class StateLog final : public TorvaRender::BlockGuard
    {
    public:
        explicit StateLog(VoiceManager& voices) : m_voices(voices) {}
        void BlockStarts() noexcept override {}
        void BlockEnded() noexcept override
        {
            const auto& list = m_voices.GetSortedVoices();
            states.push_back(list.empty() ? TorvaVoice::kFree : list[0]->GetVoiceState());
        }
        std::vector<TorvaVoice::VoiceState> states;

    private:
        VoiceManager& m_voices;
    };
    for (bool delay : {false, true})
    {
        SCOPED_TRACE(delay ? "a delay on the layer" : "no tail");
        Open(48000);
        Layer& layer = AddLayer(0, 0, 0, Wav(480, 0.5f));
        int tail = 0;
        if (delay)
        {
            auto effect = MakeRef<Effect>(T().GetSongInfo());
            effect->SetEffect(Effect::kDelay, T().GetSongInfo(), true);
            EffectChain::EffectRef in = effect, out;
            layer.GetEffectChain().SetEffect(0, in, out);
            tail = layer.GetEffectChain().GetLengthOfTail();
            ASSERT_GT(tail, 3000);
        }
        StateLog log(Voices());
        log.states.reserve(256);
        m_loop->SetBlockGuard(&log);
        const TorvaRender::RenderResult r = Render({Note(1024, 0)});
        m_loop->SetBlockGuard(nullptr);
        ASSERT_GT(Peak(r, 0, 1024, 1500), 0.1f);
        // The voice ends with its sample (block 5); a killed voice's chain
        // still runs, so only then does anything sound later.
        EXPECT_EQ(Peak(r, 0, 2000, 3000) > 1e-3f, delay);
        EXPECT_EQ(log.states[4], TorvaVoice::kPlaying);
        // Counted down once at each of the layer, pad and engine stages it
        // closes, then freed in the first silent sub-block.
        const auto freed = static_cast<int>(std::find(log.states.begin() + 4, log.states.end(), TorvaVoice::kFree) -
                                            log.states.begin());
        if (!delay)
        {
            EXPECT_LE(freed, 6) << "no tail: freed as soon as it is silent";
            continue;
        }
        EXPECT_EQ(log.states[6], TorvaVoice::kKilled);
        EXPECT_GE(freed * 256, 1024 + 480 + tail / 3 - 256);
        EXPECT_LT(freed, static_cast<int>(log.states.size())) << "freed once the countdown ran out in a silent sub-block";
        EXPECT_LT(Peak(r, 0, (freed + 1) * 256, 48000), 1e-6f) << "the chain stops with it";
        EXPECT_EQ(Voices().GetNumberOfVoicesPlayingLayer(0, 0, 0), 0);
    }
}

TEST_F(VoiceRender, EachChainRunsOncePerGroupPerSubBlock)
{
    constexpr int kBlocks = 40;
    auto probe = [this](EffectChain& chain) {
        TorvaTest::ProbeSlot slot(Effect::kLimiter, T().GetSongInfo());
        EffectChain::EffectRef in = slot.effect, out;
        chain.SetEffect(0, in, out);
        return slot.first;
    };
    // 128 voices on one layer of one pad.
    {
        Open(32 * kBlocks, 32);
        Layer& layer = AddLayer(0, 0, 0, Wav(48000, 0.001f));
        layer.SetLayerCutMode(Layer::NotCut);
        const TorvaTest::ProbeRef layerProbe = probe(layer.GetEffectChain());
        const TorvaTest::ProbeRef padProbe = probe(T().GetPadPtr(0, 0)->GetEffectChain());
        const TorvaTest::ProbeRef engineProbe = probe(T().GetEngine(0)->GetEffectChain());
        std::vector<MidiEvent> events(128, Note(0, 0));
        Render(events, false);
        ASSERT_EQ(Voices().GetNormalPool().GetPlayingList().Size(), 128u);
        EXPECT_EQ(layerProbe->blocks, kBlocks);
        EXPECT_EQ(padProbe->blocks, kBlocks);
        EXPECT_EQ(engineProbe->blocks, kBlocks);
    }
    // One voice on each of 64 pads of two engines.
    {
        Open(32 * kBlocks, 32);
        const VObjectRef<AudioFile> file = Wav(48000, 0.001f);
        std::vector<TorvaTest::ProbeRef> probes;
        std::vector<MidiEvent> events;
        for (int e = 0; e < 2; ++e)
        {
            probes.push_back(probe(T().GetEngine(e)->GetEffectChain()));
            for (int p = 0; p < 64; ++p)
            {
                probes.push_back(probe(AddLayer(e, p, 0, file).GetEffectChain()));
                probes.push_back(probe(T().GetPadPtr(e, p)->GetEffectChain()));
                events.push_back({0, static_cast<unsigned char>(0x90 + e), static_cast<unsigned char>(36 + p), 127});
            }
        }
        Render(events, false);
        ASSERT_EQ(Voices().GetSortedVoices().size(), 128u);
        for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i]->blocks, kBlocks) << "probe " << i;
    }
}

// --- the other notes

TEST_F(VoiceRender, APadWithoutLayersStillSendsItsNoteToMIDIOut)
{
    Open(8192);
    const TorvaRender::RenderResult r = Render({Note(100, 5, 90)});
    std::vector<MidiEvent> notes;
    for (const MidiEvent& e : r.midiOut)
        if ((e.status & 0xE0) == 0x80) notes.push_back(e);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].sample, 100);
    EXPECT_EQ(notes[0].status, 0x90);
    EXPECT_EQ(notes[0].data1, 41);
    EXPECT_EQ(notes[0].data2, 90);
    EXPECT_EQ(notes[1].status, 0x80);
    EXPECT_EQ(notes[1].data1, 41);
    EXPECT_EQ(notes[1].sample, 100 + 6000) << "one step of the pattern: a sixteenth at 120 BPM";
    EXPECT_TRUE(Voices().GetSortedVoices().empty()) << "no voice";
}

TEST_F(VoiceRender, PlayingThePreviewedFileFadesThePreviewOutOver32Samples)
{
    Open(4096, 64);
    const VObjectRef<AudioFile> file = Wav(48000, 0.5f);
    AddLayer(0, 0, 0, file);
    T().PostMessageToSynthImmediate(MessageType::e_setPreviewOutputLocation, -1, -1, -1, -1, -1, -1,
                                    static_cast<int>(AudioOutputs::kSubOutput1), 0, 0);
    const std::vector<unsigned char> chunk = m_loop->Host().GetChunk(false);
    std::string error;
    ASSERT_TRUE(m_loop->SetState(chunk, &error)) << error;
    Voices().StartPreviewVoice(file, AudioFileMarkers(0, file->GetNumberOfFrames()), false, AudioFileMarkers());
    const TorvaRender::RenderResult r = Render({Note(1000, 0)}, false);
    ASSERT_FALSE(r.channels[2].empty()) << "the preview plays on sub output 1";
    // The fade starts with the note's request, in the sub-block its block
    // begins with, and is over 32 samples later.
    const std::vector<float>& preview = r.channels[2];
    const float level = preview[900];
    ASSERT_GT(level, 0.1f);
    int64_t fadeStart = 900;
    while (fadeStart < 1000 && std::fabs(preview[static_cast<size_t>(fadeStart)] - level) < 1e-6f) ++fadeStart;
    EXPECT_EQ(fadeStart, 961) << "the first faded sample: the block starts at 960";
    EXPECT_GT(std::fabs(preview[static_cast<size_t>(fadeStart + 20)]), 0.0f) << "still fading";
    EXPECT_EQ(Peak(r, 2, fadeStart + 32, 4096), 0.0f);
    EXPECT_EQ(Voices().GetPreviewVoice().GetVoiceState(), TorvaVoice::kFree);
}

// --- routing

TEST_F(VoiceRender, RoutingReachesParentMasterSubOutputsAndAuxBuses)
{
    struct Case
    {
        const char* name;
        AudioOutputs::EAudioOutputs layer, pad, engine;
        int pair; // where the note is heard; -1 nowhere
    };
    const Case cases[] = {
        {"parents to master", AudioOutputs::kParent, AudioOutputs::kParent, AudioOutputs::kParent, 0},
        {"layer to sub output 3", Sub(3), AudioOutputs::kParent, AudioOutputs::kParent, 3},
        {"pad to sub output 5", AudioOutputs::kParent, Sub(5), AudioOutputs::kMaster, 5},
        {"engine to sub output 2", AudioOutputs::kParent, AudioOutputs::kParent, Sub(2), 2},
        {"layer to master past its pad", AudioOutputs::kMaster, Sub(5), AudioOutputs::kParent, 0},
        {"sub output 32 is heard as master", AudioOutputs::kSubOutput32, AudioOutputs::kParent, AudioOutputs::kParent,
         0},
        {"engine to aux 2, then to master", AudioOutputs::kParent, AudioOutputs::kParent, Aux(2), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(2048);
        AddLayer(0, 0, 0, Wav(48000, 0.25f), c.layer);
        T().GetPadPtr(0, 0)->SetOutputLocation(c.pad);
        T().GetEngine(0)->SetOutputLocation(c.engine);
        if (c.engine == Aux(2)) T().GetGlobalAux(1)->SetOutputLocation(AudioOutputs::kMaster);
        const TorvaRender::RenderResult r = Render({Note(0, 0)});
        for (int pair = 0; pair < 32; ++pair)
            EXPECT_EQ(Peak(r, 2 * pair, 256, 2048) > 0.1f, pair == c.pair) << "pair " << pair;
        if (c.pair >= 0)
        {
            EXPECT_NEAR(Peak(r, 2 * c.pair, 256, 2048), 0.25f * kFullVelocity, 1e-4f) << "at unity";
        }
    }
}

// Each pad's bus is added into its target and cleared: into the engine's,
// past it to a sub output or the master, after a chain, or not at all when
// muted or another is soloed, whatever the sub-block's length. Levels are powers of two, so each
// output is its exact sum (at the voices' gain); pad 1 plays two notes, its
// bus added into an engine bus already written.
TEST_F(VoiceRender, PadsOfAnEngineSumIntoWhereverEachIsRoutedAtAnySubBlockLength)
{
    constexpr int64_t kLength = 2048;
    constexpr int kNaNAt = 700;
    const float levels[4] = {0.25f, 0.125f, 0.0625f, 0.03125f};
    struct Case
    {
        const char* name;
        std::array<AudioOutputs::EAudioOutputs, 4> pads;
        int chainPad, mutedPad, soloedPad, nanPad;
        float master, sub3; // each pad's heard level summed, pad `chainPad`'s doubled
    };
    const auto P = AudioOutputs::kParent;
    const auto M = AudioOutputs::kMaster;
    const Case cases[] = {
        {"all to their engine", {P, P, P, P}, -1, -1, -1, -1, 0.59375f, 0.0f},
        {"pad 1 to sub output 3, pad 2 to the master", {P, Sub(3), M, P}, -1, -1, -1, -1, 0.34375f, 0.25f},
        {"pads 0 and 1 to sub output 3", {Sub(3), Sub(3), P, P}, -1, -1, -1, -1, 0.09375f, 0.5f},
        {"pad 2 through a chain", {P, P, P, P}, 2, -1, -1, -1, 0.65625f, 0.0f},
        {"pad 1's two voices through a chain", {P, P, P, Sub(3)}, 1, -1, -1, -1, 0.8125f, 0.03125f},
        {"pad 3 muted", {P, P, P, P}, -1, 3, -1, -1, 0.5625f, 0.0f},
        {"pad 0 muted", {P, P, P, P}, -1, 0, -1, -1, 0.34375f, 0.0f},
        {"pad 2 soloed, pad 1 on sub output 3", {P, Sub(3), P, P}, -1, -1, 2, -1, 0.0625f, 0.0f},
        {"pad 1 soloed", {P, P, P, P}, -1, -1, 1, -1, 0.25f, 0.0f},
        {"a NaN in pad 2's bus", {P, P, P, P}, -1, -1, -1, 2, 0.59375f, 0.0f},
    };
    // Each pad's file, and pad 2's with a NaN: written once, loaded by each instance.
    std::vector<std::string> paths;
    for (int pad = 0; pad < 5; ++pad)
    {
        std::vector<float> frames(48000, levels[pad == 4 ? 2 : pad]);
        if (pad == 4) frames[kNaNAt] = std::numeric_limits<float>::quiet_NaN();
        paths.push_back(VoicePlaybackTest::MakeFloatWav("pad" + std::to_string(pad) + ".wav", frames, 1, kRate));
    }
    for (const int block : {32, 48, 100, 512})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.name << ", blocks of " << block);
            Open(kLength, block);
            for (int pad = 0; pad < 4; ++pad)
            {
                const std::string& path = paths[static_cast<size_t>(pad == c.nanPad ? 4 : pad)];
                const VObjectRef<AudioFile> file =
                    T().GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false);
                ASSERT_TRUE(file && file->HasAudioBuffer());
                AddLayer(0, pad, 0, file).SetLayerCutMode(Layer::NotCut);
                T().GetPadPtr(0, pad)->SetOutputLocation(c.pads[static_cast<size_t>(pad)]);
            }
            // The slot mixes half the dry signal in: a probe of gain 3 doubles.
            TorvaTest::ProbeSlot doubling(Effect::kLimiter, T().GetSongInfo(), 3.0f);
            if (c.chainPad >= 0)
            {
                EffectChain::EffectRef in = doubling.effect, out;
                T().GetPadPtr(0, c.chainPad)->GetEffectChain().SetEffect(0, in, out);
            }
            if (c.mutedPad >= 0) T().SetPadMuteStatus(c.mutedPad, 0, true);
            if (c.soloedPad >= 0) T().SetPadSoloStatus(c.soloedPad, 0, true);
            // Pad 3 starts inside a block: the sub-blocks split there.
            const std::vector<MidiEvent> notes = {Note(0, 0), Note(0, 1), Note(0, 1), Note(0, 2), Note(77, 3)};
            RealtimeGuard guard("pads routed to their targets");
            m_loop->SetBlockGuard(&guard);
            const TorvaRender::RenderResult r = Render(notes, false);
            m_loop->SetBlockGuard(nullptr);
            EXPECT_GT(guard.blocks, 0);
            ASSERT_EQ(r.channels.size(), 64u);
            for (int pair = 0; pair < 32; ++pair)
                for (int side = 0; side < 2; ++side)
                {
                    const std::vector<float>& out = r.channels[static_cast<size_t>(2 * pair + side)];
                    const float expected = pair == 0 ? c.master : pair == 3 ? c.sub3 : 0.0f;
                    int nans = 0;
                    for (int64_t i = 256; i < kLength; ++i)
                    {
                        const float v = out.empty() ? 0.0f : out[static_cast<size_t>(i)];
                        if (std::isnan(v))
                        {
                            // The voice's read may reach a few frames round it.
                            ++nans;
                            ASSERT_LE(std::abs(i - kNaNAt), 8) << "pair " << pair << ": the NaN stays where it was read";
                            continue;
                        }
                        ASSERT_NEAR(v, expected * kFullVelocity, 1e-4f * (expected + 0.01f))
                            << "pair " << pair << " side " << side << " frame " << i;
                    }
                    if (c.nanPad < 0 || pair != 0) EXPECT_EQ(nans, 0) << "pair " << pair;
                    else EXPECT_GT(nans, 0) << "the NaN reaches the master";
                }
        }
}

TEST_F(VoiceRender, SendsTapBeforeOrAfterTheFaderAndMuteAndSoloRules)
{
    struct Case
    {
        const char* name;
        bool preFade, padMuted, auxSoloed, engineSoloed, masterMuted;
        float master, aux; // peaks on the master pair and on aux 1's sub output 4
    };
    // Layer gain 0.5 (amplitude 0.25), send 1.0 into aux 1, which goes to sub output 4.
    const Case cases[] = {
        {"post-fade", false, false, false, false, false, 0.25f * 0.25f, 0.25f * 0.25f},
        {"pre-fade", true, false, false, false, false, 0.25f * 0.25f, 0.25f},
        {"pad muted: its layers may not sound, sends included", false, true, false, false, false, 0.0f, 0.0f},
        {"aux soloed: an unsoloed engine is not routed", false, false, true, false, false, 0.0f, 0.25f * 0.25f},
        {"aux and engine soloed", false, false, true, true, false, 0.25f * 0.25f, 0.25f * 0.25f},
        {"master mute is ignored", false, false, false, false, true, 0.25f * 0.25f, 0.25f * 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(2048);
        Layer& layer = AddLayer(0, 0, 0, Wav(48000, 0.25f));
        layer.SetLayerParameter(Layer::Gain, 0.5f, Defines::ActualParameter);
        layer.SetAuxSend(0, 1.0f, Defines::ActualParameter);
        GlobalAux& aux = *T().GetGlobalAux(0);
        aux.SetPreFade(c.preFade);
        aux.SetOutputLocation(Sub(4));
        aux.SetSoloStatus(c.auxSoloed);
        T().GetPadPtr(0, 0)->SetMuteStatus(c.padMuted);
        T().GetEngine(0)->SetSoloStatus(c.engineSoloed);
        T().GetMasterChannel()->SetMuteStatus(c.masterMuted);
        const TorvaRender::RenderResult r = Render({Note(0, 0)});
        EXPECT_NEAR(Peak(r, 0, 512, 2048), c.master * kFullVelocity, 1e-4f);
        EXPECT_NEAR(Peak(r, 8, 512, 2048), c.aux * kFullVelocity, 1e-4f);
    }
}

TEST_F(VoiceRender, TheMasterPitchMovesEveryVoiceInWholeSemitones)
{
    struct Case
    {
        float pitch;
        int semitones;
    };
    double unchanged = 0.0;
    for (const Case& c : {Case{0.5f, 0}, Case{0.52f, 0}, Case{0.53f, 1}, Case{0.0f, -12}, Case{1.0f, 12}})
    {
        SCOPED_TRACE(c.pitch);
        Open(1024);
        // Frame i holds i / 4096: the output's slope is the playback rate.
        const std::string path =
            VoicePlaybackTest::MakeFloatWav("ramp.wav", VoicePlaybackTest::Ramp(8192, 4096.0f), 1, kRate);
        AddLayer(0, 0, 0, T().GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false));
        T().GetMasterChannel()->SetPitch(c.pitch);
        const TorvaRender::RenderResult r = Render({Note(0, 0)});
        const std::vector<float>& out = r.channels[0];
        ASSERT_GT(out.size(), 600u);
        const double rate = (out[600] - out[500]) * 4096.0 / 100.0;
        if (c.pitch == 0.5f) unchanged = rate;
        EXPECT_NEAR(rate / unchanged, std::pow(2.0, c.semitones / 12.0), 1e-4);
    }
}

// --- what the editor reads

TEST_F(VoiceRender, TheEditorReadsCountsAndPositionsWhileTheVoicesPlay)
{
    Open(48000, 64);
    const VObjectRef<AudioFile> file = Wav(6000, 0.25f);
    for (int pad = 0; pad < 8; ++pad) AddLayer(0, pad, 0, file);
    std::vector<MidiEvent> events;
    for (int i = 0; i < 64; ++i) events.push_back(Note(i * 700, i % 8));
    const std::vector<unsigned char> chunk = m_loop->Host().GetChunk(false);
    std::string error;
    ASSERT_TRUE(m_loop->SetState(chunk, &error)) << error;
    // A file of its own: notes on the previewed file would fade the preview.
    const VObjectRef<AudioFile> previewed = Wav(6000, 0.125f);
    Voices().StartPreviewVoice(previewed, AudioFileMarkers(0, 6000), true, AudioFileMarkers(0, 6000));

    int mostVoices = 0;
    double furthest = 0.0, furthestPreview = 0.0;
    bool sawPreviewFile = false;
    // Every block is followed by a read, so the preview cannot end unseen.
    TorvaTest::EditorPassGuard passes;
    std::thread editor([&] {
        passes.Read([&] {
            for (int pad = 0; pad < 8; ++pad)
            {
                mostVoices = std::max(mostVoices, T().GetNumberOfVoicesPlayingLayer(0, pad, 0));
                void* buffer = nullptr;
                furthest = std::max(furthest, T().GetCurrentEngineAndPadVoicePlaybackPosition(pad, 0, buffer));
            }
            void* buffer = nullptr;
            furthestPreview = std::max(furthestPreview, T().GetPreviewVoicePlaybackPosition(buffer));
            sawPreviewFile = sawPreviewFile || T().GetPreviewAudioFile().get() == previewed.get();
        });
    });
    m_loop->SetBlockGuard(&passes);
    Render(events, false);
    m_loop->SetBlockGuard(nullptr);
    passes.Stop();
    editor.join();
    EXPECT_GE(mostVoices, 1);
    EXPECT_GT(furthest, 0.0);
    EXPECT_GT(furthestPreview, 0.0);
    EXPECT_TRUE(sawPreviewFile);
    void* buffer = reinterpret_cast<void*>(1);
    EXPECT_EQ(T().GetCurrentEngineAndPadVoicePlaybackPosition(64, 0, buffer), 0.0);
    EXPECT_EQ(buffer, reinterpret_cast<void*>(1)) << "out of range leaves the buffer";
}

// A note that sounds through the whole render shows the editor its voice's
// position after every block, further on each time, in the file it reads;
// as the preview voice's does.
TEST_F(VoiceRender, AHeldNoteShowsItsPositionAfterEveryBlock)
{
    constexpr int kBlocks = 40;
    struct Positions final : TorvaRender::BlockGuard
    {
        VoiceManager* voices = nullptr;
        std::vector<double> shown;
        std::vector<void*> buffers;
        std::vector<int> playing;
        void BlockStarts() noexcept override {}
        void BlockEnded() noexcept override
        {
            void* buffer = nullptr;
            shown.push_back(voices->GetCurrentEngineAndPadVoicePlaybackPosition(0, 0, buffer));
            buffers.push_back(buffer);
            playing.push_back(voices->GetNumberOfVoicesPlayingLayer(0, 0, 0));
        }
    };
    struct Case
    {
        int block;
        Layer::LayerPlaybackMode mode;
        bool passThrough;
    };
    for (const Case c : {Case{512, Layer::OneShot, true}, Case{512, Layer::Gated, true}, Case{512, Layer::OneShot, false},
                         Case{64, Layer::OneShot, true}, Case{4096, Layer::Gated, true}})
    {
        SCOPED_TRACE(::testing::Message() << "block " << c.block << " mode " << c.mode << " pass-through "
                                          << c.passThrough);
        Open(int64_t{kBlocks} * c.block, c.block);
        Voices().SetPassThrough(c.passThrough);
        const VObjectRef<AudioFile> file = Wav(2 * kBlocks * c.block, 0.25f);
        AddLayer(0, 0, 0, file).SetLayerPlaybackMode(c.mode);
        Positions positions;
        positions.voices = &Voices();
        positions.shown.reserve(kBlocks + 1);
        positions.buffers.reserve(kBlocks + 1);
        positions.playing.reserve(kBlocks + 1);
        m_loop->SetBlockGuard(&positions);
        Render({Note(3, 0)}, false);
        m_loop->SetBlockGuard(nullptr);
        ASSERT_EQ(positions.shown.size(), static_cast<size_t>(kBlocks));
        for (size_t b = 0; b < positions.shown.size(); ++b)
        {
            SCOPED_TRACE(::testing::Message() << "block " << b);
            EXPECT_EQ(positions.playing[b], 1);
            EXPECT_EQ(positions.buffers[b], file->GetAudioBuffer().get());
            EXPECT_GT(positions.shown[b], b == 0 ? 0.0 : positions.shown[b - 1]);
        }
    }
}

// Meters are measured only where they are kept: every engine, the pads of
// the current engine and the layers of its current pad (a hit pad becomes
// the current one). Read after every block, as the editor's timers do: the
// editor's tick clears them.
TEST_F(VoiceRender, MetersRiseForEveryEngineButForPadsAndLayersOfTheCurrentEngineOnly)
{
    Open(48000, 64);
    ASSERT_EQ(T().GetCurrentEngineIndex(), 0);
    const VObjectRef<AudioFile> file = Wav(6000, 0.25f);
    AddLayer(0, 3, 0, file);
    AddLayer(1, 3, 0, file);
    const std::vector<unsigned char> chunk = m_loop->Host().GetChunk(false);
    std::string error;
    ASSERT_TRUE(m_loop->SetState(chunk, &error)) << error;
    // The highest of each meter over the render: engine, pad, layer.
    auto heard = [&](int engine, const std::vector<MidiEvent>& events) {
        std::array<float, 3> most{};
        TorvaTest::EditorPassGuard passes;
        std::thread editor([&] {
            passes.Read([&] {
                float levels[3][2] = {};
                T().GetEngineOutputLevels(engine, levels[0][0], levels[0][1]);
                T().GetPadOutputLevels(engine, 3, levels[1][0], levels[1][1]);
                T().GetLayerOutputLevels(engine, 3, 0, levels[2][0], levels[2][1]);
                for (int k = 0; k < 3; ++k) most[k] = std::max({most[k], levels[k][0], levels[k][1]});
            });
        });
        m_loop->SetBlockGuard(&passes);
        Render(events, false);
        m_loop->SetBlockGuard(nullptr);
        passes.Stop();
        editor.join();
        return most;
    };
    const std::array<float, 3> other = heard(1, {Note(0, 3, kFullVelocity, 1)});
    EXPECT_GT(other[0], 0.0f);
    EXPECT_EQ(other[1], 0.0f) << "not the current engine";
    EXPECT_EQ(other[2], 0.0f);
    const std::array<float, 3> current = heard(0, {Note(0, 3)});
    ASSERT_EQ(T().GetCurrentPadOfCurrentEngineIndex(), 3);
    EXPECT_GT(current[0], 0.0f);
    EXPECT_GT(current[1], 0.0f);
    EXPECT_GT(current[2], 0.0f);
}

// Nobody reads the engine, pad and layer meters (no editor shows them):
// after a second of frames they are no longer measured, and cleared, so a
// reader that comes back sees no old peak; its first read turns them on again
// for the next sub-block. The switch itself runs under the real-time guard.
TEST_F(VoiceRender, MetersStopWithoutReadersAndComeBackAtTheFirstRead)
{
    constexpr int kBlock = 256;
    constexpr int kReadAt = 240; // blocks: past the second without reads
    Open(260 * kBlock, kBlock);
    AddLayer(0, 3, 0, Wav(2 * kRate, 0.25f));
    class Watch final : public TorvaRender::BlockGuard
    {
    public:
        explicit Watch(Torva& torva) : m_torva(torva) {}
        void BlockStarts() noexcept override { m_check.emplace("meters switched off and on"); }
        void BlockEnded() noexcept override
        {
            m_check.reset();
            // The level as stored, not through the query that marks a read.
            levels.push_back(m_torva.GetEngine(0)->GetEngineState().GetLevel(0));
            metering.push_back(m_torva.GetVoiceManager()->IsMetering());
            if (levels.size() == kReadAt)
            {
                float left = 0.0f, right = 0.0f;
                m_torva.GetEngineOutputLevels(0, left, right);
            }
        }
        std::vector<float> levels;
        std::vector<bool> metering;

    private:
        Torva& m_torva;
        std::optional<TorvaTest::ScopedRealtimeCheck> m_check;
    };
    Watch watch(T());
    watch.levels.reserve(300);
    watch.metering.reserve(300);
    m_loop->SetBlockGuard(&watch);
    const TorvaRender::RenderResult r = Render({Note(0, 3)});
    m_loop->SetBlockGuard(nullptr);
    ASSERT_EQ(watch.levels.size(), 260u);
    ASSERT_GT(Peak(r, 0, 255 * kBlock, 260 * kBlock), 0.1f) << "the note sounds throughout";
    EXPECT_TRUE(watch.metering[0]);
    EXPECT_GT(watch.levels[0], 0.0f) << "measured from the start";
    const auto off = static_cast<int>(std::find(watch.metering.begin(), watch.metering.end(), false) -
                                      watch.metering.begin());
    EXPECT_GE(off, kRate / kBlock - 1) << "off a second of frames after the start";
    EXPECT_LE(off, kRate / kBlock + 1);
    for (int b = off; b < kReadAt; ++b)
    {
        ASSERT_FALSE(watch.metering[static_cast<size_t>(b)]) << "block " << b;
        ASSERT_EQ(watch.levels[static_cast<size_t>(b)], 0.0f) << "cleared and not raised, block " << b;
    }
    EXPECT_TRUE(watch.metering[kReadAt]) << "on again in the block after the read";
    EXPECT_GT(watch.levels[kReadAt], 0.0f);
    EXPECT_TRUE(watch.metering.back()) << "a read less than a second ago keeps them on";
}

// Edits between two blocks, on the render thread: each after its block, and
// `everyBlock` after every block. The blocks run under the real-time guard.
class AtBlocks final : public TorvaRender::BlockGuard
{
public:
    using Edit = std::pair<size_t, std::function<void()>>;
    explicit AtBlocks(std::vector<Edit> edits, std::function<void()> everyBlock = {})
        : m_edits(std::move(edits)), m_everyBlock(std::move(everyBlock))
    {
    }
    void BlockStarts() noexcept override { m_check.emplace("a block between edits"); }
    void BlockEnded() noexcept override
    {
        m_check.reset();
        ++m_blocks;
        for (const Edit& edit : m_edits)
            if (edit.first == m_blocks) edit.second();
        if (m_everyBlock) m_everyBlock();
    }

private:
    std::vector<Edit> m_edits;
    std::function<void()> m_everyBlock;
    size_t m_blocks = 0;
    std::optional<TorvaTest::ScopedRealtimeCheck> m_check;
};

// A chain with nothing in it is not asked about its slots; an effect put into
// it mid-note, on any of the three stages, sounds from that block exactly as
// the same effect switched on there in a chain that held it all along.
TEST_F(VoiceRender, AnEffectPutIntoAnEmptyChainMidNoteSoundsAsOneSwitchedOnThere)
{
    constexpr int kBlock = 64;
    constexpr size_t kEditAt = 20;
    enum class Stage { kLayer, kPad, kEngine };
    enum class Edit { kPut, kSwitchedOn, kNone };
    const auto render = [&](Stage stage, Edit kind) {
        const bool heldAllAlong = kind == Edit::kSwitchedOn;
        Open(60 * kBlock, kBlock);
        Layer& layer = AddLayer(0, 0, 0, Wav(kRate, 0.25f));
        EffectChain& chain = stage == Stage::kLayer ? layer.GetEffectChain()
                             : stage == Stage::kPad ? T().GetPadPtr(0, 0)->GetEffectChain()
                                                    : T().GetEngine(0)->GetEffectChain();
        auto effect = MakeRef<Effect>(T().GetSongInfo());
        effect->SetEffect(Effect::kDelay, T().GetSongInfo(), true);
        EffectChain::EffectRef in = effect, out;
        if (heldAllAlong)
        {
            effect->SetActive(false);
            chain.SetEffect(0, in, out);
        }
        EXPECT_EQ(chain.IsEmpty(), !heldAllAlong);
        AtBlocks edit({{kEditAt, [&] {
                            if (kind == Edit::kSwitchedOn)
                                effect->SetActive(true);
                            else if (kind == Edit::kPut)
                                chain.SetEffect(0, in, out);
                        }}});
        m_loop->SetBlockGuard(&edit);
        TorvaRender::RenderResult r = Render({Note(10, 0)}, false);
        m_loop->SetBlockGuard(nullptr);
        return r;
    };
    for (Stage stage : {Stage::kLayer, Stage::kPad, Stage::kEngine})
    {
        SCOPED_TRACE(static_cast<int>(stage));
        const TorvaRender::RenderResult put = render(stage, Edit::kPut);
        const TorvaRender::RenderResult switched = render(stage, Edit::kSwitchedOn);
        const TorvaRender::RenderResult none = render(stage, Edit::kNone);
        for (int channel = 0; channel < 2; ++channel)
        {
            const std::vector<float>& a = put.channels[static_cast<size_t>(channel)];
            const std::vector<float>& b = switched.channels[static_cast<size_t>(channel)];
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i])) << "sample " << i;
        }
        // The delay is heard: the effect really runs after the edit.
        EXPECT_NE(put.channels[0], none.channels[0]) << "the edit changed nothing";
    }
}

// A group whose stages change nothing adds its voices straight into its
// parent's bus. An edit mid-note that wakes a stage (a send raised, a chain
// slot filled or a filled chain swapped in, gain or pan moved or modulated,
// the output moved, a mute or a solo, at layer, pad and engine),
// and its undoing, are heard exactly as with every stage worked through its
// own bus, and the voices end in the same blocks. Noise hits overlap in one
// layer, across the two layers of a pad and across pads, so any change in
// the order of the adds shows.
TEST_F(VoiceRender, EditsMidNoteSoundAsWithEveryStageWorkedThroughItsBus)
{
    constexpr int kBlock = 64;
    constexpr size_t kEditAt = 24, kUndoAt = 45;
    enum class Level { kLayer, kPad, kEngine, kNone };
    // kMarked: the effective-mute mark stored straight on the pad or engine,
    // with no mixer pass (nor play table) after it, as a mix copy leaves it.
    // kStepSend: the step live notes take has its first send raised (pads
    // only), so notes started after it carry it. kCut: the first layer cuts
    // itself (layers only), so a later hit ends voices amid the list.
    // kMetered: engine 0 made the current engine, so its pads are metered
    // from there (pads only, while they are not): no edit count moves.
    // kSwappedPad: pad 1 swapped for one at another gain and back (pads
    // only), its voices playing on.
    enum class Kind
    {
        kSend,
        kChain,
        kSwappedChain,
        kGain,
        kPan,
        kModulated,
        kOutput,
        kMute,
        kSolo,
        kMarked,
        kStepSend,
        kCut,
        kMetered,
        kSwappedPad
    };
    const auto noise = [](size_t length, uint32_t seed) {
        std::vector<float> frames(length);
        for (float& frame : frames)
        {
            seed = seed * 1664525u + 1013904223u;
            frame = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        }
        return frames;
    };
    struct Heard
    {
        TorvaRender::RenderResult result;
        std::vector<size_t> voices; // playing after each block
        // Pad 1's meter rose in each block (the editor's tick clears the
        // meters at its own pace, so the test reads and clears them itself).
        std::vector<bool> padMetered;
        // Blocks whose shown play positions were not what the list tells
        // afresh, and how many positions were looked at.
        std::vector<size_t> wrongPositions;
        size_t positionsSeen = 0;
    };
    // What the editor is shown after a block, found afresh from the list:
    // while engine 0 was current, each pad's closing voice's position for its
    // layer (unless a voice of the pad ended: a stop clears its slot and the
    // pad's closing voice may have been another), and
    // otherwise every slot as the block before left it.
    struct PositionCheck
    {
        bool shown = false;
        std::vector<const TorvaVoice*> listed;
        std::array<std::array<double, 2>, 3> last = {};
    };
    const auto checkPositions = [&](Heard& heard, PositionCheck& check) {
        const std::vector<TorvaVoice*>& listed = Voices().GetSortedVoices();
        bool wrong = false;
        std::array<std::array<double, 2>, 3> now = {};
        for (size_t pad = 0; pad < 3; ++pad)
            for (size_t layer = 0; layer < 2; ++layer)
            {
                void* buffer = nullptr;
                now[pad][layer] = Voices().GetCurrentEngineAndPadVoicePlaybackPosition(
                    static_cast<int>(pad), static_cast<int>(layer), buffer);
                if (!check.shown && now[pad][layer] != check.last[pad][layer]) wrong = true;
            }
        for (size_t i = 0; check.shown && i < listed.size(); ++i)
        {
            const TorvaVoice& voice = *listed[i];
            if (i + 1 < listed.size() && listed[i + 1]->IsSamePad(voice)) continue;
            const bool ended = std::any_of(check.listed.begin(), check.listed.end(), [&](const TorvaVoice* before) {
                return std::find(listed.begin(), listed.end(), before) == listed.end() &&
                       before->GetPad() == voice.GetPad();
            });
            if (ended) continue;
            ++heard.positionsSeen;
            const auto pad = static_cast<size_t>(voice.GetPad()), layer = static_cast<size_t>(voice.GetLayerIndex());
            if (pad >= 3 || layer >= 2 || now[pad][layer] != voice.GetPlaybackInfo().m_position) wrong = true;
        }
        if (wrong) heard.wrongPositions.push_back(heard.voices.size());
        check.listed.assign(listed.begin(), listed.end());
        check.last = now;
        // The next block renders under the selection the edits left.
        check.shown = T().IsEngineTheCurrentEngine(0);
    };
    // Metered: engine 0 is the current engine, whose pads are metered and so
    // never pass through; otherwise engine 1 is, and pads pass through too.
    const auto render = [&](Level level, Kind kind, bool passThrough, bool metered) {
        Open(90 * kBlock, kBlock);
        Voices().SetPassThrough(passThrough);
        if (!metered) T().SelectEngine(1);
        std::vector<Layer*> layers = {&AddLayer(0, 0, 0, Fixture("a.wav", noise(2500, 1))),
                                      &AddLayer(0, 1, 0, Fixture("b.wav", noise(2200, 2))),
                                      &AddLayer(0, 1, 1, Fixture("c.wav", noise(1200, 3))),
                                      &AddLayer(0, 2, 0, Fixture("d.wav", noise(1200, 4)))};
        // A panned mono voice keeps two channels of its own.
        layers[3]->SetLayerParameter(Layer::VoicePan, 0.3f, Defines::ActualParameter);
        std::vector<Pad*> pads = {T().GetPadPtr(0, 0), T().GetPadPtr(0, 1), T().GetPadPtr(0, 2)};
        pads[1]->SetLayerMode(Pad::kAllLayers);
        Engine& engine = *T().GetEngine(0);
        // Live notes take the pad's own step only while the pattern is off.
        if (kind == Kind::kStepSend) engine.GetEngineState().SetPatternPower(false);
        T().GetGlobalAux(0)->SetOutputLocation(Sub(4));
        std::vector<VObjectRef<Effect>> effects;
        std::vector<EffectChainUser*> owners;
        if (level == Level::kLayer)
            owners.assign(layers.begin(), layers.end());
        else if (level == Level::kPad)
            owners.assign(pads.begin(), pads.end());
        else if (level == Level::kEngine)
            owners.push_back(&engine);
        VObjectRef<Pad> sparePad = MakeRef<Pad>(0u, 1u, nullptr, T().GetSongInfo());
        sparePad->SetParameter(Pad::Gain, 0.6f, Defines::ActualParameter);
        std::vector<EffectChain*> chains;
        // Swapped in for the original and back: each holds a delay.
        std::vector<VObjectRef<EffectChain>> swaps;
        for (EffectChainUser* owner : owners)
        {
            chains.push_back(&owner->GetEffectChain());
            effects.push_back(MakeRef<Effect>(T().GetSongInfo()));
            effects.back()->SetEffect(Effect::kDelay, T().GetSongInfo(), true);
            swaps.push_back(MakeRef<EffectChain>(T().GetSongInfo()));
            auto effect = MakeRef<Effect>(T().GetSongInfo());
            effect->SetEffect(Effect::kDelay, T().GetSongInfo(), true);
            EffectChain::EffectRef in = effect, out;
            swaps.back()->SetEffect(0, in, out);
        }
        const auto edit = [&](bool undo) {
            const float gain = undo ? MixableObject::kDefaultGain : 0.6f;
            const float pan = undo ? MixableObject::kDefaultPan : 0.2f;
            const float send = undo ? 0.0f : 0.5f, depth = undo ? 0.0f : 0.3f;
            const auto set = [&](auto& object, auto gainRow, auto panRow, auto setRow) {
                switch (kind)
                {
                case Kind::kSend: object.SetAuxSend(0, send, Defines::ActualParameter); break;
                case Kind::kGain: setRow(object, gainRow, gain, Defines::ActualParameter); break;
                case Kind::kPan: setRow(object, panRow, pan, Defines::ActualParameter); break;
                case Kind::kModulated: setRow(object, gainRow, depth, Defines::Velocity); break;
                case Kind::kOutput: object.SetOutputLocation(undo ? AudioOutputs::kParent : Sub(6)); break;
                case Kind::kMute:
                case Kind::kSolo:
                case Kind::kMarked:
                case Kind::kStepSend:
                case Kind::kCut:
                case Kind::kMetered:
                case Kind::kSwappedPad:
                case Kind::kChain:
                case Kind::kSwappedChain: break;
                }
            };
            const bool on = !undo;
            // Pad 1's second layer muted or its first soloed; pad 1 muted or
            // soloed; engine 0 muted, or the empty engine 1 soloed.
            if (kind == Kind::kMute && level == Level::kLayer)
                T().SetLayerMuteStatus(1, 1, 0, on);
            else if (kind == Kind::kSolo && level == Level::kLayer)
                T().SetLayerSoloStatus(0, 1, 0, on);
            else if (kind == Kind::kMute && level == Level::kPad)
                T().SetPadMuteStatus(1, 0, on);
            else if (kind == Kind::kSolo && level == Level::kPad)
                T().SetPadSoloStatus(1, 0, on);
            else if (kind == Kind::kMute)
                T().SetEngineMuteStatus(0, on);
            else if (kind == Kind::kSolo)
                T().SetEngineSoloStatus(1, on);
            else if (kind == Kind::kStepSend)
                for (unsigned pad = 0; pad < 3; ++pad)
                    Voices().SetDummyStepGraphValue(
                        Step::Send1, undo ? Step::GetDefaultValueOfStepGraphItem(Step::Send1) : 0.9f, 0, pad);
            else if (kind == Kind::kCut)
                layers[0]->SetLayerCutMode(undo ? Layer::NotCut : Layer::BySelf);
            else if (kind == Kind::kMetered)
                T().SelectEngine(undo ? 1 : 0);
            else if (kind == Kind::kSwappedPad)
            {
                VObjectRef<Pad> out;
                engine.SwapPad(1, sparePad, out);
                sparePad = std::move(out);
            }
            else if (kind == Kind::kMarked && level == Level::kPad)
                pads[1]->SetEffectivelyMutedStatus(on);
            else if (kind == Kind::kMarked)
                engine.SetEffectivelyMutedStatus(on);
            else if (kind == Kind::kSwappedChain)
                for (size_t i = 0; i < owners.size(); ++i)
                {
                    VObjectRef<EffectChain> out;
                    owners[i]->SwapEffectChain(swaps[i], out);
                    swaps[i] = std::move(out);
                }
            else if (kind == Kind::kChain)
                for (size_t i = 0; i < chains.size(); ++i)
                {
                    EffectChain::EffectRef in = undo ? EffectChain::EffectRef() : effects[i], out;
                    chains[i]->SetEffect(0, in, out);
                }
            else if (level == Level::kLayer)
                for (Layer* layer : layers)
                    set(*layer, Layer::Gain, Layer::Pan,
                        [](Layer& l, Layer::LayerParameters p, float v, Defines::QuellixSources c) {
                            l.SetLayerParameter(p, v, c);
                        });
            else if (level == Level::kPad)
                for (Pad* pad : pads)
                    set(*pad, Pad::Gain, Pad::Pan, [](Pad& o, Pad::PadParameters p, float v, Defines::QuellixSources c) {
                        o.SetParameter(p, v, c);
                    });
            else if (level == Level::kEngine)
                set(engine, Engine::Gain, Engine::Pan,
                    [](Engine& o, Engine::EngineParameters p, float v, Defines::QuellixSources c) {
                        o.SetParameter(p, v, c);
                    });
        };
        Heard heard;
        PositionCheck positions;
        positions.shown = T().IsEngineTheCurrentEngine(0);
        std::vector<AtBlocks::Edit> edits;
        if (level != Level::kNone) edits = {{kEditAt, [&] { edit(false); }}, {kUndoAt, [&] { edit(true); }}};
        AtBlocks guard(std::move(edits), [&] {
            heard.voices.push_back(Voices().GetSortedVoices().size());
            checkPositions(heard, positions);
            EngineState& state = engine.GetEngineState();
            heard.padMetered.push_back(state.GetPadLevel(0, 1) > 0.0f || state.GetPadLevel(1, 1) > 0.0f);
            state.ClearLevels();
        });
        m_loop->SetBlockGuard(&guard);
        heard.result = Render({Note(10, 0), Note(300, 1, 100), Note(500, 2), Note(700, 0, 90), Note(1300, 1),
                               Note(1400, 0), Note(1900, 2, 70), Note(3000, 2), Note(3100, 0)},
                              false);
        m_loop->SetBlockGuard(nullptr);
        return heard;
    };
    const auto same = [](const Heard& a, const Heard& b) {
        EXPECT_EQ(a.voices, b.voices) << "the voices ended in other blocks";
        EXPECT_EQ(a.wrongPositions, std::vector<size_t>{}) << "stale play positions shown after these blocks";
        EXPECT_EQ(b.wrongPositions, std::vector<size_t>{}) << "stale play positions shown after these blocks";
        EXPECT_EQ(a.padMetered, b.padMetered) << "the pad was metered in other blocks";
        ASSERT_EQ(a.result.channels.size(), b.result.channels.size());
        for (size_t c = 0; c < a.result.channels.size(); ++c)
        {
            const std::vector<float>& x = a.result.channels[c];
            const std::vector<float>& y = b.result.channels[c];
            ASSERT_EQ(x.size(), y.size()) << "channel " << c;
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(x[i]), std::bit_cast<uint32_t>(y[i]))
                    << "channel " << c << " sample " << i;
        }
    };
    for (bool metered : {true, false})
    {
        SCOPED_TRACE(metered ? "pads metered" : "pads not metered");
        const Heard plain = render(Level::kNone, Kind::kGain, true, metered);
        {
            SCOPED_TRACE("no edit");
            same(plain, render(Level::kNone, Kind::kGain, false, metered));
        }
        for (Level level : {Level::kLayer, Level::kPad, Level::kEngine})
            for (Kind kind : {Kind::kSend, Kind::kChain, Kind::kSwappedChain, Kind::kGain, Kind::kPan,
                              Kind::kModulated, Kind::kOutput, Kind::kMute, Kind::kSolo, Kind::kMarked,
                              Kind::kStepSend, Kind::kCut, Kind::kMetered, Kind::kSwappedPad})
            {
                // A layer's mark is read by no stage: its play-table byte mutes it.
                if (kind == Kind::kMarked && level == Level::kLayer) continue;
                if (kind == Kind::kStepSend && level != Level::kPad) continue;
                if (kind == Kind::kCut && level != Level::kLayer) continue;
                if (kind == Kind::kMetered && (level != Level::kPad || metered)) continue;
                if (kind == Kind::kSwappedPad && level != Level::kPad) continue;
                SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(level) << " edit "
                                                  << static_cast<int>(kind));
                const Heard passed = render(level, kind, true, metered);
                same(passed, render(level, kind, false, metered));
                if (kind == Kind::kMetered)
                {
                    EXPECT_NE(passed.padMetered, plain.padMetered) << "the pad was never metered";
                    EXPECT_GT(passed.positionsSeen, 0u) << "no position was shown while the engine was current";
                }
                else
                    EXPECT_NE(passed.result.channels, plain.result.channels) << "the edit was not heard";
            }
    }
}

// The buses are cleared only where they are not known clear: a probe that
// fills all six over the whole block, in one block while voices play, is
// heard in none of the blocks after it (a clear of its own sub-block only,
// or none at all, would carry the rest on).
TEST_F(VoiceRender, WhatAProbeLeavesInTheBusesNeverReachesALaterBlock)
{
    constexpr int kBlock = 64;
    constexpr size_t kProbeAt = 8, kBlocks = 40;
    class Filler final : public VoiceManagerProbe
    {
    public:
        explicit Filler(Torva& torva) : m_torva(torva) {}
        void SubBlockStarted(unsigned, unsigned, float**) noexcept override
        {
            for (int bus = 7; bus <= 12; ++bus) std::fill_n(m_torva.GetBuffer(bus), kBlock, 0.25f);
        }

    private:
        Torva& m_torva;
    };
    const auto render = [&](bool probed) {
        Open(kBlocks * kBlock, kBlock);
        AddLayer(0, 0, 0, Wav(kRate, 0.25f));
        AddLayer(0, 1, 0, Wav(kRate, 0.125f));
        Filler filler(T());
        AtBlocks guard(probed ? std::vector<AtBlocks::Edit>{{kProbeAt, [&] { Voices().SetProbe(&filler); }},
                                                            {kProbeAt + 1, [&] { Voices().SetProbe(nullptr); }}}
                              : std::vector<AtBlocks::Edit>{});
        m_loop->SetBlockGuard(&guard);
        TorvaRender::RenderResult r =
            Render({Note(10, 0), Note(100, 1), Note(kProbeAt * kBlock + 20, 1), Note(700, 0)}, false);
        m_loop->SetBlockGuard(nullptr);
        Voices().SetProbe(nullptr);
        return r;
    };
    const TorvaRender::RenderResult plain = render(false);
    const TorvaRender::RenderResult probed = render(true);
    ASSERT_EQ(plain.channels.size(), probed.channels.size());
    for (size_t c = 0; c < plain.channels.size(); ++c)
    {
        ASSERT_EQ(plain.channels[c].size(), probed.channels[c].size());
        for (size_t i = 0; i < plain.channels[c].size(); ++i)
            ASSERT_EQ(plain.channels[c][i], probed.channels[c][i]) << "channel " << c << " sample " << i;
    }
    EXPECT_GT(Peak(plain, 0, (kProbeAt + 1) * kBlock, kBlocks * kBlock), 0.1f) << "the voices play on after it";
}

// A block clears only the work buffers the block before it wrote. Sound
// routed each way, with the routing changed between blocks and overlapping
// hits on each pad, must come out on every output, bit for bit, as it does
// when every buffer is cleared before each block: a writer the cleared set
// misses carries its last block into the next.
TEST_F(VoiceRender, EveryOutputSoundsAsIfEachBlockStartedFromClearBuffers)
{
    constexpr int kBlock = 64;
    constexpr size_t kBlocks = 48;
    using Edit = std::function<void(Torva&)>;
    struct Case
    {
        const char* name;
        Edit setUp;
        std::vector<std::pair<size_t, Edit>> changes;
        std::vector<int> pairs; // the pairs that sound; all others hold +0
    };
    const auto engineTo = [](AudioOutputs::EAudioOutputs to) {
        return [to](Torva& torva) { torva.GetEngine(0)->SetOutputLocation(to); };
    };
    const Case cases[] = {
        {"engine to the master, to sub output 3 and back", nullptr,
         {{12, engineTo(Sub(3))}, {24, engineTo(AudioOutputs::kMaster)}},
         {0, 3}},
        {"a layer straight to sub output 2, then to its pad",
         [](Torva& torva) { torva.GetPadPtr(0, 1)->GetLayer(0)->SetOutputLocation(Sub(2)); },
         {{16, [](Torva& torva) { torva.GetPadPtr(0, 1)->GetLayer(0)->SetOutputLocation(AudioOutputs::kParent); }}},
         {0, 2}},
        {"a pad's send into aux 1 on sub output 4, then dropped",
         [](Torva& torva) {
             torva.GetPadPtr(0, 0)->SetAuxSend(0, 0.5f, Defines::ActualParameter);
             torva.GetGlobalAux(0)->SetOutputLocation(Sub(4));
         },
         {{20, [](Torva& torva) { torva.GetPadPtr(0, 0)->SetAuxSend(0, 0.0f, Defines::ActualParameter); }}},
         {0, 4}},
        {"engine into aux 2, aux 2 to the master, then to sub output 6",
         [](Torva& torva) {
             torva.GetEngine(0)->SetOutputLocation(Aux(2));
             torva.GetGlobalAux(1)->SetOutputLocation(AudioOutputs::kMaster);
         },
         {{20, [](Torva& torva) { torva.GetGlobalAux(1)->SetOutputLocation(Sub(6)); }}},
         {0, 6}},
        {"a layer's send into aux 3, routed into aux 4 on sub output 7, then aux 3 to the master",
         [](Torva& torva) {
             torva.GetPadPtr(0, 0)->GetLayer(0)->SetAuxSend(2, 1.0f, Defines::ActualParameter);
             torva.GetGlobalAux(2)->SetOutputLocation(Aux(4));
             torva.GetGlobalAux(3)->SetOutputLocation(Sub(7));
         },
         {{28, [](Torva& torva) { torva.GetGlobalAux(2)->SetOutputLocation(AudioOutputs::kMaster); }}},
         {0, 7}},
    };
    std::vector<float> noise(1500);
    uint32_t seed = 777;
    for (size_t i = 0; i < noise.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        noise[i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * (1.0f - static_cast<float>(i) / 1500.0f);
    }
    // Hits every 70 frames, two pads in turn: each pad rings several voices.
    std::vector<MidiEvent> hits;
    for (int64_t at = 5; at < static_cast<int64_t>(kBlocks * kBlock) - 600; at += 70)
        hits.push_back(Note(at, static_cast<int>(at / 70) % 2, 100));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto render = [&](bool clearEveryBuffer) {
            Open(kBlocks * kBlock, kBlock);
            AddLayer(0, 0, 0, Fixture("noise.wav", noise));
            AddLayer(0, 1, 0, Fixture("noise.wav", noise));
            if (c.setUp) c.setUp(T());
            std::vector<AtBlocks::Edit> edits;
            for (const auto& [at, change] : c.changes) edits.push_back({at, [&, edit = change] { edit(T()); }});
            AtBlocks guard(std::move(edits), [&] {
                if (!clearEveryBuffer) return;
                for (int i = 0; i < Torva::kNumTemporaryBuffers + 2 * Torva::kNumGlobalAux; ++i)
                    std::fill_n(T().GetBuffer(i), T().GetBufferLength(), 0.0f);
            });
            m_loop->SetBlockGuard(&guard);
            TorvaRender::RenderResult r = Render(hits, false);
            m_loop->SetBlockGuard(nullptr);
            return r;
        };
        const TorvaRender::RenderResult cleared = render(true);
        const TorvaRender::RenderResult kept = render(false);
        ASSERT_EQ(cleared.channels.size(), kept.channels.size());
        for (size_t ch = 0; ch < kept.channels.size(); ++ch)
        {
            const std::vector<float>& want = cleared.channels[ch];
            const std::vector<float>& got = kept.channels[ch];
            ASSERT_EQ(got.size(), want.size()) << "channel " << ch;
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
                    << "channel " << ch << " frame " << i;
            const bool routed = std::find(c.pairs.begin(), c.pairs.end(), static_cast<int>(ch / 2)) != c.pairs.end();
            EXPECT_EQ(Peak(kept, static_cast<int>(ch), 0, kBlocks * kBlock) > 0.01f, routed) << "channel " << ch;
        }
    }
}

// --- the buses' saved forms

TEST_F(VoiceRender, TheBusesRoundTripThroughTheHostChunk)
{
    Open(256);
    const std::string longName(70, 'n');
    GlobalAux& aux = *T().GetGlobalAux(2);
    aux.SetGain(0.25f);
    aux.SetPan(0.75f);
    aux.SetMuteStatus(true);
    aux.SetOutputLocation(Sub(7));
    aux.SetPreFade(true);
    aux.SetName(longName.c_str());
    MasterChannel& master = *T().GetMasterChannel();
    master.SetGain(0.5f);
    master.SetPitch(0.53f);
    const std::vector<unsigned char> saved = m_loop->Host().GetChunk(false);

    // Everything else back to its defaults, then the saved state again.
    aux.DoReset();
    aux.SetPreFade(false);
    aux.SetName("");
    master.DoReset();
    std::string error;
    ASSERT_TRUE(m_loop->SetState(saved, &error)) << error;
    EXPECT_FLOAT_EQ(aux.GetGain(), 0.25f);
    EXPECT_FLOAT_EQ(aux.GetPan(), 0.75f);
    EXPECT_TRUE(aux.IsMuted());
    EXPECT_EQ(aux.GetOutputLocation(), Sub(7));
    EXPECT_TRUE(aux.IsPreFade());
    EXPECT_EQ(std::string(aux.GetName().CString()), longName.substr(0, 63));
    EXPECT_FLOAT_EQ(master.GetGain(), 0.5f);
    EXPECT_FLOAT_EQ(master.GetPitch(), 0.53f);
    EXPECT_EQ(m_loop->Host().GetChunk(false), saved) << "the same bytes again";
    EXPECT_FALSE(T().GetGlobalAux(0)->IsPreFade()) << "the other buses kept their defaults";
}

// --- the audio thread

TEST_F(VoiceRender, StartsStealsCutsAndEndsAllocateNothingAtAnyBlockSize)
{
    for (int block : {1, 7, 32, 333, 4096})
    {
        SCOPED_TRACE(block);
        Open(8192, block);
        const VObjectRef<AudioFile> file = Wav(700, 0.1f);
        for (int pad = 0; pad < 64; ++pad)
            for (int slot = 0; slot < 3; ++slot) AddLayer(0, pad, slot, file).SetLayerCutMode(pad % 3);
        AddLayer(1, 0, 0, file).SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
        std::vector<MidiEvent> events;
        for (int i = 0; i < 400; ++i) events.push_back(Note(i * 19, i % 64, 1 + i % 127));
        for (int i = 0; i < 40; ++i) events.push_back({i * 97 + 3, 0x91, 36, 100});
        // Warm-up: the first render fills every pool once.
        Render(events);
        RealtimeGuard guard("144 voices start, steal, cut and die");
        m_loop->SetBlockGuard(&guard);
        Render(events);
        m_loop->SetBlockGuard(nullptr);
        EXPECT_GT(guard.blocks, 0);
    }
}

} // namespace
