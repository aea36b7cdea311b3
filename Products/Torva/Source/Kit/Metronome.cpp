/*
 * Turns sixteenth counts into bar and beat clicks. ProgressClick starts a voice and sets the click
 * state and countdown; Process then runs the countdown and returns the state to idle, which lets
 * the next click start. Process therefore has to run between clicks, or later ones are dropped.
 */
#include "Metronome.h"

#include "IVoiceDelegate.h"
#include "SerializationNode.h"
#include "TimeInfo.h"
#include "VoiceManager.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS(Metronome, SelfSerializableObject)

namespace {
constexpr int64_t kSixteenthsPerBeat = 4;
constexpr int32_t kHoldSamples = 100; // divided by the click state: a bar click holds half as long
} // namespace

Metronome::Metronome() : SelfSerializableObject(TheClass())
{
    SetMuteStatus(true);
    SetOutputLocation(AudioOutputs::kMaster);
}

Metronome::~Metronome() = default;

void Metronome::SetVoiceManager(VoiceManager* voiceManager, IVoiceDelegate* delegate) noexcept
{
    m_voiceManager.store(voiceManager, std::memory_order_release);
    m_voiceDelegate.store(delegate, std::memory_order_release);
}

int32_t Metronome::BarLengthInSixteenths() const noexcept
{
    const IVoiceDelegate* delegate = m_voiceDelegate.load(std::memory_order_acquire);
    const TimeInfo* time = delegate ? delegate->GetTimeInfo() : nullptr;
    // Without time information a bar counts as four beats, 16 sixteenths.
    if (!time) return 16;
    const double sixteenths = std::round(4.0 * time->BeatsPerBar());
    // The lower limit of 1 keeps the modulo in ProgressClick from dividing by zero. Three beats
    // per bar give 12.
    return static_cast<int32_t>(std::clamp(sixteenths, 1.0, 1.0e6));
}

void Metronome::ProgressClick(int64_t sixteenth, double offset, double /*resolution*/, double /*unused*/) noexcept
{
    if (IsMuted()) return;
    VoiceManager* voices = m_voiceManager.load(std::memory_order_acquire);
    if (!voices) return;
    const IVoiceDelegate* delegate = m_voiceDelegate.load(std::memory_order_acquire);
    const TimeInfo* time = delegate ? delegate->GetTimeInfo() : nullptr;
    if (time && time->IsMetronomeOnlyWhenRecording() && !time->IsRecording()) return;
    if (m_clickState != kIdle) return;
    // Tested before the beat, since a bar start can also be a multiple of 4: with a length of 12,
    // sixteenths 0 and 12 are bar clicks, 4 and 8 beat clicks.
    const bool barStart = sixteenth % BarLengthInSixteenths() == 0;
    if (!barStart && sixteenth % kSixteenthsPerBeat != 0) return;
    m_clickState = barStart ? kBarSounding : kBeatSounding;
    m_clickCountdown = static_cast<int32_t>(offset);
    // The first click voice holds "Bar.wav".
    voices->StartMetronomeVoice(barStart, offset);
}

void Metronome::Process(int32_t frames) noexcept
{
    if (m_clickState <= 0) return;
    // A beat click ends at -100, a bar click at -50. Begun with offset 10, a beat click holds for
    // 110 samples, 10 before its start and 100 after.
    const int32_t end = -kHoldSamples / m_clickState;
    for (int32_t i = 0; i < frames; ++i)
    {
        if (end >= --m_clickCountdown)
        {
            m_clickState = kIdle;
            m_clickCountdown = kIdle;
            return;
        }
    }
}

void Metronome::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) node.SetVersion(kStoredVersion);
    SerializeMixState(node, mode);
    SerializeOutputState(node, mode);
}
