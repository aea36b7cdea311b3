// A voice keeps its last chunk's pitch, filter, envelope and mix values while
// nothing they are made from changes. Each case edits or modulates mid-note
// and must render, sample for sample and report for report, what the voice
// renders when every chunk works its values out anew.

#include "Engine.h"
#include "EngineState.h"
#include "LayerTestSupport.h"
#include "PadState.h"
#include "SerializationNode.h"
#include "Track.h"
#include "VRandom.h"
#include "VoicePlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace VoicePlaybackTest;

namespace {

class VoiceChunkValues : public VoiceRig
{
protected:
    static constexpr int kChunks = 64;

    // What a render leaves: both channels, then each chunk's reported values.
    struct Result
    {
        std::vector<float> audio;
        std::vector<float> reports;
    };

    void Prepare()
    {
        static const std::string path = [] {
            std::vector<float> wave(20000);
            for (size_t i = 0; i < wave.size(); ++i)
                wave[i] = 0.5f * std::sin(0.05f * static_cast<float>(i)) +
                          0.25f * std::sin(0.31f * static_cast<float>(i));
            return MakeFloatWav("chunkwave.wav", wave, 2);
        }();
        Load(path);
        // An envelope that moves in every chunk, so as a source it moves too.
        Set(Layer::AmpEnvAttack, 0.1f);
        Set(Layer::AmpEnvDecay, 0.3f);
        Set(Layer::AmpEnvSustain, 0.6f);
        Set(Layer::AmpEnvHold, 1.0f);
        Set(Layer::AmpEnvRelease, 0.2f);
        Set(Layer::FineTune, 0.6f);
    }

    // before(t, chunk) runs ahead of each chunk; with `anew` a write of the
    // pre-delay's own value moves the layer's generation on each chunk, and a
    // source no row reads steps between two values of one sign, so no chunk
    // reuses the last one's values or modulation vector.
    // With `handed` each chunk renders with the facts a manager hands its
    // voices, taken before the chunk, in place of the voice's own questions.
    Result Run(const std::function<void(VoiceChunkValues&, int)>& before, bool anew, bool handed = false)
    {
        const int rounding = std::fegetround();
        // The note's own random draw lands in the shared column: the same
        // draw in every run.
        VFoundation::VSeedSource::FixBaseSeed(4242);
        SetUp();
        m_owner.m_mayPlay = true;
        Prepare();
        // Made anew each run, so no run finds another's values there, and
        // reset as often as the engine's own: the two counts agree, so only
        // where the voice is told to write tells them apart.
        m_otherState = VFoundation::MakeRef<EngineState>();
        EngineState& own = m_engine->GetEngineState();
        while (m_otherState->GetPadStateResets() < own.GetPadStateResets()) m_otherState->Initialize();
        while (own.GetPadStateResets() < m_otherState->GetPadStateResets()) own.Initialize();
        before(*this, -1);
        Start();
        Result result;
        for (int chunk = 0; chunk < kChunks; ++chunk)
        {
            before(*this, chunk);
            if (anew)
            {
                Set(Layer::PreDelay, GetLayer().GetLayerParameter(Layer::PreDelay, Defines::ActualParameter));
                m_delegate.m_values[Defines::Transport] = chunk % 2 ? 0.25f : 0.5f;
            }
            if (handed)
                RenderHanded();
            else
                Render(32);
            // Where the voice was told to write this chunk's values.
            const PadState& state = m_delegate.GetEngineStatePtr(0)->GetPadState(0);
            for (size_t i = 0; i < m_left.size(); ++i)
            {
                result.audio.push_back(m_left[i]);
                result.audio.push_back(m_right[i]);
            }
            for (const Layer::LayerParameters p : {Layer::Octave, Layer::FineTune, Layer::FilterCutoff,
                                                   Layer::FilterDrive, Layer::AmpEnvDecay, Layer::AmpEnvAttack,
                                                   Layer::FreeEnvDecay, Layer::VoiceGain, Layer::VoicePan})
                result.reports.push_back(state.GetLayerQuellixValue(0, p));
            result.reports.push_back(m_engine->GetQuellixValueParameter(Engine::Pitch));
        }
        std::fesetround(rounding);
        VFoundation::VSeedSource::UseClock();
        return result;
    }

    void RenderHanded()
    {
        EngineState* engineState = m_delegate.GetEngineStatePtr(0);
        const uint32_t generation = m_delegate.GetModGeneration();
        const TorvaVoice::ChunkFacts facts{0,
                                           0,
                                           m_delegate.GetEnginePtr(0),
                                           engineState,
                                           m_delegate.GetPadPtr(0, 0),
                                           engineState ? &engineState->GetPadState(0) : nullptr,
                                           &generation,
                                           m_delegate.GetMasterPitch(),
                                           m_owner.m_mayPlay,
                                           TorvaVoice::ChunkRounding()};
        m_voice->HandChunkFacts(&facts);
        Render(32);
        m_voice->HandChunkFacts(nullptr);
    }

public:
    // A second engine state, handed in place of the engine's own.
    VFoundation::VObjectRef<EngineState> m_otherState;

    // An envelope that holds from the third chunk on, and a depth in `row`
    // for `source`.
    void Hold(Layer::LayerParameters row, Defines::QuellixSources source)
    {
        Set(Layer::AmpEnvDecay, 0.05f);
        Set(row, 0.4f, source);
    }

    // The writers that reach the layer's direction and pitch tracking while
    // it sounds: the setter the layer messages call, a copy of the settings,
    // a swap with another layer and a restore from a stored node.
    enum class Writer { kSetter, kCopy, kSwap, kRestore };
    void Switch(Writer writer, bool reverse)
    {
        Layer& layer = GetLayer();
        const auto flip = [reverse](Layer& target) {
            if (reverse)
                target.SetReversed(!target.IsReversed());
            else
                target.SetEnvTracksPitch(!target.GetEnvTracksPitch());
        };
        if (writer == Writer::kRestore)
        {
            VFoundation::SerializationNode node;
            flip(layer);
            layer.Serialize(node, VFoundation::ISerializable::kSerializeStore);
            flip(layer);
            layer.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
            return;
        }
        // The layer as it is, file and all, but for the one switch.
        auto other = VFoundation::MakeRef<Layer>(0, 0, 1, &m_layerDelegate, nullptr);
        other->CopyFrom(layer, true);
        flip(*other);
        TorvaTest::ScopedRealtimeCheck check("Layer switch");
        if (writer == Writer::kSetter)
            flip(layer);
        else if (writer == Writer::kCopy)
            layer.CopyFrom(*other);
        else
            layer.SwapWith(*other, false);
    }

protected:

    static bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }
};

TEST_F(VoiceChunkValues, EditsAndModulationMidNoteRenderAsWhenEveryChunkStartsAfresh)
{
    using T = VoiceChunkValues;
    struct Case
    {
        const char* name;
        void (*before)(T&, int);
        // The case changes the render (else it would prove nothing).
        bool shows;
    };
    const Case cases[] = {
        {"nothing", [](T&, int) {}, false},
        {"layer base", [](T& t, int k) { if (k == 20) t.Set(Layer::FineTune, 0.8f); }, true},
        {"layer depth", [](T& t, int k) {
             t.m_delegate.m_values[Defines::Macro1] = 0.7f;
             if (k == 20) t.Set(Layer::VoiceGain, -0.5f, Defines::Macro1);
         }, true},
        {"macro moves", [](T& t, int k) {
             if (k < 0) t.Set(Layer::CoarseTune, 0.3f, Defines::Macro2);
             t.m_delegate.m_values[Defines::Macro2] = 0.1f * static_cast<float>((k + 1) / 8);
         }, true},
        {"slot moves the pan", [](T& t, int k) {
             if (k < 0) t.Set(Layer::VoicePan, 0.4f, Defines::Slot3);
             t.m_delegate.m_values[Defines::Slot3] = k > 30 ? -0.5f : 0.25f;
         }, true},
        {"amplitude envelope moves the cutoff", [](T& t, int k) {
             if (k >= 0) return;
             t.Set(Layer::FilterActive, 1.0f);
             t.Set(Layer::FilterCutoff, 0.4f);
             t.Set(Layer::FilterCutoff, 0.5f, Defines::AmpEnvelope);
         }, true},
        {"free envelope moves the drive", [](T& t, int k) {
             if (k >= 0) return;
             t.Set(Layer::FreeEnvDecay, 0.4f);
             t.Set(Layer::FreeEnvSustain, 0.2f);
             t.Set(Layer::FilterActive, 1.0f);
             t.Set(Layer::FilterDrive, 0.8f, Defines::FreeEnvelope);
         }, true},
        {"velocity depth written mid-note", [](T& t, int k) { if (k == 12) t.Set(Layer::AmpEnvDecay, 0.5f, Defines::Velocity); }, true},
        {"envelope base", [](T& t, int k) { if (k == 20) t.Set(Layer::AmpEnvDecay, 0.6f); }, true},
        {"filter switched on", [](T& t, int k) { if (k == 20) t.Set(Layer::FilterActive, 1.0f); }, true},
        {"filter switched off", [](T& t, int k) {
             if (k < 0) t.Set(Layer::FilterActive, 1.0f);
             if (k == 20) t.Set(Layer::FilterActive, 0.0f);
         }, true},
        {"filter algorithm", [](T& t, int k) {
             if (k < 0) t.Set(Layer::FilterActive, 1.0f);
             if (k == 20) t.Set(Layer::FilterAlgorithm, 0.9f);
         }, true},
        {"engine pitch", [](T& t, int k) {
             if (k == 20) t.m_engine->SetParameter(Engine::Pitch, 0.6f, Defines::ActualParameter);
         }, true},
        {"engine pitch follows a slot", [](T& t, int k) {
             if (k < 0) t.m_engine->SetParameter(Engine::Pitch, 0.2f, Defines::Slot1);
             t.m_delegate.m_values[Defines::Slot1] = k > 40 ? 0.9f : 0.1f;
         }, true},
        {"pad pitch", [](T& t, int k) {
             if (k == 20) t.m_engine->GetPadPtr(0)->SetParameter(Pad::Pitch, 0.4f, Defines::ActualParameter);
         }, true},
        {"master pitch", [](T& t, int k) { if (k == 20) t.m_delegate.m_masterPitch = 0.55f; }, true},
        {"layer muted, then heard again", [](T& t, int k) {
             if (k == 20) t.m_owner.m_mayPlay = false;
             if (k == 30) t.m_owner.m_mayPlay = true;
         }, true},
        // The envelope follows the pitch, or the read turns round.
        {"reversed by its setter", [](T& t, int k) { if (k == 20) t.Switch(T::Writer::kSetter, true); }, true},
        {"reversed by a copy", [](T& t, int k) { if (k == 20) t.Switch(T::Writer::kCopy, true); }, true},
        {"reversed by a swap", [](T& t, int k) { if (k == 20) t.Switch(T::Writer::kSwap, true); }, true},
        {"reversed by a restore", [](T& t, int k) { if (k == 20) t.Switch(T::Writer::kRestore, true); }, true},
        {"tracking by its setter", [](T& t, int k) { if (k == 20) t.Switch(T::Writer::kSetter, false); }, true},
        {"tracking by a copy", [](T& t, int k) { if (k == 20) t.Switch(T::Writer::kCopy, false); }, true},
        {"tracking by a swap", [](T& t, int k) { if (k == 20) t.Switch(T::Writer::kSwap, false); }, true},
        {"tracking by a restore", [](T& t, int k) { if (k == 20) t.Switch(T::Writer::kRestore, false); }, true},
        // What the voice keeps of the layer between chunks while no edit
        // moves the latest generation: the phase, the synthesis mode, the file.
        {"phase inverted mid-note", [](T& t, int k) {
             if (k == 20) t.GetLayer().SetPhasePosition(Layer::kPhaseInverted);
         }, true},
        {"vintage mid-note", [](T& t, int k) {
             if (k == 20) t.GetLayer().SetLayerSynthesisMode(Layer::VintageSampler);
         }, true},
        {"file cleared mid-note", [](T& t, int k) { if (k == 20) t.GetLayer().ClearAudioFile(); }, true},
        {"length-bound mid-note", [](T& t, int k) {
             if (k == 20) t.GetLayer().SetLayerPlaybackMode(Layer::OneShotLengthBound);
         }, true},
        {"gated release", [](T& t, int k) {
             if (k < 0) t.GetLayer().SetLayerPlaybackMode(Layer::Gated);
             if (k == 30) t.m_voice->DoStartReleasePhase();
         }, true},
        {"another voice closes the layer", [](T& t, int k) {
             if (k == 20) t.m_voice->SetClosesItsLayer(false);
             if (k == 21) t.Set(Layer::FineTune, 0.7f);
             if (k == 24) t.m_voice->SetClosesItsLayer(true);
         }, true},
        // The display values are wiped mid-note, or written by another voice
        // while this one does not close the layer: each chunk's reports are
        // this voice's again as soon as it closes it.
        {"pad state reset", [](T& t, int k) { if (k == 20) t.m_engine->GetEngineState().Initialize(); }, false},
        // A steady filter is not set up again; a reset must not be missed.
        {"pad state reset while the filter runs", [](T& t, int k) {
             if (k < 0) t.Set(Layer::FilterActive, 1.0f);
             if (k == 20 || k == 21 || k == 40) t.m_engine->GetEngineState().Initialize();
         }, true},
        // The engine's state is swapped for another mid-note, then back: the
        // values go where the voice is now told to write them.
        {"engine state swapped", [](T& t, int k) {
             if (k == 20) t.m_delegate.m_engineState = t.m_otherState.get();
             if (k == 40) t.m_delegate.m_engineState = nullptr;
         }, false},
        {"another closer's values", [](T& t, int k) {
             PadState& state = t.m_engine->GetEngineState().GetPadState(0);
             t.m_voice->SetClosesItsLayer(k < 20 || k >= 24);
             if (k >= 20 && k < 24)
                 for (const Layer::LayerParameters p : {Layer::Octave, Layer::FilterCutoff, Layer::AmpEnvDecay,
                                                        Layer::FreeEnvDecay, Layer::VoicePan})
                     state.SetLayerQuellixValue(0, p, 0.125f);
         }, false},
        // Another note's draw lands in the shared random column mid-note.
        {"random written by another note", [](T& t, int k) {
             if (k < 0) t.Set(Layer::VoicePan, 0.4f, Defines::Random);
             if (k == 20) t.m_delegate.SetNoteSources(0.3f, 0.8f);
         }, true},
        // A source no row reads may swing through zero: the skip holds.
        {"unread source changes sign", [](T& t, int k) {
             t.m_delegate.m_values[Defines::Slot9] = k % 2 ? 0.3f : -0.3f;
         }, false},
        // The source values stand and the envelope holds, so the vector stands
        // too; what the values are scaled and offset by moves.
        {"source gain", [](T& t, int k) {
             if (k < 0) t.Hold(Layer::VoicePan, Defines::Slot3);
             t.m_delegate.m_values[Defines::Slot3] = 0.25f;
             if (k == 20) t.m_delegate.m_gains[Defines::Slot3] = 2.0f;
         }, true},
        {"source offset", [](T& t, int k) {
             if (k < 0) t.Hold(Layer::VoicePan, Defines::Slot3);
             t.m_delegate.m_values[Defines::Slot3] = 0.25f;
             if (k == 20) t.m_delegate.m_subtractors[Defines::Slot3] = 0.5f;
         }, true},
        // A depth on a slot that already holds a value, written mid-note: the
        // voice's own columns stand, the rows moved.
        {"slot depth written mid-note", [](T& t, int k) {
             t.m_delegate.m_values[Defines::Slot5] = 0.6f;
             if (k == 20) t.Set(Layer::VoicePan, 0.3f, Defines::Slot5);
         }, true},
        // A slot as an LFO: a new value every chunk.
        {"slot moves every chunk", [](T& t, int k) {
             if (k < 0) t.Set(Layer::VoiceGain, -0.4f, Defines::Slot2);
             t.m_delegate.m_values[Defines::Slot2] = 0.5f + 0.4f * std::sin(0.7f * static_cast<float>(k));
         }, true},
        // The envelope's level moves the pitch every chunk while the shared
        // columns stand: the voice's own column alone is made again.
        {"amplitude envelope moves the pitch", [](T& t, int k) {
             if (k < 0) t.Set(Layer::FineTune, 0.3f, Defines::AmpEnvelope);
         }, true},
        // Sources fixed for the note (velocity, a constant slot) under a held
        // envelope: from the third chunk on nothing moves at all.
        {"constant sources", [](T& t, int k) {
             if (k < 0)
             {
                 t.Hold(Layer::VoicePan, Defines::Velocity);
                 t.Set(Layer::CoarseTune, 0.2f, Defines::Slot6);
             }
             t.m_delegate.m_values[Defines::Slot6] = 0.4f;
         }, true},
        // The slot's generator is taken away mid-note: its value drops to 0.
        {"slot emptied mid-note", [](T& t, int k) {
             if (k < 0) t.Hold(Layer::VoicePan, Defines::Slot4);
             t.m_delegate.m_values[Defines::Slot4] = k < 20 ? 0.7f : 0.0f;
         }, true},
        // The slot keeps its value, but no row reads it any more.
        {"slot's depths removed mid-note", [](T& t, int k) {
             if (k < 0) t.Hold(Layer::VoicePan, Defines::Slot4);
             t.m_delegate.m_values[Defines::Slot4] = 0.7f;
             if (k == 20) t.GetLayer().RemoveAllModulation(Defines::Slot4);
         }, true},
        // 0.1 x 2 - 1 rounds up to another float: the vector is made again.
        {"rounding changes", [](T& t, int k) {
             if (k < 0) t.Hold(Layer::VoicePan, Defines::Slot3);
             t.m_delegate.m_values[Defines::Slot3] = 0.1f;
             t.m_delegate.m_gains[Defines::Slot3] = 2.0f;
             t.m_delegate.m_subtractors[Defines::Slot3] = 1.0f;
             if (k == 20) std::fesetround(FE_UPWARD);
         }, true},
        // The envelope holds its level from the third chunk: the level read
        // without a scan, then a release and a switch to the other envelope.
        {"held level feeds the cutoff, then released", [](T& t, int k) {
             if (k < 0)
             {
                 t.Set(Layer::AmpEnvDecay, 0.05f);
                 t.Set(Layer::FilterActive, 1.0f);
                 t.Set(Layer::FilterCutoff, 0.4f);
                 t.Set(Layer::FilterCutoff, 0.5f, Defines::AmpEnvelope);
                 t.GetLayer().SetLayerPlaybackMode(Layer::Gated);
             }
             if (k == 30) t.m_voice->DoStartReleasePhase();
         }, true},
        // A loop's points are worked out every chunk, a steady one's too: the
        // envelope's level moves the loop's end while nothing else moves.
        {"looping, the envelope moves the loop's end", [](T& t, int k) {
             if (k >= 0) return;
             t.GetLayer().SetLayerPlaybackMode(Layer::Looping);
             t.GetLayer().GetLoopMarkers().Initialize(100, 700);
             t.Set(Layer::SampleLoopEndPoint, 0.5f);
             t.Set(Layer::SampleLoopEndPoint, -0.3f, Defines::AmpEnvelope);
         }, true},
        {"held level, then length-bound", [](T& t, int k) {
             if (k < 0)
             {
                 t.Set(Layer::AmpEnvDecay, 0.05f);
                 t.Set(Layer::FilterActive, 1.0f);
                 t.Set(Layer::FilterCutoff, 0.5f, Defines::AmpEnvelope);
             }
             if (k == 20) t.GetLayer().SetLayerPlaybackMode(Layer::OneShotLengthBound);
             if (k == 40) t.GetLayer().SetLayerPlaybackMode(Layer::OneShot);
         }, true},
    };
    // With the rows' writes counted the voice trusts an unchanged count and
    // looks at its own columns alone; uncounted, it compares the rows.
    for (const auto counting : {FakeVoiceDelegate::Counting::kFinds, FakeVoiceDelegate::Counting::kNone})
    {
        SCOPED_TRACE(counting == FakeVoiceDelegate::Counting::kFinds ? "counted" : "not counted");
        m_delegate.m_counting = counting;
        const Result plain = Run([](T&, int) {}, false);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const Result reused = Run(c.before, false);
            const Result anew = Run(c.before, true);
            const Result handed = Run(c.before, false, true);
            EXPECT_TRUE(SameBits(reused.audio, anew.audio));
            EXPECT_TRUE(SameBits(reused.reports, anew.reports));
            EXPECT_TRUE(SameBits(handed.audio, anew.audio)) << "handed facts";
            EXPECT_TRUE(SameBits(handed.reports, anew.reports)) << "handed facts";
            if (c.shows)
            {
                EXPECT_FALSE(SameBits(reused.audio, plain.audio) && SameBits(reused.reports, plain.reports))
                    << "the case changes nothing";
            }
        }
    }
}

// A voice keeps the rows of the layer it plays; started again on another
// layer it must read that layer's rows, as a fresh voice does.
TEST_F(VoiceChunkValues, AVoiceStartedAgainOnAnotherLayerRendersAsAFreshVoice)
{
    const auto play = [this](bool again, bool second) {
        SetUp();
        Prepare();
        auto incoming = VFoundation::MakeRef<Layer>(0, 0, 1, &m_layerDelegate, nullptr);
        VFoundation::VObjectRef<Layer> old;
        m_engine->GetPadPtr(0)->SwapLayer(1, incoming, old);
        Layer& other = *m_engine->GetPadPtr(0)->GetLayerPtr(1);
        AudioFile* file = GetLayer().GetAudioFilePtr();
        other.SetAudioFile(VFoundation::VObjectRef<AudioFile>(file), true);
        other.GetStartEndMarkers().Initialize(0, file->GetNumberOfFrames());
        // Bases the first layer does not share: filter, envelope and tuning.
        other.SetLayerParameter(Layer::FilterActive, 1.0f, Defines::ActualParameter);
        other.SetLayerParameter(Layer::FilterCutoff, 0.3f, Defines::ActualParameter);
        other.SetLayerParameter(Layer::AmpEnvDecay, 0.1f, Defines::ActualParameter);
        other.SetLayerParameter(Layer::AmpEnvSustain, 0.3f, Defines::ActualParameter);
        other.SetLayerParameter(Layer::FineTune, 0.3f, Defines::ActualParameter);
        if (again)
        {
            Start();
            Render(32 * 20);
        }
        Layer& layer = second ? other : GetLayer();
        {
            TorvaTest::ScopedRealtimeCheck check("TorvaVoice::Initialize");
            m_voice->Initialize(m_step, &layer, file, 0.0, 0.0, second ? 1 : 0, 0, 0, -1, 0, false, 127, 1e9, 0.0);
        }
        Render(32 * kChunks);
        std::vector<float> audio(m_left);
        audio.insert(audio.end(), m_right.begin(), m_right.end());
        return audio;
    };
    const std::vector<float> fresh = play(false, true);
    EXPECT_TRUE(SameBits(play(true, true), fresh));
    EXPECT_FALSE(SameBits(play(false, false), fresh)) << "the second layer sounds as the first";
}

// A note takes its step's values once, at its set-up, from the voice's own
// copy: started again from another step it must sound as a fresh voice on
// that step, and an edit of the step it started from while it sounds must
// leave it as it was.
TEST_F(VoiceChunkValues, ANoteKeepsTheStepItStartedFromAndANewNoteTakesItsOwn)
{
    const auto mark = [](Step& step, float pitch, float pan, float reverse) {
        step.SetStepOn();
        step.SetGraphStatus(Step::PitchCoarse, pitch);
        step.SetGraphStatus(Step::Pan, pan);
        step.SetGraphStatus(Step::Reverse, reverse);
    };
    const auto play = [&](bool again, bool editMidNote, bool second) {
        SetUp();
        Prepare();
        // The note's values come from its step only on a pattern's track.
        VFoundation::VObjectRef<Track> track = VFoundation::MakeRef<Track>(16), outgoing;
        m_engine->GetPatternPtr(0)->SetTrack(track, 0, outgoing);
        m_delegate.m_tracks = true;
        mark(m_step, 0.8f, 0.2f, 1.0f);
        if (again)
        {
            Start();
            Render(32 * 20);
        }
        if (second) mark(m_step, 0.4f, 0.7f, 0.0f);
        Start();
        std::vector<float> audio;
        for (int chunk = 0; chunk < kChunks; ++chunk)
        {
            if (editMidNote && chunk == 10) mark(m_step, 0.8f, 0.2f, 1.0f);
            Render(32);
            audio.insert(audio.end(), m_left.begin(), m_left.end());
            audio.insert(audio.end(), m_right.begin(), m_right.end());
        }
        return audio;
    };
    const std::vector<float> fresh = play(false, false, true);
    EXPECT_TRUE(SameBits(play(true, false, true), fresh)) << "started again";
    EXPECT_TRUE(SameBits(play(false, true, true), fresh)) << "its step edited mid-note";
    EXPECT_FALSE(SameBits(play(false, false, false), fresh)) << "the two steps sound alike";
}

} // namespace

namespace {

// The voices trust an unchanged generation to mean unchanged rows, the voice
// manager's stage memos an unchanged mix: every writer of a row, the output,
// a send or the fader moves it on, the copies and swaps on both sides.
TEST(EditGeneration, EveryWriterOfARowMovesItOn)
{
    VAudio::InitializeLibrary();
    LayerTest::FakeDelegate delegate;
    const auto engineRef = VFoundation::MakeRef<Engine>(0, &delegate, nullptr);
    const auto otherEngineRef = VFoundation::MakeRef<Engine>(1, &delegate, nullptr);
    Engine& engine = *engineRef;
    Engine& otherEngine = *otherEngineRef;
    for (unsigned p : {0u, 1u})
    {
        auto incoming = VFoundation::MakeRef<Layer>(0, p, 0, &delegate, nullptr);
        VFoundation::VObjectRef<Layer> old;
        engine.GetPadPtr(p)->SwapLayer(0, incoming, old);
    }
    Layer& layer = *engine.GetPadPtr(0)->GetLayerPtr(0);
    Layer& otherLayer = *engine.GetPadPtr(1)->GetLayerPtr(0);
    Pad& pad = *engine.GetPadPtr(0);
    Pad& otherPad = *engine.GetPadPtr(1);
    struct Case
    {
        const char* name;
        std::function<void()> write;
        std::vector<std::function<uint32_t()>> owners;
    };
    const auto of = [](const auto& owner) { return [&owner] { return owner.GetEditGeneration(); }; };
    VFoundation::SerializationNode stored;
    layer.Serialize(stored, VFoundation::ISerializable::kSerializeStore);
    const auto file = VFoundation::MakeRef<AudioFile>();
    auto spare = VFoundation::MakeRef<Layer>(0, 0, 3, &delegate, nullptr);
    VFoundation::VObjectRef<Layer> spareOut;
    const Case cases[] = {
        {"layer base", [&] { layer.SetLayerParameter(Layer::FineTune, 0.7f, Defines::ActualParameter); }, {of(layer)}},
        {"layer depth", [&] { layer.SetLayerParameter(Layer::VoiceGain, 0.2f, Defines::Slot2); }, {of(layer)}},
        {"layer same value", [&] { layer.SetLayerParameter(Layer::VoiceGain, 0.2f, Defines::Slot2); }, {of(layer)}},
        {"layer source removed", [&] { layer.RemoveAllModulation(Defines::Slot2); }, {of(layer)}},
        {"layer mode", [&] { layer.SetLayerPlaybackMode(Layer::Gated); }, {of(layer)}},
        {"layer reversed", [&] { layer.SetReversed(!layer.IsReversed()); }, {of(layer)}},
        {"layer pitch tracking", [&] { layer.SetEnvTracksPitch(!layer.GetEnvTracksPitch()); }, {of(layer)}},
        {"layer synthesis mode", [&] { layer.SetLayerSynthesisMode(Layer::VintageSampler); }, {of(layer)}},
        {"layer phase", [&] { layer.SetPhasePosition(Layer::kPhaseInverted); }, {of(layer)}},
        {"layer length-bound", [&] { layer.SetLayerPlaybackMode(Layer::OneShotLengthBound); }, {of(layer)}},
        {"layer holds", [&] { layer.ResetHoldTime(false, true, true); }, {of(layer)}},
        {"layer envelopes", [&] { layer.ResetEnvelopeState(); }, {of(layer)}},
        {"layer reset", [&] { layer.ResetStateParameters(false); }, {of(layer)}},
        {"layer copy", [&] { layer.CopyFrom(otherLayer); }, {of(layer)}},
        {"layer swap", [&] { layer.SwapWith(otherLayer, false); }, {of(layer), of(otherLayer)}},
        {"layer restore",
         [&] { layer.Serialize(stored, VFoundation::ISerializable::kSerializeRestore); }, {of(layer)}},
        // What decides whether a pad is one-shot: its layer slots, their files and modes.
        {"layer file set", [&] { layer.SetAudioFile(file, false); }, {of(layer)}},
        {"layer file copied", [&] { otherLayer.CopyFrom(layer, false); }, {of(otherLayer)}},
        {"layer file cleared", [&] { layer.ClearAudioFile(); }, {of(layer)}},
        {"layer samples cleared", [&] { otherLayer.ForceClearAllSamples(); }, {of(otherLayer)}},
        {"layer state reset", [&] { layer.ResetState(false); }, {of(layer)}},
        {"layer output", [&] { layer.SetOutputLocation(AudioOutputs::kMaster); }, {of(layer)}},
        {"layer send", [&] { layer.SetAuxSend(1, 0.4f, Defines::ActualParameter); }, {of(layer)}},
        {"layer sends reset", [&] { layer.ResetAuxSends(); }, {of(layer)}},
        {"layer fader reset", [&] { layer.ResetMixState(); }, {of(layer)}},
        {"pad output", [&] { pad.SetOutputLocation(AudioOutputs::kMaster); }, {of(pad)}},
        {"pad outputs swapped", [&] { pad.SwapOutputsWith(otherPad); }, {of(pad), of(otherPad)}},
        {"pad send", [&] { pad.SetAuxSend(2, 0.5f, Defines::Velocity); }, {of(pad)}},
        {"pad sends copied", [&] { otherPad.CopyAuxSendsFrom(pad); }, {of(otherPad)}},
        {"pad fader copied", [&] { pad.CopyMixFrom(otherPad); }, {of(pad)}},
        {"pad layer slot", [&] { pad.SwapLayer(3, spare, spareOut); }, {of(pad)}},
        {"pad base", [&] { pad.SetParameter(Pad::Pitch, 0.6f, Defines::ActualParameter); }, {of(pad)}},
        {"pad depth", [&] { pad.SetParameter(Pad::Pitch, 0.3f, Defines::Macro3); }, {of(pad)}},
        {"pad source removed", [&] { pad.RemoveAllModulation(Defines::Macro3); }, {of(pad), of(layer)}},
        {"pad swap", [&] { pad.SwapWith(otherPad, false); }, {of(pad), of(otherPad)}},
        {"engine base", [&] { engine.SetParameter(Engine::Pitch, 0.4f, Defines::ActualParameter); }, {of(engine)}},
        {"engine depth", [&] { engine.SetParameter(Engine::Pitch, 0.3f, Defines::ModWheel); }, {of(engine)}},
        {"engine source removed", [&] { engine.RemoveAllModulation(Defines::ModWheel); }, {of(engine), of(pad)}},
        {"engine swap", [&] { engine.SwapWith(otherEngine, false); }, {of(engine), of(otherEngine)}},
    };
    std::vector<uint32_t> seen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> before;
        for (const auto& owner : c.owners) before.push_back(owner());
        c.write();
        for (size_t i = 0; i < c.owners.size(); ++i)
        {
            const uint32_t after = c.owners[i]();
            EXPECT_NE(after, before[i]);
            // Never a number any owner showed before.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), after), 0);
            seen.push_back(after);
        }
    }
}

} // namespace
