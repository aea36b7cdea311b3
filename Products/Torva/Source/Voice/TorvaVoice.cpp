#include "TorvaVoice.h"

#include "AudioFile.h"
#include "AudioOutputs.h"
#include "Convertor.h"
#include "EffectChain.h"
#include "Engine.h"
#include "EngineState.h"
#include "IVoiceDelegate.h"
#include "IVoiceHandlerDelegate.h"
#include "MessageType.h"
#include "Metronome.h"
#include "Pad.h"
#include "PadState.h"
#include "ParameterRows.h"
#include "PlaybackMessage.h"
#include "RelaxedCell.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "VAccelerate.h"
#include "VRandom.h"
#include "VectorOp.h"
#include "VoiceSampleRead.h"

#include <algorithm>
#include <bit>
#include <cmath>

V_IMPLEMENT_CLASS(TorvaVoice, VFoundation::VObject)

namespace {
// Advanced by every voice's seed draw.
std::uint32_t s_voiceSeed = 0;

// Halves away from zero.
int64_t RoundHalfAway(double x) noexcept
{
    return static_cast<int64_t>(std::round(x));
}

struct NoteDivision
{
    double division;
    double factor;
};
// Pre-delay in note lengths: entry h - 1 of floor(15 v).
constexpr NoteDivision kPreDelayDivisions[15] = {
    {128, 1.5}, {128, 1.0}, {128, 2.0 / 3.0}, {64, 1.5}, {64, 1.0}, {64, 2.0 / 3.0}, {32, 1.5}, {32, 1.0},
    {32, 2.0 / 3.0}, {16, 1.5}, {16, 1.0}, {16, 2.0 / 3.0}, {8, 1.5}, {8, 1.0}, {8, 2.0 / 3.0},
};

// The note step of a pattern without a track: items 1 .. 18, then 0.5 for
// both envelopes' values (23 .. 38), 0 elsewhere.
constexpr float kNeutralItems1To18[18] = {0.5f, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0,
                                          0, 0.5f, 0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f};
} // namespace

// ---- The layer's envelope rows

float TorvaVoice::LayerEnvelopeValues::GetEnvelopeBaseValue(bool amplitude, EnvelopeParameter which) const noexcept
{
    return LoadRelaxed(m_rows[amplitude ? 0 : 1][which][Defines::ActualParameter]);
}

void TorvaVoice::LayerEnvelopeValues::SetLayer(const Layer* layer) noexcept
{
    m_layer = layer;
    for (int i = 0; i < Layer::kNumberOfLayerParameters; ++i)
        m_bases[i] = layer ? layer->GetLayerParameterAndItsModulation(static_cast<Layer::LayerParameters>(i)) : nullptr;
    for (int i = 0; i < kNumberOfEnvelopeParameters; ++i)
    {
        m_rows[0][i] = m_bases[Layer::AmpEnvAttack + i];
        m_rows[1][i] = m_bases[Layer::FreeEnvAttack + i];
    }
}

float TorvaVoice::LayerEnvelopeValues::GetModulatedEnvelopeValue(bool amplitude, EnvelopeParameter which,
                                                                 const float* sourceValues) const noexcept
{
    const int first = amplitude ? Layer::AmpEnvAttack : Layer::FreeEnvAttack;
    const auto parameter = static_cast<Layer::LayerParameters>(first + which);
    const float* row = m_rows[amplitude ? 0 : 1][which];
    // An unmodulated row is its base (the layer's own rule for modulated values).
    if (!m_layer->DoesParameterHaveModulation(parameter)) return row[0] * sourceValues[0];
    return VFoundation::VAccelerate::MultiplySum(row, sourceValues, kSources);
}

void TorvaVoice::LayerEnvelopeValues::GetModulatedEnvelopeValues(
    bool amplitude, const float* sourceValues, float (&values)[kNumberOfEnvelopeParameters]) const noexcept
{
    // One call a chunk in place of eight: the final class's reads inline.
    for (int i = 0; i < kNumberOfEnvelopeParameters; ++i)
        values[i] = LayerEnvelopeValues::GetModulatedEnvelopeValue(amplitude, static_cast<EnvelopeParameter>(i),
                                                                    sourceValues);
}

int TorvaVoice::LayerEnvelopeValues::GetEnvelopePlaybackMode() const noexcept
{
    return m_layer->GetLayerPlaybackMode();
}

bool TorvaVoice::LayerEnvelopeValues::GetEnvTracksPitch() const noexcept
{
    return m_layer->GetEnvTracksPitch();
}

// ---- Construction and set-up

TorvaVoice::TorvaVoice(bool timeStretchVoice, bool preview, bool metronome)
    : m_preview(preview), m_metronome(metronome), m_timeStretchVoice(timeStretchVoice),
      m_routesToLayerBus(!preview && !metronome)
{
    m_random.seed(VFoundation::VSeedSource::Draw(s_voiceSeed));
    m_step.SetOutsideTracks();
    m_noteStep.SetOutsideTracks();
    if (preview) m_identifier = kPreviewIdentifier;
    Initialize();
    NoteMix();
}

TorvaVoice::~TorvaVoice()
{
    DestroyTimeStretch();
}

void TorvaVoice::Initialize() noexcept
{
    m_layer.reset();
    m_layerValues.SetLayer(nullptr);
    m_layerFrontKnown = false;
    m_audioFile.reset();
    m_bufferSeenFile = nullptr;
    m_state = kFree;
    m_startDelay = 0.0;
    m_startTime = 0.0;
    m_releaseTime = -1.0;
    m_released = false;
    m_releaseStartedInChunk = false;
    m_velocity = 127;
    m_velocityValue = 1.0f;
    m_liveVelocity = 127;
    m_outputGain = 1.0f;
    m_engine = m_pad = m_layerIndex = 0;
    m_stepIndex = 0;
    m_pattern = 0;
    m_live = false;
    m_shift = 0.0;
    m_livePitch = 0.0;
    m_cutting = false;
    m_cutGain = 1.0f;
    m_firstBlock = true;
    m_freeEnvelopeNeeded = true;
    m_hasTrack = false;
    ClearRecording();
    m_tailCounter = 0;
    m_playback.Clear();
}

void TorvaVoice::SetSampleRate(float rate)
{
    m_sampleRate = rate;
    m_filter.SetSampleRate(rate, rate, 1);
    m_ampEnvelope.SetSampleRate(rate, rate, 1);
    m_freeEnvelope.SetSampleRate(rate, rate, 1);
    m_ampAHREnvelope.SetSampleRate(rate, rate, 1);
    m_freeAHREnvelope.SetSampleRate(rate, rate, 1);
    m_vintage.SetSampleRate(rate, rate, 1);
    m_playback.SetSampleRate(rate);
    // Engines made at the old rate would stretch at the wrong one.
    DestroyTimeStretch();
}

void TorvaVoice::SetBlockSize(int)
{
    m_filter.SetBlockSize(kDSPBlockSize);
    m_vintage.SetBlockSize(kDSPBlockSize);
    for (int i = 0; i < kNumBuffers; ++i) m_buffers[i] = m_delegate ? m_delegate->GetTemporaryAudioBuffer(i) : nullptr;
}

void TorvaVoice::SetAudioFile(AudioFile* file) noexcept
{
    m_audioFile = VFoundation::VObjectRef<AudioFile>(file);
    m_bufferSeenFile = nullptr;
    m_playback.Clear();
}

double TorvaVoice::ComputePreDelay(float value) const noexcept
{
    if (Convertor::kConvertorPreDelayIsInMsec)
        return Convertor::ConvertNormalisedValueToPreDelayInMsec(value) * 0.001 * m_sampleRate;
    const int h = static_cast<int>(std::floor(value * 15.0f));
    if (h <= 0) return 0.0;
    const NoteDivision& entry = kPreDelayDivisions[std::min(h, 15) - 1];
    const double tempo = m_delegate ? m_delegate->GetTempo() : 0.0;
    if (tempo <= 0.0) return 0.0;
    return entry.factor * 0.001 * (240000.0 / (tempo * entry.division)) * m_sampleRate;
}

void TorvaVoice::Initialize(const Step& step, Layer* layer, AudioFile* file, double startOffset, double pitch,
                            int layerIndex, int pad, int engine, int stepIndex, unsigned pattern, bool live,
                            int velocity, double duration, double shift) noexcept
{
    m_engine = engine;
    m_pad = pad;
    m_layerIndex = layerIndex;
    double preDelay = 0.0;
    if (layer)
    {
        m_layer = VFoundation::VObjectRef<Layer>(layer);
        m_layerValues.SetLayer(layer);
        m_layerFrontKnown = false;
        UpdateQuellix(0);
        m_modRaw[Defines::Velocity] = static_cast<float>(velocity) * kInverse127;
        m_modRaw[Defines::ActualParameter] = 1.0f;
        const float value = VDSP::VectorOp::VectorParameterSum(
            layer->GetLayerParameterAndItsModulation(Layer::PreDelay), m_modRaw, m_modGains, m_modSubtractors,
            kSources);
        if (m_delegate)
            if (EngineState* state = m_delegate->GetEngineStatePtr(engine))
                state->GetPadState(static_cast<unsigned>(pad)).SetLayerQuellixValue(layerIndex, Layer::PreDelay, value);
        preDelay = ComputePreDelay(value);
    }
    m_step.CopyFrom(step, false);
    m_startDelay = startOffset + preDelay;
    m_releaseTime = preDelay + duration;
    m_livePitch = live ? pitch : 0.0;
    m_stepIndex = stepIndex;
    m_pattern = pattern;
    m_live = live;
    m_liveVelocity = live ? velocity : 0;
    m_velocity = velocity;
    m_shift = shift;
    m_state = kPendingStart;
    m_released = false;
    m_releaseStartedInChunk = false;
    ClearRecording();
    m_cutting = false;
    m_cutGain = 1.0f;
    m_firstBlock = true;
    m_freeEnvelopeNeeded = true;
    m_activeTimeStretch = nullptr;
    m_usesTimeStretch = false;
    // A click voice keeps the sound SetMetronomeSamples gave it.
    if (!m_metronome) SetAudioFile(file);
    else m_playback.Clear();
    if (live && stepIndex != -1) m_step.Initialize();
}

void TorvaVoice::SetupVelocity() noexcept
{
    if (m_live)
        m_velocityValue = Convertor::ConvertVelocityToNormalisedValue(static_cast<unsigned>(m_liveVelocity));
    else
        m_velocityValue = m_hasTrack ? Convertor::ConvertGraphValueToSynthesisVariant(
                                           &m_step, m_delegate->GetTrackPtr(m_engine, static_cast<int>(m_pattern), m_pad),
                                           Step::Volume, true)
                                     : 1.0f;
    const Pad* pad = m_delegate->GetPadPtr(m_engine, m_pad);
    const float a = pad ? pad->GetParameter(Pad::V2A, Defines::ActualParameter) : 0.0f;
    m_velocity = std::fabs(a) <= 1e-6f
                     ? 127
                     : static_cast<int>(Convertor::ConvertNormalisedValueToVelocity(m_velocityValue * a + (1.0f - a)));
}

void TorvaVoice::SetupNoteOnParameters() noexcept
{
    const Track* track = m_hasTrack ? m_delegate->GetTrackPtr(m_engine, static_cast<int>(m_pattern), m_pad) : nullptr;
    for (int item = 0; item < Step::kNumberOfStepGraphItems; ++item)
    {
        const auto graphItem = static_cast<Step::StepGraphItems>(item);
        float value = 0.0f;
        if (track)
            value = Step::CanGraphItemBeRandomised(graphItem)
                        ? Convertor::ConvertGraphValueToSynthesisVariant(&m_step, track, item, true)
                        : 0.0f;
        else if (item >= 1 && item <= 18)
            value = kNeutralItems1To18[item - 1];
        else if (item >= Step::AmpEnvelopeAttack && item <= Step::FreeEnvelopeReleaseCurve)
            value = 0.5f;
        m_noteStep.SetGraphStatus(graphItem, value);
    }
    for (int i = 0; i < 16; ++i)
        m_envelopeOffsets[i] = NoteStep(static_cast<Step::StepGraphItems>(Step::AmpEnvelopeAttack + i)) * 2.0f - 1.0f;
    m_freeEnvelopeNeeded = m_layer->DoAnyParameterHaveModulationFromSource(Defines::FreeEnvelope) ||
                           m_layer->GetEffectChain().DoAnyEffectsParameterHaveModulationFromSource(Defines::FreeEnvelope);
}

void TorvaVoice::SetupSamplePlaybackPoints() noexcept
{
    const AudioFileMarkers& markers = m_layer->GetStartEndMarkers();
    double start = markers.GetStartSample();
    const double end = markers.GetEndSample();
    if (m_hasTrack)
    {
        const float v = Convertor::ConvertGraphValueToSynthesisVariant(
            &m_step, m_delegate->GetTrackPtr(m_engine, static_cast<int>(m_pattern), m_pad), Step::StartPoint, true);
        const double o = (static_cast<double>(v) - 0.5) * 2.0;
        if (std::fabs(o) >= 1e-6)
            start = o >= 0.0 ? std::min(std::floor(start + o * ((end - 1.0) - start)), end - 1.0)
                             : std::max(std::floor(start + o * start), 0.0);
    }
    m_setupRegionStart = static_cast<unsigned>(std::max(start, 0.0));
    const unsigned regionEnd = std::max(m_setupRegionStart, markers.GetEndSample());
    m_playback.Init(m_audioFile.get(), AudioFileMarkers(m_setupRegionStart, regionEnd), m_layer->GetLoopMarkers());
}

void TorvaVoice::StartEnvelopes() noexcept
{
    m_ampEnvelope.DoNoteOn();
    m_freeEnvelope.DoNoteOn();
    m_ampAHREnvelope.DoNoteOn();
    m_freeAHREnvelope.DoNoteOn();
}

void TorvaVoice::SetupVoiceForPlayback() noexcept
{
    m_startTime = m_startDelay;
    AudioFile* layerFile = m_layer->GetAudioFilePtr();
    if (!layerFile || !layerFile->HasAudioBuffer())
    {
        KillThisVoice(0);
        return;
    }
    m_hasTrack = m_delegate->GetTrackPtr(m_engine, static_cast<int>(m_pattern), m_pad) != nullptr;
    NotifyEditorOfVoiceStart();
    SetupVelocity();

    // One draw per note start.
    const float random = static_cast<float>(m_random() >> 8) * (1.0f / 16777216.0f);
    if (m_closesLayer) m_delegate->SetNoteSources(m_velocityValue, random);
    m_modRaw[Defines::Random] = random;

    SetupNoteOnParameters();
    m_audioFile = m_layer->GetAudioFile();
    m_bufferSeenFile = nullptr;
    m_state = kPlaying;
    m_released = false;
    // Fixed for the note: a tempo change while it is held keeps its step length.
    m_samplesPerStep = 1.0;
    if (const StepPattern* pattern = m_delegate->GetPatternPtr(m_engine, static_cast<int>(m_pattern)))
    {
        const Engine* engine = m_delegate->GetEnginePtr(m_engine);
        const TimeInfo* time = m_delegate->GetTimeInfo();
        m_samplesPerStep = TimeInfo::SamplesPerStep(m_delegate->GetTempo(),
                                                    engine ? engine->GetTempoMultiplierFloat() : 1.0,
                                                    time ? time->GetSampleRate() : m_sampleRate,
                                                    pattern->GetPatternResolutionFloatingPoint());
    }
    ClearRecording();
    SetupSamplePlaybackPoints();
    if (m_live) m_releaseTime = -1.0;
    const int mode = m_layer->GetLayerPlaybackMode();
    if (mode == Layer::OneShot || mode == Layer::OneShotLengthBound) m_releaseTime = -1.0;
    SetupTimeStretch();
    m_playback.m_reversed = m_layer->IsReversed();
    m_playback.InitPlaybackPosition();
    m_vintage.Reset();
    m_filter.Reset();
    StartEnvelopes();
    ProcessMIDIOutputSingleStep();
    DoRecordingProcess(static_cast<unsigned>(m_velocity));
    SeeLayer();
    UpdateParameters(-1);
    // A new note starts at its own gain and pan, not ramping from the last note's.
    m_mix.ResetLastGain();
    m_mix.ResetLastPan();
    NoteMix();
}

void TorvaVoice::SetupPreviewVoice() noexcept
{
    m_startTime = m_startDelay;
    m_releaseTime = -1.0;
    m_usesTimeStretch = false;
    m_activeTimeStretch = nullptr;
    m_outputGain = m_metronome ? MetronomeVolume() : m_delegate->GetPreviewOutputVolume();
    m_state = kPlaying;
    m_released = false;
    const unsigned frames = m_audioFile ? m_audioFile->GetNumberOfFrames() : 0;
    const unsigned last = frames > 0 ? frames - 1 : 0;
    const unsigned end = m_metronome ? last : std::min(m_previewMarkers.GetEndSample(), last);
    const unsigned start = m_metronome ? 0 : std::min(m_previewMarkers.GetStartSample(), end);
    const unsigned loopEnd = std::min(m_previewLoopMarkers.GetEndSample(), end);
    const unsigned loopStart = std::min(m_previewLoopMarkers.GetStartSample(), loopEnd);
    m_playback.m_crossfading = false;
    m_playback.Init(m_audioFile.get(), AudioFileMarkers(start, end), AudioFileMarkers(loopStart, loopEnd));
    m_playback.InitPitchOffset(0.0);
    m_playback.InitPlaybackPosition();
    m_ampEnvelope.Initialize(nullptr, end - start, true, 1.0f);
    m_freeEnvelope.Initialize(nullptr, end - start, false, 1.0f);
    m_ampEnvelope.DoNoteOn();
    m_freeEnvelope.DoNoteOn();
    m_routesToLayerBus = false;
    const auto location = m_metronome
                              ? m_delegate->GetMetronome().GetOutputLocation()
                              : static_cast<AudioOutputs::EAudioOutputs>(m_delegate->GetPreviewOutputLocation());
    AudioOutputs::GetChannelsForOutputLocation(location, m_outputChannels[0], m_outputChannels[1]);
    m_vintage.Reset();
    m_filter.Reset();
    m_filter.Initialize(1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    if (m_preview) NotifyEditorOfVoiceStart();
}

// ---- Rendering

void TorvaVoice::Process(int start, int end, float** outputs) noexcept
{
    if (!m_delegate || !m_owner || end <= start) return;
    if (!m_layer && !m_preview && !m_metronome) return;
    if (m_state == kPendingStart)
    {
        const double length = static_cast<double>(end - start);
        if (m_startDelay > length)
        {
            m_startDelay -= length;
            return;
        }
        if (m_layer)
        {
            m_delegate->VoiceDidStart(this);
            SetupVoiceForPlayback();
        }
        else
        {
            SetupPreviewVoice();
        }
        if (m_state != kPlaying) return;
        if (m_outputGain < 0.0f) KillThisVoice(static_cast<unsigned>(end - start));
        m_firstBlock = true;
        ProcessInnner(start, end, outputs);
    }
    else if (m_state == kPlaying)
    {
        ProcessInnner(start, end, outputs);
    }
}

bool TorvaVoice::IsSteadyFor(unsigned frames) const noexcept
{
    if (m_state != kPlaying || !m_layer || m_preview || m_metronome || !m_delegate || !m_owner) return false;
    if (m_startDelay != 0.0 || (m_releaseTime != -1.0 && !m_released) || m_cutting) return false;
    // A live note recorded into a playing pattern posts its duration chunk
    // by chunk, unless its pad is one-shot: then its chunks post nothing.
    if (m_recording && !(m_oneShot && m_oneShotPad && m_oneShotPad == m_delegate->GetPadPtr(m_engine, m_pad) &&
                         m_oneShotGeneration == ParameterRows::LatestEditGeneration()))
        return false;
    if (m_usesTimeStretch || m_layerFront.synthesisMode == Layer::VintageSampler ||
        m_layerFront.playbackMode == Layer::Looping || !m_layerFrontKnown)
        return false;
    // The envelopes' own columns would move the parameters chunk by chunk,
    // the pitch among them: the read's step stands only without them.
    if (!m_modulationKeepKnown || m_modulationKeep[Defines::AmpEnvelope] == ~0u ||
        m_modulationKeep[Defines::FreeEnvelope] == ~0u)
        return false;
    const VoicePlaybackInfo& p = m_playback;
    if (p.m_reversed || !p.m_channelData[0] || p.m_frameCount == 0 || !(p.m_increment > 0.0)) return false;
    // One frame past the block: the last chunk's read must not end at the bound either.
    const auto last = static_cast<int64_t>(p.m_regionLastFrame);
    const int64_t bound = std::min(last - 2, last - static_cast<int64_t>(kCutTime) - 1);
    if (VoiceSampleRead::RunLengthForward(p.m_position, p.m_increment, bound, frames + 1) <= frames) return false;
    // Sounding to the block's end, whatever stages it moves through: a
    // voice of the steady walk never ends inside its block.
    return m_layerFront.playbackMode == Layer::OneShotLengthBound ? m_ampAHREnvelope.SoundsThrough(frames)
                                                                   : m_ampEnvelope.SoundsFor(frames);
}

unsigned TorvaVoice::ProcessSteady(unsigned from, unsigned frames, unsigned chunk, float** outputs) noexcept
{
    if (chunk == 0) return 0;
    for (unsigned start = from; start < frames && m_state == kPlaying; start += chunk)
    {
        // From the first chunk on, when its update would find what the last
        // update found; else once that chunk's update has shown it.
        if (chunk == static_cast<unsigned>(kDSPBlockSize) && (start == from || start == from + chunk) &&
            RendersAsOneChunk(frames - start, outputs) && (start != from || UpdateWouldStand(frames - start)))
        {
            m_longChunk = true;
            ProcessInnner(static_cast<int>(start), static_cast<int>(frames), outputs);
            m_longChunk = false;
            return frames - start;
        }
        ProcessInnner(static_cast<int>(start), static_cast<int>(std::min(start + chunk, frames)), outputs);
    }
    return 0;
}

bool TorvaVoice::RendersAsOneChunk(unsigned n, float** outputs) const noexcept
{
    // Each chunk's update would find what the last one found and change
    // nothing: its inputs are the block's (the facts, the rounding, the
    // modulation's generation), the layer's as last seen, and the
    // envelope's one level, which stands.
    if (!m_chunkSettled || m_state != kPlaying || !m_layerFrontKnown || m_firstBlock || m_preview || m_metronome ||
        !m_facts || m_startDelay != 0.0 || (m_releaseTime != -1.0 && !m_released) || m_cutting ||
        m_layerFrontEdit != ParameterRows::LatestEditGeneration())
        return false;
    // The recording work a chunk does after its read, unless its pad is one-shot.
    if (m_recording && !(m_oneShot && m_chunkOwnersKnown && m_chunkPad && m_chunkPad == m_oneShotPad &&
                         m_oneShotGeneration == ParameterRows::LatestEditGeneration()))
        return false;
    // The plain read mixed straight into the bus, no ramp or filter between.
    if (m_usesTimeStretch || m_layerFront.synthesisMode == Layer::VintageSampler ||
        m_layerFront.playbackMode != Layer::OneShot || m_rowFilterActive || !m_mixNeutral ||
        VoiceSampleRead::SelectedKernel() != VoiceSampleRead::Kernel::kVector)
        return false;
    // The envelopes sound to the end: one Process writes what the
    // sub-blocks' Process calls would (the stages' recurrence is the same
    // sums cut anywhere until silence, Envelope::SoundsFor). Held levels
    // make each sub-block's update find its level again. Moving ones change
    // it, which the update keeps only the sign of, while nothing is
    // modulated by the envelopes.
    if (!m_ampEnvelope.SoundsFor(n) || (m_freeEnvelopeNeeded && !m_freeEnvelope.SoundsFor(n))) return false;
    const bool held = m_ampEnvelope.SoundsThrough(n) && (!m_freeEnvelopeNeeded || m_freeEnvelope.SoundsThrough(n));
    // That sign is the column's, the level times its gain less its
    // subtractor: it stands only on a column taking the level as it is,
    // where a sounding level is above +0 and less nothing stays so. A
    // bipolar column's turns as its level crosses half.
    const auto signStands = [&](const Envelope& envelope, int column, bool runs) {
        // An envelope that does not run gives every chunk a level of +0.
        return !runs || envelope.SoundsThrough(n) ||
               (std::bit_cast<uint32_t>(m_modGains[column]) == std::bit_cast<uint32_t>(1.0f) &&
                std::bit_cast<uint32_t>(m_modSubtractors[column]) == 0u);
    };
    if (!held && (!m_modulationKeepKnown || m_modulationKeep[Defines::AmpEnvelope] == ~0u ||
                  m_modulationKeep[Defines::FreeEnvelope] == ~0u ||
                  !signStands(m_ampEnvelope, Defines::AmpEnvelope, true) ||
                  !signStands(m_freeEnvelope, Defines::FreeEnvelope, m_freeEnvelopeNeeded)))
        return false;
    float* destination[2];
    if (!OutputDestinations(outputs, destination)) return false;
    // A plain read at step 1 (MixPlainChunk reads a long chunk as its
    // sub-blocks would, unless it copies throughout).
    const VoicePlaybackInfo& p = m_playback;
    if (p.m_reversed || p.m_increment != 1.0 || !p.m_channelData[0] || p.m_frameCount == 0 ||
        p.m_copyableGeneration != AudioFile::BufferGeneration() || m_bufferSeenFile != m_layerFront.file ||
        m_bufferSeenGeneration != AudioFile::BufferGeneration())
        return false;
    const auto last = static_cast<int64_t>(p.m_regionLastFrame);
    if (VoiceSampleRead::RunLengthForward(p.m_position, 1.0, std::min(last - 2, last - kCutTime - 1), n) < n)
        return false;
    return true;
}

void TorvaVoice::SeeLayer() noexcept
{
    // The count before the layer is read: an edit made while it is read
    // shows at the next look.
    const uint32_t latest = ParameterRows::LatestEditGeneration();
    if (m_layerFrontKnown && latest == m_layerFrontEdit) return;
    const Layer* layer = m_layer.get();
    m_layerFrontKnown = layer != nullptr;
    if (!layer) return;
    m_layerFrontEdit = latest;
    m_layerFront = {layer->GetAudioFilePtr(), layer->GetEditGeneration(), layer->GetLayerPlaybackMode(),
                    layer->GetLayerSynthesisMode(), layer->GetPhasePosition(), layer->IsReversed()};
}

bool TorvaVoice::TakeEmptyFileIfVanished() noexcept
{
    if (!m_layer) return true;
    // The layer's own file first, inline: the case of nearly every sub-block.
    // Its samples were there when last looked at, and no file's buffer has
    // been set or exchanged since: the file itself is not read.
    const AudioFile* layerFile = m_layerFront.file;
    const uint32_t generation = AudioFile::BufferGeneration();
    if (layerFile && layerFile == m_bufferSeenFile && generation == m_bufferSeenGeneration) return true;
    if (m_audioFile && layerFile == m_audioFile.get() && m_audioFile->HasAudioBuffer())
    {
        m_bufferSeenFile = layerFile;
        m_bufferSeenGeneration = generation;
        m_bufferSeen = m_audioFile->GetAudioBuffer().get();
        return true;
    }
    return TakeEmptyFile();
}

bool TorvaVoice::TakeEmptyFile() noexcept
{
    const VFoundation::VObjectRef<AudioFile>& empty = m_owner->GetEmptyAudioFile();
    if (m_audioFile && m_audioFile == empty) return true;
    // The layer let go of the file: the voice plays on in silence until its
    // envelope or region ends it.
    m_audioFile = empty;
    m_bufferSeenFile = nullptr;
    m_playback.m_crossfading = false;
    m_playback.Init(m_audioFile.get(), AudioFileMarkers(), AudioFileMarkers());
    return true;
}

void TorvaVoice::ProcessInnner(int start, int end, float** outputs) noexcept
{
    SeeLayer();
    if (!TakeEmptyFileIfVanished()) return;
    if (m_preview) m_outputGain = m_delegate->GetPreviewOutputVolume();
    if (m_metronome) m_outputGain = MetronomeVolume();
    // A playing note's delay is 0: no rounding call each sub-block.
    int64_t position = m_startDelay == 0.0 ? start : start + RoundHalfAway(m_startDelay);
    if (position < start) position = start;
    m_startDelay = 0.0;
    if (position >= end) return;

    auto offset = static_cast<unsigned>(position);
    const auto stop = static_cast<unsigned>(end);
    while (offset < stop && m_state == kPlaying)
    {
        const unsigned remaining = stop - offset;
        unsigned chunk = remaining;
        bool releaseAfter = false;
        if (m_releaseTime != -1.0 && !m_released)
        {
            const auto t = static_cast<int64_t>(m_releaseTime);
            if (t > static_cast<int64_t>(remaining))
            {
                m_releaseTime -= remaining;
            }
            else
            {
                m_releaseTime = -1.0;
                if (t <= 0)
                    DoStartReleasePhase();
                else
                {
                    chunk = static_cast<unsigned>(t);
                    releaseAfter = true;
                }
            }
        }
        m_chunkStart = offset - static_cast<unsigned>(start);
        m_chunkOwnersKnown = false;
        ProcessBlock(offset, chunk, outputs);
        m_chunkStart = 0;
        // Only a live note's recording on a pad that is not one-shot has
        // work here: no call for the rest, while the pad's answer stands.
        if (m_recording && !(m_oneShot && m_chunkOwnersKnown && m_chunkPad && m_chunkPad == m_oneShotPad &&
                             m_oneShotGeneration == ParameterRows::LatestEditGeneration()))
            DoDurationRecording(chunk, m_releaseStartedInChunk);
        m_releaseStartedInChunk = false;
        if (releaseAfter) DoStartReleasePhase();
        offset += chunk;
    }
}

void TorvaVoice::PrefetchRead(unsigned n) const noexcept
{
    const VoicePlaybackInfo& p = m_playback;
    if (p.m_channelData[0])
        VoiceSampleRead::Prefetch({p.m_channelData[0], p.m_channelData[1], static_cast<int64_t>(p.m_stride),
                                   p.m_position, p.m_increment, 0.0f, 0.0f},
                                  !p.m_mono, p.m_reversed, n);
}

void TorvaVoice::ProcessBlock(unsigned offset, unsigned n, float** outputs) noexcept
{
    float* left = m_buffers[0];
    float* right = m_buffers[1];
    float* amp = m_buffers[2];
    float* free = m_buffers[3];
    // The stretching and vintage reads ask for their frames here, while the
    // envelopes and parameters are worked out; the plain read's streams are
    // ones the hardware follows, and asking cost more than it saved.
    const bool vintage = m_layer && m_layerFront.synthesisMode == Layer::VintageSampler;
    const bool plain = !m_usesTimeStretch && !vintage;
    if (!plain) PrefetchRead(n);

    bool running;
    const bool lengthBound = m_layer && m_layerFront.playbackMode == Layer::OneShotLengthBound;
    if (lengthBound)
    {
        running = m_ampAHREnvelope.Process(amp, n);
        // Nothing reads the free envelope's gains unless something follows it.
        if (m_freeEnvelopeNeeded) m_freeAHREnvelope.Process(free, n);
    }
    else
    {
        running = m_ampEnvelope.Process(amp, n);
        if (m_freeEnvelopeNeeded || !m_layer) m_freeEnvelope.Process(free, n);
    }

    if (m_longChunk && n > static_cast<unsigned>(kDSPBlockSize) && m_buffers[2] && m_buffers[3])
    {
        // A steady block's long chunk: the update reads the envelopes'
        // levels of its last sub-block's frames, as that sub-block's own
        // update would, so what it leaves is the sub-block walk's.
        const unsigned last = n - (n - 1) / static_cast<unsigned>(kDSPBlockSize) * kDSPBlockSize;
        m_buffers[2] = amp + (n - last);
        m_buffers[3] = free + (n - last);
        UpdateParameters(static_cast<int>(last));
        m_buffers[2] = amp;
        m_buffers[3] = free;
    }
    else
        UpdateParameters(static_cast<int>(n));

    unsigned produced = n;
    if (!(plain && MixPlainChunk(offset, n, outputs)))
    {
        // The plain read clears only what it leaves unwritten.
        if (m_usesTimeStretch || vintage) VFoundation::VAccelerate::SetZero(left, right, n);
        produced = m_usesTimeStretch ? ProcessAudioTimestretch(n)
                   : vintage          ? ProcessAudioVintage(n)
                                      : ProcessAudio(n);

        // The switch as this chunk's parameters read it.
        if (m_layer && m_rowFilterActive)
        {
            if (m_playback.m_mono) VFoundation::VAccelerate::SetZero(right, n);
            m_filter.ProcessStereo(left, right, n, 1.0f / static_cast<float>(n));
        }

        if (m_cutting)
        {
            for (unsigned j = static_cast<unsigned>(std::max(m_cutStartIndex, 0)); j < n; ++j)
            {
                amp[j] *= m_cutGain;
                m_cutGain -= m_cutStep;
                if (m_cutGain < 0.0f)
                {
                    m_cutGain = 0.0f;
                    if (j + 1 < n) VFoundation::VAccelerate::SetZero(amp + j + 1, n - j - 1);
                    if (m_state == kPlaying) KillThisVoice(m_chunkStart + produced);
                    break;
                }
            }
            m_cutStartIndex = 0;
        }

        ProcessOutputs(offset, n, outputs);
    }

    if (!running && m_state == kPlaying)
    {
        if (m_preview && m_previewLooping)
            StartEnvelopes();
        else
            KillThisVoice(m_chunkStart + produced);
    }
    m_firstBlock = false;
}

bool TorvaVoice::MixPlainChunk(unsigned offset, unsigned n, float** outputs) noexcept
{
    VoicePlaybackInfo& p = m_playback;
    const float* amp = m_buffers[2];
    if (VoiceSampleRead::SelectedKernel() != VoiceSampleRead::Kernel::kVector || m_cutting || !amp ||
        !p.m_channelData[0] || p.m_frameCount == 0)
        return false;
    if (m_layer && (m_rowFilterActive || !m_mixNeutral)) return false;
    float* destination[2];
    if (!OutputDestinations(outputs, destination)) return false;
    // Nearly every chunk: a voice that neither loops nor previews, read
    // forward, has one bound (the fade before its region's end) and leaves
    // nothing for the run's end to settle.
    const bool steady = !m_preview && !(m_layer && m_layerFront.playbackMode == Layer::Looping) && !p.m_reversed;
    ReadRules rules;
    if (steady)
    {
        const int64_t last = p.m_regionLastFrame;
        if (p.m_runs.Forward(p.m_position, p.m_increment, std::min(last - 2, last - kCutTime - 1), n) < n) return false;
    }
    else
    {
        rules = CurrentReadRules();
        if (PlainRunLength(rules, n) < n) return false;
    }
    VoiceSampleRead::Run r{p.m_channelData[0], p.m_channelData[1], static_cast<int64_t>(p.m_stride), p.m_position,
                           p.m_increment, p.m_previousFrameValues[0], p.m_previousFrameValues[1]};
    const VoiceSampleRead::Mix mix{amp, OutputGain(), destination[0] + offset, destination[1] + offset,
                                   m_keepDirectPeaks ? m_directPeaks : nullptr};
    // The file's verdicts on its frames, asked again once a buffer changed anywhere.
    const uint32_t generation = AudioFile::BufferGeneration();
    if (generation != p.m_copyableGeneration) p.SeeCopyableFrames(generation);
    int64_t lastFrame = 0;
    if (n <= static_cast<unsigned>(kDSPBlockSize) ||
        VoiceSampleRead::ReadsWhole(r, !p.m_mono, n, p.m_copyableFrames))
        lastFrame = VoiceSampleRead::ReadRunVector(r, !p.m_mono, p.m_reversed, mix, n, p.m_copyableFrames);
    else
        // A steady block's long chunk: the runs its sub-blocks would read
        // (a copy throughout is the same bits in one).
        for (unsigned k = 0; k < n; k += kDSPBlockSize)
        {
            const VoiceSampleRead::Mix piece{mix.amp + k, mix.gain, mix.left + k, mix.right + k, mix.peaks};
            lastFrame = VoiceSampleRead::ReadRunVector(r, !p.m_mono, p.m_reversed, piece,
                                                       std::min(n - k, static_cast<unsigned>(kDSPBlockSize)),
                                                       p.m_copyableFrames);
        }
    p.m_position = r.position;
    p.m_previousFrameValues[0] = r.previous0;
    p.m_previousFrameValues[1] = r.previous1;
    if (!rules.crossfade) p.m_crossfading = false;
    if (!steady) EndPlainRun(rules, lastFrame);
    return true;
}

float TorvaVoice::OutputGain() const noexcept
{
    return m_layer ? m_layerFront.phase * m_outputGain : m_outputGain;
}

bool TorvaVoice::OutputDestinations(float** outputs, float* (&destination)[2]) const noexcept
{
    if (m_routesToLayerBus)
    {
        destination[0] = m_directOutput[0] ? m_directOutput[0] : m_buffers[7];
        destination[1] = m_directOutput[0] ? m_directOutput[1] : m_buffers[8];
    }
    else if (m_outputChannels[0] == 0 && m_outputChannels[1] == 1)
    {
        destination[0] = m_buffers[13];
        destination[1] = m_buffers[14];
    }
    else
    {
        if (!outputs) return false;
        destination[0] = outputs[m_outputChannels[0]];
        destination[1] = outputs[m_outputChannels[1]];
    }
    return destination[0] && destination[1];
}

void TorvaVoice::ProcessOutputs(unsigned offset, unsigned n, float** outputs) noexcept
{
    float* left = m_buffers[0];
    float* right = m_buffers[1];
    const float* amp = m_buffers[2];
    const float g = OutputGain();
    if (m_playback.m_mono && (!m_layer || m_mixNeutral))
    {
        // Unpanned, both channels of a mono sample are channel 0.
        right = left;
    }
    else if (m_layer && !m_mixNeutral)
    {
        // A mono sample is panned from channel 0: the same balance as a
        // stereo pair of two equal channels. A neutral mix leaves a stereo
        // pair as it is, and its resets change nothing.
        if (m_playback.m_mono) std::copy(left, left + n, right);
        m_mix.ProcessLinearGain(left, right, static_cast<int>(n));
        m_mix.ResetLastGain();
        m_mix.ResetLastPan();
        NoteMix();
    }

    float* destination[2];
    if (!OutputDestinations(outputs, destination) || !left || !right || !amp) return;
    // Each sample as (x * amp) * g added, as a plain chunk read straight
    // into the bus adds it; unpanned, a mono sample's one channel goes to both.
    const VoiceSampleRead::Mix mix{amp, g, destination[0] + offset, destination[1] + offset,
                                   m_keepDirectPeaks ? m_directPeaks : nullptr};
    VoiceSampleRead::MixInto(mix, left, left == right ? nullptr : right, n);
}

// ---- Release, cut and end

void TorvaVoice::DoStartReleasePhase() noexcept
{
    if (m_preview || !m_layer || m_released) return;
    m_released = true;
    m_releaseTime = -1.0;
    m_releaseStartedInChunk = true;
    if (IsGatedOrLooping())
    {
        m_ampEnvelope.DoNoteOff();
        m_freeEnvelope.DoNoteOff();
        m_ampAHREnvelope.DoNoteOff();
        m_freeAHREnvelope.DoNoteOff();
    }
}

void TorvaVoice::DoStartCutPhase(double length, int startIndex) noexcept
{
    if (m_cutting) return;
    m_cutting = true;
    m_cutStartIndex = startIndex;
    if (length <= 0.0) length = 1.0;
    // Shortened to the frames left before the played region's end (or
    // start, reversed), so the fade is over before the read runs out.
    const double position = m_playback.m_position;
    if (m_playback.m_reversed)
    {
        const double left = position - static_cast<double>(m_playback.m_regionStart);
        if (position - length <= static_cast<double>(m_playback.m_regionStart)) length = left;
    }
    else
    {
        const double end = static_cast<double>(m_playback.m_regionLastFrame) + 1.0;
        if (position + length >= end) length = end - position;
    }
    const int counter = length > 0.0 ? static_cast<int>(length) - 1 : 0;
    m_cutLength = counter;
    if (counter <= 0)
    {
        // Nothing left to fade over: silent from the start index on.
        m_cutGain = 0.0f;
        m_cutStep = 1.0f;
        return;
    }
    m_cutGain = 1.0f;
    m_cutStep = 1.0f / static_cast<float>(counter);
}

void TorvaVoice::KillThisVoice(unsigned time) noexcept
{
    if (m_layer && IsGatedOrLooping() && m_delegate)
        m_delegate->SendVoiceMIDINote(time, static_cast<unsigned>(m_engine), static_cast<unsigned>(m_pad), 0, 0, false);
    if (m_state != kFree && m_owner) m_owner->KillVoice(this);
}

float TorvaVoice::MetronomeVolume() const noexcept
{
    // The metronome's gain on the mixers' cubic scale (unity at 0.7937005).
    const float g = m_delegate->GetMetronome().GetGain();
    return 2.0f * g * g * g;
}

bool TorvaVoice::IsVoiceCutByOtherVoice(const TorvaVoice& other, int otherMode) const noexcept
{
    if (!m_layer) return false;
    const int mode = m_layer->GetLayerCutMode();
    switch (mode)
    {
    case Layer::NotCut: return false;
    case Layer::BySelf: return IsSameLayer(other);
    case Layer::ByPad: return IsSamePad(other);
    case Layer::ByOtherPads: return IsSameEngine(other) && m_pad != other.m_pad;
    case Layer::ByOtherPadsAndSelf: return IsSameEngine(other) && (m_pad != other.m_pad || IsSameLayer(other));
    case Layer::ByType:
        return IsSameEngine(other) && m_pad >= 0 && m_pad < 16 && other.m_pad >= 0 && m_pad / 4 == other.m_pad / 4;
    case Layer::ByEngineGroup1:
    case Layer::ByEngineGroup2: return otherMode == mode && IsSameEngine(other);
    default: return mode >= Layer::ByGlobalGroup1 && mode <= Layer::ByGlobalGroup8 && otherMode == mode;
    }
}

// ---- Editor notices

void TorvaVoice::NotifyEditorOfVoiceStart() noexcept
{
    IVoiceDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return;
    const auto pattern = static_cast<int32_t>(m_pattern);
    if (m_layer && m_delegate->IsEngineTheCurrentEngine(m_engine))
        port->PostMessageToEditor(MessageType::e_voiceStarted, {m_engine, m_pad, m_layerIndex, pattern, m_pad, m_stepIndex},
                                  {});
    if (!m_preview && !(m_layer && m_delegate->IsPadTheCurrentPadOfTheCurrentEngine(m_pad, m_engine))) return;
    VFoundation::VObjectRef<VMessaging::Message> message = port->GetMessage(PlaybackMessage::TheClass());
    auto* playback = static_cast<PlaybackMessage*>(message.get());
    if (!playback) return;
    playback->SetMessageType(MessageType::e_updateAudioPlaybackStarted);
    playback->SetMessageIndicies({m_engine, m_pad, m_layerIndex, pattern, m_pad, m_stepIndex});
    playback->SetMessageValues({VFoundation::VValue(m_preview), VFoundation::VValue(m_playback.m_position)});
    playback->SetAudioFile(VFoundation::VObjectRef<AudioFile>(m_audioFile));
    port->PostMessageToEditor(message);
}

void* TorvaVoice::ShownBuffer() const noexcept
{
    // Not even a shown position reads the file while its buffer is the one
    // last found: most voices' files are cold lines.
    if (m_bufferSeenFile && m_bufferSeenGeneration == AudioFile::BufferGeneration())
        return const_cast<void*>(m_bufferSeen);
    return m_audioFile ? m_audioFile->GetAudioBuffer().get() : nullptr;
}

void TorvaVoice::NotifyEditorOfVoicePosition() noexcept
{
    if (!m_owner || !m_delegate || m_metronome) return;
    if (m_preview)
        m_owner->SetPreviewVoicePlaybackPosition(m_playback.m_position, ShownBuffer());
    else if (m_layer && m_delegate->IsEngineTheCurrentEngine(m_engine) && m_owner->IsTheNewestVoiceForPadAndLayer(this))
        m_owner->SetCurrentEngineAndPadPlaybackPosition(m_pad, m_layerIndex, m_playback.m_position, ShownBuffer());
}

void TorvaVoice::NotifyEditorOfVoiceStopped() noexcept
{
    if (!m_owner || !m_delegate || m_metronome) return;
    if (m_preview)
        m_owner->SetPreviewVoicePlaybackPosition(0.0, nullptr);
    else if (m_layer && m_delegate->IsEngineTheCurrentEngine(m_engine))
        m_owner->SetCurrentEngineAndPadPlaybackPosition(m_pad, m_layerIndex, 0.0, nullptr);
    IVoiceDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    if (!m_preview && !(m_layer && m_delegate->IsPadTheCurrentPadOfTheCurrentEngine(m_pad, m_engine))) return;
    VFoundation::VObjectRef<VMessaging::Message> message = port->GetMessage(PlaybackMessage::TheClass());
    auto* playback = static_cast<PlaybackMessage*>(message.get());
    if (!playback) return;
    const auto pattern = static_cast<int32_t>(m_pattern);
    playback->SetMessageType(MessageType::e_updateAudioPlaybackStopped);
    playback->SetMessageIndicies({m_engine, m_pad, m_layerIndex, pattern, m_pad, m_stepIndex});
    playback->SetMessageValues({VFoundation::VValue(m_preview), VFoundation::VValue(m_playback.m_position)});
    playback->SetAudioFile(VFoundation::VObjectRef<AudioFile>(m_audioFile));
    port->PostMessageToEditor(message);
}
