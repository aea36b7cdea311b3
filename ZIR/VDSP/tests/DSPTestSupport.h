#pragma once
// Shared by the DSP tests: library start-up and the small nodes the framework
// tests run.

#include "VDSPNodeTmpl.h"

#include <cmath>
#include <cstring>
#include <string>

namespace TorvaTest {

// Texts of a converter, kind 0 unless given.
std::string Text(const VDSP::VDSPPortConvert& convert, float value, float mode = 0.0f,
                 VDSP::VDSPPortConvert::ConvertType kind = VDSP::VDSPPortConvert::kConvertPlain);
float Parse(const VDSP::VDSPPortConvert& convert, const char* text, float mode = 0.0f);

// Stereo gain: out = in x 10^(dB/20), no state.
class VTestGain : public VDSP::VDSPNodeTmpl<VTestGain>
{
public:
    V_DECLARE_CLASS(VTestGain)
    explicit VTestGain(VFoundation::VClass* cls = nullptr) : VDSPNodeTmpl<VTestGain>(cls) {}

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Test/Mixer/A-TestGain"; }

    class Voice : public VDSPVoiceTmpl<VTestGain>
    {
    public:
        void ProcessBuffer(VDSP::SongInfo* info) override;
        int blocks{};
    };
};

// One-pole low-pass per channel, with "Cutoff" in Hz on a log scale and a
// "Level" control output holding the last output sample.
class VTestOnePole : public VDSP::VDSPNodeTmpl<VTestOnePole>
{
public:
    V_DECLARE_CLASS(VTestOnePole)
    explicit VTestOnePole(VFoundation::VClass* cls = nullptr) : VDSPNodeTmpl<VTestOnePole>(cls) {}

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Test/Filter/A-TestOnePole"; }

    class Voice : public VDSPVoiceTmpl<VTestOnePole>
    {
    public:
        void PrepareStream(VDSP::SongInfo* info) override;
        void Reset() override;
        void ProcessBuffer(VDSP::SongInfo* info) override;

        float state{};
        float invRate{};
        int resets{};
    };

    int tag{}; // a member of the node's own, copied with it
};

// Four inputs (main and sidechain pair), two outputs: out = main + sidechain.
class VTestSidechain : public VDSP::VDSPNodeTmpl<VTestSidechain>
{
public:
    V_DECLARE_CLASS(VTestSidechain)
    explicit VTestSidechain(VFoundation::VClass* cls = nullptr) : VDSPNodeTmpl<VTestSidechain>(cls) {}

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Test/FX/A-TestSidechain"; }

    class Voice : public VDSPVoiceTmpl<VTestSidechain>
    {
    public:
        void ProcessBuffer(VDSP::SongInfo* info) override;
    };
};

// Two inputs (signal and modulation), one output: out = in x mod. Made in
// pairs, one per channel.
class VTestRingMod : public VDSP::VDSPNodeTmpl<VTestRingMod>
{
public:
    V_DECLARE_CLASS(VTestRingMod)
    explicit VTestRingMod(VFoundation::VClass* cls = nullptr) : VDSPNodeTmpl<VTestRingMod>(cls) {}

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "RingMod"; }

    class Voice : public VDSPVoiceTmpl<VTestRingMod>
    {
    public:
        void ProcessBuffer(VDSP::SongInfo* info) override;
    };
};

// A record set up the way the instrument does it.
struct TestStream
{
    explicit TestStream(int blockSize = 64, float rate = 48000.0f, int maxVoices = 1);
    VDSP::SongInfo info;
    VDSP::SongInfoSetter setter;
};

} // namespace TorvaTest
