#pragma once
// The owner of every voice. Stand-in: no voices; it holds the two click
// sounds, records the click voices it is asked to start and counts the calls
// the main object makes of it.

#include "VObject.h"

#include <cstdint>

class IVoiceDelegate;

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

    VoiceManager();
    ~VoiceManager();
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    // The first click voice gets `first` ("Bar.wav"), the second `second`
    // ("Beat.wav"). Editor thread, before the audio thread runs.
    void SetMetronomeSamples(VFoundation::VObjectRef<VFoundation::VObject> first,
                             VFoundation::VObjectRef<VFoundation::VObject> second);
    // Starts the first click voice when `first`, else the second, at the
    // offset in the current block. Audio thread.
    void StartMetronomeVoice(bool first, double offset) noexcept;

    // Set-up and shut-down. Main thread.
    void InitializeVoices() { ++m_calls.initializeVoices; }
    void SetVoiceDelegate(IVoiceDelegate* delegate) { m_delegate = delegate; }
    IVoiceDelegate* GetVoiceDelegate() const { return m_delegate; }
    // The main object's buffer table changed. Main thread.
    void UpdateTemporaryBuffers() { ++m_calls.updateTemporaryBuffers; }
    // Audio thread (and the main thread at shut-down).
    void KillAllVoices() noexcept { ++m_calls.killAllVoices; }
    // -2 everywhere recomputes everything. Audio or main thread.
    void UpdateComputedMuteAndSolo(int engine, int pad, int layer) noexcept
    {
        ++m_calls.updateMuteAndSolo;
        m_calls.lastMuteAndSolo[0] = engine;
        m_calls.lastMuteAndSolo[1] = pad;
        m_calls.lastMuteAndSolo[2] = layer;
    }

    struct Calls
    {
        int initializeVoices = 0;
        int updateTemporaryBuffers = 0;
        int killAllVoices = 0;
        int updateMuteAndSolo = 0;
        int lastMuteAndSolo[3] = {0, 0, 0};
    };
    const Calls& GetCalls() const { return m_calls; }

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
    IVoiceDelegate* m_delegate = nullptr;
    Calls m_calls;
};
