/*
 * Chains a drive and a multi-type filter into one stereo effect that works in place. Set-up passes
 * the rates to the base class and the filter, and the block size to the drive alone. For each
 * block, Initialize hands the new values to both stages, then ProcessStereo runs them in turn over
 * the same two buffers. The static renaming stands apart from this path: it touches no voice and
 * changes only the names of the filter modes.
 */
#include "VoiceFilter.h"

void VoiceFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_filter.SetSampleRate(rate, baseRate, overSampleFactor);
}

void VoiceFilter::SetBlockSize(int n) { m_drive.SetBlockSize(n); }

void VoiceFilter::Reset() noexcept { m_filter.Reset(); }

// Splits the five values between the stages: drive goes to the drive alone, the other four to the
// filter. The filter takes algorithm straight after type, so the argument order differs from this
// signature.
void VoiceFilter::Initialize(float cutoff, float resonance, float type, float drive, float algorithm) noexcept
{
    m_filter.Initialize(cutoff, resonance, type, algorithm);
    m_drive.Initialize(drive);
}

void VoiceFilter::ProcessStereo(float* left, float* right, unsigned n, float step) noexcept
{
    // The drive writes its result back into left and right, which the filter then reads as input
    // and overwrites. Swapping the two calls would distort the filtered signal instead of
    // filtering the distorted one. Both take the same step: for a block of 32 frames at 1/n it is
    // 0.03125, and 32 such steps add up to 1.
    m_drive.Process(left, right, n, step);
    m_filter.Process(left, right, left, right, n, step);
}

void VoiceFilter::ReplaceDisplayNames()
{
    MS20Filter::ReplaceFilterMode(MS20Filter::LPF, "Low pass");
    MS20Filter::ReplaceFilterMode(MS20Filter::HPF, "High pass");
    MS20Filter::ReplaceFilterMode(MS20Filter::BPF, "Band pass");

    // Position is the enum value, so the order here must follow FilterMode: entry 3, "HPF 4 pole",
    // names mode 3. A surplus name fails to compile, but a forgotten one leaves a null pointer at
    // the end.
    static const char* const kStateVariable[StateVariableFilter::kNumberOfFilterModes] = {
        "LPF 2 pole", "LPF 4 pole", "HPF 2 pole",   "HPF 4 pole",  "BPF 2 pole",
        "BPF 4 pole", "Notch 2 pole", "Notch 4 pole", "Peak 2 pole", "Peak 4 pole"};
    for (int m = 0; m < StateVariableFilter::kNumberOfFilterModes; ++m)
        StateVariableFilter::ReplaceFilterMode(static_cast<StateVariableFilter::FilterMode>(m), kStateVariable[m]);

    // Indexed by mode like the table above, though the groups follow another order: here band pass
    // comes before high pass.
    static const char* const kLadder[SH101Filter::kNumberOfFilterModes] = {"LPF 2 pole",
                                                                          "LPF 4 pole",
                                                                          "BPF 2 pole",
                                                                          "BPF 4 pole",
                                                                          "HPF 2 pole",
                                                                          "HPF 4 pole",
                                                                          "Peak 2 pole",
                                                                          "1N + 2P",
                                                                          "2N + 2P (8ve)",
                                                                          "2N + 2L (8ve)",
                                                                          "2N + 1H + 1L (8ve)",
                                                                          "2P + 2N (8ve)",
                                                                          "2H + 2N (8ve)",
                                                                          "1H + 1L + 2N (8ve)",
                                                                          "2N + 2P + 2N (8ve)",
                                                                          "Notch 2 pole",
                                                                          "Notch 4 pole",
                                                                          "2N + 2L",
                                                                          "2H + 2N",
                                                                          "1H + 2N + 1L (8ve)",
                                                                          "2N + 2N (+8ve)",
                                                                          "2N + 2N (-8ve)"};
    for (int m = 0; m < SH101Filter::kNumberOfFilterModes; ++m)
        SH101Filter::ReplaceFilterMode(static_cast<SH101Filter::FilterMode>(m), kLadder[m]);
}
