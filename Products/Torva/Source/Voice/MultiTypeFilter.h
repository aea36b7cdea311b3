#pragma once
// The voice's filter algorithms side by side: the ladder ("Japan"), the
// state-variable filter, the diode-feedback filter and the comb, one chosen
// per block. Only the chosen algorithm's models are initialised; the others
// keep their settings and state and resume from it when chosen again.

#include "CombFilter.h"
#include "EnumNames.h"
#include "MS20Filter.h"
#include "SH101Filter.h"
#include "SampleRateUser.h"
#include "StateVariableFilter.h"

#include <string>

class MultiTypeFilter : public VDSP::SampleRateUser
{
public:
    enum FilterType
    {
        Japan,
        SVF,
        MS20,
        Comb,
        kNumberOfFilterTypes
    };

    MultiTypeFilter() = default;
    ~MultiTypeFilter() override = default;

    // Set-up, never while processing (the combs size their lines): every model.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread, once per block: cutoff, resonance, type and algorithm,
    // all 0..1. The algorithm is round(3 algorithm), halves away from zero; a
    // value outside the four initialises and processes nothing.
    void Initialize(float cutoff, float resonance, float type, float algorithm) noexcept;
    // Audio thread: resets all six models, then initialises them with cutoff
    // 1, resonance 0, type 0. Keeps the algorithm.
    void Reset() noexcept;
    // Audio thread: one stereo block through the current algorithm; inputs and
    // outputs may be the same buffers.
    void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, unsigned n,
                 float step) noexcept;

    // The resonance as the models receive it: an S-curve flattened around its
    // middle (0, 0.5 and 1 stay), held to 0..1.
    static float ShapeResonance(float resonance) noexcept;

    int GetAlgorithm() const noexcept { return m_algorithm; }
    StateVariableFilter& GetStateVariableFilter() noexcept { return m_svf; }
    SH101Filter& GetSH101Filter() noexcept { return m_sh101; }
    CombFilter& GetCombFilter(int channel) noexcept { return m_comb[channel]; }
    MS20Filter& GetMS20Filter(int channel) noexcept { return m_ms20[channel]; }

    // Any thread once start-up is done; out of range throws std::out_of_range.
    static const std::string& ToString(FilterType type);

private:
    static EnumNames& CreateFilterTypeMap();

    StateVariableFilter m_svf;
    SH101Filter m_sh101;
    CombFilter m_comb[2];
    MS20Filter m_ms20[2];
    int m_algorithm = Japan;
};
