#pragma once
// Steps every engine's current pattern. Stand-in: keeps its delegate and
// records the voice starts it is asked for.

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
    VoiceStart m_starts[kMaxRecordedStarts];
    int m_startCount = 0;
};
