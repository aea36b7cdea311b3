#pragma once
// The "Parametric EQ" and "DJ EQ" effects: a console-style four-band
// equaliser (low shelf or bell, two parametric mids, high shelf or bell),
// each band switched in or out, a wet/dry mix and a mode that equalises the
// sidechain input in place. A band is redesigned only when its own controls
// moved.

#include "VDSPNodeTmpl.h"
#include "VFilterEQCommon.h"

#include <vector>

namespace VDSP {

class VConvertSSLDecibel;
class VConvertSSLQ;

class VEQSSLESeriesS : public VDSPNodeTmpl<VEQSSLESeriesS>
{
public:
    V_DECLARE_CLASS(VEQSSLESeriesS)

    enum Port : int
    {
        kLFBell = 0,
        kLFFreq = 1,
        kLFGain = 2,
        kLFIn = 3,
        kLMFQ = 4,
        kLMFFreq = 5,
        kLMFGain = 6,
        kLMFIn = 7,
        kHMFQ = 8,
        kHMFFreq = 9,
        kHMFGain = 10,
        kHMFIn = 11,
        kHFBell = 12,
        kHFFreq = 13,
        kHFGain = 14,
        kHFIn = 15,
        kSidechain = 16,
        kWetMix = 17,
    };
    enum Band : int
    {
        kLF = 0,
        kLMF = 1,
        kHMF = 2,
        kHF = 3,
        kBandCount = 4,
    };

    explicit VEQSSLESeriesS(VClass* cls = nullptr) : VDSPNodeTmpl<VEQSSLESeriesS>(cls) {}
    ~VEQSSLESeriesS() override;

    // Set-up only; the first call makes the shared gain and Q converters.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FXAnalog/A-EQSSLESeriesS"; }
    // The converters every instance shares, made on first use.
    static VConvertSSLDecibel* GetDecibelConvertor();
    static VConvertSSLQ* GetQConvertor();

    // Editor thread: the curves, computed from the port values into storage
    // of their own. A band switched out draws flat at 0 dB (0.5).
    bool HasDisplayVisualisation() const override { return true; }
    bool GetDisplayVisualisation(VArray2<float>& out) override;
    bool GetDisplayVisualisationPart(int band, std::vector<float>& curve) const;
    bool GetDisplayVisualisation_Core(const bool mask[kBandCount], std::vector<float>& curve) const;
    bool GetDisplayVisualisation_Core(const bool mask[kBandCount], VArray2<float>& out) const;

    // Plot axes: x 0..1 spans 20 Hz..20 kHz, y 0..1 spans -20..20 dB;
    // neither clamps.
    virtual double ConvertToUnitsFromVal01X(double x) const;
    virtual double ConvertToUnitsFromVal01Y(double y) const;
    virtual double ConvertToVal01FromUnitsX(double hertz) const;
    virtual double ConvertToVal01FromUnitsY(double decibels) const;

    // The design of one band from a control-input vector (value of port p at
    // controls[p]) at rate fs. Pure; audio thread safe.
    static void DesignBand(int band, const float* const* controls, double fs, double b[3], double a[3]) noexcept;

    class Voice : public VDSPVoiceTmpl<VEQSSLESeriesS>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: redesigns the bands whose controls moved.
        void UpdateCoeffs(SongInfo* info) noexcept;

        struct Remembered
        {
            bool bell = false;
            float frequency = 0.0f;
            float gain = 0.0f;
            float q = 0.0f;
        };

        VFilterEQCommon m_band[kBandCount];
        Remembered m_remembered[kBandCount];
        bool m_in[kBandCount] = {};
        bool m_force = true;
        float m_antiDenormal = 1e-8f;
        int m_designCount = 0; // bands designed since creation
    };

private:
    bool CurveRate(double& fs) const;
};

} // namespace VDSP
