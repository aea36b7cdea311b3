#pragma once
// Every voice's filter: a stereo drive ahead of one of four filter
// algorithms, chosen per block from the layer's five filter values (cutoff,
// resonance, type, drive, algorithm, all 0..1, after modulation). The voice
// runs it in place on its two output buffers while the layer's filter is on.

#include "BasicDrive.h"
#include "MultiTypeFilter.h"
#include "SampleRateUser.h"

class VoiceFilter : public VDSP::SampleRateUser
{
public:
    VoiceFilter() = default;
    ~VoiceFilter() override = default;

    // Set-up, never while processing: the voice passes (rate, rate, 1).
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Set-up, not audio thread: the drive's ramp buffer (the voice passes 32).
    void SetBlockSize(int n);
    // Audio thread, per note: the filters only; the drive keeps its gain.
    void Reset() noexcept;
    // Audio thread, once per block.
    void Initialize(float cutoff, float resonance, float type, float drive, float algorithm) noexcept;
    // Audio thread: drive, then filter, in place on both buffers. The voice
    // passes step = 1/n, so every smoothed value reaches its target by the
    // block's end.
    void ProcessStereo(float* left, float* right, unsigned n, float step) noexcept;

    MultiTypeFilter& GetFilter() noexcept { return m_filter; }
    BasicDrive& GetDrive() noexcept { return m_drive; }

    // Start-up only, before any editor reads the names: the display names of
    // the diode-feedback, state-variable and ladder modes, in that order.
    static void ReplaceDisplayNames();

private:
    MultiTypeFilter m_filter;
    BasicDrive m_drive;
};
