// The audio callback: once per block on PortAudio's thread. Everything it
// touches (channel buffers and their addresses, the device entries, the
// indexes, the MIDI inputs, the MIDI read buffer and the SysEx bytes) was
// made before the stream started and stays until it stops.
#include "CPAStandalone.h"

#include "CPluginWrapperLite.h"

#include <portaudio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The tempo range in which the shell's own MIDI-clock time is believed.
constexpr double kLowestSyncTempo = 30.0;
constexpr double kHighestSyncTempo = 300.0;

constexpr unsigned char kSysExStart = 0xF0;
constexpr unsigned char kSongPosition = 0xF2;
constexpr unsigned char kSysExEnd = 0xF7;
constexpr unsigned char kClock = 0xF8;
constexpr unsigned char kStart = 0xFA;
constexpr unsigned char kContinue = 0xFB;
constexpr unsigned char kStop = 0xFC;

bool IsRealtime(unsigned char byte)
{
    return byte >= kClock;
}

// The event's frame within the block: its time stamp against the time the
// block's first frame is heard (`dacTime`, seconds since the stream's
// origin), clamped to the block.
int64_t EventOffset(PmTimestamp timestamp, double dacTime, unsigned long frames, double rate)
{
    if (frames == 0 || rate <= 0) return 0;
    const double offset =
        (static_cast<double>(timestamp) / 1000.0 - (dacTime - static_cast<double>(frames) / rate)) * rate;
    const double last = static_cast<double>(frames - 1);
    if (!(offset > 0)) return 0;
    return offset >= last ? static_cast<int64_t>(frames - 1) : static_cast<int64_t>(offset);
}

} // namespace

// --- MIDI input

void CPAStandalone::PassSysExByte(unsigned char byte) noexcept
{
    if (!m_wrapper || m_sysExBytesUsed >= static_cast<int>(m_sysExBytes.size())) return;
    unsigned char* kept = &m_sysExBytes[size_t(m_sysExBytesUsed++)];
    *kept = byte;
    m_wrapper->DoMidiSysEx(kept, 1);
}

bool CPAStandalone::ReadMidiEvent(const SMidiIn& input, const PmEvent& event, unsigned long frames,
                                  const PaStreamCallbackTimeInfo* time) noexcept
{
    const auto message = static_cast<uint32_t>(event.message);
    const unsigned char bytes[4] = {static_cast<unsigned char>(message), static_cast<unsigned char>(message >> 8),
                                    static_cast<unsigned char>(message >> 16),
                                    static_cast<unsigned char>(message >> 24)};
    const unsigned char status = bytes[0];

    // One byte of an open SysEx: false once the SysEx has ended, so the rest
    // of the event is not passed on. The end byte reaches the instrument;
    // real-time bytes among the data neither end the SysEx nor belong to it.
    const auto sysExByte = [this](unsigned char byte, bool passStart) {
        if (byte < 0x80)
        {
            PassSysExByte(byte);
            return true;
        }
        if (IsRealtime(byte)) return true;
        if (byte == kSysExStart)
        {
            if (passStart) PassSysExByte(byte);
            return true;
        }
        m_sysExOpen = false;
        if (byte == kSysExEnd) PassSysExByte(byte);
        return false;
    };

    if (status == kSysExStart)
    {
        m_sysExOpen = true;
        PassSysExByte(status);
        for (int i = 1; i < 4 && sysExByte(bytes[i], true); ++i)
        {
        }
        return false;
    }
    if (status == kSongPosition)
    {
        const int position = bytes[2] * 128 + bytes[1];
        m_timeInfo.ppqPos = position * 0.25;
        m_clockCount = position * 6;
        m_sysExOpen = false;
        return false;
    }
    if (status == kClock || status == kStart || status == kContinue || status == kStop)
    {
        if (!input.m_clockSource) return false;
        ProcessRealtimeMIDI(status, event.timestamp);
        return status != kClock;
    }
    if (m_sysExOpen)
    {
        // PortMidi gives a real-time message among SysEx data an event of its
        // own: neither part of the SysEx nor an end to it.
        if (IsRealtime(status)) return false;
        // A channel status ends a SysEx whose end byte was lost and is then
        // a message of its own.
        if (status < 0x80 || status >= 0xF0)
        {
            for (int i = 0; i < 4 && sysExByte(bytes[i], false); ++i)
            {
            }
            return false;
        }
        m_sysExOpen = false;
    }
    if (time && m_wrapper)
        m_wrapper->DoMidi(status, bytes[1], bytes[2], 0,
                          EventOffset(event.timestamp, time->outputBufferDacTime - m_streamTimeOrigin, frames,
                                      m_runningSampleRate));
    return false;
}

bool CPAStandalone::ReadMidiInputs(unsigned long frames, const PaStreamCallbackTimeInfo* time) noexcept
{
    m_sysExBytesUsed = 0;
    if (!m_midiStreamsOpen.load(std::memory_order_acquire)) return false;
    if (m_midiInBuffer.size() < static_cast<size_t>(kMidiEventBufferSize)) return false;
    PmEvent* buffer = m_midiInBuffer.data();
    bool transport = false;
    for (const SMidiIn& input : m_midiIns)
    {
        if (!input.m_stream) continue;
        int read = Pm_Read(input.m_stream, buffer, kMidiEventBufferSize);
        if (read == pmBufferOverflow) read = Pm_Read(input.m_stream, buffer, kMidiEventBufferSize);
        if (read < 0)
        {
            ReportReadError(read);
            continue;
        }
        for (int i = 0; i < read && i < kMidiEventBufferSize; ++i)
            if (ReadMidiEvent(input, buffer[i], frames, time)) transport = true;
    }
    return transport;
}

// The callback cannot print (a lock and a system call): it queues the error
// for the main thread, dropping it when the queue is full.
void CPAStandalone::ReportReadError(int32_t error) noexcept
{
    const uint32_t written = m_readErrorsWritten.load(std::memory_order_relaxed);
    if (written - m_readErrorsPrinted.load(std::memory_order_acquire) >= uint32_t(kReadErrorSlots)) return;
    m_readErrors[written % kReadErrorSlots].store(error, std::memory_order_relaxed);
    m_readErrorsWritten.store(written + 1, std::memory_order_release);
}

void CPAStandalone::PrintMidiReadErrors()
{
    // The tick and a stop may both come here; one prints at a time.
    if (m_printingReadErrors.test_and_set(std::memory_order_acquire)) return;
    uint32_t printed = m_readErrorsPrinted.load(std::memory_order_relaxed);
    const uint32_t written = m_readErrorsWritten.load(std::memory_order_acquire);
    for (; printed != written; ++printed)
        std::fprintf(stderr, "PortMIDI read error %d\n",
                     m_readErrors[printed % kReadErrorSlots].load(std::memory_order_relaxed));
    m_readErrorsPrinted.store(printed, std::memory_order_release);
    m_printingReadErrors.clear(std::memory_order_release);
}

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
    if (m_syncToMidiClock.load(std::memory_order_relaxed) && m_timeInfo.tempo > kLowestSyncTempo && m_timeInfo.tempo < kHighestSyncTempo)
        return &m_timeInfo;
    return nullptr;
}

int CPAStandalone::ProcessData(const float* input, float* output, unsigned long frames,
                               const PaStreamCallbackTimeInfo* paTime, unsigned long statusFlags) noexcept
{
    if (m_blockObserver) m_blockObserver(true);
    m_callbackCount.fetch_add(1, std::memory_order_acq_rel);
    if (statusFlags & (paInputUnderflow | paInputOverflow | paOutputUnderflow | paOutputOverflow))
        m_xrunCount.fetch_add(1, std::memory_order_relaxed);
    if (paTime)
    {
        if (!m_hasStreamTimeOrigin) m_streamTimeOrigin = paTime->currentTime;
        m_hasStreamTimeOrigin = true;
        const double milliseconds = (paTime->currentTime - m_streamTimeOrigin) * 1000.0;
        ms_portMIDITime.store(static_cast<int32_t>(std::clamp(milliseconds, 0.0, 2147483647.0)),
                              std::memory_order_relaxed);
    }

    const int count = static_cast<int>(m_devices.size());
    if (m_outputDevice < 0 || m_outputDevice >= count)
    {
        if (m_blockObserver) m_blockObserver(false);
        return paAbort;
    }

    if (!ReadMidiInputs(frames, paTime)) m_timeInfo.flags &= ~kVstTransportChanged;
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
