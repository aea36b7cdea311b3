// A stand-in libportmidi.so.0 for machines without an ALSA sequencer, built
// against Debian's portmidi.h so the shell's calls bind to it unchanged. Its
// devices and what each read returns come from the text file that
// FAKE_PORTMIDI_SCRIPT names, read by Pm_Initialize:
//
//   device <in|out|both> <name...>      one device; ids count from 0
//   read <id> <event>...                what the next Pm_Read of that
//                                       device's stream returns
//   loop <id>                           after its last read, the device
//                                       starts its reads again
//
// An event is the message's bytes in arrival order as hex (status first,
// "903C64"), stamped with the stream's time procedure at the read plus an
// optional "@<ms>" offset; "!<code>" makes that read return the error code.
// A read past the script returns 0 events. "clocks <id> <count>" adds that
// many reads of one clock (F8) each, stamped at the read's time: a clock
// paced by the blocks that read it.
// Writes are kept in memory (each Pm_Write's length too) and,
// when FAKE_PORTMIDI_RECORD names a file, appended to it by Pm_Close and
// Pm_Terminate as "write <id> <message hex> <time stamp>" lines.
//
// Pm_Read runs on the audio thread: it only copies prepared events and
// counts, so the shell's callback stays clean under the real-time guard.
// The build hides symbols by default; this library's calls are its face.
#pragma GCC visibility push(default)
#include <portmidi.h>
#pragma GCC visibility pop

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ScriptedEvent
{
    PmMessage message = 0;
    PmTimestamp offset = 0;
};

struct ScriptedRead
{
    int32_t error = 0; // negative: the read returns it
    std::vector<ScriptedEvent> events;
};

struct Device
{
    PmDeviceInfo info {};
    std::string name;
    std::vector<ScriptedRead> reads;
    bool loop = false;
};

constexpr int kMaxStreams = 64;
constexpr int kMaxWrites = 65536;

struct Stream
{
    int device = -1;
    bool output = false;
    std::atomic<bool> open {false};
    PmTimeProcPtr timeProc = nullptr;
    void* timeInfo = nullptr;
    // The next scripted read, and how far into it a short read got.
    std::atomic<size_t> nextRead {0};
    size_t partial = 0;
};

struct Written
{
    int device;
    PmMessage message;
    PmTimestamp timestamp;
};

std::vector<Device> g_devices;
Stream g_streams[kMaxStreams];
std::atomic<int> g_streamCount {0};
std::atomic<long> g_reads {0};
std::atomic<long> g_closedReads {0};
Written g_written[kMaxWrites];
std::atomic<int> g_writtenCount {0};
constexpr int kMaxBatches = 4096;
int32_t g_batches[kMaxBatches];
std::atomic<int> g_batchCount {0};
int g_dumpedCount = 0;
bool g_initialized = false;

PmMessage ParseMessage(const std::string& hex)
{
    uint32_t message = 0;
    for (size_t i = 0; i + 2 <= hex.size() && i < 8; i += 2)
    {
        const uint32_t byte = static_cast<uint32_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
        message |= byte << (8 * (i / 2));
    }
    return static_cast<PmMessage>(message);
}

void LoadScript()
{
    g_devices.clear();
    const char* path = std::getenv("FAKE_PORTMIDI_SCRIPT");
    if (!path) return;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "device")
        {
            std::string sides, name;
            words >> sides;
            std::getline(words >> std::ws, name);
            Device device;
            device.name = name;
            g_devices.push_back(device);
            Device& added = g_devices.back();
            added.info.structVersion = 200;
            added.info.interf = "ALSA";
            added.info.input = sides == "in" || sides == "both";
            added.info.output = sides == "out" || sides == "both";
        }
        else if (kind == "clocks")
        {
            size_t id = 0;
            int count = 0;
            words >> id >> count;
            if (id >= g_devices.size()) continue;
            for (int i = 0; i < count; ++i)
            {
                ScriptedRead read;
                read.events.push_back(ScriptedEvent {0xF8, 0});
                g_devices[id].reads.push_back(read);
            }
        }
        else if (kind == "loop")
        {
            size_t id = 0;
            words >> id;
            if (id < g_devices.size()) g_devices[id].loop = true;
        }
        else if (kind == "read")
        {
            size_t id = 0;
            words >> id;
            if (id >= g_devices.size()) continue;
            ScriptedRead read;
            std::string token;
            while (words >> token)
            {
                if (token[0] == '!')
                {
                    read.error = std::atoi(token.c_str() + 1);
                    continue;
                }
                ScriptedEvent event;
                const size_t at = token.find('@');
                event.message = ParseMessage(token.substr(0, at));
                if (at != std::string::npos) event.offset = std::atoi(token.c_str() + at + 1);
                read.events.push_back(event);
            }
            g_devices[id].reads.push_back(read);
        }
    }
    for (Device& device : g_devices) device.info.name = device.name.c_str();
}

void DumpWrites()
{
    const char* path = std::getenv("FAKE_PORTMIDI_RECORD");
    const int count = g_writtenCount.load(std::memory_order_acquire);
    if (path && count > g_dumpedCount)
        if (FILE* file = std::fopen(path, "a"))
        {
            for (int i = g_dumpedCount; i < count && i < kMaxWrites; ++i)
                std::fprintf(file, "write %d %08x %d\n", g_written[i].device,
                             static_cast<unsigned>(g_written[i].message), g_written[i].timestamp);
            std::fclose(file);
        }
    g_dumpedCount = count;
}

Stream* FindStream(PortMidiStream* stream)
{
    for (Stream& s : g_streams)
        if (&s == stream) return &s;
    return nullptr;
}

PmError Open(PortMidiStream** stream, PmDeviceID id, bool output, PmTimeProcPtr timeProc, void* timeInfo)
{
    if (!stream) return pmBadPtr;
    *stream = nullptr;
    if (id < 0 || size_t(id) >= g_devices.size()) return pmInvalidDeviceId;
    const PmDeviceInfo& info = g_devices[size_t(id)].info;
    if (output ? !info.output : !info.input) return pmInvalidDeviceId;
    const int slot = g_streamCount.fetch_add(1);
    if (slot >= kMaxStreams) return pmInsufficientMemory;
    Stream& s = g_streams[slot];
    s.device = id;
    s.output = output;
    s.timeProc = timeProc;
    s.timeInfo = timeInfo;
    s.nextRead.store(0);
    s.partial = 0;
    s.open.store(true, std::memory_order_release);
    *stream = &s;
    return pmNoError;
}

} // namespace

#pragma GCC visibility push(default)
extern "C" {

// What the tests read besides the PortMidi calls.
long FakePortMidi_Reads()
{
    return g_reads.load(std::memory_order_acquire);
}
// Reads and writes of a stream that was not open.
long FakePortMidi_ClosedReads()
{
    return g_closedReads.load(std::memory_order_acquire);
}
// The scripted reads the stream has taken so far.
long FakePortMidi_ReadsTaken(PortMidiStream* stream)
{
    Stream* s = FindStream(stream);
    return s ? long(s->nextRead.load(std::memory_order_acquire)) : -1;
}
int FakePortMidi_WrittenCount()
{
    return g_writtenCount.load(std::memory_order_acquire);
}
// Written event i (since the last Pm_Terminate): false past the end.
bool FakePortMidi_Written(int i, int* device, PmMessage* message, PmTimestamp* timestamp)
{
    if (i < 0 || i >= g_writtenCount.load(std::memory_order_acquire)) return false;
    *device = g_written[i].device;
    *message = g_written[i].message;
    *timestamp = g_written[i].timestamp;
    return true;
}
// The lengths of the Pm_Write calls so far, the last first when asked for
// fewer than were made; returns how many were made.
int FakePortMidi_Batches(int32_t* lengths, int room)
{
    const int count = g_batchCount.load(std::memory_order_acquire);
    for (int i = 0; i < room && i < count && i < kMaxBatches; ++i) lengths[i] = g_batches[i];
    return count;
}
// Streams open now.
int FakePortMidi_OpenStreams()
{
    int open = 0;
    for (Stream& s : g_streams)
        if (s.open.load(std::memory_order_acquire)) ++open;
    return open;
}

PmError Pm_Initialize(void)
{
    if (!g_initialized) LoadScript();
    g_initialized = true;
    return pmNoError;
}

PmError Pm_Terminate(void)
{
    DumpWrites();
    for (Stream& s : g_streams) s.open.store(false);
    g_streamCount.store(0);
    g_writtenCount.store(0);
    g_batchCount.store(0);
    g_dumpedCount = 0;
    g_initialized = false;
    g_devices.clear();
    return pmNoError;
}

int Pm_CountDevices(void)
{
    return static_cast<int>(g_devices.size());
}

const PmDeviceInfo* Pm_GetDeviceInfo(PmDeviceID id)
{
    return id >= 0 && size_t(id) < g_devices.size() ? &g_devices[size_t(id)].info : nullptr;
}

PmDeviceID Pm_GetDefaultInputDeviceID(void)
{
    for (size_t i = 0; i < g_devices.size(); ++i)
        if (g_devices[i].info.input) return PmDeviceID(i);
    return pmNoDevice;
}

PmDeviceID Pm_GetDefaultOutputDeviceID(void)
{
    for (size_t i = 0; i < g_devices.size(); ++i)
        if (g_devices[i].info.output) return PmDeviceID(i);
    return pmNoDevice;
}

PmError Pm_OpenInput(PortMidiStream** stream, PmDeviceID id, void*, int32_t, PmTimeProcPtr timeProc, void* timeInfo)
{
    return Open(stream, id, false, timeProc, timeInfo);
}

PmError Pm_OpenOutput(PortMidiStream** stream, PmDeviceID id, void*, int32_t, PmTimeProcPtr timeProc, void* timeInfo,
                      int32_t)
{
    return Open(stream, id, true, timeProc, timeInfo);
}

PmError Pm_Close(PortMidiStream* stream)
{
    Stream* s = FindStream(stream);
    if (!s || !s->open.load()) return pmBadPtr;
    s->open.store(false, std::memory_order_release);
    DumpWrites();
    return pmNoError;
}

PmError Pm_Abort(PortMidiStream* stream)
{
    return Pm_Close(stream);
}

int Pm_Read(PortMidiStream* stream, PmEvent* buffer, int32_t length)
{
    g_reads.fetch_add(1, std::memory_order_acq_rel);
    Stream* s = FindStream(stream);
    if (!s || !s->open.load(std::memory_order_acquire) || s->output)
    {
        g_closedReads.fetch_add(1, std::memory_order_acq_rel);
        return pmBadPtr;
    }
    const std::vector<ScriptedRead>& reads = g_devices[size_t(s->device)].reads;
    size_t index = s->nextRead.load(std::memory_order_relaxed);
    if (index >= reads.size() && g_devices[size_t(s->device)].loop) index = 0;
    if (index >= reads.size() || !buffer || length <= 0) return 0;
    const ScriptedRead& read = reads[index];
    if (read.error < 0)
    {
        s->nextRead.store(index + 1, std::memory_order_release);
        return read.error;
    }
    const PmTimestamp now = s->timeProc ? s->timeProc(s->timeInfo) : 0;
    int32_t count = 0;
    while (count < length && s->partial < read.events.size())
    {
        const ScriptedEvent& event = read.events[s->partial++];
        buffer[count].message = event.message;
        buffer[count].timestamp = now + event.offset;
        ++count;
    }
    if (s->partial >= read.events.size())
    {
        s->partial = 0;
        s->nextRead.store(index + 1, std::memory_order_release);
    }
    return count;
}

PmError Pm_Poll(PortMidiStream* stream)
{
    Stream* s = FindStream(stream);
    if (!s || !s->open.load()) return pmBadPtr;
    return s->nextRead.load() < g_devices[size_t(s->device)].reads.size() ? pmGotData : pmNoData;
}

PmError Pm_Write(PortMidiStream* stream, PmEvent* buffer, int32_t length)
{
    Stream* s = FindStream(stream);
    if (!s || !s->open.load(std::memory_order_acquire) || !s->output)
    {
        g_closedReads.fetch_add(1, std::memory_order_acq_rel);
        return pmBadPtr;
    }
    const int batch = g_batchCount.load(std::memory_order_relaxed);
    if (batch < kMaxBatches) g_batches[batch] = length;
    g_batchCount.store(batch + 1, std::memory_order_release);
    for (int32_t i = 0; i < length; ++i)
    {
        const int slot = g_writtenCount.load(std::memory_order_relaxed);
        if (slot >= kMaxWrites) return pmBufferOverflow;
        g_written[slot] = Written {s->device, buffer[i].message, buffer[i].timestamp};
        g_writtenCount.store(slot + 1, std::memory_order_release);
    }
    return pmNoError;
}

PmError Pm_WriteShort(PortMidiStream* stream, PmTimestamp when, int32_t message)
{
    PmEvent event {message, when};
    return Pm_Write(stream, &event, 1);
}

PmError Pm_SetFilter(PortMidiStream*, int32_t)
{
    return pmNoError;
}

PmError Pm_SetChannelMask(PortMidiStream*, int)
{
    return pmNoError;
}

int Pm_HasHostError(PortMidiStream*)
{
    return 0;
}

const char* Pm_GetErrorText(PmError error)
{
    return error == pmNoError ? "" : "fake PortMidi error";
}

void Pm_GetHostErrorText(char* text, unsigned int length)
{
    if (text && length > 0) text[0] = 0;
}

} // extern "C"
#pragma GCC visibility pop
