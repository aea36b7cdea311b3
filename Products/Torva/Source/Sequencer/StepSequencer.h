#pragma once
// Steps every engine's current pattern. Stand-in: keeps its delegate and
// records the sub-blocks it is asked to play, with the song position and the
// floating-point state each one ran under, and the voice starts it is asked for.

#include "StandInCalls.h"

class Torva;

class StepSequencer
{
public:
    static constexpr int kMaxRecordedStarts = 64;

    // One StartVoice call as it arrived.
    struct VoiceStart
    {
        int step = 0;
        unsigned pad = 0;
        unsigned engine = 0;
        double samplesPerSixteenth = 0.0;
        double offset = 0.0;
        unsigned velocity = 0;
        double pitch = 0.0;
        bool flag = false;
        double timing = 0.0;
    };

    StepSequencer();
    ~StepSequencer();
    StepSequencer(const StepSequencer&) = delete;
    StepSequencer& operator=(const StepSequencer&) = delete;

    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }

    // a = start, b = end, c = the sub-block position; kind = the rounding
    // mode with the control word's flush and denormal bits above bit 16.
    // Audio thread.
    void Process(double start, double length, unsigned startSample, unsigned endSample) noexcept;
    StandInCalls<1024>& Calls() noexcept { return m_calls; }

    // Starts the pad's voice at the offset in the block; step -1 for none,
    // timing the note's distance into its step as the caller computed it.
    // Audio thread.
    void StartVoice(int step, unsigned pad, unsigned engine, double samplesPerSixteenth, double offset,
                    unsigned velocity, double pitch, bool flag, double timing) noexcept;

    // The starts recorded so far (the first kMaxRecordedStarts are kept). Read
    // once the audio side has stopped.
    int GetNumberOfVoiceStarts() const noexcept { return m_startCount; }
    const VoiceStart& GetVoiceStart(int i) const noexcept { return m_starts[i]; }
    void ClearVoiceStarts() noexcept { m_startCount = 0; }

private:
    Torva* m_torva = nullptr;
    StandInCalls<1024> m_calls;
    VoiceStart m_starts[kMaxRecordedStarts];
    int m_startCount = 0;
};
