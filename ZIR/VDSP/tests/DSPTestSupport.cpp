/*
 * Implements small audio nodes for the framework tests, helpers that turn converter values into
 * text and back, and the set-up of a stream record. Each node's InitializePorts sets the port
 * indexes that its Voice later uses to fetch control values and audio buffers for a block.
 * Registering the test environment during static initialization brings the libraries up before the
 * first test body runs.
 */
#include "DSPTestSupport.h"

#include "VAccelerate.h"
#include "VDSPLibrary.h"
#include "VHostArchitecture.h"

#include <gtest/gtest.h>

namespace TorvaTest {

using namespace VDSP;

std::string Text(const VDSPPortConvert& convert, float value, float mode, VDSPPortConvert::ConvertType kind)
{
    char buffer[64];
    convert.ConvertToText(value, buffer, sizeof buffer, mode, kind);
    return buffer;
}

float Parse(const VDSPPortConvert& convert, const char* text, float mode)
{
    return convert.ConvertFromText(text, mode, VDSPPortConvert::kConvertPlain);
}

// --- gain

V_IMPLEMENT_CLASS(VTestGain, VDSPNode)

void VTestGain::InitializePorts()
{
    AddPort(0, MakeRef<VDSPPortControlIn>("Gain", "0 dB", "-60 dB", "12 dB", sc_decibel.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("InL", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("InR", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("OutL", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("OutR", false));
}

void VTestGain::Voice::ProcessBuffer(SongInfo* info)
{
    // The control value is in decibels and is read once, so one factor holds for the whole block:
    // 0 gives 1.0, -20 gives 0.1 and 12 gives about 3.98.
    const float g = std::pow(10.0f, *GetControlInPtr(0) / 20.0f);
    for (int c = 0; c < GetAudioOutCount() && c < GetAudioInCount(); ++c)
    {
        const float* in = GetAudioInPtr(c);
        float* out = GetAudioOutPtr(c);
        for (int i = 0; i < info->blockLength; ++i) out[i] = in[i] * g;
    }
    ++blocks;
}

// --- one-pole low-pass

V_IMPLEMENT_CLASS(VTestOnePole, VDSPNode)

void VTestOnePole::InitializePorts()
{
    AddPort(0, MakeRef<VDSPPortControlIn>("Cutoff", "1 kHz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortControlOut>("Level", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

// A null record leaves invRate at 0, which makes the coefficient in ProcessBuffer 1 - exp(0) = 0,
// so the filter stops following its input until a stream with a rate is prepared.
void VTestOnePole::Voice::PrepareStream(SongInfo* info) { invRate = info ? info->invOverSampleRate : 0.0f; }

void VTestOnePole::Voice::Reset()
{
    state = 0.0f;
    ++resets;
}

void VTestOnePole::Voice::ProcessBuffer(SongInfo* info)
{
    // The control holds log2(Hz) - 1, hence the added 1: a value of 9 gives 2^10 = 1024 Hz. With
    // invRate at 1/48000 that makes a about 1 - exp(-0.134) = 0.125.
    const float cutoff = std::exp2(*GetControlInPtr(0) + 1.0f);
    const float a = 1.0f - std::exp(-6.2831855f * cutoff * invRate);
    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    // Flipping the sign once per block makes the offset added to each sample push state in
    // alternating directions, not build up one constant bias.
    m_antiDenormal = -m_antiDenormal;
    for (int i = 0; i < info->blockLength; ++i)
    {
        state += a * (in[i] - state) + m_antiDenormal;
        out[i] = state;
    }
    *GetControlOutPtr(0) = state;
}

// --- main plus sidechain

V_IMPLEMENT_CLASS(VTestSidechain, VDSPNode)

void VTestSidechain::InitializePorts()
{
    AddPort(0, MakeRef<VDSPPortControlIn>("Mode", 1, sc_switch.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("InL", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("InR", false));
    AddPort(2, MakeRef<VDSPPortAudioIn>("SideL", false));
    AddPort(3, MakeRef<VDSPPortAudioIn>("SideR", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("OutL", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("OutR", false));
}

void VTestSidechain::Voice::ProcessBuffer(SongInfo* info)
{
    // Inputs 0 and 1 are the main pair, 2 and 3 the side pair. The factor of 10 makes swapped
    // pairs visible: main 0.5 with side 0.25 gives 3.0, the other way round 5.25.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < info->blockLength; ++i)
            GetAudioOutPtr(c)[i] = GetAudioInPtr(c)[i] + 10.0f * GetAudioInPtr(c + 2)[i];
}

// --- ring modulator

V_IMPLEMENT_CLASS(VTestRingMod, VDSPNode)

void VTestRingMod::InitializePorts()
{
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("Mod", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

void VTestRingMod::Voice::ProcessBuffer(SongInfo* info)
{
    for (int i = 0; i < info->blockLength; ++i) GetAudioOutPtr(0)[i] = GetAudioInPtr(0)[i] * GetAudioInPtr(1)[i];
}

TestStream::TestStream(int blockSize, float rate, int maxVoices)
{
    setter.SetSongInfo(&info);
    setter.Initialize(1, maxVoices, blockSize, 384000);
    setter.SetOversample(1);
    setter.SetSampleRate(rate);
    setter.SetBlockLengthMax(blockSize);
    setter.SetBlockLength(blockSize);
    setter.SetBpm(120);
    setter.SetTimeSig(4, 4);
    setter.SetVoiceCount(maxVoices);
    setter.SetTune(440);
}

namespace {

// The instrument's start-up order: host facts, vector math, then this library.
class DSPEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        VFoundation::VAccelerate::Initialize();
        VDSP::InitializeLibrary();
    }
};

// The constant exists for its initializer, which does the registering. GoogleTest takes ownership
// of the object, so nothing here may delete it.
const ::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new DSPEnvironment);

} // namespace

} // namespace TorvaTest
