// A layer voice reports its note twice: as MIDI out to the host, and, for a
// live note on an engine that records, as steps written into the pattern.
#include "TorvaVoice.h"

#include "Binding.h"
#include "BindingMap.h"
#include "Convertor.h"
#include "Engine.h"
#include "IVoiceDelegate.h"
#include "Pad.h"
#include "ParameterRows.h"
#include "StepPattern.h"
#include "StepRecordMessage.h"
#include "TimeInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// The note-off of a one-shot note without a pattern to measure a step by.
constexpr double kDefaultNoteLength = 1024.0;

// The recorded step's indices: engine, pad, unused, pattern, track (the pad), step.
void PostRecordedStep(IVoiceDelegate& delegate, VFoundation::VObjectRef<VMessaging::Message>& message, int engine,
                      int pad, unsigned pattern, int step) noexcept
{
    message->SetMessageIndex(0, engine);
    message->SetMessageIndex(1, pad);
    message->SetMessageIndex(2, -1);
    message->SetMessageIndex(3, static_cast<int32_t>(pattern));
    message->SetMessageIndex(4, pad);
    message->SetMessageIndex(5, step);
    // The port is used unchecked: both callers have already found it non-null when they took the
    // message from it.
    IVoiceDelegate::Port* port = delegate.GetMessagePort();
    const TimeInfo* time = delegate.GetTimeInfo();
    // Without the record switch the editor's retro recorder keeps the step.
    if (time && time->IsRecording())
        port->PostMessageToSynth(message);
    else
        port->PostMessageToEditor(message);
}

bool IsX0XEngine(const Engine* owner) noexcept
{
    // An engine that cannot be found counts as not x0x.
    return owner && owner->GetPadMode() == Engine::x0x;
}

bool IsX0XEngine(const IVoiceDelegate& delegate, int engine) noexcept
{
    return IsX0XEngine(delegate.GetEnginePtr(engine));
}

} // namespace

void TorvaVoice::ClearRecording() noexcept
{
    // DoDurationRecording takes -1 to mean that no step has been posted yet.
    m_recordingStep = -1;
    m_firstRecordedStep = -1;
    m_recording = false;
    m_elapsedSamples = 0;
}

// Sends the note-on, then the controllers bound to the step's graph values, all at the voice's
// start time. One-shot modes also get their note-off here, stamped ahead; other modes get none
// from this method.
void TorvaVoice::ProcessMIDIOutputSingleStep() noexcept
{
    const double t = m_startTime;
    const auto engine = static_cast<unsigned>(m_engine);
    const auto pad = static_cast<unsigned>(m_pad);
    m_delegate->SendVoiceMIDINote(t, engine, pad, static_cast<unsigned>(m_velocity), 0, true);

    if (const BindingMap* bindings = m_delegate->GetBindingMap())
    {
        // One index runs through both the bindings and the step's graph items, so the two counts
        // must agree.
        static_assert(BindingMap::kNumberOfGraphItems == Step::kNumberOfStepGraphItems);
        BindingMap::GraphBindings bound;
        bindings->GetGraphBindings(m_engine, static_cast<int>(m_pattern), m_pad, bound);
        for (int item = 0; item < Step::kNumberOfStepGraphItems; ++item)
        {
            if (!bound.found[item]) continue;
            const float raw = m_step.GetGraphStatus(static_cast<Step::StepGraphItems>(item));
            // A value of 1 sends 127, and 0.5 gives 63.5, which lround takes up to 64.
            m_delegate->SendVoiceMIDICC(t, bound.channel[item], bound.controller[item],
                                        static_cast<unsigned>(std::lround(raw * 127.0f)));
        }
    }

    const int mode = m_layer->GetLayerPlaybackMode();
    if (mode != Layer::OneShot && mode != Layer::OneShotLengthBound) return;
    double length = kDefaultNoteLength;
    const StepPattern* pattern = m_delegate->GetPatternPtr(m_engine, static_cast<int>(m_pattern));
    const TimeInfo* time = m_delegate->GetTimeInfo();
    // One step's length in samples: 24000 samples a beat and 4 quarter notes over 16 steps give
    // 6000. The step count is tested first because it is the divisor.
    if (pattern && time && pattern->GetNumberOfSteps() > 0)
        length = time->SamplesPerBeat() * (pattern->GetPatternLengthInQN() / pattern->GetNumberOfSteps());
    m_delegate->SendVoiceMIDINote(t + length, engine, pad, 0, 0, false);
}

// Splits the live pitch into whole octaves and a rest within -12 to 12. A pitch of 27 becomes 3
// with octave 2, and -20 becomes -8 with octave -1. Exactly 12 or -12 stays as it is, with octave
// 0.
void TorvaVoice::BuildRecordedStep(Step& step) const noexcept
{
    double pitch = m_livePitch;
    float octave = 0.0f;
    while (pitch > 12.0)
    {
        pitch -= 12.0;
        octave += 1.0f;
    }
    while (pitch < -12.0)
    {
        pitch += 12.0;
        octave -= 1.0f;
    }
    // The step is initialised here, so callers set Shift or Duration after this method, not
    // before.
    step.Initialize();
    step.SetStepOn();
    step.SetGraphStatus(Step::Volume,
                        Convertor::ConvertVelocityToNormalisedValue(static_cast<unsigned>(std::max(m_liveVelocity, 0))));
    step.SetGraphStatus(Step::PitchCoarse, Convertor::ConvertPitchToNormalisedValue(pitch));
    step.SetGraphStatus(Step::Octave, Convertor::ConvertOctaveToNormalisedValue(octave));
}

// Posts the first step of a live note, at the engine's current step. It does so only while the
// transport plays, the engine's gate is enabled and the engine is not in x0x mode.
void TorvaVoice::DoRecordingProcess(unsigned) noexcept
{
    const TimeInfo* time = m_delegate->GetTimeInfo();
    if (!m_live || !time || !time->IsPlaying() || !m_delegate->IsEngineGateEnabled(m_engine) ||
        IsX0XEngine(*m_delegate, m_engine))
        return;
    const auto current = static_cast<int>(m_delegate->GetCurrentStep(m_engine));
    // Noted before the port and the message are asked for, so it is kept even if nothing can be
    // posted.
    m_stepIndex = current;
    IVoiceDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    VFoundation::VObjectRef<VMessaging::Message> message = port->GetMessage(StepRecordMessage::TheClass());
    // An empty pool loses this recording; nothing follows it.
    if (!message) return;
    Step& step = static_cast<StepRecordMessage*>(message.get())->GetStep();
    BuildRecordedStep(step);
    // The middle value 0.5 means no shift: m_shift of -0.25 is stored as 0.25, and 0.7 is held at
    // 1. Quantising stores 0.5 whatever m_shift is.
    const float shift =
        time->IsQuantizeOn() ? 0.5f : std::clamp(static_cast<float>(m_shift) + 0.5f, 0.0f, 1.0f);
    step.SetGraphStatus(Step::Shift, shift);
    PostRecordedStep(*m_delegate, message, m_engine, m_pad, m_pattern, current);
    // Both start at the same step, so DoDurationRecording can later tell a continued step from the
    // first.
    m_recordingStep = m_firstRecordedStep = current;
    m_recording = true;
}

// Follows a held note by adding up the chunks' frames. It posts a full step when a step's length
// is reached, and a last, usually partial one when the release starts.
void TorvaVoice::DoDurationRecording(unsigned frames, bool releaseStarted) noexcept
{
    if (!m_live || !m_recording || m_preview || !m_delegate) return;
    // The chunk just worked out its parameters from the same engine and pad.
    // A one-shot pad records no durations: asked first, from the voice's
    // front lines, since most recorded notes are one-shot and the time
    // info is further away.
    const Pad* pad = m_chunkOwnersKnown ? m_chunkPad : m_delegate->GetPadPtr(m_engine, m_pad);
    if (pad)
    {
        const uint32_t generation = ParameterRows::LatestEditGeneration();
        // The pad's answer is kept until the pad or the edit generation changes, so an unedited
        // pad is not asked again for each chunk.
        if (pad != m_oneShotPad || generation != m_oneShotGeneration)
        {
            m_oneShot = pad->IsOneShotPad();
            m_oneShotPad = pad;
            m_oneShotGeneration = generation;
        }
        if (m_oneShot) return;
    }
    const TimeInfo* time = m_delegate->GetTimeInfo();
    if (!time || !time->IsPlaying()) return;
    if (!m_delegate->IsEngineGateEnabled(m_engine)) return;
    if (IsX0XEngine(m_chunkOwnersKnown ? m_chunkEngine : m_delegate->GetEnginePtr(m_engine))) return;
    if (m_recordingStep == -1)
    {
        DoRecordingProcess(static_cast<unsigned>(m_liveVelocity));
        return;
    }

    double duration = 1.0;
    if (releaseStarted)
    {
        m_elapsedSamples += static_cast<int>(frames);
        // Cleared before the port and message are requested, so the recording ends even if this
        // last message cannot be sent.
        m_recording = false; // the release's message is the last
        // The release may fall just past a step's end. With 6000 samples a step and 6156 elapsed,
        // the note moves to the next step with 156 samples left, a duration of 0.026. With 3000
        // elapsed it stays, at 0.5.
        if (m_elapsedSamples > m_samplesPerStep)
        {
            ++m_recordingStep;
            m_elapsedSamples -= static_cast<int>(std::floor(m_samplesPerStep));
        }
        duration = m_elapsedSamples / m_samplesPerStep;
    }
    else
    {
        if (m_state != kPlaying) return;
        m_elapsedSamples += static_cast<int>(frames);
        if (m_elapsedSamples < m_samplesPerStep) return;
        ++m_recordingStep;
    }

    IVoiceDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    VFoundation::VObjectRef<VMessaging::Message> message = port->GetMessage(StepRecordMessage::TheClass());
    if (!message) return;
    // Kept unclamped for the tie below. A note begun on step 15 of 16 reaches 16 and is stored on
    // 15 again, yet it still counts as continued.
    const int reached = m_recordingStep;
    const StepPattern* pattern = m_delegate->GetPatternPtr(m_engine, static_cast<int>(m_pattern));
    const int last = pattern ? static_cast<int>(pattern->GetNumberOfSteps()) - 1 : reached;
    // A pattern without steps makes last -1, and std::clamp needs its upper bound to be no lower
    // than 0 here.
    m_recordingStep = std::clamp(m_recordingStep, 0, std::max(last, 0));

    Step& step = static_cast<StepRecordMessage*>(message.get())->GetStep();
    BuildRecordedStep(step);
    step.SetGraphStatus(Step::Duration, static_cast<float>(duration));
    // A note released within its first step is not tied, since its message describes that same
    // step.
    if (reached != m_firstRecordedStep) step.SetTied();
    PostRecordedStep(*m_delegate, message, m_engine, m_pad, m_pattern, m_recordingStep);
    // The count starts again from the step just posted.
    m_elapsedSamples = 0;
}
