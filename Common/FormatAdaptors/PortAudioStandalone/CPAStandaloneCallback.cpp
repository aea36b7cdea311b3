// The audio callback: once per block on PortAudio's thread. Everything it
// touches (channel buffers and their addresses, the device entries, the
// indexes) was made before the stream started and stays until it stops.
#include "CPAStandalone.h"

#include "CPluginWrapperLite.h"

#include <portaudio.h>

#include <algorithm>
#include <cstring>

namespace {

// The tempo range in which the shell's own MIDI-clock time is believed.
constexpr double kLowestSyncTempo = 30.0;
constexpr double kHighestSyncTempo = 300.0;

} // namespace

int CPAStandalone::SAL_ProcessCallback(const void* input, void* output, unsigned long frames,
                                       const PaStreamCallbackTimeInfo* timeInfo, unsigned long statusFlags,
                                       void* userData) noexcept
{
    auto* shell = static_cast<CPAStandalone*>(userData);
    if (!shell) return paAbort;
    return shell->ProcessData(static_cast<const float*>(input), static_cast<float*>(output), frames, timeInfo,
                              statusFlags);
}

int32_t CPAStandalone::SAL_PM_TimerCallback(void*) noexcept
{
    return ms_portMIDITime.load(std::memory_order_relaxed);
}

VstTimeInfo* CPAStandalone::DirectGetTimeInfo() noexcept
{
    if (m_syncToMidiClock && m_timeInfo.tempo > kLowestSyncTempo && m_timeInfo.tempo < kHighestSyncTempo)
        return &m_timeInfo;
    return nullptr;
}

int CPAStandalone::ProcessData(const float* input, float* output, unsigned long frames,
                               const PaStreamCallbackTimeInfo* paTime, unsigned long) noexcept
{
    if (m_blockObserver) m_blockObserver(true);
    m_callbackCount.fetch_add(1, std::memory_order_acq_rel);
    if (paTime) ms_portMIDITime.store(static_cast<int32_t>(paTime->currentTime * 1000.0), std::memory_order_relaxed);

    const int count = static_cast<int>(m_devices.size());
    if (m_outputDevice < 0 || m_outputDevice >= count)
    {
        if (m_blockObserver) m_blockObserver(false);
        return paAbort;
    }

    // No start, continue or stop is read yet (MIDI input comes with the MIDI
    // side), so the transport never changes within a block.
    m_timeInfo.flags &= ~kVstTransportChanged;
    if (m_runningSampleRate > 0)
        m_timeInfo.ppqPos += static_cast<double>(frames) / m_runningSampleRate * m_timeInfo.tempo / 60.0;

    const SDevice& out = m_devices[size_t(m_outputDevice)];
    const int deviceOutputs = out.m_outputChannels;
    if (output) std::memset(output, 0, sizeof(float) * frames * size_t(std::max(0, deviceOutputs)));

    // A block longer than the channel buffers (never with the sizes the shell
    // asks for) plays silence rather than overrunning them.
    if (m_wrapper && frames <= static_cast<unsigned long>(kChannelBufferFrames) &&
        m_channelPointers.size() == m_channelBuffers.size())
    {
        const int frameCount = static_cast<int>(frames);
        for (float* channel : m_channelPointers) std::memset(channel, 0, sizeof(float) * frames);

        const int pluginInputs = std::max(0, m_wrapper->GetNumInputs());
        const int pluginOutputs = std::max(0, m_wrapper->GetNumOutputs());
        const bool hasInput = m_inputDevice >= 0 && m_inputDevice < count && input &&
                              m_devices[size_t(m_inputDevice)].m_hostApiType == out.m_hostApiType;
        const int deviceInputs = hasInput ? m_devices[size_t(m_inputDevice)].m_inputChannels : 0;
        const int n = std::min({deviceInputs, 2, pluginInputs});
        for (int j = 0; j < n; ++j)
        {
            const int channel = 2 * m_inputPair + j;
            if (channel >= deviceInputs) break;
            float* into = m_channelPointers[size_t(pluginOutputs + j)];
            for (int f = 0; f < frameCount; ++f) into[f] = input[size_t(f) * size_t(deviceInputs) + size_t(channel)];
        }

        m_wrapper->ProcessData(m_channelPointers.data(), frameCount, nullptr);

        if (output && deviceOutputs > 0)
        {
            const auto copy = [&](int from, int to) {
                const float* source = m_channelPointers[size_t(from)];
                for (int f = 0; f < frameCount; ++f)
                    output[size_t(f) * size_t(deviceOutputs) + size_t(to)] = source[f];
            };
            if (2 * m_outputPair >= deviceOutputs)
            {
                const int k = std::min(pluginOutputs, deviceOutputs);
                for (int c = 0; c < k; ++c) copy(c, c);
            }
            else if (deviceOutputs >= 2 && pluginOutputs >= 2)
            {
                copy(0, 2 * m_outputPair);
                copy(1, 2 * m_outputPair + 1);
            }
        }
    }

    const bool stop = m_stopRequested.load(std::memory_order_relaxed);
    if (m_blockObserver) m_blockObserver(false);
    return stop ? paAbort : paContinue;
}
