#pragma once
// A small VST 2 host for the tests: loads a plug-in with dlopen (or drives an
// instance made in the test), records every call the plug-in makes to it, and
// runs blocks, event lists and chunks through the plug-in's record. Its
// buffers, event list and call record are made up front, so a block run under
// ScopedRealtimeCheck checks only the plug-in. Several hosts may live in one
// process, each with its own instance; the one host callback finds its host
// by the instance.

#include "VST2Interface.h"

#include <atomic>
#include <string>
#include <vector>

namespace TorvaTest {

struct HostCall
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

class VST2TestHost
{
public:
    static constexpr int kMaxFrames = 4096;
    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxEvents = 512;
    static constexpr int kMaxCalls = 4096;
    static constexpr int kMaxSentEvents = 8192;
    static constexpr int kMaxSentLists = 2048;

    // Buffers for blocks of up to maxFrames (1 .. kMaxFrames): a host that
    // knows its block size keeps 64 channels of that, not of the largest.
    explicit VST2TestHost(int maxFrames = kMaxFrames);
    // Closes an open instance and unloads the binary.
    ~VST2TestHost();
    VST2TestHost(const VST2TestHost&) = delete;
    VST2TestHost& operator=(const VST2TestHost&) = delete;

    enum class Unloading
    {
        // dlclose leaves the binary mapped, as in a host that never unloads
        // its plug-ins: its process-wide objects stay reachable and its module
        // exit handler runs at process exit.
        kKeepMapped,
        // dlclose unmaps the binary. Process-wide objects of the libraries
        // that live until the process ends are then unreachable; the leak
        // checker is told to ignore what the loader and dlclose allocate.
        kUnmap,
    };

    // dlopen with RTLD_NOW | RTLD_LOCAL; false with the loader's text in error.
    bool Load(const std::string& path, std::string* error = nullptr, Unloading unloading = Unloading::kKeepMapped);
    // dlclose; an open instance is closed first.
    void Unload();
    bool IsLoaded() const { return m_library != nullptr; }
    void* Symbol(const char* name) const;

    // Calls the entry with the host callback; the instance becomes the host's.
    AEffect* Instantiate(const char* entry = "VSTPluginMain");
    // Adopts a record made in the test itself.
    void Adopt(AEffect* effect) { SetEffect(effect); }
    AEffect* Effect() const { return m_effect; }
    static audioMasterCallback Callback() { return &HostCallback; }

    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    // effClose; the host forgets the instance.
    void Close();
    // open, sample rate, block size, resume.
    void Start(float sampleRate, int32_t blockSize);
    // suspend.
    void Stop();

    int MaxFrames() const noexcept { return m_maxFrames; }
    // Blocks of up to MaxFrames() (longer ones are cut to it) through the
    // record's process entries.
    void ProcessReplacing(int32_t frames) noexcept;
    void Process(int32_t frames) noexcept;
    // In place, the inputs are the outputs (a host that processes in place);
    // Input then gives the shared buffer.
    void SetInPlace(bool inPlace) noexcept { m_inPlace = inPlace; }
    float* Input(int channel) { return m_inPlace ? m_outputs[channel] : m_inputs[channel]; }
    float* Output(int channel) { return m_outputs[channel]; }
    void FillOutputs(float value) noexcept;
    // True when every sample of the first `channels` outputs is 0 for frames.
    bool OutputsAreSilent(int channels, int32_t frames) const noexcept;

    void ClearEvents() noexcept;
    bool AddMidiEvent(int32_t deltaFrames, unsigned char status, unsigned char data1, unsigned char data2) noexcept;
    intptr_t SendEvents() noexcept;

    // The plug-in's chunk, copied; empty when it answers 0.
    std::vector<unsigned char> GetChunk(bool preset);
    intptr_t SetChunk(std::vector<unsigned char> bytes, bool preset);

    // Text answers: a buffer of size bytes, pre-filled with 'x' to catch a
    // missing terminator.
    std::string DispatchText(int32_t opcode, int size, int32_t index = 0);

    // What the host answers.
    void SetVersionAnswer(intptr_t version) { m_versionAnswer = version; }
    void SetProcessLevel(int32_t level) { m_processLevel = level; }
    // The product and vendor texts (at most 63 characters of each reach the
    // plug-in, as the interface's 64-byte buffers allow).
    void SetHostStrings(std::string product, std::string vendor)
    {
        m_product = std::move(product);
        m_vendor = std::move(vendor);
    }
    VstTimeInfo& TimeInfo() { return m_timeInfo; }
    // False: the host answers the time request with no record.
    void SetTimeInfoAvailable(bool available) { m_timeInfoAvailable = available; }

    // The MIDI events the plug-in sent, copied in order, and the size of each
    // list it sent.
    int SentEventCount() const { return m_sentEventCount; }
    const VstMidiEvent& SentEvent(int i) const { return m_sentEvents[static_cast<size_t>(i)]; }
    int SentListCount() const { return m_sentListCount; }
    int SentListSize(int i) const { return m_sentListSizes[static_cast<size_t>(i)]; }
    void ClearSent() { m_sentEventCount = m_sentListCount = 0; }

    // The recorded calls, oldest first.
    int CallCount() const { return m_callCount.load(std::memory_order_acquire); }
    const HostCall& CallAt(int i) const { return m_calls[i]; }
    std::vector<int32_t> Opcodes() const;
    void ClearCalls() { m_callCount.store(0, std::memory_order_release); }

private:
    static intptr_t HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    intptr_t Answer(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    void SetEffect(AEffect* effect);

    void* m_library = nullptr;
    std::atomic<AEffect*> m_answeringFor{nullptr};
    Unloading m_unloading = Unloading::kKeepMapped;
    AEffect* m_effect = nullptr;
    intptr_t m_versionAnswer = 2400;
    int32_t m_processLevel = kVstProcessLevelRealtime;
    std::string m_product = "VST2TestHost";
    std::string m_vendor = "TorvaTest";
    VstTimeInfo m_timeInfo {};
    bool m_timeInfoAvailable = true;
    bool m_inPlace = false;
    int m_maxFrames;
    std::vector<float> m_storage;
    float* m_inputs[kMaxChannels] {};
    float* m_outputs[kMaxChannels] {};
    std::vector<VstMidiEvent> m_midiEvents;
    std::vector<unsigned char> m_eventList; // VstEvents with kMaxEvents slots
    // The editor's housekeeping thread calls the host beside the audio
    // thread: each call takes a slot of its own.
    std::atomic<int> m_callCount{0};
    std::vector<HostCall> m_calls;
    std::vector<VstMidiEvent> m_sentEvents;
    std::vector<int> m_sentListSizes;
    int m_sentEventCount = 0;
    int m_sentListCount = 0;
};

} // namespace TorvaTest
