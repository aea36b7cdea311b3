#pragma once
// The "Comb Filter" effect, one mono node per channel: a tuned feedback comb
// with a saturating loop and an interpolated delay that a second input can
// modulate in phase and frequency, in two polarities.

#include "VBufferPow2.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"

#include <cstdint>

namespace VDSP {

class SongInfo;

class VFilterComb : public VDSPNodeTmpl<VFilterComb>
{
public:
    V_DECLARE_CLASS(VFilterComb)
    VDSP_DECLARE_CONVERT_MODE(VFilterComb)

    enum Port : int
    {
        kDrive = 0,
        kMode = 1,
        kPitch = 2,
        kRes = 3,
        kPM = 4,
        kFM = 5,
    };

    explicit VFilterComb(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterComb>(cls) {}
    ~VFilterComb() override;

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-Comb"; }

    // Audio thread: the 4-point third-order Lagrange read of a power-of-two
    // ring at position p >= 0 (x1 at floor(p)).
    static float Lagrange(const float* line, std::uint32_t mask, float p) noexcept
    {
        // p is never negative, so truncation is the floor without a library call.
        const std::int32_t whole = static_cast<std::int32_t>(p);
        const float t = p - static_cast<float>(whole);
        const std::uint32_t i0 = static_cast<std::uint32_t>(whole);
        const float x0 = line[(i0 - 1) & mask], x1 = line[i0 & mask];
        const float x2 = line[(i0 + 1) & mask], x3 = line[(i0 + 2) & mask];
        const float a = x2 - x0 * (1.0f / 3.0f) - x1 * 0.5f - x3 * (1.0f / 6.0f);
        const float b = (x0 + x2) * 0.5f - x1;
        const float c = (x1 - x2) * 0.5f + (x3 - x0) * (1.0f / 6.0f);
        return x1 + t * (a + t * (b + t * c));
    }

    class Voice : public VDSPVoiceTmpl<VFilterComb>
    {
    public:
        // Set-up: sizes the line from the maximum rate (allocates only when
        // the size changes), zeroes it and takes the rate's coefficients.
        void PrepareStream(SongInfo* info) override;
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one block.
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: one block of the ports' values over given buffers;
        // `mod` is read only while modulation is active.
        void Run(const float* in, const float* mod, float* out, int n, const SongInfo& info) noexcept;

        VBufferPow2 m_line;
        float m_maxDelay = 0.0f;
        std::uint32_t m_write = 0;
        float m_rampDelay = 1.0f, m_rampFeedback = 0.0f, m_rampDirect = 1.0f, m_rampDelayed = 1.0f;
        float m_smoothedDelay = 1.0f;
        float m_dcState = 0.0f;
        float m_qPrev = 0.0f;
        float m_delayCoeff = 0.0f;
        float m_dcRateCoeff = 0.0f;
        // The DC blocker's coefficient of the last block.
        float m_dcCoeff = 0.0f;
        float m_antiDenormal = 1e-8f;

    private:
        struct Block
        {
            float gIn, kPm, kFm, c;
            float dDelay, dFeedback, dDirect, dDelayed;
            float targetDelay, targetFeedback, targetDirect, targetDelayed;
        };
        template <bool kModulated>
        void Frames(const float* in, const float* mod, float* out, int n, const Block& b) noexcept;
    };
};

} // namespace VDSP
