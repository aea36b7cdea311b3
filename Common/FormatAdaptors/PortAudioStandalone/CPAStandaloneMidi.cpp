// The MIDI side: PortMidi's inputs and outputs listed by display name with
// their saved choices, streams opened and closed in step with the audio
// stream, the instrument's MIDI out sent in batches, and the clock follower.
// Every change of a list or a stream stops the audio stream first, so the
// callback never reads a stream that is being closed.
#include "CPAStandalone.h"

#include "VRegistry.h"

#include <cmath>

using VFoundation::SString;

namespace {

constexpr unsigned char kClock = 0xF8;
constexpr unsigned char kStart = 0xFA;
constexpr unsigned char kContinue = 0xFB;
constexpr unsigned char kStop = 0xFC;

// The device's display name is appended to form the settings key, so inputs that share a name also
// share their saved state.
constexpr const char kInputPrefix[] = "StandaloneMIDIInputDevice_";
constexpr const char kUnknownDevice[] = "Unknown MIDI device";
constexpr int32_t kMidiEventType = 1;

// A missing, empty or one-character name becomes the placeholder. As a result no listed device can
// be called by the single blank that the settings store for no output.
std::string DisplayName(const PmDeviceInfo& info)
{
    if (!info.name || std::char_traits<char>::length(info.name) <= 1) return kUnknownDevice;
    return info.name;
}

} // namespace

// --- Lists and settings

void CPAStandalone::InitMidi()
{
    bool sync = false;
    std::string saved;
    if (m_settings)
    {
        sync = m_settings->ReadStringForKey("StandaloneSyncToMIDIClock", "False").StdString() == "True";
        saved = m_settings->ReadStringForKey("StandaloneMIDIOutputDevice", "").StdString();
    }
    m_syncToMidiClock.store(sync, std::memory_order_relaxed);
    // The name is kept even when no listed output matches it, so an unplugged device remains the
    // saved choice while m_midiOutput stays at -1.
    m_midiOutputChoice = saved;

    CloseSelectedMidiInStreams();
    CloseSelectedMidiOutStream();
    m_midiOutput = -1;
    m_midiIns.clear();
    m_midiOutputs.clear();
    // PortMidi builds its device list when it is initialised, so it is shut down and started again
    // to notice devices that came or went. The streams are closed above because they belong to the
    // session being ended.
    Pm_Terminate();
    Pm_Initialize();
    const int count = Pm_CountDevices();
    for (int id = 0; id < count; ++id)
    {
        const PmDeviceInfo* info = Pm_GetDeviceInfo(id);
        if (!info) continue;
        const std::string name = DisplayName(*info);
        if (info->input)
        {
            SMidiIn input;
            input.m_deviceId = id;
            input.m_name = name;
            if (m_settings)
            {
                input.m_enabled =
                    m_settings->ReadStringForKey(SString(kInputPrefix) + SString(name), "Enabled").StdString() ==
                    "Enabled";
                input.m_clockSource =
                    m_settings->ReadStringForKey(SString(ms_clockSourcePrefix) + SString(name), "Disabled")
                        .StdString() == "Enabled";
            }
            m_midiIns.push_back(input);
        }
        if (info->output) m_midiOutputs.push_back(SMidiOut {id, name});
    }
    // m_midiOutput is an index into m_midiOutputs, not a PortMidi device id. The loop ends at the
    // first match, so of two outputs with the same name the earlier one is taken.
    for (size_t i = 0; i < m_midiOutputs.size() && m_midiOutput < 0; ++i)
        if (m_midiOutputs[i].m_name == saved) m_midiOutput = static_cast<int>(i);

    m_sysExOpen = false;
    m_clockState = ClockState::Running;
    m_clockCount = 0;
    m_smoothedTempo = 120.0;
    m_clockRingIndex = 0;
    m_clockRingFill = 0;
}

std::vector<std::string> CPAStandalone::GetMIDIOutDevices() const
{
    std::vector<std::string> names;
    for (const SMidiOut& output : m_midiOutputs) names.push_back(output.m_name);
    return names;
}

std::vector<std::string> CPAStandalone::GetMIDIInDevices() const
{
    std::vector<std::string> names;
    for (const SMidiIn& input : m_midiIns) names.push_back(input.m_name);
    return names;
}

// The old streams are closed before the list is replaced, because the entries being dropped hold
// their handles.
void CPAStandalone::SetMidiInputs(std::vector<SMidiIn> inputs)
{
    CloseSelectedMidiInStreams();
    m_midiIns = std::move(inputs);
    m_sysExOpen = false;
    m_midiStreamsOpen.store(true, std::memory_order_release);
}

// --- Streams

void CPAStandalone::OpenSelectedMidiStreams()
{
    m_midiStreamsOpen.store(false, std::memory_order_release);
    CloseSelectedMidiInStreams();
    for (SMidiIn& input : m_midiIns)
        if (input.m_enabled &&
            Pm_OpenInput(&input.m_stream, input.m_deviceId, nullptr, kMidiEventBufferSize,
                         &CPAStandalone::SAL_PM_TimerCallback, nullptr) != pmNoError)
            input.m_stream = nullptr;
    CloseSelectedMidiOutStream();
    if (m_midiOutput >= 0 && m_midiOutput < static_cast<int>(m_midiOutputs.size()))
    {
        // One audio block in whole milliseconds: 512 frames at 44100 Hz last 11.6 ms, stored as
        // 11. Without a running rate it falls back to 1000.
        m_midiOutputLatency = m_runningSampleRate > 0
                                  ? static_cast<int32_t>(m_storedBlockSize * 1000.0 / m_runningSampleRate)
                                  : 1000;
        // The added 1 keeps the latency above zero even when a short block truncates to 0, as 32
        // frames at 48000 Hz do. With a latency of zero PortMidi ignores the timestamps that
        // ReceiveMidiEvents sets.
        if (Pm_OpenOutput(&m_midiOutStream, m_midiOutputs[size_t(m_midiOutput)].m_deviceId, nullptr,
                          kMidiEventBufferSize, &CPAStandalone::SAL_PM_TimerCallback, nullptr,
                          m_midiOutputLatency + 1) != pmNoError)
            m_midiOutStream = nullptr;
    }
    m_midiStreamsOpenedAt = CallbackCount();
    m_midiStreamsOpen.store(true, std::memory_order_release);
}

// The flag covers inputs and output together, so closing either side also stops ReceiveMidiEvents
// from sending. Cleared pointers make a repeated call harmless.
void CPAStandalone::CloseSelectedMidiInStreams()
{
    m_midiStreamsOpen.store(false, std::memory_order_release);
    for (SMidiIn& input : m_midiIns)
        if (input.m_stream)
        {
            Pm_Close(input.m_stream);
            input.m_stream = nullptr;
        }
}

void CPAStandalone::CloseSelectedMidiOutStream()
{
    m_midiStreamsOpen.store(false, std::memory_order_release);
    if (m_midiOutStream) Pm_Close(m_midiOutStream);
    m_midiOutStream = nullptr;
}

// Streams are closed while PortMidi is still initialised; Pm_Terminate has to come last.
void CPAStandalone::ShutdownMidi()
{
    CloseSelectedMidiInStreams();
    CloseSelectedMidiOutStream();
    Pm_Terminate();
}

// --- Changes from the preferences window

void CPAStandalone::SetMIDIOutDeviceIndex(int index)
{
    if (index == m_midiOutput) return;
    StopAudioStream();
    CloseSelectedMidiOutStream();
    m_midiOutput = index;
    m_midiOutputChoice =
        index >= 0 && index < static_cast<int>(m_midiOutputs.size()) ? m_midiOutputs[size_t(index)].m_name : " ";
    StartAudioStream();
}

// The audio stream stops around the change: the callback never reads an
// input, nor writes the output, while its stream is closed and reopened.
// Streams exist only while the audio stream runs, so a stopped one stays so.
void CPAStandalone::ChangeMidiInput(int index, bool SMidiIn::*flag, const char* keyPrefix, bool on)
{
    // Read before the stop, so that it tells whether audio was running when the change was asked
    // for.
    const bool running = m_stream != nullptr;
    StopAudioStream();
    CloseSelectedMidiOutStream();
    CloseSelectedMidiInStreams();
    SMidiIn& input = m_midiIns[size_t(index)];
    input.*flag = on;
    if (running) StartAudioStream();
    if (m_settings)
        m_settings->WriteStringForKey(SString(keyPrefix) + SString(input.m_name), on ? "Enabled" : "Disabled");
}

void CPAStandalone::SetMIDIInDeviceEnabled(int index, bool on)
{
    ChangeMidiInput(index, &SMidiIn::m_enabled, kInputPrefix, on);
}

void CPAStandalone::SetMIDIInDeviceClockSourceEnabled(int index, bool on)
{
    ChangeMidiInput(index, &SMidiIn::m_clockSource, ms_clockSourcePrefix, on);
}

void CPAStandalone::RefreshMIDIDeviceLists()
{
    StopAudioStream();
    CloseSelectedMidiInStreams();
    CloseSelectedMidiOutStream();
    // The scan reads the sync flag and the output choice back: the choices
    // of this session are written first so the refresh keeps them.
    if (m_settings)
    {
        m_settings->WriteStringForKey("StandaloneSyncToMIDIClock", GetSyncStatus() ? "True" : "False");
        m_settings->WriteStringForKey("StandaloneMIDIOutputDevice",
                                      m_midiOutputChoice.empty() ? " " : m_midiOutputChoice);
    }
    InitMidi();
    StartAudioStream();
}

// --- The instrument's MIDI out

void CPAStandalone::ReceiveMidiEvents(VstEvents* events) noexcept
{
    if (!events || events->numEvents <= 0 || !m_midiStreamsOpen.load(std::memory_order_acquire)) return;
    PortMidiStream* stream = m_midiOutStream;
    if (!stream || m_midiOutBuffer.size() < static_cast<size_t>(kMidiEventBufferSize)) return;
    const int32_t now = ms_portMIDITime.load(std::memory_order_relaxed);
    const double rate = m_runningSampleRate;
    PmEvent* buffer = m_midiOutBuffer.data();
    int32_t filled = 0;
    for (int32_t i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        if (!event || event->type != kMidiEventType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // The step through unsigned char prevents sign extension: where char is signed, 0x90 would
        // otherwise widen to 0xFFFFFF90 and overwrite the data bytes in the packed message.
        const auto data = [&](int k) { return static_cast<uint32_t>(static_cast<unsigned char>(midi->midiData[k])); };
        // Frame offsets within the block become milliseconds: 441 frames at 44100 Hz give 10.
        // Without a rate the event is stamped with the current time.
        const int32_t delta = rate > 0 ? static_cast<int32_t>(midi->deltaFrames * 1000.0 / rate) : 0;
        buffer[filled].timestamp = now + delta;
        // The status goes in the lowest byte, then the two data bytes: 0x90, 0x3C, 0x64 pack to
        // 0x643C90.
        buffer[filled].message = static_cast<PmMessage>(data(0) | data(1) << 8 | data(2) << 16);
        // A full buffer is written at once and refilled from the start, so a block with more
        // events than the buffer holds loses none of them and never runs past its end.
        if (++filled == kMidiEventBufferSize)
        {
            Pm_Write(stream, buffer, filled);
            filled = 0;
        }
    }
    if (filled > 0) Pm_Write(stream, buffer, filled);
}

// --- The clock follower

void CPAStandalone::ProcessRealtimeMIDI(unsigned char status, int32_t timestamp) noexcept
{
    const uint32_t count = m_realtimeCount.load(std::memory_order_relaxed);
    m_realtimeLog[count % kRealtimeLog] = RealtimeMessage {status, timestamp};
    // The count is published after the entry is written; its release order pairs with the acquire
    // in RealtimeMessages, which then sees the finished entry.
    m_realtimeCount.store(count + 1, std::memory_order_release);

    // Real-time bytes may come between the bytes of a SysEx without ending
    // it, so the SysEx state is left as it is.
    constexpr int32_t kRunning = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid;
    VstTimeInfo& time = m_timeInfo;
    switch (status)
    {
    case kStart:
    case kContinue:
        time.flags |= kVstTransportChanged | kRunning;
        // The ring is emptied on both, since an interval spanning the pause would be measured as a
        // very slow tempo.
        m_clockRingIndex = 0;
        m_clockRingFill = 0;
        if (status == kStart)
        {
            m_clockState = ClockState::StartPending;
            m_clockCount = 0;
            time.ppqPos = 0.0;
        }
        else
            m_clockState = ClockState::ContinuePending;
        return;
    case kStop:
        time.flags = (time.flags & ~kRunning) | kVstTransportChanged;
        m_clockRingIndex = 0;
        m_clockRingFill = 0;
        return;
    case kClock:
        break;
    default:
        return;
    }

    // The first clock after a start or continue begins playback; it is
    // neither counted nor timed.
    if (m_clockState != ClockState::Running)
    {
        if (m_clockState == ClockState::StartPending) time.ppqPos = 0.0;
        m_clockState = ClockState::Running;
        time.flags |= kVstTransportChanged | kVstTransportPlaying;
        // A tempo outside 30 to 300 is replaced by 120 along with the smoothed value, so smoothing
        // starts from a plausible figure.
        if (time.tempo < 30.0 || time.tempo > 300.0) time.tempo = m_smoothedTempo = 120.0;
        return;
    }
    if (!(time.flags & kVstTransportPlaying)) return;

    ++m_clockCount;
    // MIDI clock runs at 24 per quarter note, so count 36 is position 1.5. Dividing the whole
    // count avoids the rounding error that repeated additions would build up.
    time.ppqPos = m_clockCount / 24.0;
    // Once the ring holds 32 clocks of this run, the one a clock replaces
    // lies 32 intervals back; before that it may be from before a pause.
    const bool full = m_clockRingFill >= kClockRing;
    const int32_t oldest = m_clockRing[m_clockRingIndex];
    m_clockRing[m_clockRingIndex] = timestamp;
    m_clockRingIndex = (m_clockRingIndex + 1) % kClockRing;
    if (!full) ++m_clockRingFill;
    if (m_clockCount < kClockRing || !full) return;
    const double span = static_cast<double>(timestamp) - static_cast<double>(oldest);
    // Equal or backward timestamps are dropped here, before they could cause a division by zero or
    // a negative tempo.
    if (!(span > 0)) return;
    // At 120 BPM 32 intervals take about 667 ms; 667 / 32 * 24 is 500.25 ms per quarter note,
    // giving 119.94.
    const double bpm = 60000.0 / (span / kClockRing * 24.0);
    if (bpm < 10.0 || bpm > 999.0) return;
    // Moves a fifth of the way to the new measurement, which damps timing jitter: from 120 with a
    // steady 130 it goes to 122, 123.6, 124.88.
    m_smoothedTempo += (bpm - m_smoothedTempo) * 0.2;
    const double rounded = std::round(m_smoothedTempo);
    // The reported tempo is a whole number and changes only when it differs by at least about 0.2,
    // so small wavering in the smoothed value does not reach the instrument.
    if (std::fabs(time.tempo - rounded) >= static_cast<double>(0.2f))
    {
        time.tempo = rounded;
        time.flags |= kVstTempoValid;
    }
}

// Returns the latest messages, oldest first, at most kRealtimeLog of them. If three more than that
// have arrived, first is 3 and the copy starts with the fourth, whose slot has not been
// overwritten.
std::vector<CPAStandalone::RealtimeMessage> CPAStandalone::RealtimeMessages() const
{
    const uint32_t count = m_realtimeCount.load(std::memory_order_acquire);
    const uint32_t first = count > uint32_t(kRealtimeLog) ? count - uint32_t(kRealtimeLog) : 0;
    std::vector<RealtimeMessage> messages;
    for (uint32_t i = first; i < count; ++i) messages.push_back(m_realtimeLog[i % kRealtimeLog]);
    return messages;
}
