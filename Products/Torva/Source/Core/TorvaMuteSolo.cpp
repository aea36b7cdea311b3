// Effective mute and solo of engines, pads and layers, the delayed start of a
// played pad note through the step sequencer, and the meters the voices raise.
#include "Torva.h"

#include "Defines.h"
#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"
#include "ModelQueries.h"
#include "Pad.h"
#include "StepPattern.h"
#include "VoiceManager.h"

#include <cmath>

namespace {

// Turns the mute and solo switches of engines, pads and layers into one effective mute mark per
// object, starts played notes through the step sequencer, and carries voice levels in and out of
// the engine state. Each switch setter stores a real change and then runs the shared
// recalculation. That reads the switches of all engines before it writes a mark, because a solo in
// one engine silences the others. The results then go out as messages and, last, to the voice
// manager. The level setters drop pads and layers that are not current, so the getters report only
// what was let through.
constexpr int kPads = static_cast<int>(Engine::kNumberOfPads);
constexpr int kLayers = static_cast<int>(Pad::kNumberOfLayers);

} // namespace

// --- mute and solo

void Torva::SetEngineMuteStatus(int engine, bool mute) noexcept
{
    Engine* owner = GetEngine(engine);
    // A repeated value ends here, because the recalculation below walks all engines and posts
    // again for each slot even when no mark changes.
    if (!owner || owner->IsMuted() == mute) return;
    owner->SetMuteStatus(mute);
    RecalculateMixerEffectiveMuteStatus();
}

void Torva::SetEngineSoloStatus(int engine, bool solo) noexcept
{
    Engine* owner = GetEngine(engine);
    if (!owner || owner->IsSoloed() == solo) return;
    owner->SetSoloStatus(solo);
    RecalculateMixerEffectiveMuteStatus();
}

void Torva::SetPadMuteStatus(int pad, int engine, bool mute) noexcept
{
    // The parameters run pad, engine while GetPadPtr takes engine, pad. Both are plain ints, so a
    // mix-up would still compile.
    Pad* owner = GetPadPtr(engine, pad);
    if (!owner || owner->IsMuted() == mute) return;
    owner->SetMuteStatus(mute);
    RecalculateMixerEffectiveMuteStatus();
}

void Torva::SetPadSoloStatus(int pad, int engine, bool solo) noexcept
{
    Pad* owner = GetPadPtr(engine, pad);
    if (!owner || owner->IsSoloed() == solo) return;
    owner->SetSoloStatus(solo);
    RecalculateMixerEffectiveMuteStatus();
}

void Torva::SetLayerMuteStatus(int layer, int pad, int engine, bool mute) noexcept
{
    Layer* owner = GetLayerPtr(engine, pad, layer);
    // An empty layer slot gives no object, and the call then leaves switches and marks as they
    // were.
    if (!owner || owner->IsMuted() == mute) return;
    owner->SetMuteStatus(mute);
    RecalculateMixerEffectiveMuteStatus();
}

void Torva::SetLayerSoloStatus(int layer, int pad, int engine, bool solo) noexcept
{
    Layer* owner = GetLayerPtr(engine, pad, layer);
    if (!owner || owner->IsSoloed() == solo) return;
    owner->SetSoloStatus(solo);
    RecalculateMixerEffectiveMuteStatus();
}

namespace {

// Bit values, so one byte of a survey entry holds both switches of a pad or layer and the second
// pass can decide without reading the object again.
enum SurveyFlag : uint8_t
{
    kMuted = 1,
    kSoloed = 2,
};

uint8_t FlagsOf(const MixableObject& object) noexcept
{
    return static_cast<uint8_t>((object.IsMuted() ? kMuted : 0) | (object.IsSoloed() ? kSoloed : 0));
}

// The mark is written only where it changes: the survey already read it, and
// a full instance is thousands of objects apart in memory.
void StoreMark(MixableObject& object, int status, bool muted) noexcept
{
    // A status that is neither 0 nor 1 differs from both, so the first recalculation that meets it
    // writes the mark.
    if (status != (muted ? 1 : 0)) object.SetEffectivelyMutedStatus(muted);
}

} // namespace

// Works in two passes, since no object can be judged before it is known whether anything is
// soloed. If only pad 5 of engine 2 is soloed, innerSolo[2] and anySolo become true: the other
// engines are muted, engine 2 stays open, its other pads are muted, and the layers of pad 5 follow
// their own mute switches because that pad has no layer solo. The survey is a member, so two runs
// must not overlap.
void Torva::RecalculateMixerEffectiveMuteStatus() noexcept
{
    // The solo survey, reading every switch once: a pad has layer solo when
    // one of its layers is soloed; an engine has inner solo when one of its
    // pads is soloed or has layer solo.
    MixerSurvey& survey = m_mixerSurvey;
    // Zeroed for all slots, so a slot without an engine reports false for both marks further down.
    bool innerSolo[kNumEngines] = {};
    bool soloMark[kNumEngines] = {};
    bool muteMark[kNumEngines] = {};
    bool anySolo = false;
    for (int e = 0; e < kNumEngines; ++e)
    {
        const Engine* engine = m_engines[e].get();
        if (!engine) continue;
        for (int p = 0; p < kPads; ++p)
        {
            MixerSurvey::Entry<Pad>& pad = survey.pads[e][p];
            // The pointer is stored before it is tested. An empty slot thus overwrites the one
            // left by an earlier run, and the second pass skips it whatever its old flags say.
            pad.object = engine->GetPadPtr(static_cast<unsigned>(p));
            if (!pad.object) continue;
            pad.flags = FlagsOf(*pad.object);
            pad.status = pad.object->GetEffectiveMuteStatus();
            bool layerSolo = false;
            for (int l = 0; l < kLayers; ++l)
            {
                MixerSurvey::Entry<Layer>& layer = survey.layers[e][p][l];
                layer.object = pad.object->GetLayerPtr(static_cast<unsigned>(l));
                if (!layer.object) continue;
                layer.flags = FlagsOf(*layer.object);
                layer.status = layer.object->GetEffectiveMuteStatus();
                layerSolo = layerSolo || (layer.flags & kSoloed);
            }
            survey.layerSolo[e][p] = layerSolo;
            // A soloed layer counts for its pad and its engine too; otherwise the solo rules one
            // level up would mute the very layer that was soloed.
            if ((pad.flags & kSoloed) || layerSolo) innerSolo[e] = true;
        }
        soloMark[e] = engine->IsSoloed() || innerSolo[e];
        anySolo = anySolo || soloMark[e];
    }

    for (int e = 0; e < kNumEngines; ++e)
    {
        Engine* engine = m_engines[e].get();
        if (!engine) continue;
        // The engine's own mute wins over its solo. A solo elsewhere mutes it only if neither the
        // engine nor anything inside it is soloed.
        const bool engineMuted = engine->IsMuted() || (anySolo && !innerSolo[e] && !engine->IsSoloed());
        StoreMark(*engine, engine->GetEffectiveMuteStatus(), engineMuted);
        // The mute mark is wider than the effective mute: one muted pad or layer is enough to set
        // it, even while the engine still sounds.
        bool mark = engineMuted;
        for (int p = 0; p < kPads; ++p)
        {
            const MixerSurvey::Entry<Pad>& pad = survey.pads[e][p];
            if (!pad.object) continue;
            const bool layerSolo = survey.layerSolo[e][p];
            // Pad solos count only within their own engine. If the engine alone is soloed,
            // innerSolo is false and its pads follow their mute switches.
            const bool padMuted = engineMuted || (pad.flags & kMuted) ||
                                  (innerSolo[e] && !(pad.flags & kSoloed) && !layerSolo);
            StoreMark(*pad.object, pad.status, padMuted);
            mark = mark || (pad.flags & kMuted);
            for (int l = 0; l < kLayers; ++l)
            {
                const MixerSurvey::Entry<Layer>& layer = survey.layers[e][p][l];
                if (!layer.object) continue;
                // A layer inherits the pad's result, so a muted pad silences even its soloed
                // layer. With layer 1 soloed in an open pad, layers 0 and 2 are muted.
                StoreMark(*layer.object, layer.status,
                          padMuted || (layer.flags & kMuted) || (layerSolo && !(layer.flags & kSoloed)));
                mark = mark || (layer.flags & kMuted);
            }
        }
        muteMark[e] = mark;
    }

    if (m_messagePort)
        for (int e = 0; e < kNumEngines; ++e)
        {
            // Named lists keep their backing arrays alive for the whole iteration, so both posts
            // below can read the same values.
            const std::initializer_list<int32_t> indices = {e, -1, -1, -1, -1, -1};
            const std::initializer_list<VFoundation::VValue> values = {VFoundation::VValue(muteMark[e]),
                                                                       VFoundation::VValue(soloMark[e])};
            m_messagePort->PostMessageToEditor(MessageType::e_updateEngineMuteSoloState, indices, values);
            m_messagePort->PostMessageToSynth(MessageType::e_updateEngineMuteSoloState, indices, values);
        }
    // Comes after the marks are stored, as the voices are to be brought in line with the finished
    // result.
    if (m_voiceManager) m_voiceManager->UpdateComputedMuteAndSolo(-2, -2, -2);
}

bool Torva::IsEngineEffectivelyMuted(int engine) const noexcept
{
    const Engine* owner = GetEngine(engine);
    return owner && owner->IsEffectivelyMuted();
}

bool Torva::IsPadEffectivelyMuted(int pad, int engine) const noexcept
{
    const Engine* owner = GetEngine(engine);
    const Pad* target = GetPadPtr(engine, pad);
    // An unknown engine or pad counts as not muted.
    if (!owner || !target) return false;
    return owner->IsEffectivelyMuted() || target->IsEffectivelyMuted();
}

// --- delayed voice starts

void Torva::StartVoiceDelayed(int source, unsigned pad, unsigned engine, unsigned velocity, double offset,
                              double pitch) noexcept
{
    Engine* owner = GetEngine(static_cast<int>(engine));
    if (!owner) return;
    EngineState& state = owner->GetEngineState();
    const double multiplier = owner->GetTempoMultiplierFloat();
    // The source is passed on as the step unless the note is live and a powered pattern is
    // running; then the recording step takes its place and a timing is worked out.
    int step = source;
    double timing = 0.0;
    if (m_timeInfo.IsPlaying() && source == Defines::kPadIsFromLiveMIDI && state.IsPatternPowerOn())
    {
        const StepPattern* pattern = GetPattern(static_cast<int>(engine), state.GetCurrentPattern());
        // The note is dropped here altogether, not played without timing.
        if (!pattern) return;
        step = state.GetIndexOfRecordingStep();
        const double length = ModelQueries::LengthInQuarterNotes(*pattern);
        const double q =
            m_timeInfo.SamplesToDeltaQuarterNotes(offset, ModelQueries::ResolutionOf(*pattern), multiplier) +
            m_timeInfo.GetSongPosition();
        // Example with length 4 and multiplier 1: r = -1 gives floor(-0.25) = -1, so 2 x 4 is
        // added and r becomes 7, which the fmod below folds to 3. A negative r would otherwise
        // leave fmod negative.
        double r = q - state.GetPatternTriggerPPQPos();
        // Before the trigger: back into the pattern by whole lengths.
        if (r < 0.0 && length > 0.0) r += (1.0 - std::floor(r / length)) * length;
        const unsigned steps = pattern->GetNumberOfSteps();
        // A zero length or step count would divide by zero or make fmod return NaN; the timing
        // then stays 0.
        if (length > 0.0 && steps > 0)
        {
            // How far behind the start of its step the note falls.
            const double v = std::fmod(std::fmod(r, multiplier * length), length / static_cast<double>(steps));
            // With sixteenth steps of 0.25 quarter notes, v = 0.05 gives timing 0.1. At v = 0.2
            // the test sees 40, above 25, and 0.4 becomes -0.1. The floor puts the switch near v =
            // 0.13 rather than at 0.125.
            timing = 2.0 * v;
            if (std::floor(static_cast<float>(200.0 * v)) > 25.0f) timing -= 0.5;
        }
    }
    // Tempo / 15 is sixteenths per second: 60 seconds over 4 sixteenths a beat. At 44100 Hz, 120
    // BPM and multiplier 1 that is 8 a second, or 5512.5 samples each.
    constexpr double kTempoIn16th = 1.0 / 15.0;
    const double samplesPerSixteenth =
        static_cast<double>(m_sampleRate) / (multiplier * m_timeInfo.GetTempo() * kTempoIn16th);
    m_stepSequencer.StartVoice(step, pad, engine, samplesPerSixteenth, offset, velocity, pitch, true, timing);
}

// --- meters

void Torva::SetEngineOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight,
                                 unsigned engine) noexcept
{
    if (EngineState* state = GetEngineState(static_cast<int>(engine)))
        state->UpdateLevels(minLeft, maxLeft, minRight, maxRight);
}

bool Torva::IsPadMetered(unsigned engine) const noexcept
{
    return IsEngineTheCurrentEngine(static_cast<int>(engine));
}

bool Torva::IsLayerMetered(unsigned engine, unsigned pad) const noexcept
{
    return IsPadTheCurrentPadOfTheCurrentEngine(static_cast<int>(pad), static_cast<int>(engine));
}

void Torva::SetPadOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight, unsigned engine,
                              unsigned pad) noexcept
{
    // Engine levels are stored for any engine, pad levels only for the current one.
    if (!IsPadMetered(engine)) return;
    if (EngineState* state = GetEngineState(static_cast<int>(engine)))
        state->UpdateLevelsPad(minLeft, maxLeft, minRight, maxRight, static_cast<int>(pad));
}

void Torva::SetLayerOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight, unsigned engine,
                                unsigned pad, unsigned layer) noexcept
{
    // Only the current engine's current pad has layer meters.
    if (!IsLayerMetered(engine, pad)) return;
    if (EngineState* state = GetEngineState(static_cast<int>(engine)))
        state->UpdateLevelsLayer(minLeft, maxLeft, minRight, maxRight, static_cast<int>(layer));
}

void Torva::GetMasterChannelOutputLevels(float& left, float& right) const noexcept
{
    GetMasterOutputLevels(left, right);
}

void Torva::GetGlobalAuxOutputLevels(int aux, float& left, float& right) const noexcept
{
    // The peaks the block raises as each heard bus passes its output on.
    if (aux < 0 || aux >= kNumGlobalAux) return;
    GetAuxOutputLevels(aux, left, right);
}

void Torva::GetEngineOutputLevels(int engine, float& left, float& right) const noexcept
{
    // Noted before the lookup, so a read counts even if the engine does not exist.
    NoteVoiceMeterRead();
    const EngineState* state = GetEngineState(engine);
    left = state ? state->GetLevel(0) : 0.0f;
    right = state ? state->GetLevel(1) : 0.0f;
}

void Torva::GetPadOutputLevels(int engine, int pad, float& left, float& right) const noexcept
{
    NoteVoiceMeterRead();
    const EngineState* state = GetEngineState(engine);
    const bool known = state && pad >= 0 && pad < kPads;
    left = known ? state->GetPadLevel(0, pad) : 0.0f;
    right = known ? state->GetPadLevel(1, pad) : 0.0f;
}

// The pad parameter is unnamed and ignored: the state is asked by layer alone, and
// SetLayerOutputLevel stores layer levels without a pad, for the current pad only.
void Torva::GetLayerOutputLevels(int engine, int, int layer, float& left, float& right) const noexcept
{
    NoteVoiceMeterRead();
    const EngineState* state = GetEngineState(engine);
    const bool known = state && layer >= 0 && layer < kLayers;
    left = known ? state->GetLayerLevel(0, layer) : 0.0f;
    right = known ? state->GetLayerLevel(1, layer) : 0.0f;
}
