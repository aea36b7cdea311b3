// The voice's per-chunk parameter update: modulation vector, region and
// loop, pitch, filter, direction, gain, envelopes and mix.

#include "TorvaVoice.h"

#include "AudioFile.h"
#include "Convertor.h"
#include "Engine.h"
#include "EngineState.h"
#include "IVoiceDelegate.h"
#include "IVoiceHandlerDelegate.h"
#include "Pad.h"
#include "PadState.h"
#include "ParameterRows.h"
#include "RelaxedCell.h"
#include "VAccelerate.h"
#include "VectorOp.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr float kTolerance = 1e-6f;

// The rounding the chunk's sums are taken under, told apart by how 1 + 3/4
// ulp and -1 - 3/4 ulp round: two additions, where reading the control
// word stalls for as long as the rest of the pitch update. Flushing of
// tiny results and inputs adds a bit each: a product below the smallest
// normal, and a subnormal scaled up.
int RoundingMode() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    double up = 1.0, down = -1.0, tiny = 1.6653345369377348e-16; // 3/4 of 2^-52
    float least = 1.17549435e-38f, half = 0.5f, subnormal = 1e-40f, scale = 1073741824.0f;
    // Kept from the compiler, which would fold them under its own modes.
    asm("" : "+x"(up), "+x"(down), "+x"(tiny));
    asm("" : "+x"(least), "+x"(half), "+x"(subnormal), "+x"(scale));
    return (up + tiny > 1.0 ? 1 : 0) | (down - tiny < -1.0 ? 2 : 0) | (least * half == 0.0f ? 4 : 0) |
           (subnormal * scale == 0.0f ? 8 : 0);
#else
    return std::fegetround();
#endif
}

float Clamp01(float v) noexcept
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The bits in which n floats differ, or-ed: no early way out, so the loop
// vectorises.
uint32_t DifferentBits(const float* a, const float* b, int n) noexcept
{
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i) bits |= std::bit_cast<uint32_t>(a[i]) ^ std::bit_cast<uint32_t>(b[i]);
    return bits;
}

// Bit c set where the row's depth c is anything but +0: a +0 depth adds the
// product's sign and nothing else to a sum.
uint32_t NonZeroDepths(const float* row) noexcept
{
    uint32_t bits = 0;
    for (int c = 1; c < Defines::kNumberOfQuellixSources; ++c)
        if (std::bit_cast<uint32_t>(row[c]) != 0u) bits |= 1u << c;
    return bits;
}

// The layer rows pitch, filter, envelopes and mix read with the modulation.
constexpr Layer::LayerParameters kModulatedRows[] = {
    Layer::VoiceGain,         Layer::VoicePan,         Layer::Octave,           Layer::CoarseTune,
    Layer::FineTune,          Layer::FilterCutoff,     Layer::FilterResonance,  Layer::FilterDrive,
    Layer::AmpEnvAttack,      Layer::AmpEnvDecay,      Layer::AmpEnvSustain,    Layer::AmpEnvHold,
    Layer::AmpEnvRelease,     Layer::AmpEnvAttackCurve, Layer::AmpEnvDecayCurve, Layer::AmpEnvReleaseCurve,
    Layer::FreeEnvAttack,     Layer::FreeEnvDecay,     Layer::FreeEnvSustain,   Layer::FreeEnvHold,
    Layer::FreeEnvRelease,    Layer::FreeEnvAttackCurve, Layer::FreeEnvDecayCurve, Layer::FreeEnvReleaseCurve,
};
} // namespace

float TorvaVoice::Modulated(Layer::LayerParameters parameter) const noexcept
{
    return m_layer->GetModulatedParameterValue(parameter, m_modComputed);
}

float TorvaVoice::Base(Layer::LayerParameters parameter) const noexcept
{
    return LoadRelaxed(m_layerValues.m_bases[parameter][Defines::ActualParameter]);
}

float TorvaVoice::NoteStep(Step::StepGraphItems item) const noexcept
{
    return m_noteStep.GetGraphStatus(item);
}

void TorvaVoice::TakeNoteValues() noexcept
{
    NoteValues& v = m_noteValues;
    v.pitchFine = NoteStep(Step::PitchFine);
    v.octave = NoteStep(Step::Octave);
    v.pitchCoarse = NoteStep(Step::PitchCoarse);
    v.filterAlgorithm = NoteStep(Step::FilterAlgorithm);
    v.filterCutoff = NoteStep(Step::FilterCutoff);
    v.filterResonance = NoteStep(Step::FilterResonance);
    v.filterDrive = NoteStep(Step::FilterDrive);
    v.pan = NoteStep(Step::Pan);
    v.loopStart = NoteStep(Step::LoopStart);
    v.loopEnd = NoteStep(Step::LoopEnd);
    m_noteReversed = std::fabs(NoteStep(Step::Reverse) - 1.0f) <= kTolerance;
    v.noted = m_live || m_step.IsStepOn();
}

bool TorvaVoice::SamePitchInputs(const PitchInputs& a, const PitchInputs& b) noexcept
{
    // By their bits: the sum is a function of the bits.
    return std::memcmp(a.values, b.values, sizeof a.values) == 0 &&
           std::memcmp(&a.live, &b.live, sizeof a.live) == 0 && a.rounding == b.rounding;
}

void TorvaVoice::Report(Layer::LayerParameters parameter, float value) noexcept
{
    if (m_closesLayer && m_padState) m_padState->SetLayerQuellixValue(m_layerIndex, parameter, value);
}

void TorvaVoice::ReportRun(Layer::LayerParameters first, const float* values, int count) noexcept
{
    if (!m_closesLayer || !m_padState) return;
    // Held in locals: the stores are atomic, after which the members would
    // be read again for every value.
    PadState* state = m_padState;
    const int layer = m_layerIndex;
    for (int i = 0; i < count; ++i) state->SetLayerQuellixValue(layer, first + i, values[i]);
}

bool TorvaVoice::IsLayerLooping() const noexcept
{
    return m_layer && m_layer->GetLayerPlaybackMode() == Layer::Looping;
}

bool TorvaVoice::IsGatedOrLooping() const noexcept
{
    const int mode = m_layer ? m_layer->GetLayerPlaybackMode() : Layer::OneShot;
    return mode == Layer::Gated || mode == Layer::Looping;
}

bool TorvaVoice::IsSteadyFromItsRelease(unsigned frames) noexcept
{
    // The release ProcessInnner would start before the first chunk: due at
    // the first frame, with nothing for the envelopes to do.
    const double release = m_releaseTime;
    if (release == -1.0 || m_released) return IsSteadyFor(frames);
    if (static_cast<int64_t>(release) > 0 || m_preview || !m_layer || IsGatedOrLooping()) return false;
    // Asked as of the voice once released; the release itself stays the first chunk's.
    m_releaseTime = -1.0;
    const bool steady = IsSteadyFor(frames);
    m_releaseTime = release;
    return steady;
}

bool TorvaVoice::LoopsNow() const noexcept
{
    return IsLayerLooping() && (!m_released || Base(Layer::LoopInRelease) >= 0.5f);
}

void TorvaVoice::UpdateParameters(int n) noexcept
{
    m_chunkSettled = false;
    if (m_preview || !m_layer || !m_delegate) return;
    const ChunkFacts* facts = m_facts;
    if (facts && n > 0 && UpdateSteadyChunk(n, *facts)) return;
    // The set-up call comes after the note's step is made; the first block
    // takes it again, should a note ever start without that call.
    if (n < 0 || m_firstBlock) TakeNoteValues();
    // As the sub-block's start found it: only this thread writes it.
    const int playbackMode = m_layerFront.playbackMode;
    IVoiceDelegate::ChunkModel model;
    if (facts && facts->engine == m_engine && facts->pad == m_pad)
    {
        model.engine = facts->engineObject;
        model.engineState = facts->engineState;
        model.pad = facts->padObject;
        model.masterPitch = facts->masterPitch;
        model.modGeneration =
            facts->modGeneration ? LoadRelaxed(*facts->modGeneration) : m_delegate->GetModGeneration();
        m_engineState = model.engineState;
        m_padState = facts->padState;
    }
    else
    {
        facts = nullptr;
        m_delegate->GetChunkModel(m_engine, m_pad, model);
        m_engineState = model.engineState;
        m_padState = m_engineState ? &m_engineState->GetPadState(static_cast<unsigned>(m_pad)) : nullptr;
    }
    const uint32_t movedColumns = UpdateQuellix(n, model.modGeneration);
    // Past the first block only a loop has points to move.
    if (m_firstBlock || playbackMode == Layer::Looping) UpdateSamplePlaybackPoints();
    Engine* engine = model.engine;
    const Pad* pad = model.pad;
    m_chunkEngine = engine;
    m_chunkPad = pad;
    m_chunkOwnersKnown = true;
    const bool same = SameChunkInputs(n, engine, pad, model.masterPitch, movedColumns, playbackMode);
    const bool plays = m_owner && (facts ? facts->plays : m_owner->IsVoiceComputedToPlay(this));
    UpdateChunkValues(n, engine, pad, same, plays);
}

__attribute__((always_inline)) inline bool TorvaVoice::FactsStand(const ChunkFacts& facts) const noexcept
{
    // A note's first block and a count or rounding the voice must ask for
    // itself are the full update's.
    const ChunkInputs& last = m_chunkInputs;
    if (m_firstBlock || !m_chunkInputsKnown || !m_modComputedKnown || !m_modulationKeepKnown ||
        facts.engine != m_engine || facts.pad != m_pad || !facts.modGeneration || facts.rounding < 0)
        return false;
    const uint32_t generation = LoadRelaxed(*facts.modGeneration);
    const PadState* reportsTo = m_closesLayer ? facts.padState : nullptr;
    if (generation == 0u || generation != m_modGeneration || facts.rounding != m_modComputedMode ||
        facts.rounding != last.rounding || std::bit_cast<uint32_t>(facts.masterPitch) != last.masterPitch ||
        m_layerFront.playbackMode != last.playbackMode || m_layerFrontEdit != last.latestEdit ||
        m_layer.get() != last.owners[0] || facts.engineObject != last.owners[1] || facts.padObject != last.owners[2] ||
        reportsTo != last.reportsTo)
        return false;
    return (reportsTo && facts.engineState ? facts.engineState->GetPadStateResets() : 0u) == last.padStateResets;
}

bool TorvaVoice::UpdateSteadyChunk(int n, const ChunkFacts& facts) noexcept
{
    // What SameChunkInputs would find standing, asked of the facts as they
    // are.
    if (!FactsStand(facts)) return false;
    const int playbackMode = m_layerFront.playbackMode;
    // From here on as the full update goes with these inputs: the vector's
    // own columns alone may move, and only they are looked at.
    m_engineState = facts.engineState;
    m_padState = facts.padState;
    m_chunkMode = facts.rounding;
    float amp, free;
    ChunkLevels(n, amp, free);
    const uint32_t moved = UpdateOwnColumns(amp, free);
    if (playbackMode == Layer::Looping) UpdateSamplePlaybackPoints();
    Engine* engine = facts.engineObject;
    m_chunkEngine = engine;
    m_chunkPad = facts.padObject;
    m_chunkOwnersKnown = true;
    const bool same = moved == 0u || KeptModulationMoved(moved) == 0u;
    UpdateChunkValues(n, engine, facts.padObject, same, m_owner && facts.plays);
    return true;
}

bool TorvaVoice::UpdateWouldStand(unsigned n) const noexcept
{
    if (!m_chunkSettled || !m_facts || m_layerFrontEdit != ParameterRows::LatestEditGeneration() ||
        !FactsStand(*m_facts))
        return false;
    // UpdateSteadyChunk with these facts goes on to the voice's own columns:
    // each must keep the bits the values read, as UpdateOwnColumns and
    // KeptModulationMoved would find them.
    if (std::bit_cast<uint32_t>(m_modComputedFrom[Defines::Velocity]) != std::bit_cast<uint32_t>(m_velocityValue))
        return false;
    const auto levelStands = [&](const Envelope& envelope, int column, bool runs) {
        const auto from = std::bit_cast<uint32_t>(m_modComputedFrom[column]);
        // An envelope that does not run gives the chunk a level of +0.
        if (!runs) return from == 0u;
        if (envelope.SoundsThrough(n) && from == std::bit_cast<uint32_t>(envelope.GetSustainLevel())) return true;
        // A sounding level is above +0: less nothing, on a column taking
        // its values as they are, its sign is that of the last kept.
        return m_modulationKeep[column] == 0x80000000u && m_keptModulation[column] == 0u &&
               std::bit_cast<uint32_t>(m_modGains[column]) == std::bit_cast<uint32_t>(1.0f) &&
               std::bit_cast<uint32_t>(m_modSubtractors[column]) == 0u && envelope.SoundsFor(n);
    };
    return levelStands(m_ampEnvelope, Defines::AmpEnvelope, true) &&
           levelStands(m_freeEnvelope, Defines::FreeEnvelope, m_freeEnvelopeNeeded);
}

// Inline in both updates: a call each chunk costs more than the steady
// chunk's own work.
__attribute__((always_inline)) inline void TorvaVoice::UpdateChunkValues(int n, Engine* engine, const Pad* pad,
                                                                         bool same, bool plays) noexcept
{
    // Steady, the voice closed the layer last chunk too and the state was not
    // reset since (the inputs hold both), so its values are where it left
    // them; or it does not close it, and reports nothing.
    m_reportsStand = same && m_chunkInputs.reportsTo != nullptr;
    if (same)
    {
        // The pitch sum stands, and so do the filter's and the mix's targets:
        // the filter's set-up only stores targets and the mode made from
        // these values under this rounding, and nothing but their updates and
        // a note's start writes either. The engine's value is written by
        // every voice of the engine in between.
        m_playback.InitPitchOffset(m_pitchTotal);
        if (engine) engine->SetQuellixValueParameter(Engine::Pitch, m_enginePitch);
    }
    else
    {
        UpdatePitchParameters(engine, pad);
        UpdateFilterParameters(n);
    }

    if (!(m_rowAltLoopMode && !m_firstBlock))
    {
        bool reversed = m_layerFront.reversed;
        if (m_noteReversed) reversed = !reversed;
        m_playback.m_reversed = reversed;
        if (m_firstBlock) m_playback.InitPlaybackPosition();
    }

    m_outputGain = plays ? static_cast<float>(m_velocity) * kInverse127 : 0.0f;
    // Before the envelopes, which scale their times by the factor set here.
    if (m_usesTimeStretch) UpdateTimestretchParameters();
    m_chunkSettled = UpdateEnvelopeParameters(same) && same;
    if (!same) UpdateMixParameters();
}

uint32_t TorvaVoice::DepthColumns(const Engine* engine, const Pad* pad) const noexcept
{
    uint32_t columns = 1u;
    for (const Layer::LayerParameters row : kModulatedRows)
        columns |= NonZeroDepths(m_layer->GetLayerParameterAndItsModulation(row));
    if (engine) columns |= NonZeroDepths(engine->GetParameterAndItsModulation(Engine::Pitch));
    if (pad) columns |= NonZeroDepths(pad->GetParameterAndItsModulation(Pad::Pitch));
    return columns;
}

bool TorvaVoice::SameChunkInputs(int n, const Engine* engine, const Pad* pad, float masterPitchValue,
                                 uint32_t movedColumns, int playbackMode) noexcept
{
    // Each input is compared with the last chunk's where it is taken, and
    // stored over it: no copy of the whole, no clear of it.
    ChunkInputs& last = m_chunkInputs;
    const void* owners[3] = {m_layer.get(), engine, pad};
    // A note's first chunks always work everything out; so does an edit,
    // the direction and the pitch tracking among them.
    // The columns the rows read go with the rows alone: a voice playing the
    // same unedited rows again (its next note on the layer) keeps them, as
    // every writer of a row moves its owner's generation to a number never
    // shown before. While no edit moved the latest generation and the
    // owners are the last chunk's, so are their generations: none is read.
    const uint32_t latest = m_layerFrontEdit;
    bool rowsMoved = !m_modulationKeepKnown;
    bool sameOwners = true;
    for (int i = 0; i < 3; ++i) sameOwners = sameOwners && owners[i] == last.owners[i];
    if (!sameOwners || latest != last.latestEdit || !m_chunkInputsKnown)
    {
        const uint32_t generations[3] = {m_layerFront.generation, engine ? engine->GetEditGeneration() : 0u,
                                         pad ? pad->GetEditGeneration() : 0u};
        for (int i = 0; i < 3; ++i)
        {
            rowsMoved = rowsMoved || owners[i] != last.owners[i] || generations[i] != last.generations[i];
            last.owners[i] = owners[i];
            last.generations[i] = generations[i];
        }
    }
    last.latestEdit = latest;
    bool differs = rowsMoved || n < 0 || m_firstBlock || !m_chunkInputsKnown;
    if (differs)
    {
        m_rowFilterActive = Base(Layer::FilterActive) >= 0.5f;
        m_rowFilterAlgorithm = Base(Layer::FilterAlgorithm);
        m_rowAltLoopMode = Base(Layer::AltLoopMode) >= 0.5f;
    }
    if (rowsMoved)
    {
        const uint32_t columns = DepthColumns(engine, pad);
        for (int c = 0; c < kSources; ++c) m_modulationKeep[c] = (columns >> c & 1u) != 0u ? ~0u : 0x80000000u;
        m_modulationKeepKnown = true;
    }
    // A column the vector did not move keeps the bits the last chunk kept of
    // it, under the same keep: only the moved ones are looked at, all of
    // them when anything else differs.
    const uint32_t changed = KeptModulationMoved(differs ? kAllColumns : movedColumns);
    const auto masterPitch = std::bit_cast<uint32_t>(masterPitchValue);
    const int rounding = m_chunkMode;
    // Only a reset of the pad states writes over a closing voice's values;
    // the count sits on the engine's state, which all its voices read.
    const PadState* reportsTo = m_closesLayer ? m_padState : nullptr;
    const uint32_t resets = reportsTo && m_engineState ? m_engineState->GetPadStateResets() : 0u;
    differs = differs || changed != 0u || masterPitch != last.masterPitch || rounding != last.rounding ||
              playbackMode != last.playbackMode || reportsTo != last.reportsTo || resets != last.padStateResets;
    last.masterPitch = masterPitch;
    last.rounding = rounding;
    last.playbackMode = playbackMode;
    last.reportsTo = reportsTo;
    last.padStateResets = resets;
    m_chunkInputsKnown = true;
    return !differs;
}

uint32_t TorvaVoice::KeptModulationMoved(uint32_t columns) noexcept
{
    uint32_t changed = 0;
    for (; columns != 0u; columns &= columns - 1u)
    {
        const int c = std::countr_zero(columns);
        const auto bits = std::bit_cast<uint32_t>(m_modComputed[c]);
        // A zero depth's product is a signed zero, or not a number for an
        // infinite or undefined value, whose bits are then kept whole.
        const uint32_t keep = m_modulationKeep[c] | ((bits & 0x7f800000u) == 0x7f800000u ? ~0u : 0u);
        changed |= (bits & keep) ^ m_keptModulation[c];
        m_keptModulation[c] = bits & keep;
    }
    return changed;
}

int TorvaVoice::ChunkRounding() noexcept
{
    return RoundingMode();
}

uint32_t TorvaVoice::UpdateQuellix(int n) noexcept
{
    return UpdateQuellix(n, m_delegate ? m_delegate->GetModGeneration() : 0u);
}

__attribute__((always_inline)) inline void TorvaVoice::ChunkLevels(int n, float& amp, float& free) noexcept
{
    // The amplitude mark is taken whether read or not: a mark left standing
    // would speak for a block the length-bound envelope writes. The free
    // envelope runs only while needed, which holds for the whole note, and
    // its note-on clears the mark: its line is left alone otherwise.
    const bool ampOneLevel = m_ampEnvelope.TakeOneLevel();
    const bool freeOneLevel = m_freeEnvelopeNeeded && m_freeEnvelope.TakeOneLevel();
    amp = 0.0f;
    free = 0.0f;
    if (n > 0 && m_buffers[2] && m_buffers[3])
    {
        float low = 0.0f;
        if (ampOneLevel)
            amp = m_buffers[2][0];
        else
            VFoundation::VAccelerate::MinMax(m_buffers[2], low, amp, static_cast<uint64_t>(n));
        if (m_freeEnvelopeNeeded)
        {
            if (freeOneLevel)
                free = m_buffers[3][0];
            else
                VFoundation::VAccelerate::MinMax(m_buffers[3], low, free, static_cast<uint64_t>(n));
        }
    }
}

uint32_t TorvaVoice::UpdateQuellix(int n, uint32_t generation) noexcept
{
    float amp, free;
    ChunkLevels(n, amp, free);
    const ChunkFacts* facts = m_facts;
    m_chunkMode = facts && facts->rounding >= 0 ? facts->rounding : RoundingMode();
    // The precompute is a function of its inputs' bits and the rounding:
    // with all of them the last chunk's, so is its result. The set-up calls
    // and a note's first block always take it, so nothing written into the
    // raw vector between notes is trusted.
    const bool trusted =
        m_delegate && n > 0 && !m_firstBlock && m_modComputedKnown && m_chunkMode == m_modComputedMode;
    if (trusted && generation != 0 && generation == m_modGeneration) return UpdateOwnColumns(amp, free);
    // Only the columns not written below are cleared: the computed vector
    // is written whole by the precompute, and a string clear of both
    // vectors cost more than the rest of this update.
    m_modRaw[Defines::ActualParameter] = 1.0f;
    m_modRaw[Defines::AmpEnvelope] = amp;
    m_modRaw[Defines::FreeEnvelope] = free;
    m_modRaw[Defines::Velocity] = m_velocityValue;
    if (!m_delegate)
    {
        std::fill(m_modRaw + Defines::Random, m_modRaw + kSources, 0.0f);
        m_modComputedKnown = false;
    }
    else
    {
        const float* values = m_delegate->GetModValues();
        const float* gains = m_delegate->GetModGain();
        const float* subtractors = m_delegate->GetModSubtractor();
        constexpr int kShared = kSources - Defines::Random;
        if (trusted && (DifferentBits(m_modRaw, m_modComputedFrom, Defines::Random) |
                        DifferentBits(m_modRaw + Defines::Random, values + Defines::Random, kShared) |
                        DifferentBits(m_modGains, gains, kSources) |
                        DifferentBits(m_modSubtractors, subtractors, kSources)) == 0u)
        {
            m_modGeneration = generation;
            return 0u;
        }
        std::memcpy(m_modRaw + Defines::Random, values + Defines::Random, sizeof(float) * kShared);
        std::memcpy(m_modGains, gains, sizeof(m_modGains));
        std::memcpy(m_modSubtractors, subtractors, sizeof(m_modSubtractors));
        std::memcpy(m_modComputedFrom, m_modRaw, sizeof m_modComputedFrom);
        m_modComputedMode = m_chunkMode;
        m_modComputedKnown = true;
        m_modGeneration = generation;
    }
    VDSP::VectorOp::PrecomputeModulationValuesForParameterSum(m_modComputed, m_modRaw, m_modGains, m_modSubtractors,
                                                              kSources);
    return kAllColumns;
}

uint32_t TorvaVoice::UpdateOwnColumns(float amp, float free) noexcept
{
    // The raw vector's own columns are the ones the computed vector was made
    // from (every path that makes or keeps it leaves them so): a column that
    // did not move writes neither vector, and one that did is made alone.
    // Each column of the precompute is its own product and difference (no
    // fused form outside the AVX files, none there either), so it has the
    // bits the whole vector would give it.
    const float own[Defines::Random] = {1.0f, amp, free, m_velocityValue};
    uint32_t moved = 0;
    for (int c = Defines::AmpEnvelope; c < Defines::Random; ++c)
    {
        if (std::bit_cast<uint32_t>(own[c]) == std::bit_cast<uint32_t>(m_modComputedFrom[c])) continue;
        m_modComputedFrom[c] = m_modRaw[c] = own[c];
        m_modComputed[c] = own[c] * m_modGains[c] - m_modSubtractors[c];
        moved |= 1u << c;
    }
    return moved;
}

void TorvaVoice::UpdateSamplePlaybackPoints() noexcept
{
    if (!m_layer || !m_audioFile || !m_audioFile->HasAudioBuffer()) return;
    if (m_firstBlock)
    {
        const auto frames = static_cast<double>(m_audioFile->GetNumberOfFrames());
        double a = m_setupRegionStart;
        const double b = m_layer->GetStartEndMarkers().GetEndSample();
        const float s = Modulated(Layer::SampleStartPoint);
        const float e = Modulated(Layer::SampleEndPoint);
        Report(Layer::SampleStartPoint, s);
        Report(Layer::SampleEndPoint, e);
        double start = a, end = b;
        const double v = 2.0 * s - 1.0;
        if (std::fabs(v) >= kTolerance)
            start = v >= 0.0 ? std::floor((b - a) * v * v * v + a) : std::floor(std::pow(1.0 - std::fabs(v), 3.0) * a);
        const double w = 2.0 * e - 1.0;
        if (std::fabs(w) >= kTolerance)
            end = w >= 0.0 ? std::floor(w * w * w * (frames - 1.0 - b) + b)
                           : std::floor(std::pow(1.0 - std::fabs(w), 3.0) * (b - start) + start);
        start = std::max(start, 0.0);
        end = std::max(end, 0.0);
        const auto lo = static_cast<uint32_t>(std::min(start, end));
        const auto hi = static_cast<uint32_t>(std::max(start, end));
        m_playback.Init(m_audioFile.get(), AudioFileMarkers(lo, hi), m_layer->GetLoopMarkers());
    }
    if (!IsLayerLooping()) return;

    const double last = m_playback.m_regionLastFrame;
    const double regionStart = m_playback.m_regionStart;
    double ls = m_layer->GetLoopMarkers().GetStartSample();
    double le = m_layer->GetLoopMarkers().GetEndSample();
    const float p = Modulated(Layer::SampleLoopStartPoint);
    const float q = Modulated(Layer::SampleLoopEndPoint);
    Report(Layer::SampleLoopStartPoint, p);
    Report(Layer::SampleLoopEndPoint, q);
    const double x = Clamp01(p - 1.0f + 2.0f * m_noteValues.loopStart) * 2.0 - 1.0;
    const double y = Clamp01(q - 1.0f + 2.0f * m_noteValues.loopEnd) * 2.0 - 1.0;
    if (std::fabs(x) >= kTolerance)
        ls = x >= 0.0 ? std::floor((last - ls) * x * x * x + ls)
                      : std::floor((ls - regionStart) * std::pow(1.0 - std::fabs(x), 3.0) + regionStart);
    if (std::fabs(y) >= kTolerance)
        le = y >= 0.0 ? std::floor((last - le) * y * y * y + le)
                      : std::floor((le - ls) * std::pow(1.0 - std::fabs(y), 3.0) + ls);
    if (ls == le) le += 1.0;
    const double e2 = std::min(last, le);
    const double s2 = std::max(ls, regionStart);
    const double lo = std::min(s2, e2);
    double hi = std::max(s2, e2);
    if (hi - lo < 32.0) hi = lo + 32.0;
    m_playback.UpdateLoopPositions(static_cast<int>(lo), static_cast<int>(hi));

    const float curve = Modulated(Layer::XFadeLoopCurve);
    const float time = Modulated(Layer::XFadeLoopTime);
    Report(Layer::XFadeLoopCurve, curve);
    Report(Layer::XFadeLoopTime, time);
    m_playback.InitXFade(curve, time);
}

void TorvaVoice::UpdatePitchParameters(Engine* engine, const Pad* pad) noexcept
{
    using C = Convertor;
    const float e = engine ? VDSP::VectorOp::VectorParameterSum(engine->GetParameterAndItsModulation(Engine::Pitch),
                                                                m_modComputed, kSources)
                           : 0.5f;
    const float p =
        pad ? VDSP::VectorOp::VectorParameterSum(pad->GetParameterAndItsModulation(Pad::Pitch), m_modComputed, kSources)
            : 0.5f;
    const float* octave = m_layer->GetLayerParameterAndItsModulation(Layer::Octave);
    const float* coarse = m_layer->GetLayerParameterAndItsModulation(Layer::CoarseTune);
    const float* fine = m_layer->GetLayerParameterAndItsModulation(Layer::FineTune);
    const auto depthSum = [this](Layer::LayerParameters parameter, const float* row) {
        return m_layer->DoesParameterHaveModulation(parameter)
                   ? VFoundation::VAccelerate::MultiplySum(row + 1, m_modComputed + 1, kSources - 1)
                   : 0.0f;
    };
    const float octaveSum = depthSum(Layer::Octave, octave);
    const float coarseSum = depthSum(Layer::CoarseTune, coarse);
    const float fineSum = depthSum(Layer::FineTune, fine);

    // The sum is a function of these values (and the rounding) alone, and
    // most chunks bring the ones the last chunk brought.
    const NoteValues& note = m_noteValues;
    const bool noted = note.noted;
    const PitchInputs inputs{{octave[0], octaveSum, coarse[0], coarseSum, fine[0], fineSum, note.pitchFine, e, p,
                              std::bit_cast<float>(m_chunkInputs.masterPitch), noted ? note.octave : 0.0f,
                              noted ? note.pitchCoarse : 0.0f, noted ? 1.0f : 0.0f},
                             m_livePitch, m_chunkInputs.rounding};
    if (!m_pitchKnown || !SamePitchInputs(inputs, m_pitchInputs))
    {
        const float* v = inputs.values;
        double total = 12.0 * (C::ConvertNormalisedValueToOctave(v[0], true) +
                               C::ConvertNormalisedValueToOctave((v[1] + 1.0f) * 0.5f, false)) +
                       C::ConvertNormalisedValueToPitch(v[2], true) +
                       C::ConvertNormalisedValueToPitch((v[3] + 1.0f) * 0.5f, false) +
                       C::ConvertNormalisedValueToPitchInCents(v[4]) +
                       C::ConvertNormalisedValueToPitchInCents((v[5] + 1.0f) * 0.5f) +
                       C::ConvertNormalisedValueToPitchInCents(v[6]) + C::ConvertNormalisedValueToPitch(v[7], true) +
                       C::ConvertNormalisedValueToPitch(v[8], true) + C::ConvertNormalisedValueToPitch(v[9], true) +
                       m_livePitch;
        if (noted)
            total += 12.0 * C::ConvertNormalisedValueToOctave(v[10], true) +
                     C::ConvertNormalisedValueToPitch(v[11], true);
        // The playback's own cache keys on the sum alone; under a new
        // rounding the power is taken again even when the sum is the same.
        if (m_pitchKnown && inputs.rounding != m_pitchInputs.rounding)
            m_playback.m_pitchOffset = std::numeric_limits<double>::quiet_NaN();
        m_pitchInputs = inputs;
        m_pitchTotal = total;
        m_pitchKnown = true;
    }
    m_playback.InitPitchOffset(m_pitchTotal);
    m_enginePitch = e;
    if (engine) engine->SetQuellixValueParameter(Engine::Pitch, e);
    Report(Layer::Octave, Clamp01(octave[0] + octaveSum));
    Report(Layer::CoarseTune, Clamp01(coarse[0] + coarseSum));
    Report(Layer::FineTune, Clamp01(fine[0] + fineSum));
}

void TorvaVoice::UpdateFilterParameters(int n) noexcept
{
    using C = Convertor;
    // A filter that is off takes nothing, and only the voice that closes its
    // layer reports the values.
    const bool active = m_rowFilterActive;
    if (!active && !(m_closesLayer && m_padState)) return;
    const float type = C::ConvertFilterTypeFromStepValue(m_noteValues.filterAlgorithm, m_rowFilterAlgorithm,
                                                         Base(Layer::FilterType));
    float cutoff, resonance, drive;
    if (n == -1)
    {
        cutoff = C::ModulateValuePosNeg(
            C::ConvertFilterCutoffUsingVelocity(Base(Layer::FilterCutoff),
                                                m_layer->GetLayerParameter(Layer::FilterCutoff, Defines::Velocity),
                                                m_velocityValue),
            m_noteValues.filterCutoff);
        resonance = C::ModulateValuePosNeg(Base(Layer::FilterResonance), m_noteValues.filterResonance);
        drive = Base(Layer::FilterDrive);
    }
    else
    {
        cutoff = C::ModulateValuePosNeg(Modulated(Layer::FilterCutoff), m_noteValues.filterCutoff);
        resonance = C::ModulateValuePosNeg(Modulated(Layer::FilterResonance), m_noteValues.filterResonance);
        drive = Modulated(Layer::FilterDrive);
    }
    drive = C::ModulateValuePosNeg(drive, m_noteValues.filterDrive);
    // The filter is only set while it runs; it takes its values from the
    // first block it runs in.
    if (active)
        m_filter.Initialize(cutoff, resonance, type, drive, m_rowFilterAlgorithm);
    Report(Layer::FilterCutoff, cutoff);
    Report(Layer::FilterResonance, resonance);
    Report(Layer::FilterDrive, drive);
}

__attribute__((always_inline)) inline bool TorvaVoice::UpdateEnvelopeParameters(bool same) noexcept
{
    float timeScale = 1.0f;
    if (m_usesTimeStretch)
        timeScale = TimestretchTimeScale();
    else if (const double increment = m_playback.m_increment; increment > 0.0)
    {
        // The quotient is a function of the increment's bits and the rounding.
        const auto bits = std::bit_cast<uint64_t>(increment);
        if (!m_incrementScaleKnown || bits != std::bit_cast<uint64_t>(m_scaledIncrement) ||
            m_chunkMode != m_scaledMode)
        {
            m_incrementScale = static_cast<float>(1.0 / increment);
            m_scaledIncrement = increment;
            m_scaledMode = m_chunkMode;
            m_incrementScaleKnown = true;
        }
        timeScale = m_incrementScale;
    }
    const float* offsets = m_envelopeOffsets;
    float* values = m_envelopeValues;
    const auto length = static_cast<unsigned>(std::max(m_playback.m_regionLength, 0));
    const bool lengthBound = m_layerFront.playbackMode == Layer::OneShotLengthBound;
    // The length-bound envelope keeps nothing of a note-off that Initialize
    // writes; the other one is set again after one.
    const bool applied =
        lengthBound || (m_ampEnvelope.IsApplied() && (!m_freeEnvelopeNeeded || m_freeEnvelope.IsApplied()));
    const bool unchanged = same && applied && length == m_envelopeLength &&
                           std::bit_cast<uint32_t>(timeScale) == std::bit_cast<uint32_t>(m_envelopeTimeScale);
    m_envelopeLength = length;
    m_envelopeTimeScale = timeScale;
    if (!unchanged && lengthBound)
        m_ampAHREnvelope.Initialize(m_layerValues, length, true, m_modComputed, offsets, values, timeScale);
    else if (!unchanged)
        m_ampEnvelope.Initialize(m_layerValues, length, true, m_modComputed, offsets, values, timeScale);
    if (m_freeEnvelopeNeeded && !unchanged)
    {
        if (lengthBound)
            m_freeAHREnvelope.Initialize(m_layerValues, length, false, m_modComputed, offsets + 8, values + 8,
                                         timeScale);
        else
            m_freeEnvelope.Initialize(m_layerValues, length, false, m_modComputed, offsets + 8, values + 8, timeScale);
    }
    if (unchanged && m_reportsStand) return true;
    ReportRun(Layer::AmpEnvAttack, values, 8);
    if (m_freeEnvelopeNeeded) ReportRun(Layer::FreeEnvAttack, values + 8, 8);
    return unchanged;
}

void TorvaVoice::UpdateMixParameters() noexcept
{
    const float gain = Modulated(Layer::VoiceGain);
    const float pan = Convertor::ModulateValuePosNeg(Modulated(Layer::VoicePan), m_noteValues.pan);
    m_mix.SetGain(gain);
    m_mix.SetPan(pan);
    NoteMix();
    Report(Layer::VoiceGain, gain);
    Report(Layer::VoicePan, pan);
}
