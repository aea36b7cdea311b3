#pragma once
// The click: the step sequencer of the current engine asks for one at every
// sixteenth, and the metronome starts the bar or beat click voice at its
// sample. A mixable object with its own gain, mute and output location.
// Used only on the audio thread, apart from set-up and storing.

#include "AudioOutputObject.h"
#include "MixableObject.h"
#include "SelfSerializableObject.h"

#include <atomic>
#include <cstdint>

class IVoiceDelegate;
class VoiceManager;

class Metronome : public MixableObject, public AudioOutputObject, public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(Metronome)

    static constexpr int32_t kIdle = -1;
    static constexpr int32_t kBeatSounding = 1;
    static constexpr int32_t kBarSounding = 2;
    static constexpr unsigned kStoredVersion = 2;

    // Muted (metronome off), routed to the master bus.
    Metronome();
    ~Metronome() override;
    Metronome(const Metronome&) = delete;
    Metronome& operator=(const Metronome&) = delete;

    // Neither is owned; nulls (at shut-down) make every later click do
    // nothing. Editor thread, while the audio thread does not click.
    void SetVoiceManager(VoiceManager* voiceManager, IVoiceDelegate* delegate) noexcept;

    // Asks for a click at the sixteenth `sixteenth` (the current engine's
    // running count), `offset` samples into the sub-block. A bar start (every
    // 4 x beats-per-bar sixteenths) plays the bar click, every other fourth
    // sixteenth the beat click; nothing starts while a click holds its state.
    // `resolution` and `unused` play no part. Audio thread.
    void ProgressClick(int64_t sixteenth, double offset, double resolution, double unused) noexcept;
    // Counts the click's hold down by up to `frames` samples. Audio thread.
    void Process(int32_t frames) noexcept;

    // -1 idle, 1 a beat click, 2 a bar click holds its state. Audio thread.
    int32_t GetClickState() const noexcept { return m_clickState; }
    int32_t GetClickCountdown() const noexcept { return m_clickCountdown; }

    // Version 2, the mix state and the output location. Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    int32_t BarLengthInSixteenths() const noexcept;

    int32_t m_clickState = kIdle;
    int32_t m_clickCountdown = kIdle;
    std::atomic<VoiceManager*> m_voiceManager{nullptr};
    std::atomic<IVoiceDelegate*> m_voiceDelegate{nullptr};
};
