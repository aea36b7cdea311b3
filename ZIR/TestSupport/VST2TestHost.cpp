/*
 * Drives a VST 2 plug-in from a test and answers the calls it makes back. Load and Instantiate, or
 * Adopt, give the host an instance; Start prepares it, the process, event and chunk calls go
 * through its record, and Close or Unload ends it. In the other direction the static HostCallback
 * picks a host and hands the call to Answer, which logs it before replying. The two directions
 * meet in SetEffect, which publishes the instance the callback matches against.
 */
#include "VST2TestHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace TorvaTest {

namespace {

// Several hosts may live in one process (senders beside an instrument), all
// with the one callback: a call finds its host by the instance, and calls
// from an instance being made reach the host making it. Audio threads call
// in, so the table is atomic.
constexpr int kMaxHosts = 16;
// Constructors claim a null slot and destructors give it back. A host made while all 16 are taken
// gets none, and is then reached only through the two pointers below.
std::atomic<VST2TestHost*> s_hosts[kMaxHosts];
// Set only while a plug-in's entry function runs, when no host knows the new instance's address
// yet.
std::atomic<VST2TestHost*> s_instantiating{nullptr};
// The host constructed last, the final fallback for calls whose instance is null or matches no
// host.
std::atomic<VST2TestHost*> s_latest{nullptr};

// Allocations in its scope are no leaks to the leak checker.
struct LeakCheckPause
{
    // Does nothing unless active, and nothing in a build without the address sanitizer. The
    // disable and enable calls must pair up, which the scope ensures on early returns too.
    explicit LeakCheckPause(bool active) : m_active(active)
    {
#if defined(__SANITIZE_ADDRESS__)
        if (m_active) __lsan_disable();
#endif
    }
    ~LeakCheckPause()
    {
#if defined(__SANITIZE_ADDRESS__)
        if (m_active) __lsan_enable();
#endif
    }
    bool m_active;
};

} // namespace

// One block holds every channel, inputs first and then outputs: 2 * 64 * 4096 = 524288 floats at
// the default size. The event list has room for its header and 512 pointers, and its zero fill
// makes it a valid empty list.
VST2TestHost::VST2TestHost(int maxFrames)
    : m_maxFrames(std::clamp(maxFrames, 1, kMaxFrames)),
      m_storage(static_cast<size_t>(2 * kMaxChannels) * static_cast<size_t>(m_maxFrames), 0.0f),
      m_midiEvents(kMaxEvents),
      m_eventList(sizeof(VstEvents) + sizeof(VstEvent*) * kMaxEvents, 0),
      m_calls(kMaxCalls),
      m_sentEvents(kMaxSentEvents),
      m_sentListSizes(kMaxSentLists)
{
    for (int c = 0; c < kMaxChannels; ++c)
    {
        // With 256 frames, input 1 starts at float 256 and output 0 at 64 * 256 = 16384.
        m_inputs[c] = m_storage.data() + static_cast<size_t>(c) * static_cast<size_t>(m_maxFrames);
        m_outputs[c] = m_storage.data() + static_cast<size_t>(kMaxChannels + c) * static_cast<size_t>(m_maxFrames);
    }
    m_timeInfo.sampleRate = 44100.0;
    m_timeInfo.tempo = 120.0;
    m_timeInfo.timeSigNumerator = 4;
    m_timeInfo.timeSigDenominator = 4;
    m_timeInfo.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
    for (auto& slot : s_hosts)
    {
        // Reset for each slot, because a failed exchange overwrites it with the pointer it found
        // there.
        VST2TestHost* empty = nullptr;
        if (slot.compare_exchange_strong(empty, this)) break;
    }
    s_latest.store(this);
}

VST2TestHost::~VST2TestHost()
{
    // Comes before the slot is released, so calls the plug-in makes while closing still find this
    // host.
    Unload();
    for (auto& slot : s_hosts)
    {
        VST2TestHost* self = this;
        slot.compare_exchange_strong(self, nullptr);
    }
    VST2TestHost* self = this;
    // Cleared only if it still names this host; a host made later keeps its place.
    s_latest.compare_exchange_strong(self, nullptr);
    self = this;
    s_instantiating.compare_exchange_strong(self, nullptr);
}

void VST2TestHost::SetEffect(AEffect* effect)
{
    // The plain pointer serves the test's own calls; the atomic copy is what HostCallback reads,
    // possibly on another thread.
    m_effect = effect;
    m_answeringFor.store(effect, std::memory_order_release);
}

bool VST2TestHost::Load(const std::string& path, std::string* error, Unloading unloading)
{
    // Must run before m_unloading changes, since the old binary is released in the mode it was
    // loaded with.
    Unload();
    m_unloading = unloading;
    const bool unmap = unloading == Unloading::kUnmap;
    LeakCheckPause pause(unmap);
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (unmap ? 0 : RTLD_NODELETE));
    if (!m_library && error) *error = dlerror();
    return m_library != nullptr;
}

void VST2TestHost::Unload()
{
    // An adopted instance with no library loaded is just forgotten, without effClose.
    if (m_effect && m_library) Close();
    SetEffect(nullptr);
    if (!m_library) return;
    LeakCheckPause pause(m_unloading == Unloading::kUnmap);
    dlclose(m_library);
    m_library = nullptr;
}

void* VST2TestHost::Symbol(const char* name) const
{
    return m_library ? dlsym(m_library, name) : nullptr;
}

AEffect* VST2TestHost::Instantiate(const char* entry)
{
    using Entry = AEffect* (*)(audioMasterCallback);
    auto function = reinterpret_cast<Entry>(Symbol(entry));
    // Plug-ins call the host from inside the entry, for instance to ask its version, before
    // SetEffect can run.
    s_instantiating.store(this);
    AEffect* effect = function ? function(&HostCallback) : nullptr;
    s_instantiating.store(nullptr);
    SetEffect(effect);
    return m_effect;
}

intptr_t VST2TestHost::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return m_effect ? m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt) : 0;
}

void VST2TestHost::Close()
{
    if (!m_effect) return;
    // The instance stays set during effClose so its callbacks resolve, and is dropped right after,
    // as the pointer may no longer be valid.
    Dispatch(effClose);
    SetEffect(nullptr);
}

void VST2TestHost::Start(float sampleRate, int32_t blockSize)
{
    // Set first, so a plug-in that asks for the time while opening already sees the new rate. Rate
    // and block size are sent before resume.
    m_timeInfo.sampleRate = sampleRate;
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    Dispatch(effSetBlockSize, 0, blockSize);
    Dispatch(effMainsChanged, 0, 1);
}

void VST2TestHost::Stop()
{
    Dispatch(effMainsChanged, 0, 0);
}

void VST2TestHost::ProcessReplacing(int32_t frames) noexcept
{
    frames = std::min(frames, m_maxFrames);
    // Without this entry nothing runs and the outputs keep their old contents; FillOutputs with a
    // nonzero value makes that visible.
    if (m_effect && m_effect->processReplacing)
        m_effect->processReplacing(m_effect, m_inPlace ? m_outputs : m_inputs, m_outputs, frames);
}

void VST2TestHost::Process(int32_t frames) noexcept
{
    frames = std::min(frames, m_maxFrames);
    if (m_effect) m_effect->process(m_effect, m_inPlace ? m_outputs : m_inputs, m_outputs, frames);
}

void VST2TestHost::FillOutputs(float value) noexcept
{
    for (int c = 0; c < kMaxChannels; ++c)
        for (int i = 0; i < m_maxFrames; ++i) m_outputs[c][i] = value;
}

bool VST2TestHost::OutputsAreSilent(int channels, int32_t frames) const noexcept
{
    frames = std::min(frames, m_maxFrames);
    // The caller keeps channels within kMaxChannels. Negative zero counts as silent, NaN does not.
    for (int c = 0; c < channels; ++c)
        for (int32_t i = 0; i < frames; ++i)
            if (m_outputs[c][i] != 0.0f) return false;
    return true;
}

void VST2TestHost::ClearEvents() noexcept
{
    reinterpret_cast<VstEvents*>(m_eventList.data())->numEvents = 0;
}

bool VST2TestHost::AddMidiEvent(int32_t deltaFrames, unsigned char status, unsigned char data1,
                                unsigned char data2) noexcept
{
    auto* list = reinterpret_cast<VstEvents*>(m_eventList.data());
    if (list->numEvents >= kMaxEvents) return false;
    // The list stores pointers into m_midiEvents, which stay valid because that vector is never
    // resized.
    VstMidiEvent& event = m_midiEvents[static_cast<size_t>(list->numEvents)];
    std::memset(&event, 0, sizeof event);
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    EventsOf(*list)[list->numEvents++] = reinterpret_cast<VstEvent*>(&event);
    return true;
}

intptr_t VST2TestHost::SendEvents() noexcept
{
    // The list is not emptied by sending; without ClearEvents the same events go out again.
    return Dispatch(effProcessEvents, 0, 0, m_eventList.data());
}

std::vector<unsigned char> VST2TestHost::GetChunk(bool preset)
{
    void* data = nullptr;
    const intptr_t size = Dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    // The memory belongs to the plug-in, so the bytes are copied out at once.
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

intptr_t VST2TestHost::SetChunk(std::vector<unsigned char> bytes, bool preset)
{
    return Dispatch(effSetChunk, preset ? 1 : 0, static_cast<intptr_t>(bytes.size()), bytes.data());
}

std::string VST2TestHost::DispatchText(int32_t opcode, int size, int32_t index)
{
    // The 16 spare bytes take a small overrun. With size 8, a 7-character text fits; an
    // 8-character one has its terminator outside the first 8 bytes, so all 24 bytes come back.
    std::vector<char> buffer(static_cast<size_t>(size) + 16, 'x');
    Dispatch(opcode, index, 0, buffer.data());
    const void* end = std::memchr(buffer.data(), '\0', static_cast<size_t>(size));
    if (!end) return std::string(buffer.data(), buffer.size()); // unterminated: longer than size
    return std::string(buffer.data());
}

std::vector<int32_t> VST2TestHost::Opcodes() const
{
    std::vector<int32_t> opcodes;
    for (int i = 0; i < CallCount(); ++i) opcodes.push_back(m_calls[static_cast<size_t>(i)].opcode);
    return opcodes;
}

intptr_t VST2TestHost::HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt)
{
    VST2TestHost* host = nullptr;
    // Matching by instance comes first, so a host being instantiated does not receive calls from
    // another host's running plug-in.
    if (effect)
        for (auto& slot : s_hosts)
        {
            VST2TestHost* candidate = slot.load(std::memory_order_acquire);
            if (candidate && candidate->m_answeringFor.load(std::memory_order_acquire) == effect)
            {
                host = candidate;
                break;
            }
        }
    if (!host) host = s_instantiating.load(std::memory_order_acquire);
    if (!host) host = s_latest.load(std::memory_order_acquire);
    return host ? host->Answer(effect, opcode, index, value, ptr, opt) : 0;
}

intptr_t VST2TestHost::Answer(AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    int slot = m_callCount.load(std::memory_order_relaxed);
    // The exchange stops at kMaxCalls, where a plain increment would push CallCount past the end
    // of m_calls. Calls beyond 4096 are still answered, just not recorded.
    while (slot < kMaxCalls && !m_callCount.compare_exchange_weak(slot, slot + 1, std::memory_order_acq_rel)) {}
    if (slot < kMaxCalls) m_calls[static_cast<size_t>(slot)] = {opcode, index, value, ptr, opt};
    switch (opcode)
    {
    case audioMasterVersion: return m_versionAnswer;
    case audioMasterGetTime: return m_timeInfoAvailable ? reinterpret_cast<intptr_t>(&m_timeInfo) : 0;
    case audioMasterProcessEvents:
        if (const auto* list = static_cast<const VstEvents*>(ptr))
        {
            // Keeps the count the plug-in stated, even when the event record fills up partway
            // through the list.
            if (m_sentListCount < kMaxSentLists) m_sentListSizes[static_cast<size_t>(m_sentListCount++)] = list->numEvents;
            for (int32_t i = 0; i < list->numEvents && m_sentEventCount < kMaxSentEvents; ++i)
                std::memcpy(&m_sentEvents[static_cast<size_t>(m_sentEventCount++)], EventsOf(*list)[i],
                            sizeof(VstMidiEvent));
        }
        return 0; // recorded, but a test host takes no events
    case audioMasterGetCurrentProcessLevel: return m_processLevel;
    case audioMasterGetVendorString:
        if (ptr) std::snprintf(static_cast<char*>(ptr), 64, "%s", m_vendor.c_str());
        return 1;
    case audioMasterGetProductString:
        if (ptr) std::snprintf(static_cast<char*>(ptr), 64, "%s", m_product.c_str());
        return 1;
    case audioMasterGetVendorVersion: return 1000;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit: return 1;
    default: return 0;
    }
}

} // namespace TorvaTest
