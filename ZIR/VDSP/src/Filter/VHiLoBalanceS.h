#pragma once
// The "Hi-Lo Balance" effect: each channel split by a one-pole filter at the
// crossover into a low and a high part, recombined with equal-power gains
// from one balance control. Every control glides linearly over a block.

#include "VArray2.h"
#include "VDSPNodeTmpl.h"

#include <atomic>
#include <vector>

namespace VDSP {

class VHiLoBalanceS : public VDSPNodeTmpl<VHiLoBalanceS>
{
public:
    V_DECLARE_CLASS(VHiLoBalanceS)

    enum Port : int
    {
        kBalance = 0,
        kCrossover = 1,
        kWetMix = 2,
    };
    // The glide vector, in this order.
    enum Glide : int
    {
        kCoeff = 0,
        kLowGain = 1,
        kHighGain = 2,
        kWet = 3,
        kGlideCount = 4,
    };

    explicit VHiLoBalanceS(VClass* cls = nullptr) : VDSPNodeTmpl<VHiLoBalanceS>(cls) {}
    ~VHiLoBalanceS() override;

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-HiLoBalanceS"; }

    // Editor thread: schematic curves of the two parts, not computed from the
    // filter; the array forms take the voice's last gains, the vector form the
    // "Balance" port. Part 0 is the low part, part 1 the high part.
    bool HasDisplayVisualisation() const override { return true; }
    bool GetDisplayVisualisation(VArray2<float>& out) override;
    virtual bool GetDisplayVisualisationPart(int part, VArray2<float>& out);
    virtual int GetDisplayVisualisationCount() const { return 2; }
    bool GetDisplayVisualisationPart(int part, std::vector<float>& curve) const;

    // Audio thread and editor: the equal-power gains of a balance value, low
    // and high, each sqrt 2 at its end and 1 at the middle.
    static void Gains(float balance, float& low, float& high) noexcept;
    // Audio thread: the one-pole coefficient of a "Crossover" value at 1/fs.
    static float Coefficient(float crossover, float invRate) noexcept;
    // The crossover's place on the curve's 1 Hz..20 kHz log axis.
    static float CrossoverPosition(float crossover) noexcept;
    // The curve value of a part at x with the part's gain.
    static float CurveValue(int part, float x, float xc, float gain) noexcept;

    class Voice : public VDSPVoiceTmpl<VHiLoBalanceS>
    {
    public:
        // Audio thread: starts the next block from dry.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_glide[kGlideCount] = {0.0f, 1.0f, 1.0f, 1.0f};
        float m_state[2] = {};
        // Keeps the decaying states out of the subnormal range; flips every
        // sample and keeps its sign across Reset.
        float m_offset = 1e-8f;
        // The gains at the end of the last block, for the editor's curves.
        std::atomic<float> m_shownGain[2] = {1.0f, 1.0f};
    };
};

} // namespace VDSP
