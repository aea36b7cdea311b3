#pragma once
// The owner of every voice. Stand-in: it holds the two click sounds and
// records the click voices it is asked to start.

#include "VObject.h"

#include <cstdint>

class VoiceManager
{
public:
    static constexpr int kMaxRecordedClicks = 64;

    struct ClickStart
    {
        bool first = false;
        double offset = 0.0;
        // The sound the started voice plays (the one handed to SetMetronomeSamples).
        const VFoundation::VObject* sample = nullptr;
    };

    VoiceManager() noexcept = default;
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    // The first click voice gets `first` ("Bar.wav"), the second `second`
    // ("Beat.wav"). Editor thread, before the audio thread runs.
    void SetMetronomeSamples(VFoundation::VObjectRef<VFoundation::VObject> first,
                             VFoundation::VObjectRef<VFoundation::VObject> second);
    // Starts the first click voice when `first`, else the second, at the
    // offset in the current block. Audio thread.
    void StartMetronomeVoice(bool first, double offset) noexcept;

    // The starts recorded so far (the first kMaxRecordedClicks are kept). Read
    // once the audio side has stopped.
    int GetNumberOfClickStarts() const noexcept { return m_clickCount; }
    const ClickStart& GetClickStart(int i) const noexcept { return m_clicks[i]; }
    void ClearClickStarts() noexcept { m_clickCount = 0; }

private:
    VFoundation::VObjectRef<VFoundation::VObject> m_firstSample;
    VFoundation::VObjectRef<VFoundation::VObject> m_secondSample;
    ClickStart m_clicks[kMaxRecordedClicks];
    int m_clickCount = 0;
};
