/*
 * Main copies NextConfig into a new PlugIn, fills in its AEffect and returns that to the adaptor;
 * the callbacks find the PlugIn again through effect->object. A test therefore sets NextConfig,
 * creates the instance and then takes Last to read the records. Dispatcher and SetParameter log a
 * call before acting on it, while ProcessReplacing just counts. Made owns the plug-ins, and
 * nothing here locks, so records are read when no other thread is calling in.
 */
#pragma once
// A small VST 2 plug-in made in the test process, for the cases the real
// bundles cannot show: no editor, no events, no bypass of its own, odd pins,
// more than 256 parameters. It records what the adaptor asks of it.

#include "VST2Interface.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace RecordingTest {

// ptr is kept as an address only. What it pointed to belongs to the caller and may be gone when a
// test looks, so compare it but do not read through it.
struct Call
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

struct Config
{
    int32_t numParams = 4;
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    int32_t flags = effFlagsHasEditor | effFlagsCanReplacing;
    bool canBypass = false;
    bool receivesEvents = true;
    // Stereo flag per output pin (missing entries: stereo).
    std::vector<bool> stereoPins;
    int32_t initialDelay = 0;
    ERect editorRect {0, 0, 100, 300};
    // setParameter reports the change back to the host, as plug-ins that
    // echo host changes do.
    bool echoesParameters = false;
    // Filled by the plug-in when the adaptor asks for a pin past the last.
    int32_t uniqueID = static_cast<int32_t>(0x52656331); // "Rec1"
};

struct PlugIn
{
    // The adaptor holds the address of this member, so a PlugIn must not be moved or copied once
    // Main has returned.
    AEffect effect {};
    Config config;
    audioMasterCallback host = nullptr;
    std::vector<Call> calls;
    // Holds the index as it was passed, including one out of range that values ignores.
    std::vector<std::pair<int32_t, float>> setParameters;
    std::vector<float> values;
    int processCalls = 0;
    bool closed = false;
    std::vector<unsigned char> chunk;
    int32_t pinsPastTheEnd = 0;
    // Every event list handed over: its size, and its events copied.
    std::vector<int32_t> listSizes;
    // One flat run over all lists; listSizes tells where each begins. After sizes 2 and 3, the
    // second list starts at received[2].
    std::vector<VstMidiEvent> received;
    ERect drawn {};

    std::vector<int32_t> Opcodes() const
    {
        std::vector<int32_t> out;
        for (const Call& c : calls) out.push_back(c.opcode);
        return out;
    }
    int Count(int32_t opcode) const
    {
        int n = 0;
        for (const Call& c : calls) n += c.opcode == opcode;
        return n;
    }
};

// One object for the whole process: a setting stays until the next store, across tests too.
inline Config& NextConfig()
{
    static Config config;
    return config;
}

// The plug-ins made, oldest first; kept (closed ones too) until the test
// process ends, so a test can read what a closed one recorded.
inline std::vector<std::unique_ptr<PlugIn>>& Made()
{
    // Held by pointer, so that growth of the vector moves the pointers and not the AEffects handed
    // out.
    static std::vector<std::unique_ptr<PlugIn>> made;
    return made;
}

inline PlugIn* Last() { return Made().empty() ? nullptr : Made().back().get(); }

inline intptr_t Dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    auto* self = static_cast<PlugIn*>(effect->object);
    // Logged before the switch, so opcodes that fall to the default are recorded as well.
    self->calls.push_back({opcode, index, value, ptr, opt});
    switch (opcode)
    {
    // Marks the plug-in and frees nothing, since Made still owns it.
    case effClose: self->closed = true; return 0;
    case effProcessEvents:
    {
        const auto* list = static_cast<const VstEvents*>(ptr);
        // The events are copied out during the call, as the list is the caller's. Each is read as
        // a VstMidiEvent, so other event types must not be sent.
        self->listSizes.push_back(list->numEvents);
        for (int32_t i = 0; i < list->numEvents; ++i)
            self->received.push_back(*reinterpret_cast<const VstMidiEvent*>(EventsOf(*list)[i]));
        return 1;
    }
    case effGetParamName: std::snprintf(static_cast<char*>(ptr), 32, "Param %d", index); return 0;
    case effGetParamDisplay:
        // The index is not checked here, unlike in GetParameter: it has to lie between 0 and
        // numParams - 1.
        std::snprintf(static_cast<char*>(ptr), 32, "%.2f", static_cast<double>(self->values[static_cast<size_t>(index)]));
        return 0;
    case effGetVendorString: std::strcpy(static_cast<char*>(ptr), "Recorders"); return 1;
    case effGetProductString: std::strcpy(static_cast<char*>(ptr), "Recorder"); return 1;
    case effGetVendorVersion: return 0x01020304;
    case effCanDo:
    {
        const std::string what = static_cast<const char*>(ptr);
        if (what == "bypass") return self->config.canBypass ? 1 : 0;
        if (what == "receiveVstEvents") return self->config.receivesEvents ? 1 : 0;
        return 0;
    }
    case effGetOutputProperties:
    {
        // A pin past the end is counted but still answered with 1, so an adaptor has to stop at
        // numOutputs by itself.
        if (index >= self->config.numOutputs) ++self->pinsPastTheEnd;
        auto* pin = static_cast<VstPinProperties*>(ptr);
        // With stereoPins {false}, pin 0 is mono and pin 1, having no entry, is stereo.
        const bool stereo = static_cast<size_t>(index) >= self->config.stereoPins.size() ||
                            self->config.stereoPins[static_cast<size_t>(index)];
        pin->flags = kVstPinIsActive | (stereo ? kVstPinIsStereo : 0);
        std::snprintf(pin->label, sizeof pin->label, "Out %d", index + 1);
        return 1;
    }
    case effEditDraw: self->drawn = *static_cast<const ERect*>(ptr); return 1;
    case effEditGetRect: *static_cast<ERect**>(ptr) = &self->config.editorRect; return 1;
    case effGetChunk:
        *static_cast<void**>(ptr) = self->chunk.data();
        // The caller gets the plug-in's own storage, not a copy; the next effSetChunk may
        // invalidate it.
        return static_cast<intptr_t>(self->chunk.size());
    case effSetChunk:
    {
        const auto* bytes = static_cast<const unsigned char*>(ptr);
        self->chunk.assign(bytes, bytes + value);
        return 1;
    }
    default: return 0;
    }
}

inline void SetParameter(AEffect* effect, int32_t index, float value)
{
    auto* self = static_cast<PlugIn*>(effect->object);
    self->setParameters.emplace_back(index, value);
    if (index >= 0 && index < self->config.numParams) self->values[static_cast<size_t>(index)] = value;
    // Echoed after the value is stored, so a host that reads it back inside the callback sees the
    // new one.
    if (self->config.echoesParameters && self->host) self->host(effect, audioMasterAutomate, index, 0, nullptr, value);
}

inline float GetParameter(AEffect* effect, int32_t index)
{
    auto* self = static_cast<PlugIn*>(effect->object);
    return index >= 0 && index < self->config.numParams ? self->values[static_cast<size_t>(index)] : 0.0f;
}

inline void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    auto* self = static_cast<PlugIn*>(effect->object);
    ++self->processCalls;
    // Halved input and a constant 0.25 tell a processed block from a bypassed one, which copies or
    // silences. Each sample is read before its own output is written, so a channel may share one
    // buffer for both.
    for (int32_t c = 0; c < self->config.numOutputs; ++c)
        for (int32_t i = 0; i < frames; ++i)
            outputs[c][i] = c < self->config.numInputs ? 0.5f * inputs[c][i] : 0.25f;
}

inline AEffect* Main(audioMasterCallback host)
{
    auto* self = new PlugIn;
    self->config = NextConfig();
    self->host = host;
    self->values.assign(static_cast<size_t>(self->config.numParams), 0.0f);
    // The defaults repeat every ten: parameters 3 and 13 both start at 0.3.
    for (int32_t i = 0; i < self->config.numParams; ++i)
        self->values[static_cast<size_t>(i)] = static_cast<float>(i % 10) / 10.0f;
    AEffect& e = self->effect;
    e.magic = kEffectMagic;
    e.dispatcher = &Dispatcher;
    e.process = &ProcessReplacing;
    e.processReplacing = &ProcessReplacing;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.numParams = self->config.numParams;
    e.numInputs = self->config.numInputs;
    e.numOutputs = self->config.numOutputs;
    e.flags = self->config.flags;
    e.initialDelay = self->config.initialDelay;
    e.uniqueID = self->config.uniqueID;
    e.object = self;
    // Room set aside up front, so that recording during a render does not allocate until a list
    // outgrows it: 65,536 calls, 4,096 lists, 16,384 events.
    self->calls.reserve(1 << 16);
    self->setParameters.reserve(1 << 12);
    self->listSizes.reserve(1 << 12);
    self->received.reserve(1 << 14);
    // From here on Made owns the plug-in; the adaptor gets a pointer it must not delete.
    Made().emplace_back(self);
    return &e;
}

} // namespace RecordingTest
