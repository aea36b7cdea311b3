// Blocks in which nothing can reach a sounding voice render each voice's
// chunks in one call. Two instances built alike hear the same host, one of
// them made to walk its voices sub-block by sub-block: each block's 64
// outputs and the values the editor reads of the voices must be the same
// bit for bit, and the steady path must have been taken where the block
// allows it and passed over where it does not.
#include "Engine.h"
#include "EngineState.h"
#include "Layer.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Pad.h"
#include "ScopedRealtimeCheck.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "TorvaTestSupport.h"
#include "VoiceManager.h"
#include "VoicePlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using TorvaTest::VST2TestHost;
using MT = MessageType::EMessageType;

constexpr float kRate = 44100.0f;

// What the steady instance must show: steady blocks counted, or none.
enum class Expect
{
    kSteady, // some blocks render every voice in one walk
    kHead,   // some blocks render a steady head, the sub-block walks the rest
    kNever,  // no block may go steady
};

struct Script
{
    const char* name;
    std::function<void(Torva&)> build;
    // Called with the block's index before each block.
    std::function<void(int, VST2TestHost&, Torva&)> before;
    int blocks;
    Expect expect;
    // These blocks must not be steady (their events reach a voice).
    std::vector<int> notSteady = {};
    // At least this many frames are played, whatever the block size.
    int64_t frames = 0;
    // Frames first .. end (exclusive) hold a step's note: not steady.
    std::function<bool(int64_t, int64_t)> due = nullptr;
    // Steady voices' frames rendered in chunks longer than a sub-block: 1 in
    // some block, -1 never.
    int held = 0;
    // These blocks' events reach some voices: a head may go steady before
    // the first of them, the whole block may not.
    std::vector<int> notWhole = {};
    // These blocks' events reach no voice's sound: each goes steady whole.
    std::vector<int> whole = {};
    // Frames first .. end (exclusive) of these blocks go steady whole.
    std::function<bool(int64_t, int64_t)> wholeWithin = nullptr;
    // These blocks' events reach voices only in their first sub-block: the
    // rest of each goes steady (blocks longer than two sub-blocks).
    std::vector<int> tail = {};
    // Some block renders every voice steadily up to a sub-block where one
    // of them ends, the sub-block walks the rest.
    bool span = false;
    // Some block goes steady again, or for the first time, after sub-block
    // walks in which a voice ended or started (blocks longer than two
    // sub-blocks).
    bool again = false;
    // Some block that went steady in its head renders the voices behind
    // the head steadily later in the block.
    bool behind = false;
    // Some block renders each of its steady voices, from the block's first
    // frame to its last, in one chunk.
    bool fromFirst = false;
};

class SteadyBlock : public TorvaTest::InstrumentTest
{
protected:
    // Held from the first block to the last read: the editors' housekeeping
    // clears meters and drains the queue on their own timers.
    class EditorsHeld
    {
    public:
        EditorsHeld(std::initializer_list<Torva*> torvas)
        {
            for (Torva* torva : torvas)
                m_locks.emplace_back(torva->EditorMutex());
        }
        void Release() { m_locks.clear(); }

    private:
        std::vector<std::unique_lock<std::recursive_mutex>> m_locks;
    };

    void TearDown() override
    {
        if (m_cut.Effect())
            m_cut.Close();
        InstrumentTest::TearDown();
    }

    Torva& Open(VST2TestHost& host, int32_t block)
    {
        host.Adopt(ISynthInfo::Get()->NewSynth(VST2TestHost::Callback())->getAeffect());
        auto* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(host.Effect()->object));
        host.TimeInfo() = VstTimeInfo{};
        host.Start(kRate, block);
        host.TimeInfo().tempo = 120.0;
        host.TimeInfo().flags |= kVstTempoValid | kVstPpqPosValid;
        return *torva;
    }

    // What the kit's file holds.
    enum class Sound
    {
        kNoise,  // stereo noise falling to silence
        kMono,   // the same, one channel
        kGapped, // the stereo noise with frames the plain copy must not take
    };

    // Two seconds of the sound, held by the envelope for the whole sound,
    // on pads 0..3 of engine 0 and pad 0 of engine 1.
    static void Kit(Torva& torva, Sound sound)
    {
        const int frames = 2 * static_cast<int>(kRate);
        const int channels = sound == Sound::kMono ? 1 : 2;
        std::vector<float> samples(static_cast<size_t>(channels * frames));
        uint32_t seed = 7;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const size_t frame = i / static_cast<size_t>(channels);
            samples[i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) *
                         (1.0f - static_cast<float>(frame) / static_cast<float>(frames));
            // Every 1,000 frames a stretch of zeros and a denormal, its
            // place in the 32-frame chunks moving from one to the next.
            if (sound == Sound::kGapped && frame % 1000 >= 700 && frame % 1000 < 707)
                samples[i] = frame % 1000 == 703 ? 1e-40f : 0.0f;
        }
        const char* names[] = {"steady-noise.wav", "steady-mono.wav", "steady-gapped.wav"};
        const std::string path =
            VoicePlaybackTest::MakeFloatWav(names[static_cast<int>(sound)], samples, channels, static_cast<int>(kRate));
        VFoundation::VObjectRef<AudioFile> file =
            torva.GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false);
        ASSERT_TRUE(file && file->HasAudioBuffer());
        for (const auto& [e, p] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}})
        {
            auto layer = VFoundation::MakeRef<Layer>(e, p, 0, static_cast<ILayerSerializationDelegate*>(&torva),
                                                     torva.GetSongInfo());
            layer->SetAudioFile(file, true);
            layer->SetLayerCutMode(p == 1 ? Layer::NotCut : Layer::BySelf);
            layer->SetLayerParameter(Layer::AmpEnvSustain, 1.0f, Defines::ActualParameter);
            layer->SetLayerParameter(Layer::AmpEnvHold, 1.0f, Defines::ActualParameter);
            VFoundation::VObjectRef<Layer> out;
            torva.GetPadPtr(e, p)->SwapLayer(0, layer, out);
        }
        // The editor's engine meters its pads and layers, which keeps their
        // stages working: the kit's engines are not it.
        torva.SelectEngine(7);
    }
    static void RingingKit(Torva& torva) { Kit(torva, Sound::kNoise); }
    // The ringing kit with pad 3's region ending at frame 20,000, well
    // before the others' (block 1's note on it ends near frame 20,020 after
    // the block's start).
    static void EndingKit(Torva& torva)
    {
        RingingKit(torva);
        torva.GetPadPtr(0, 3)->GetLayerPtr(0)->GetStartEndMarkers().SetEndSample(20000);
    }

    static Layer& LayerOf(Torva& torva, int engine, int pad) { return *torva.GetPadPtr(engine, pad)->GetLayerPtr(0); }

    // The first value the editor reads of the kit's voices that differs by
    // its bits between the two instances (the layers' and pads' reported
    // values and sends, the engines' pitch and sends), or empty.
    static std::string ReportsDiffer(Torva& a, Torva& b)
    {
        const auto differs = [](float x, float y) { return std::bit_cast<uint32_t>(x) != std::bit_cast<uint32_t>(y); };
        for (const int e : {0, 1})
        {
            Engine& x = *a.GetEngine(e);
            Engine& y = *b.GetEngine(e);
            const std::string engine = "engine " + std::to_string(e);
            if (differs(x.GetQuellixValueParameter(Engine::Pitch), y.GetQuellixValueParameter(Engine::Pitch)))
                return engine + " pitch";
            for (unsigned i = 0; i < 4; ++i)
                if (differs(x.GetQuellixValueAux(i), y.GetQuellixValueAux(i))) return engine + " send";
            for (unsigned p = 0; p < 4; ++p)
            {
                const EngineState& s = x.GetEngineState();
                const EngineState& t = y.GetEngineState();
                const std::string pad = engine + " pad " + std::to_string(p);
                const int q = static_cast<int>(p);
                for (int k = 0; k < EngineState::kNumberOfPadParameters; ++k)
                    if (differs(s.GetPadQuellixValue(q, k), t.GetPadQuellixValue(q, k)))
                        return pad + " value " + std::to_string(k);
                for (int i = 0; i < PadState::kNumberOfAuxSends; ++i)
                    if (differs(s.GetPadQuellixValueAux(q, i), t.GetPadQuellixValueAux(q, i))) return pad + " send";
                const PadState& u = s.GetPadState(p);
                const PadState& v = t.GetPadState(p);
                for (int layer = 0; layer < 2; ++layer)
                {
                    for (int k = 0; k < PadState::kNumberOfLayerParameters; ++k)
                        if (differs(u.GetLayerQuellixValue(layer, k), v.GetLayerQuellixValue(layer, k)))
                            return pad + " layer " + std::to_string(layer) + " value " + std::to_string(k);
                    for (int i = 0; i < PadState::kNumberOfAuxSends; ++i)
                        if (differs(u.GetLayerQuellixValueAux(layer, i), v.GetLayerQuellixValueAux(layer, i)))
                            return pad + " layer " + std::to_string(layer) + " send";
                }
            }
        }
        return {};
    }

    // The ringing kit with every layer's amplitude envelope shaped: attack,
    // decay, sustain, hold, release and the release's curve.
    static std::function<void(Torva&)> Shaped(std::array<float, 6> v)
    {
        return [v](Torva& torva)
        {
            RingingKit(torva);
            const Layer::LayerParameters rows[] = {Layer::AmpEnvAttack, Layer::AmpEnvDecay,
                                                   Layer::AmpEnvSustain, Layer::AmpEnvHold,
                                                   Layer::AmpEnvRelease, Layer::AmpEnvReleaseCurve};
            for (const auto& [e, p] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}})
                for (int i = 0; i < 6; ++i)
                    LayerOf(torva, e, p).SetLayerParameter(rows[i], v[static_cast<size_t>(i)],
                                                           Defines::ActualParameter);
        };
    }

    // The kit with the amplitude envelope's column made bipolar: it maps the
    // level's 0..1 onto -1..1, so its sign turns as the level crosses half.
    static std::function<void(Torva&)> Bipolar(std::function<void(Torva&)> kit)
    {
        return [kit](Torva& torva)
        {
            kit(torva);
            ASSERT_TRUE(torva.GetMessagePort()->PostMessageToSynth(
                MT::e_setModulationSourcePolarMode, {0}, {static_cast<int>(Defines::AmpEnvelope), false}));
        };
    }

    // Engine 0's pattern plays pad 2 at steps 3 and 9 and pad 0 at step 12,
    // shifted late (a sixteenth is 5512.5 frames, the bar 16 of them).
    static void PlaceSteps(Torva& torva)
    {
        Engine& engine = *torva.GetEngine(0);
        StepPattern& pattern =
            *engine.GetPatternPtr(static_cast<unsigned>(engine.GetEngineState().GetCurrentPattern()));
        if (!pattern.GetTrackPtr(0)) pattern.AllocateAllTracks(16);
        ASSERT_EQ(pattern.GetNumberOfSteps(), 16u);
        pattern.GetTrackPtr(2)->GetStep(3)->SetStepOn();
        pattern.GetTrackPtr(2)->GetStep(9)->SetStepOn();
        Step& late = *pattern.GetTrackPtr(0)->GetStep(12);
        late.SetStepOn();
        late.SetGraphStatus(Step::Shift, 0.8f);
    }
    static bool StepDue(int64_t first, int64_t end)
    {
        for (const double at : {3.0, 9.0, 12.6})
            for (double f = at * 5512.5; f < static_cast<double>(end) + 1.0; f += 16 * 5512.5)
                if (f >= static_cast<double>(first) - 1.0) return true;
        return false;
    }

    // Block 1 starts notes on every pad (pad 1 twice, its voices overlapping).
    static void Notes(int b, VST2TestHost& host)
    {
        if (b != 1)
            return;
        host.ClearEvents();
        host.AddMidiEvent(3, 0x90, 36, 100);
        host.AddMidiEvent(5, 0x90, 37, 90);
        host.AddMidiEvent(9, 0x90, 37, 70);
        host.AddMidiEvent(17, 0x90, 38, 127);
        host.AddMidiEvent(20, 0x90, 39, 40);
        host.AddMidiEvent(24, 0x91, 36, 100);
        host.SendEvents();
    }

    void Compare(const Script& script, int32_t block)
    {
        SCOPED_TRACE(std::string(script.name) + ", blocks of " + std::to_string(block));
        Torva& steady = Open(m_host, block);
        Torva& cut = Open(m_cut, block);
        cut.GetVoiceManager()->SetSteadyBlocksAllowed(false);
        EditorsHeld held{&steady, &cut};
        for (Torva* torva : {&steady, &cut})
        {
            script.build(*torva);
            if (HasFatalFailure())
                return;
        }
        const VoiceManager& voices = *steady.GetVoiceManager();
        const int blocks = std::max(script.blocks, static_cast<int>((script.frames + block - 1) / block));
        int again = 0, behind = 0, fromFirst = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (VST2TestHost* host : {&m_host, &m_cut})
            {
                host->ClearEvents();
                host->SendEvents();
                host->FillOutputs(0.5f);
                Torva& torva = host == &m_host ? steady : cut;
                Notes(b, *host);
                if (script.before)
                    script.before(b, *host, torva);
            }
            const uint64_t counted = voices.GetSteadyBlockCount();
            const uint64_t wholes = counted - voices.GetSteadyPrefixCount();
            const uint64_t tails = voices.GetSteadyTailCount();
            const uint64_t spans = voices.GetSteadySpanCount();
            const uint64_t heads = voices.GetSteadyPrefixCount();
            const uint64_t resumes = voices.GetSteadyResumeCount();
            const uint64_t steadyVoices = voices.GetSteadyVoiceCount();
            const uint64_t oneChunk = voices.GetOneChunkFrames();
            {
                TorvaTest::ScopedRealtimeCheck check("a steady block");
                m_host.ProcessReplacing(block);
            }
            m_cut.ProcessReplacing(block);
            for (int c = 0; c < VST2TestHost::kMaxChannels; ++c)
                ASSERT_EQ(std::memcmp(m_host.Output(c), m_cut.Output(c), sizeof(float) * static_cast<size_t>(block)), 0)
                    << "block " << b << " output " << c;
            ASSERT_EQ(ReportsDiffer(steady, cut), "") << "block " << b;
            for (const int n : script.notSteady)
            {
                if (n == b)
                {
                    EXPECT_EQ(voices.GetSteadyBlockCount(), counted) << "block " << b << " went steady";
                }
            }
            const uint64_t wholeNow = voices.GetSteadyBlockCount() - voices.GetSteadyPrefixCount();
            if (std::find(script.whole.begin(), script.whole.end(), b) != script.whole.end())
            {
                EXPECT_EQ(wholeNow, wholes + 1) << "block " << b << " did not go steady whole";
            }
            if (script.wholeWithin && script.wholeWithin(int64_t{b} * block, int64_t{b + 1} * block))
            {
                EXPECT_EQ(wholeNow, wholes + 1) << "block " << b << " did not go steady whole";
            }
            // Steady after the first sub-block only: the notes and steps
            // there started their voices in the walk.
            const bool tailed = voices.GetSteadyTailCount() != tails;
            const uint64_t fromStart = voices.GetSteadyBlockCount() - counted - (tailed ? 1 : 0);
            if (b == 1)
            {
                EXPECT_EQ(fromStart, 0u) << "the notes' block went steady from its start";
            }
            if (std::find(script.notWhole.begin(), script.notWhole.end(), b) != script.notWhole.end())
            {
                EXPECT_TRUE(wholeNow == wholes || tailed) << "block " << b << " went steady whole";
            }
            if (std::find(script.tail.begin(), script.tail.end(), b) != script.tail.end() && block > 64)
            {
                EXPECT_TRUE(tailed) << "block " << b << " did not go steady after its first sub-block";
            }
            if (script.due && script.due(int64_t{b} * block, int64_t{b + 1} * block))
            {
                // Only the sub-blocks before one with a step due, all voices at once.
                const int64_t last = int64_t{b} * block + (block - 1) / 32 * 32;
                EXPECT_TRUE(fromStart == 0 || (voices.GetSteadySpanCount() != spans &&
                                               !script.due(int64_t{b} * block, last)))
                    << "block " << b << " holds a step but went steady";
                // A tail runs over no step still due; one that stops for every
                // voice before the last sub-block, over none before that.
                const bool spanned = voices.GetSteadySpanCount() != spans;
                EXPECT_FALSE(tailed && script.due(int64_t{b} * block + voices.GetSteadyFrom(),
                                                  spanned ? last : int64_t{b + 1} * block))
                    << "block " << b << " holds a step after its steady walk's start but went steady";
            }
            if (voices.GetSteadyBlockCount() != counted && voices.GetSteadyFrom() == 0 && !tailed &&
                voices.GetSteadySpanCount() == spans &&
                voices.GetOneChunkFrames() - oneChunk ==
                    (voices.GetSteadyVoiceCount() - steadyVoices) * static_cast<uint64_t>(block))
                ++fromFirst;
            const bool resumed = voices.GetSteadyResumeCount() != resumes;
            if (resumed || (tailed && voices.GetSteadyFrom() > 32))
                ++again;
            if (resumed && voices.GetSteadyPrefixCount() != heads)
                ++behind;
            if (m_host.TimeInfo().flags & kVstTransportPlaying)
                for (VST2TestHost* host : {&m_host, &m_cut})
                    host->TimeInfo().ppqPos += static_cast<double>(block) * 120.0 / 60.0 / kRate;
        }
        EXPECT_EQ(cut.GetVoiceManager()->GetSteadyBlockCount(), 0u);
        if (script.span && block > 64)
        {
            EXPECT_GT(voices.GetSteadySpanCount(), 0u) << "no block went steady up to a voice's end";
        }
        if (script.again && block > 64)
        {
            EXPECT_GT(again, 0) << "no block went steady again after a voice ended or started";
        }
        if (script.behind && block > 64)
        {
            EXPECT_GT(behind, 0) << "no block rendered the voices behind its steady head steadily";
        }
        if (script.fromFirst)
        {
            EXPECT_GT(fromFirst, 0) << "no block rendered its steady voices from its first frame in one chunk each";
        }
        if (script.held > 0)
        {
            EXPECT_GT(voices.GetOneChunkFrames(), 0u) << "no voice rendered a chunk longer than a sub-block";
        }
        else if (script.held < 0)
        {
            EXPECT_EQ(voices.GetOneChunkFrames(), 0u) << "a voice rendered a chunk longer than a sub-block";
        }
        if (script.expect == Expect::kSteady)
        {
            EXPECT_GT(voices.GetSteadyBlockCount(), voices.GetSteadyPrefixCount()) << "no block went steady whole";
        }
        else if (script.expect == Expect::kHead)
        {
            EXPECT_GT(voices.GetSteadyPrefixCount(), 0u) << "no block went steady in its head";
        }

        else
        {
            EXPECT_EQ(voices.GetSteadyBlockCount(), 0u);
        }
        held.Release();
        m_host.Close();
        m_cut.Close();
    }

    VST2TestHost m_cut;
};

TEST_F(SteadyBlock, RendersAsTheSubBlockWalksDo)
{
    const auto message = [](int at, MT type)
    {
        return [at, type](int b, VST2TestHost&, Torva& torva)
        {
            if (b == at)
                torva.GetMessagePort()->PostGlobalMessageToSynth(type, {});
        };
    };
    const auto noteOffs = [](int at, int32_t offset)
    {
        return [at, offset](int b, VST2TestHost& host, Torva&)
        {
            if (b != at)
                return;
            host.ClearEvents();
            for (const unsigned char note : {36, 37, 38, 39})
                host.AddMidiEvent(offset, 0x80, note, 0);
            host.AddMidiEvent(offset, 0x81, 36, 0);
            host.SendEvents();
        };
    };
    const std::vector<Script> scripts = {
        // The notes start in block 1's first sub-block: the rest of it goes steady.
        {"notes ring through quiet blocks", RingingKit, nullptr, 40, Expect::kSteady, {}, 0, nullptr, 1, {}, {},
         nullptr, {1}, false, false, false, true},
        {"notes ring to their region's end", RingingKit, nullptr, 0, Expect::kSteady, {}, 100000, nullptr, 1, {}, {},
         nullptr, {1}},
        {"a mono file", [](Torva& torva) { Kit(torva, Sound::kMono); }, nullptr, 40, Expect::kSteady, {}, 0, nullptr,
         1},
        {"zeros and a denormal the plain copy must not take",
         [](Torva& torva) { Kit(torva, Sound::kGapped); }, nullptr, 0, Expect::kSteady, {}, 60000, nullptr, 1},
        // Envelopes that move: their long chunks step the stages as the
        // sub-blocks do, and the notes end in the walks at their sample.
        {"attacks longer than the blocks", Shaped({0.35f, 0.0f, 1.0f, 1.0f, 0.2f, 0.5f}), nullptr, 0,
         Expect::kSteady, {}, 30000, nullptr, 1, {}, {}, nullptr, {}, false, false, false, true},
        {"decays to half", Shaped({0.0f, 0.4f, 0.5f, 1.0f, 0.2f, 0.5f}), nullptr, 0, Expect::kSteady, {}, 30000,
         nullptr, 1, {}, {}, nullptr, {}, false, false, false, true},
        {"holds release to silence", Shaped({0.0f, 0.0f, 0.7f, 0.2f, 0.35f, 0.5f}), nullptr, 0, Expect::kSteady, {},
         40000, nullptr, 1, {}, {}, nullptr, {}, true, false, false, true},
        {"stages change inside blocks", Shaped({0.15f, 0.15f, 0.6f, 0.12f, 0.35f, 0.5f}), nullptr, 0,
         Expect::kSteady, {}, 30000, nullptr, 1, {}, {}, nullptr, {}, false, false, false, true},
        // Nothing follows the envelope, whose column keeps only its sign:
        // bipolar, it turns as the attack rises through half and the decay
        // falls through it, inside blocks, before the level holds at 0.3.
        {"a bipolar envelope column crossing half", Bipolar(Shaped({0.35f, 0.35f, 0.3f, 1.0f, 0.2f, 0.5f})), nullptr,
         0, Expect::kSteady, {}, 30000, nullptr, 1, {}, {}, nullptr, {}, false, false, false, true},
        {"a bipolar envelope column over held levels", Bipolar(RingingKit), nullptr, 40, Expect::kSteady, {}, 0,
         nullptr, 1, {}, {}, nullptr, {}, false, false, false, true},
        {"a bent release from the note's start", Shaped({0.0f, 0.0f, 0.8f, 0.0f, 0.4f, 0.8f}), nullptr, 0,
         Expect::kNever, {}, 15000, nullptr, -1},
        {"pitched layers",
         [](Torva& torva)
         {
             RingingKit(torva);
             for (const auto& [e, p] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}})
                 LayerOf(torva, e, p).SetLayerParameter(Layer::CoarseTune, 0.6f, Defines::ActualParameter);
         },
         nullptr, 40, Expect::kSteady, {}, 0, nullptr, -1},
        // Whole steps from a fraction: the long chunk reads in its sub-blocks' runs.
        {"pitches set back to unity mid-note",
         [](Torva& torva)
         {
             RingingKit(torva);
             for (const auto& [e, p] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}})
                 LayerOf(torva, e, p).SetLayerParameter(Layer::CoarseTune, 0.6f, Defines::ActualParameter);
         },
         [](int b, VST2TestHost&, Torva& torva)
         {
             if (b != 6) return;
             for (const auto& [e, p] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}})
                 LayerOf(torva, e, p).SetLayerParameter(Layer::CoarseTune, 0.5f, Defines::ActualParameter);
         },
         40, Expect::kSteady, {}, 0, nullptr, 1},
        {"reversed layers",
         [](Torva& torva)
         {
             RingingKit(torva);
             for (const auto& [e, p] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}})
                 LayerOf(torva, e, p).SetReversed(true);
         },
         nullptr, 40, Expect::kNever, {}, 0, nullptr, -1},
        {"looping layers",
         [](Torva& torva)
         {
             RingingKit(torva);
             for (const auto& [e, p] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}})
                 LayerOf(torva, e, p).SetLayerPlaybackMode(Layer::Looping);
         },
         nullptr, 40, Expect::kNever, {}, 0, nullptr, -1},
        {"the host plays with no pattern powered",
         [](Torva& torva) {
             RingingKit(torva);
             for (int e = 0; e < 8; ++e) torva.GetEngine(e)->GetEngineState().SetPatternPower(false);
         },
         [](int b, VST2TestHost& host, Torva&) {
             if (b == 0) host.TimeInfo().flags |= kVstTransportPlaying;
         },
         40, Expect::kSteady},
        {"a later note cuts its pad's voice",
         RingingKit,
         [](int b, VST2TestHost& host, Torva&)
         {
             if (b != 12)
                 return;
             host.ClearEvents();
             host.AddMidiEvent(21, 0x90, 38, 100);
             host.SendEvents();
         },
         30,
         Expect::kSteady,
         {},
         0,
         nullptr,
         0,
         {12}},
        // The cut voice, killed, stays listed before the voice that cut it
        // until its layer's next note: the blocks after it go steady whole.
        {"a voice killed by its layer's next note lingers among steady ones",
         RingingKit,
         [](int b, VST2TestHost& host, Torva& torva)
         {
             const int64_t block = torva.getBlockSize();
             if (b * block > 10000 || 10000 >= (b + 1) * block)
                 return;
             host.ClearEvents();
             host.AddMidiEvent(static_cast<int32_t>(10000 - b * block), 0x90, 36, 100);
             host.SendEvents();
         },
         0,
         Expect::kSteady,
         {},
         40000,
         nullptr,
         1,
         {},
         {},
         [](int64_t first, int64_t end) { return first >= 11000 && end <= 40000; }},
        // Pad 1's second layer sums its two voices in its own bus, which
        // its stage adds into the pad bus the first layer wrote.
        {"two layers of overlapping notes on one pad",
         [](Torva& torva)
         {
             RingingKit(torva);
             const Layer& first = LayerOf(torva, 0, 1);
             auto layer = VFoundation::MakeRef<Layer>(0, 1, 1, static_cast<ILayerSerializationDelegate*>(&torva),
                                                      torva.GetSongInfo());
             layer->SetAudioFile(first.GetAudioFile(), true);
             layer->SetLayerCutMode(Layer::NotCut);
             layer->SetLayerParameter(Layer::AmpEnvSustain, 1.0f, Defines::ActualParameter);
             layer->SetLayerParameter(Layer::AmpEnvHold, 1.0f, Defines::ActualParameter);
             VFoundation::VObjectRef<Layer> out;
             torva.GetPadPtr(0, 1)->SwapLayer(1, layer, out);
         },
         nullptr,
         0,
         Expect::kSteady,
         {},
         40000,
         nullptr,
         1,
         {},
         {},
         [](int64_t first, int64_t end) { return first >= 8192 && end <= 40000; }},
        {"a gated layer's note-off",
         [](Torva& torva)
         {
             RingingKit(torva);
             LayerOf(torva, 0, 2).SetLayerPlaybackMode(Layer::Gated);
         },
         [](int b, VST2TestHost& host, Torva&)
         {
             if (b != 10)
                 return;
             host.ClearEvents();
             host.AddMidiEvent(29, 0x80, 38, 0);
             host.SendEvents();
         },
         30,
         Expect::kSteady,
         {},
         0,
         nullptr,
         0,
         {10}},
        // Note-offs for every sounding pad at the block's `at` frame.
        {"one-shot notes released at a block's first frame", RingingKit, noteOffs(10, 0), 30, Expect::kSteady, {},
         0, nullptr, 1, {}, {10}},
        {"one-shot notes released inside a block", RingingKit, noteOffs(10, 1), 30, Expect::kSteady, {}, 0, nullptr,
         1, {10}, {}, nullptr, {10}},
        {"gated notes released at a block's first frame",
         [](Torva& torva)
         {
             RingingKit(torva);
             for (int p = 0; p < 4; ++p) LayerOf(torva, 0, p).SetLayerPlaybackMode(Layer::Gated);
         },
         noteOffs(10, 0), 30, Expect::kSteady, {}, 0, nullptr, 0, {10}},
        {"a panic posted by the editor", RingingKit, message(9, MT::e_panic), 20, Expect::kSteady, {9}},
        {"a modulated layer gain",
         [](Torva& torva)
         {
             RingingKit(torva);
             LayerOf(torva, 0, 0).SetLayerParameter(Layer::Gain, 0.4f, Defines::Slot1);
             VFoundation::VObjectRef<Modulator> lfo = Modulator::AllocateModulator(Modulator::kLFO);
             lfo->SetSampleRate(kRate, kRate, 1);
             torva.SetModulator(0, lfo);
         },
         nullptr, 20, Expect::kNever},
        // Channel pressure lowers every layer's held sustain, at block 10's
        // first frame (its first sub-block walks, the rest goes steady) and
        // inside block 14 (it walks). The sub-block after each takes the new
        // level from its update, after its envelope ran at the old one; the
        // blocks after them go whole from their first frame at the new one.
        {"channel pressure moves the held sustain",
         [](Torva& torva)
         {
             RingingKit(torva);
             for (const auto& [e, p] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}})
                 LayerOf(torva, e, p).SetLayerParameter(Layer::AmpEnvSustain, -0.3f, Defines::ChannelPress);
         },
         [](int b, VST2TestHost& host, Torva&)
         {
             if (b != 10 && b != 14)
                 return;
             host.ClearEvents();
             host.AddMidiEvent(b == 10 ? 0 : 100, 0xD0, b == 10 ? 100 : 20, 0);
             host.SendEvents();
         },
         30, Expect::kSteady, {}, 0, nullptr, 1, {}, {}, nullptr, {}, false, false, false, true},
        {"an envelope modulates its layer's pitch",
         [](Torva& torva)
         {
             RingingKit(torva);
             LayerOf(torva, 0, 3).SetLayerParameter(Layer::FineTune, 0.3f, Defines::AmpEnvelope);
         },
         nullptr, 20, Expect::kHead},
        {"an engine fader off unity",
         [](Torva& torva)
         {
             RingingKit(torva);
             torva.GetEngine(1)->SetParameter(Engine::Gain, 0.6f, Defines::ActualParameter);
         },
         nullptr, 20, Expect::kHead},
        {"the editor's engine holds the notes: its pads are metered",
         [](Torva& torva) {
             RingingKit(torva);
             torva.SelectEngine(0);
         },
         [](int, VST2TestHost&, Torva& torva) { torva.NoteVoiceMeterRead(); }, 20, Expect::kNever},
        {"short notes end inside blocks",
         [](Torva& torva)
         {
             RingingKit(torva);
             for (int p = 0; p < 4; ++p)
                 LayerOf(torva, 0, p).SetLayerParameter(Layer::AmpEnvHold, 0.2f, Defines::ActualParameter);
         },
         nullptr, 120, Expect::kSteady, {}, 0, nullptr, 0, {}, {}, nullptr, {}, true},
        // Once the ending voice is gone, the voices behind the head go steady.
        {"one pad's voice ends while the others ring",
         [](Torva& torva)
         {
             RingingKit(torva);
             LayerOf(torva, 0, 3).SetLayerParameter(Layer::AmpEnvHold, 0.2f, Defines::ActualParameter);
         },
         nullptr, 0, Expect::kHead, {}, 60000, nullptr, 0, {}, {}, nullptr, {}, false, true, true},
        // Its read reaches the region's fade inside a block: the span stops
        // there, and the rest of the block goes steady once it is gone.
        {"a pad's voice reaches its region's end while the others ring", EndingKit, nullptr, 0, Expect::kSteady, {},
         40000, nullptr, 1, {}, {}, nullptr, {}, false, true},
        // Pad 0's new note, due after that end in the same block, cuts its
        // pad's voice as it starts: the rest goes steady after both.
        {"a note after a voice's region end in the same block cuts its pad's voice", EndingKit,
         [](int b, VST2TestHost& host, Torva& torva)
         {
             const int64_t block = torva.getBlockSize();
             const int64_t at = block + 20060;
             if (b * block > at || at >= (b + 1) * block)
                 return;
             host.ClearEvents();
             host.AddMidiEvent(static_cast<int32_t>(at - b * block), 0x90, 36, 100);
             host.SendEvents();
         },
         0, Expect::kSteady, {}, 40000, nullptr, 1, {}, {}, nullptr, {}, false, true},
        {"the host plays a powered pattern, its steps inside some blocks",
         [](Torva& torva)
         {
             RingingKit(torva);
             PlaceSteps(torva);
         },
         [](int b, VST2TestHost& host, Torva&) {
             if (b == 0) host.TimeInfo().flags |= kVstTransportPlaying;
         },
         0, Expect::kSteady, {}, 100000, StepDue},
        {"a pattern switched on as the host plays",
         [](Torva& torva)
         {
             RingingKit(torva);
             PlaceSteps(torva);
             torva.GetEngine(0)->GetEngineState().SetPatternPower(false);
         },
         [](int b, VST2TestHost& host, Torva& torva)
         {
             if (b == 0) host.TimeInfo().flags |= kVstTransportPlaying;
             if (host.TimeInfo().ppqPos * 60.0 / 120.0 * kRate >= 30000.0 &&
                 !torva.GetEngine(0)->GetEngineState().IsPatternPowerOn())
                 torva.GetMessagePort()->PostMessageToSynth(MT::e_setPatternPowerState, {0}, {true, false});
         },
         0, Expect::kSteady, {}, 100000, [](int64_t first, int64_t end) {
             return end > 30000 && StepDue(std::max<int64_t>(first, 30000), end);
         }},
    };
    for (const int32_t block : {64, 300, 512, 4096})
        for (const Script& script : scripts)
        {
            Compare(script, block);
            if (HasFatalFailure())
                return;
        }
}

} // namespace
