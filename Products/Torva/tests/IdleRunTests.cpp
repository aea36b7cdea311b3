// Blocks in which nothing plays run as one sub-block. Two instances built
// alike hear the same host, one of them made to cut every block into its
// sub-blocks: each block's 64 outputs and the time the block leaves must be
// the same bit for bit, also where something starts inside an idle block.
#include "EffectChain.h"
#include "EffectProbeNode.h"
#include "EngineState.h"
#include "Engine.h"
#include "GlobalAux.h"
#include "Layer.h"
#include "MasterChannel.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Pad.h"
#include "Sampler.h"
#include "ScopedRealtimeCheck.h"
#include "StepPattern.h"
#include "TorvaTestSupport.h"
#include "Track.h"
#include "VAccelerate.h"
#include "VCriticalSection.h"
#include "VObject.h"
#include "VoicePlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using TorvaTest::VST2TestHost;
using MT = MessageType::EMessageType;

constexpr float kRate = 44100.0f;

struct Script
{
    const char* name;
    // Ran once on each instance before the first block.
    std::function<void(Torva&)> build;
    // Called with the block's index before each block.
    std::function<void(int, VST2TestHost&, Torva&)> before;
    int blocks;
    // From this block on the instance is idle: the next block takes the run.
    int idleFrom = -1;
    // Called after each block with the idling instance and the cut one.
    std::function<void(int, Torva&, Torva&)> after = nullptr;
};

class IdleRun : public TorvaTest::InstrumentTest
{
protected:
    // Each editor's housekeeping (it runs with no window) clears the meters
    // some thirty times a second and, after twenty ticks with no block,
    // drains the queue under the synth lock, silencing a block that starts
    // meanwhile. Held off from a test's first block to its last read, or a
    // slow machine spoils the comparison. Released before the instances close.
    class EditorsHeld
    {
    public:
        EditorsHeld(std::initializer_list<Torva*> torvas)
        {
            for (Torva* torva : torvas) m_locks.emplace_back(torva->EditorMutex());
        }
        void Release() { m_locks.clear(); }

    private:
        std::vector<std::unique_lock<std::recursive_mutex>> m_locks;
    };

    void TearDown() override
    {
        if (m_cut.Effect()) m_cut.Close();
        InstrumentTest::TearDown();
    }

    Torva& Open(VST2TestHost& host, int32_t block)
    {
        host.Adopt(ISynthInfo::Get()->NewSynth(VST2TestHost::Callback())->getAeffect());
        auto* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(host.Effect()->object));
        host.TimeInfo() = VstTimeInfo{}; // the last script's transport stays behind
        host.Start(kRate, block);
        host.TimeInfo().tempo = 120.0;
        host.TimeInfo().flags |= kVstTempoValid | kVstPpqPosValid;
        return *torva;
    }

    // A tenth of a second of falling noise, one layer on pad 0 of engine 0.
    static void NoisePad(Torva& torva)
    {
        std::vector<float> frames(4410);
        uint32_t seed = 1;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            frames[i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) *
                        (1.0f - static_cast<float>(i) / static_cast<float>(frames.size()));
        }
        static const std::string path = VoicePlaybackTest::MakeFloatWav("idle-noise.wav", frames, 1,
                                                                                    static_cast<int>(kRate));
        VFoundation::VObjectRef<AudioFile> file =
            torva.GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false);
        ASSERT_TRUE(file && file->HasAudioBuffer());
        auto layer = VFoundation::MakeRef<Layer>(0, 0, 0, static_cast<ILayerSerializationDelegate*>(&torva),
                                                 torva.GetSongInfo());
        layer->SetAudioFile(file, true);
        VFoundation::VObjectRef<Layer> out;
        torva.GetPadPtr(0, 0)->SwapLayer(0, layer, out);
    }

    // Engine 0's pattern 0 playing pad 0 on every sixteenth.
    static void PatternOnPad0(Torva& torva)
    {
        NoisePad(torva);
        StepPattern& pattern = *torva.GetPatternPtr(0, 0);
        pattern.AllocateAllTracks(16);
        Track& track = *pattern.GetTrackPtr(0);
        for (int k = 0; k < 16; ++k) track.GetStep(k)->SetStepOn();
        EngineState& state = torva.GetEngine(0)->GetEngineState();
        state.SetCurrentPattern(0);
        state.SetPatternPower(true);
    }

    static void Note(VST2TestHost& host, int32_t at)
    {
        host.ClearEvents();
        host.AddMidiEvent(at, 0x90, 36, 100);
        host.SendEvents();
    }

    // The host's position moves on while it plays, as a host's does.
    static void Advance(VST2TestHost& host, int32_t block)
    {
        if (host.TimeInfo().flags & kVstTransportPlaying)
            host.TimeInfo().ppqPos += static_cast<double>(block) * host.TimeInfo().tempo / 60.0 / kRate;
    }

    void Compare(const Script& script, int32_t block)
    {
        SCOPED_TRACE(std::string(script.name) + ", blocks of " + std::to_string(block));
        Torva& idle = Open(m_host, block);
        Torva& cut = Open(m_cut, block);
        cut.SetIdleRunsAllowed(false);
        EditorsHeld held{&idle, &cut};
        for (Torva* torva : {&idle, &cut})
            if (script.build) script.build(*torva);
        for (int b = 0; b < script.blocks; ++b)
        {
            for (VST2TestHost* host : {&m_host, &m_cut})
            {
                host->ClearEvents();
                host->SendEvents();
                for (int c = 0; c < 2; ++c) std::memset(host->Input(c), 0, sizeof(float) * VST2TestHost::kMaxFrames);
                host->FillOutputs(0.5f); // the host's buffers hold last block's mix
                Torva& torva = host == &m_host ? idle : cut;
                if (script.before) script.before(b, *host, torva);
            }
            {
                TorvaTest::ScopedRealtimeCheck check("an idle run");
                m_host.ProcessReplacing(block);
            }
            m_cut.ProcessReplacing(block);
            if (script.idleFrom >= 0 && b >= script.idleFrom)
            {
                EXPECT_TRUE(idle.IsIdleFromHere()) << "block " << b;
            }
            for (VST2TestHost* host : {&m_host, &m_cut}) Advance(*host, block);
            for (int c = 0; c < VST2TestHost::kMaxChannels; ++c)
                ASSERT_EQ(std::memcmp(m_host.Output(c), m_cut.Output(c), sizeof(float) * static_cast<size_t>(block)),
                          0)
                    << "block " << b << " output " << c;
            const TimeInfo& a = idle.GetTransportTimeInfo();
            const TimeInfo& z = cut.GetTransportTimeInfo();
            ASSERT_EQ(a.GetSubBlockPosition(), z.GetSubBlockPosition()) << "block " << b;
            ASSERT_EQ(a.GetSubBlockStart(), z.GetSubBlockStart()) << "block " << b;
            ASSERT_EQ(a.GetSubBlockLength(), z.GetSubBlockLength()) << "block " << b;
            ASSERT_EQ(a.GetSongPosition(), z.GetSongPosition()) << "block " << b;
            ASSERT_EQ(a.IsPlaying(), z.IsPlaying()) << "block " << b;
            if (script.after) script.after(b, idle, cut);
        }
        held.Release();
        m_host.Close();
        m_cut.Close();
    }

    // One block on both hosts, the first under the real-time guard; their
    // outputs must come back the same bit for bit.
    void BlockOnBoth(int32_t block, int b, const char* what)
    {
        {
            TorvaTest::ScopedRealtimeCheck check(what);
            m_host.ProcessReplacing(block);
        }
        m_cut.ProcessReplacing(block);
        for (int c = 0; c < VST2TestHost::kMaxChannels; ++c)
            ASSERT_EQ(std::memcmp(m_host.Output(c), m_cut.Output(c), sizeof(float) * static_cast<size_t>(block)), 0)
                << "block " << b << " output " << c;
    }

    VST2TestHost m_cut;
};

TEST_F(IdleRun, StartsInsideAnIdleBlockRenderAsTheSubBlockPathDoes)
{
    const std::vector<Script> scripts = {
        {"nothing plays", nullptr, nullptr, 6, 0},
        {"a note at frame 17", NoisePad,
         [](int b, VST2TestHost& host, Torva&) {
             if (b == 2) Note(host, 17);
         },
         10},
        {"a controller at frame 17, a note later in the block", NoisePad,
         [](int b, VST2TestHost& host, Torva&) {
             if (b != 2) return;
             host.ClearEvents();
             host.AddMidiEvent(17, 0xB0, 1, 90);
             host.AddMidiEvent(200, 0x90, 36, 100);
             host.SendEvents();
         },
         10},
        {"the host transport starts a pattern", PatternOnPad0,
         [](int b, VST2TestHost& host, Torva&) {
             if (b == 3) host.TimeInfo().flags |= kVstTransportPlaying;
             if (b == 9) host.TimeInfo().flags &= ~kVstTransportPlaying;
         },
         14},
        {"stopped just before a cycle end, then playing", PatternOnPad0,
         [](int b, VST2TestHost& host, Torva&) {
             VstTimeInfo& time = host.TimeInfo();
             time.flags |= kVstTransportCycleActive | kVstCyclePosValid;
             time.cycleStartPos = 4.0;
             time.cycleEndPos = 8.0;
             if (b < 4) time.ppqPos = 7.99;
             if (b == 4) time.flags |= kVstTransportPlaying;
         },
         10},
        {"a host parameter change", NoisePad,
         [](int b, VST2TestHost&, Torva& torva) {
             if (b == 2) torva.setParameter(0, 0.25f);
             if (b == 3) torva.setParameter(1, 0.75f);
         },
         6},
        {"a note rings out into idle blocks: what the editor reads settles as on the cut path", NoisePad,
         [](int b, VST2TestHost& host, Torva&) {
             if (b == 1) Note(host, 9);
         },
         200, -1,
         [](int b, Torva& idle, Torva& cut) {
             const auto levels = [](Torva& torva) {
                 std::vector<float> all(8);
                 torva.GetMasterOutputLevels(all[0], all[1]);
                 torva.GetEngineOutputLevels(0, all[2], all[3]);
                 torva.GetPadOutputLevels(0, 0, all[4], all[5]);
                 torva.GetLayerOutputLevels(0, 0, 0, all[6], all[7]);
                 return all;
             };
             void* shown[2] = {};
             const double positions[2] = {idle.GetCurrentEngineAndPadVoicePlaybackPosition(0, 0, shown[0]),
                                          cut.GetCurrentEngineAndPadVoicePlaybackPosition(0, 0, shown[1])};
             ASSERT_EQ(positions[0], positions[1]) << "block " << b;
             ASSERT_EQ(shown[0] == nullptr, shown[1] == nullptr) << "block " << b;
             ASSERT_EQ(levels(idle), levels(cut)) << "block " << b;
             if (b == 2)
             {
                 EXPECT_GT(levels(idle)[0], 0.0f) << "the note is heard";
             }
             // As the editor's tick clears the held peaks: the next idle
             // blocks raise none.
             if (b == 196)
                 for (Torva* torva : {&idle, &cut}) torva->ClearAllMeters();
             if (b == 199)
             {
                 EXPECT_TRUE(idle.IsIdleFromHere());
                 EXPECT_EQ(positions[0], 0.0);
                 EXPECT_EQ(shown[0], nullptr);
                 EXPECT_EQ(levels(idle), std::vector<float>(8, 0.0f));
             }
         }},
        {"input arrives on the sampler input, heard through", nullptr,
         [](int b, VST2TestHost& host, Torva& torva) {
             if (b == 1)
                 torva.GetMessagePort()->PostGlobalMessageToSynth(MT::e_samplerSetThruMode, {VFoundation::VValue(true)});
             if (b < 3) return;
             for (int c = 0; c < 2; ++c)
                 for (int i = b == 3 ? 17 : 0; i < VST2TestHost::kMaxFrames; ++i)
                     host.Input(c)[i] = 0.25f * std::sin(0.01f * static_cast<float>(i + c));
         },
         8},
    };
    for (const int32_t block : {32, 300, 512, 4096})
        for (const Script& script : scripts)
        {
            Compare(script, block);
            if (HasFatalFailure()) return;
        }
}

// Idle blocks skip the sub-block loop: the host's leftovers must still be
// cleared in each, the instance's own time must count on through them, and a
// note after them must start on its own frame.
TEST_F(IdleRun, ANoteAfterIdleBlocksStartsOnItsFrameAndTheTimeCountsThroughThem)
{
    const struct
    {
        int32_t block;
        int idleBlocks;
        int32_t frame;
    } rows[] = {
        {32, 6, 0}, {32, 6, 31}, {300, 4, 150}, {512, 4, 17}, {512, 4, 511}, {4096, 3, 4000},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE("blocks of " + std::to_string(row.block) + ", a note on frame " + std::to_string(row.frame));
        Torva& torva = Open(m_host, row.block);
        // Without the host's position the instance keeps its own.
        m_host.TimeInfo().flags &= ~kVstPpqPosValid;
        EditorsHeld held{&torva};
        NoisePad(torva);
        double expected = torva.GetTransportTimeInfo().GetSongPosition();
        for (int b = 0; b <= row.idleBlocks; ++b)
        {
            const bool note = b == row.idleBlocks;
            if (note)
                Note(m_host, row.frame);
            else
            {
                m_host.ClearEvents();
                m_host.SendEvents();
            }
            // What a host may leave in its buffers between blocks.
            m_host.FillOutputs(0.5f);
            m_host.Output(b % 64)[row.block - 1] = std::numeric_limits<float>::quiet_NaN();
            m_host.Output(63 - b % 64)[0] = -0.0f;
            {
                TorvaTest::ScopedRealtimeCheck check("an idle block");
                m_host.ProcessReplacing(row.block);
            }
            expected += static_cast<double>(row.block) * 120.0 / 60.0 / kRate;
            EXPECT_NEAR(torva.GetTransportTimeInfo().GetSongPosition(), expected, 1e-9) << "block " << b;
            for (int c = note ? 2 : 0; c < VST2TestHost::kMaxChannels; ++c)
                for (int32_t i = 0; i < row.block; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(m_host.Output(c)[i]), 0u)
                        << "block " << b << " output " << c << " frame " << i;
            if (!note)
            {
                EXPECT_TRUE(torva.IsIdleFromHere()) << "block " << b;
                continue;
            }
            for (int c = 0; c < 2; ++c)
            {
                for (int32_t i = 0; i < row.frame; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(m_host.Output(c)[i]), 0u) << "output " << c << " frame " << i;
                EXPECT_NE(m_host.Output(c)[row.frame], 0.0f) << "output " << c;
            }
        }
        held.Release();
        m_host.Close();
        if (HasFatalFailure()) return;
    }
}

// Edits made while the instrument idles, each heard in the very next block as
// the sub-block path hears it: the idle check keeps what only edits change,
// and a bus nobody marked as written is passed over, so each edit must reach
// both. Effects on the buses are probes that count the blocks they ran.
TEST_F(IdleRun, EachEditMadeWhileIdleIsHeardInTheNextBlock)
{
    std::map<const Torva*, std::unique_ptr<TorvaTest::ProbeSlot>> probes;
    const auto fill = [&](Torva& torva, EffectChain& chain) {
        auto& probe = probes[&torva];
        probe = std::make_unique<TorvaTest::ProbeSlot>(Effect::kGain, torva.GetSongInfo());
        VFoundation::VObjectRef<Effect> effect = probe->effect, old;
        chain.SetEffect(0, effect, old);
    };
    const auto bus = [](Torva& torva, int k) -> GlobalAux& { return *torva.GetGlobalAux(k); };
    const auto layer = [](Torva& torva) -> Layer& { return *torva.GetPadPtr(0, 0)->GetLayerPtr(0); };
    const auto sameProbeBlocks = [&](int b, Torva& idle, Torva& cut) {
        const auto a = probes.find(&idle);
        const auto z = probes.find(&cut);
        ASSERT_EQ(a == probes.end(), z == probes.end()) << "block " << b;
        if (a != probes.end())
        {
            EXPECT_EQ(a->second->first->blocks, z->second->first->blocks) << "block " << b;
        }
    };
    const auto noteAt = [](int when, int32_t frame) {
        return [when, frame](int b, VST2TestHost& host, Torva&) {
            if (b == when) Note(host, frame);
        };
    };
    const std::vector<Script> scripts = {
        {"a send raised, then a note", NoisePad,
         [&](int b, VST2TestHost& host, Torva& torva) {
             if (b == 2) layer(torva).SetAuxSend(0, 0.5f, Defines::ActualParameter);
             if (b == 3) Note(host, 5);
         },
         8},
        {"a send raised under a ringing note", NoisePad,
         [&](int b, VST2TestHost& host, Torva& torva) {
             if (b == 1) Note(host, 0);
             if (b == 2) layer(torva).SetAuxSend(2, 0.75f, Defines::ActualParameter);
         },
         6},
        {"a ringing layer routed to a bus", NoisePad,
         [&](int b, VST2TestHost& host, Torva& torva) {
             if (b == 1) Note(host, 3);
             if (b == 2) layer(torva).SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kAux1 + 1));
         },
         6},
        {"a bus routed into a later one under a ringing note", NoisePad,
         [&](int b, VST2TestHost& host, Torva& torva) {
             if (b == 1)
             {
                 layer(torva).SetAuxSend(0, 0.5f, Defines::ActualParameter);
                 Note(host, 0);
             }
             if (b == 2) bus(torva, 0).SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kAux1 + 2));
         },
         6},
        {"a slot filled on a bus, then a note sent to it", NoisePad,
         [&](int b, VST2TestHost& host, Torva& torva) {
             if (b == 2)
             {
                 fill(torva, bus(torva, 1).GetEffectChain());
                 layer(torva).SetAuxSend(1, 0.5f, Defines::ActualParameter);
             }
             if (b == 4) Note(host, 9);
         },
         8, -1, sameProbeBlocks},
        {"a slot filled on the master", nullptr,
         [&](int b, VST2TestHost&, Torva& torva) {
             if (b == 2) fill(torva, torva.GetMasterChannel()->GetEffectChain());
         },
         5, -1, sameProbeBlocks},
        {"a bus with a slot unmuted",
         [&](Torva& torva) {
             fill(torva, bus(torva, 3).GetEffectChain());
             bus(torva, 3).SetMuteStatus(true);
         },
         [&](int b, VST2TestHost&, Torva& torva) {
             if (b == 2) bus(torva, 3).SetMuteStatus(false);
         },
         5, -1, sameProbeBlocks},
        {"another bus's solo lifted off a bus with a slot",
         [&](Torva& torva) {
             fill(torva, bus(torva, 0).GetEffectChain());
             bus(torva, 2).SetSoloStatus(true);
         },
         [&](int b, VST2TestHost&, Torva& torva) {
             if (b == 2) bus(torva, 2).SetSoloStatus(false);
         },
         5, -1, sameProbeBlocks},
        {"a modulator set, then a note it filters",
         [&](Torva& torva) {
             NoisePad(torva);
             layer(torva).SetLayerParameter(Layer::FilterActive, 1.0f, Defines::ActualParameter);
             layer(torva).SetLayerParameter(Layer::FilterCutoff, 0.4f, Defines::ActualParameter);
             layer(torva).SetLayerParameter(Layer::FilterCutoff, 0.3f, Defines::Slot1);
         },
         [&](int b, VST2TestHost& host, Torva& torva) {
             if (b == 2)
             {
                 VFoundation::VObjectRef<Modulator> lfo = Modulator::AllocateModulator(Modulator::kLFO);
                 lfo->SetSampleRate(kRate, kRate, 1);
                 torva.SetModulator(0, lfo);
             }
             if (b == 4) Note(host, 11);
         },
         8, -1,
         [](int b, Torva& idle, Torva& cut) {
             EXPECT_EQ(idle.GetModulationValue(Defines::Slot1), cut.GetModulationValue(Defines::Slot1))
                 << "block " << b;
         }},
        {"a slot emptied while its value is held: the value falls to +0, as an empty slot's is",
         [&](Torva& torva) {
             VFoundation::VObjectRef<Modulator> lfo = Modulator::AllocateModulator(Modulator::kLFO);
             lfo->SetSampleRate(kRate, kRate, 1);
             torva.SetModulator(0, lfo);
         },
         [&](int b, VST2TestHost&, Torva& torva) {
             if (b == 3) torva.SetModulator(0, {});
         },
         6, 4,
         [](int b, Torva& idle, Torva&) {
             const uint32_t bits = std::bit_cast<uint32_t>(idle.GetModulationValue(Defines::Slot1));
             if (b == 2)
             {
                 EXPECT_NE(bits, 0u) << "the slot gives 0 before it is emptied";
             }
             if (b >= 3)
             {
                 EXPECT_EQ(bits, 0u) << "block " << b;
             }
         }},
        {"a modulation row set, then a note",
         NoisePad,
         [&](int b, VST2TestHost& host, Torva& torva) {
             if (b == 2)
             {
                 layer(torva).SetLayerParameter(Layer::FilterActive, 1.0f, Defines::ActualParameter);
                 layer(torva).SetLayerParameter(Layer::FilterCutoff, 0.5f, Defines::Velocity);
             }
             if (b == 3) Note(host, 0);
         },
         7},
        {"a note on the block's first frame", NoisePad, noteAt(2, 0), 6},
        {"a pattern started by the instrument's own transport", PatternOnPad0,
         [](int b, VST2TestHost&, Torva& torva) {
             if (b == 2)
                 torva.GetMessagePort()->PostGlobalMessageToSynth(MT::e_setPlaybackState, {VFoundation::VValue(true)});
         },
         8},
    };
    for (const int32_t block : {32, 512})
        for (const Script& script : scripts)
        {
            Compare(script, block);
            if (HasFatalFailure()) return;
            probes.clear();
        }
}

// An output that already holds +0 is only read, never written again: what
// the host leaves in its buffers between blocks must still come back as the
// clear would make it, in idle blocks and under a note that starts in one.
TEST_F(IdleRun, WhateverTheHostLeavesInItsBuffersTheBlockClearsAsIfItWereNew)
{
    struct Leftover
    {
        const char* name;
        std::function<void(VST2TestHost&, int32_t)> leave;
    };
    const Leftover leftovers[] = {
        {"last block's mix everywhere", [](VST2TestHost& host, int32_t) { host.FillOutputs(0.5f); }},
        {"-0 on the last output's last frame",
         [](VST2TestHost& host, int32_t block) { host.Output(63)[block - 1] = -0.0f; }},
        {"a denormal on frame 0 of output 40",
         [](VST2TestHost& host, int32_t) { host.Output(40)[0] = std::numeric_limits<float>::denorm_min(); }},
        {"a NaN mid-block on the first pair's right",
         [](VST2TestHost& host, int32_t block) {
             host.Output(1)[block / 2] = std::numeric_limits<float>::quiet_NaN();
         }},
    };
    // Runs with and without a tail past the vector steps, at the longest run
    // looked at in one pass, and past it, where a pair is looked at at once.
    for (const int32_t block : {32, 47, 64, 65, 512})
        for (const Leftover& leftover : leftovers)
        {
            SCOPED_TRACE(std::string(leftover.name) + ", blocks of " + std::to_string(block));
            Torva& scribbled = Open(m_host, block);
            Torva& clean = Open(m_cut, block);
            EditorsHeld held{&scribbled, &clean};
            for (Torva* torva : {&scribbled, &clean}) NoisePad(*torva);
            for (int b = 0; b < 6; ++b)
            {
                for (VST2TestHost* host : {&m_host, &m_cut})
                {
                    if (b == 2)
                        Note(*host, 17 % block);
                    else
                    {
                        host->ClearEvents();
                        host->SendEvents();
                    }
                    for (int c = 0; c < 2; ++c)
                        std::memset(host->Input(c), 0, sizeof(float) * VST2TestHost::kMaxFrames);
                    host->FillOutputs(0.0f);
                }
                // Alternate blocks, so a leftover also follows a block that found
                // every output clear.
                if (b % 2 == 0) leftover.leave(m_host, block);
                ASSERT_NO_FATAL_FAILURE(BlockOnBoth(block, b, "a block over the host's leftovers"));
                if (b < 2)
                {
                    ASSERT_TRUE(scribbled.IsIdleFromHere() && clean.IsIdleFromHere()) << "block " << b;
                }
            }
            held.Release();
            m_host.Close();
            m_cut.Close();
            if (HasFatalFailure()) return;
        }
}

// The block first looks at all its short outputs in one pass and stops there
// when they hold +0, and at its long ones a pair at a time: each row leaves a
// mark that look must find, so the outputs come back as a host that clears
// its buffers gets them, with either kernel. The idle instance's buffers are
// never cleared by its host.
TEST_F(IdleRun, TheOnePassLookAtTheOutputsFindsEveryMarkLeftSinceTheLastBlock)
{
    const auto sine = [](float* samples, int32_t block, float scale) {
        for (int32_t i = 0; i < block; ++i) samples[i] = scale * std::sin(0.01f * static_cast<float>(i + 1));
    };
    struct Row
    {
        const char* name;
        bool inPlace;
        // Before block b: the mark on the host that never clears its outputs,
        // and the same input and edits on both.
        std::function<void(int, VST2TestHost&, int32_t)> mark;
        std::function<void(int, VST2TestHost&, Torva&, int32_t)> both;
    };
    const Row rows[] = {
        {"the host wrote into output 37 between idle blocks", false,
         [](int b, VST2TestHost& host, int32_t block) {
             if (b == 3) host.Output(37)[block - 1] = 0.25f;
         },
         nullptr},
        {"the host's input beside its own outputs", false, nullptr,
         [&](int b, VST2TestHost& host, Torva&, int32_t block) {
             if (b < 3) return;
             sine(host.Input(0), block, 0.5f);
             sine(host.Input(1), block, -0.5f);
         }},
        {"the same in place", true, nullptr,
         [&](int b, VST2TestHost& host, Torva&, int32_t block) {
             if (b < 3) return;
             sine(host.Input(0), block, 0.5f);
             sine(host.Input(1), block, -0.5f);
         }},
        {"input heard through, then gone: the last block's own output stays behind", false, nullptr,
         [&](int b, VST2TestHost& host, Torva& torva, int32_t block) {
             if (b == 1)
                 torva.GetMessagePort()->PostGlobalMessageToSynth(MT::e_samplerSetThruMode, {VFoundation::VValue(true)});
             for (int c = 0; c < 2; ++c)
                 if (b == 2 || b == 3)
                     sine(host.Input(c), block, 0.25f);
                 else
                     std::memset(host.Input(c), 0, sizeof(float) * static_cast<size_t>(block));
         }},
        {"a note while idle, then its ring out", false, nullptr,
         [](int b, VST2TestHost& host, Torva&, int32_t) {
             if (b == 2) Note(host, 3);
         }},
    };
    // The process's own kernel set again on every way out.
    const struct Restore
    {
        ~Restore() { VFoundation::VAccelerate::Initialize(); }
    } restore;
    for (const uint32_t set : {0u, 1u})
    {
        if (!VFoundation::VAccelerate::SelectInstructionSetForTesting(set)) continue;
        for (const int32_t block : {16, 32, 64, 65, 512})
            for (const Row& row : rows)
            {
                SCOPED_TRACE(std::string(row.name) + (set ? ", AVX" : ", SSE") + ", blocks of " +
                             std::to_string(block));
                Torva& marked = Open(m_host, block);
                Torva& clean = Open(m_cut, block);
                m_host.SetInPlace(row.inPlace);
                m_cut.SetInPlace(row.inPlace);
                for (Torva* torva : {&marked, &clean}) NoisePad(*torva);
                ASSERT_TRUE(VFoundation::VAccelerate::SelectInstructionSetForTesting(set)); // after any start-up
                EditorsHeld held{&marked, &clean};
                for (int b = 0; b < 8; ++b)
                {
                    for (VST2TestHost* host : {&m_host, &m_cut})
                    {
                        host->ClearEvents();
                        host->SendEvents();
                    }
                    m_cut.FillOutputs(0.0f);
                    if (row.mark) row.mark(b, m_host, block);
                    if (row.both)
                    {
                        row.both(b, m_host, marked, block);
                        row.both(b, m_cut, clean, block);
                    }
                    ASSERT_NO_FATAL_FAILURE(BlockOnBoth(block, b, "a block over marked buffers"));
                }
                float marks[2] = {};
                float cleans[2] = {};
                marked.GetMasterInputLevels(marks[0], marks[1]);
                clean.GetMasterInputLevels(cleans[0], cleans[1]);
                EXPECT_EQ(marks[0], cleans[0]);
                EXPECT_EQ(marks[1], cleans[1]);
                held.Release();
                m_host.SetInPlace(false);
                m_cut.SetInPlace(false);
                m_host.Close();
                m_cut.Close();
                if (HasFatalFailure()) break;
            }
    }
}

// The export's own blocks look only at the outputs their last block wrote:
// the sampler's thru must count among them while it writes, or its signal
// would stay behind in a block that heard none. Without the thru, the
// pair is looked at like every other output.
TEST_F(IdleRun, TheThrusSignalLeavesTheExportsKeptBuffersWithTheInput)
{
    constexpr unsigned kBlock = 512;
    Torva& torva = Open(m_host, static_cast<int32_t>(kBlock));
    std::vector<std::vector<float>> storage(Torva::kNumOutputs + Torva::kNumInputs, std::vector<float>(kBlock, 0.5f));
    float* outputs[Torva::kNumOutputs];
    for (int c = 0; c < Torva::kNumOutputs; ++c) outputs[c] = storage[static_cast<size_t>(c)].data();
    float* inputs[Torva::kNumInputs] = {storage[Torva::kNumOutputs].data(), storage[Torva::kNumOutputs + 1].data()};
    EditorsHeld held{&torva};
    // Blocks 1 and 2 hear the input through; 3 to 5 hear silence, with the
    // thru off from block 4.
    for (int b = 0; b < 6; ++b)
    {
        if (b == 1)
        {
            // The host's input: the thru never feeds the master back into itself.
            torva.GetMessagePort()->PostGlobalMessageToSynth(MT::e_samplerSetRecordSource,
                                                             {VFoundation::VValue(Sampler::kRecordSourceExternal)});
            torva.GetMessagePort()->PostGlobalMessageToSynth(MT::e_samplerSetThruMode, {VFoundation::VValue(true)});
        }
        if (b == 4)
            torva.GetMessagePort()->PostGlobalMessageToSynth(MT::e_samplerSetThruMode, {VFoundation::VValue(false)});
        for (int c = 0; c < Torva::kNumInputs; ++c)
            for (unsigned i = 0; i < kBlock; ++i)
                inputs[c][i] = b == 1 || b == 2 ? 0.25f * std::sin(0.01f * static_cast<float>(i + 1 + c)) : 0.0f;
        {
            TorvaTest::ScopedRealtimeCheck check("an export block");
            torva.Process(inputs, outputs, kBlock, false, b > 0);
        }
        // A block forbids new objects on its thread until its caller lifts
        // that, as the host's entry does when it returns: this thread posts.
        VFoundation::VObject::SetForbiddenObjectCreationThreadID(nullptr);
        VFoundation::VCriticalSection::SetForbiddenObjectCreationThreadID(nullptr);
        bool heard = false;
        for (unsigned i = 0; i < kBlock; ++i) heard |= outputs[0][i] != 0.0f;
        EXPECT_EQ(heard, b == 1 || b == 2) << "block " << b;
        for (int c = b == 1 || b == 2 ? 2 : 0; c < Torva::kNumOutputs; ++c)
            for (unsigned i = 0; i < kBlock; ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(outputs[c][i]), 0u)
                    << "block " << b << " output " << c << " frame " << i;
    }
    held.Release();
}

// An effect on a bus the mix cannot hear leaves the block idle; on one it
// hears, not: mute and solo decide as they do for the bus's own pass.
TEST_F(IdleRun, OnlyAnEffectOnAHeardBusKeepsTheBlockFromIdling)
{
    const struct
    {
        const char* name;
        bool mute1, solo1, solo2;
        bool idle;
    } rows[] = {
        {"heard", false, false, false, false},
        {"muted", true, false, false, true},
        {"another bus soloed", false, false, true, true},
        {"soloed", false, true, false, false},
        {"soloed beside another", false, true, true, false},
        {"soloed but muted", true, true, false, true},
    };
    Torva& torva = Open(m_host, 32);
    EditorsHeld held{&torva};
    TorvaTest::ProbeSlot probe(Effect::kGain, torva.GetSongInfo());
    VFoundation::VObjectRef<Effect> effect = probe.effect, old;
    torva.GetGlobalAux(1)->GetEffectChain().SetEffect(0, effect, old);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        torva.GetGlobalAux(1)->SetMuteStatus(row.mute1);
        torva.GetGlobalAux(1)->SetSoloStatus(row.solo1);
        torva.GetGlobalAux(2)->SetSoloStatus(row.solo2);
        m_host.ProcessReplacing(32);
        EXPECT_EQ(torva.IsIdleFromHere(), row.idle);
    }
    held.Release();
    m_host.Close();
}

// The heard buses are kept between idle blocks: every way a bus's mute or
// solo moves must make the next block ask again. Bus 1 holds an effect and
// is muted, so the instrument idles until the edit lets it be heard.
TEST_F(IdleRun, EveryWayABusIsHeardAgainWakesTheNextBlock)
{
    const struct
    {
        const char* name;
        std::function<void(Torva&)> edit;
    } rows[] = {
        {"unmuted", [](Torva& torva) { torva.GetGlobalAux(1)->SetMuteStatus(false); }},
        {"mute inverted", [](Torva& torva) { torva.GetGlobalAux(1)->InvertMuteStatus(); }},
        {"reset", [](Torva& torva) { torva.GetGlobalAux(1)->ResetMixState(); }},
        {"mix copied from an unmuted bus",
         [](Torva& torva) { torva.GetGlobalAux(1)->CopyMixFrom(*torva.GetGlobalAux(0)); }},
        {"mix swapped with an unmuted bus",
         [](Torva& torva) { torva.GetGlobalAux(0)->SwapMixWith(*torva.GetGlobalAux(1)); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Torva& torva = Open(m_host, 32);
        EditorsHeld held{&torva};
        TorvaTest::ProbeSlot probe(Effect::kGain, torva.GetSongInfo());
        VFoundation::VObjectRef<Effect> effect = probe.effect, old;
        torva.GetGlobalAux(1)->GetEffectChain().SetEffect(0, effect, old);
        torva.GetGlobalAux(1)->SetMuteStatus(true);
        for (int b = 0; b < 3; ++b) m_host.ProcessReplacing(32);
        ASSERT_TRUE(torva.IsIdleFromHere());
        {
            TorvaTest::ScopedRealtimeCheck check(row.name);
            row.edit(torva);
            m_host.ProcessReplacing(32);
        }
        EXPECT_FALSE(torva.IsIdleFromHere());
        held.Release();
        m_host.Close();
    }
}

// The buses' entries of the block's channel table are set with the buffers: a
// host that changes its block size between blocks has them made again, and a
// layer playing into a bus after that must sound as on an instance started at
// the new size.
TEST_F(IdleRun, ALayerIntoABusAfterTheBlockSizeChangedSoundsAsOnAFreshInstance)
{
    Torva& resized = Open(m_host, 32);
    Torva& fresh = Open(m_cut, 512);
    EditorsHeld held{&resized, &fresh};
    for (Torva* torva : {&resized, &fresh})
    {
        NoisePad(*torva);
        // Into bus 1 as its output: through the bus's entry of the table.
        torva->GetPadPtr(0, 0)->GetLayerPtr(0)->SetOutputLocation(
            static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kAux1 + 1));
    }
    for (int b = 0; b < 3; ++b) m_host.ProcessReplacing(32);
    m_host.Dispatch(effMainsChanged, 0, 0);
    m_host.Dispatch(effSetBlockSize, 0, 512);
    m_host.Dispatch(effMainsChanged, 0, 1);
    for (int b = 0; b < 4; ++b)
    {
        for (VST2TestHost* host : {&m_host, &m_cut})
        {
            if (b == 1)
                Note(*host, 5);
            else
            {
                host->ClearEvents();
                host->SendEvents();
            }
        }
        ASSERT_NO_FATAL_FAILURE(BlockOnBoth(512, b, "a block after the size changed"));
    }
    float left = 0.0f;
    float right = 0.0f;
    resized.GetAuxOutputLevels(1, left, right);
    EXPECT_GT(left + right, 0.0f) << "the note reached the bus";
    held.Release();
    m_host.Close();
    m_cut.Close();
}

} // namespace
