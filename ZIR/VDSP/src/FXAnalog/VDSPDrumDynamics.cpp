/*
 * Runs a drum-dynamics core inside an effect node, with one detector signal steering both
 * channels. The core writes to scratch buffers, which are then mixed with the dry input into the
 * outputs. PrepareStream has to come before the first block, because it sizes the core and those
 * buffers. Control values are handed to the core only when they differ from the last ones applied,
 * and the fade level links Reset to the next processed block.
 */
#include "VDSPDrumDynamics.h"

#include "SideInput.h"
#include "zirSIMD.h"

#include <algorithm>
#include <limits>

namespace VDSP {

V_IMPLEMENT_CLASS(VDSPDrumDynamics, VDSPNode)

void VDSPDrumDynamics::InitializePorts()
{
    AddPort(kAttack, MakeRef<VDSPPortControlIn>("Attack", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kSustain, MakeRef<VDSPPortControlIn>("Sustain", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kFastSustain,
            MakeRef<VDSPPortControlIn>("Fast Sustain", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kSidechain, MakeRef<VDSPPortControlIn>("Sidechain", "Off", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(2, MakeRef<VDSPPortAudioIn>("Key1", false));
    AddPort(3, MakeRef<VDSPPortAudioIn>("Key2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VDSPDrumDynamics::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    // A negative length becomes 0, so the unsigned casts below cannot turn it into a huge size.
    const int n = std::max(info->maxBlockLength, 0);
    m_core.SetBlockSize(n);
    m_core.SetSampleRate(info->sampleRate, info->sampleRate, 1);
    m_left.SetLength(static_cast<unsigned int>(n));
    m_right.SetLength(static_cast<unsigned int>(n));
    // The followers are back on their base settings.
    m_lastAttack = m_lastSustain = m_lastSpeed = std::numeric_limits<float>::quiet_NaN();
}

// Only the fade is touched: the core and the last applied controls stay as they are.
void VDSPDrumDynamics::Voice::Reset() noexcept { m_fadeStart = 0.0f; }

void VDSPDrumDynamics::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    if (!info) return;
    const float attack = *GetControlInPtr(kAttack);
    const float sustain = *GetControlInPtr(kSustain);
    const float speed = *GetControlInPtr(kFastSustain);
    const bool sidechain = *GetControlInPtr(kSidechain) >= 0.5f;
    // Written so that an unordered comparison counts as a change.
    if (!(attack == m_lastAttack && sustain == m_lastSustain && speed == m_lastSpeed))
    {
        // NaN equals nothing, itself included, so the values stored by PrepareStream bring the
        // next block here even if no control has moved.
        m_core.Initialize(attack, sustain, speed);
        m_lastAttack = attack;
        m_lastSustain = sustain;
        m_lastSpeed = speed;
    }
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    const float* key = GetAudioInPtr(2);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    // The shortest of the three lengths wins, so the core and the scratch buffers are not overrun.
    // A block of 256 with buffers of 512 gives 256.
    const int n = std::min({info->blockLength, m_core.BlockSize(), static_cast<int>(m_left.GetLength())});
    // Leaving before the end keeps the fade armed for the first block that really produces output.
    if (!inL || !outL || n <= 0) return;
    if (!inR) inR = inL; // a mono slot connects "In1" alone
    // Without a connected key the detector stays on the left input, even with Sidechain on.
    const float* detector = sidechain && IsSideInputConnected(key, info) ? key : inL;
    const float invLength = info->blockLength > 0 ? 1.0f / static_cast<float>(info->blockLength) : 0.0f;
    const unsigned int count = static_cast<unsigned int>(n);
    if (outR)
    {
        // Writing to scratch keeps the dry input intact for the mix, even when an output shares
        // its buffer.
        m_core.Process(inL, inR, detector, m_left.GetData(), m_right.GetData(), n, invLength);
        VFoundation::zirSIMD_VectorWetDryMixS_io(outL, outR, m_left.GetData(), m_right.GetData(), inL, inR,
                                                 m_fadeStart, 1.0f, 0.0f, count);
    }
    else
    {
        // Without a right output, one channel is processed and the right input goes unused.
        m_core.Process(inL, detector, m_left.GetData(), n, invLength);
        VFoundation::zirSIMD_VectorWetDryMix_io(outL, m_left.GetData(), inL, m_fadeStart, 1.0f, 0.0f, count);
    }
    // Blocks that follow start fully processed until Reset arms the fade again.
    m_fadeStart = 1.0f;
}

} // namespace VDSP
