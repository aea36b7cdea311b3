// The recording effect (see RecordingPlugin.h). One log for the process; the
// tests make one instance at a time.
#include "RecordingPlugin.h"

#include "VAppMenuRequestor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

RecordingLog g_log;
RecordingConfig g_config;

constexpr int kMaxParams = 256;
constexpr int kChunkCapacity = 1 << 16;

struct Instance
{
    // The host holds only an AEffect pointer, which InstanceOf casts back to the Instance around
    // it. A field placed before this one would break that cast and the delete in effClose.
    AEffect effect;
    audioMasterCallback host;
    ERect rect;
    float parameters[kMaxParams];
    unsigned char chunk[kChunkCapacity];
    int32_t chunkSize;
};

Instance* InstanceOf(AEffect* effect)
{
    return reinterpret_cast<Instance*>(effect); // the record is the first member
}

bool Refused(int32_t opcode)
{
    // The limit of 8 is the size of the refused array, so a larger refusedCount reads no further.
    for (int i = 0; i < g_config.refusedCount && i < 8; ++i)
        if (g_config.refused[i] == opcode) return true;
    return false;
}

intptr_t LogHostCall(AEffect* effect, audioMasterCallback host, int32_t opcode, int32_t index, intptr_t value,
                     void* ptr, float opt)
{
    char text[64] = {};
    // The two string queries need somewhere to write, so a null ptr is replaced by the local
    // buffer, and only then is the text logged. A caller that brings its own buffer reads the text
    // there.
    if (!ptr && (opcode == audioMasterGetVendorString || opcode == audioMasterGetProductString)) ptr = text;
    const intptr_t answer = host ? host(effect, opcode, index, value, ptr, opt) : 0;
    if (g_log.hostAnswerCount < kRecordedHostAnswers)
    {
        RecordedHostAnswer& a = g_log.hostAnswers[g_log.hostAnswerCount++];
        a.opcode = opcode;
        a.index = index;
        a.value = value;
        a.opt = opt;
        a.answer = answer;
        if (ptr == text) std::memcpy(a.text, text, sizeof text);
    }
    return answer;
}

void RecordEvents(const VstEvents* list)
{
    ++g_log.eventListCount;
    VstEvent* const* slots = list->events;
    for (int i = 0; i < list->numEvents && g_log.eventCount < kRecordedEvents; ++i)
    {
        const VstEvent* event = slots[i];
        RecordedEvent& r = g_log.events[g_log.eventCount++];
        std::memset(&r, 0, sizeof r);
        r.block = g_log.blockCount;
        r.type = event->type;
        r.byteSize = event->byteSize;
        r.deltaFrames = event->deltaFrames;
        r.flags = event->flags;
        // byteSize comes from the sender, so it is held between 0 and the 48 bytes of raw: 32
        // copies 32 and leaves 16 zeros from the memset, 100 copies 48, and -1 copies nothing.
        std::memcpy(r.raw, event, std::min<size_t>(sizeof r.raw, static_cast<size_t>(std::max(event->byteSize, 0))));
        if (event->type == kVstMidiType)
        {
            std::memcpy(r.midiData, reinterpret_cast<const VstMidiEvent*>(event)->midiData, 4);
        }
        else if (event->type == kVstSysExType)
        {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
            r.dumpBytes = sysex->dumpBytes;
            // The address is good for comparing, as the sender may reuse its bytes after the call.
            // dumpCopy keeps up to 256 bytes of content while dumpBytes keeps the full length,
            // such as 1000.
            r.dump = sysex->sysexDump;
            if (sysex->sysexDump && sysex->dumpBytes > 0)
                std::memcpy(r.dumpCopy, sysex->sysexDump, std::min(sysex->dumpBytes, kRecordedDumpBytes));
        }
    }
}

constexpr intptr_t Code(const char (&c)[5])
{
    // The first character lands in the top byte: "pwms" gives 0x70776D73. Going through uint8_t
    // keeps a character above 127 from spreading its sign over the higher bytes.
    return (intptr_t(uint8_t(c[0])) << 24) | (intptr_t(uint8_t(c[1])) << 16) | (intptr_t(uint8_t(c[2])) << 8) |
           intptr_t(uint8_t(c[3]));
}
constexpr intptr_t kPmpm = Code("pmpm");
constexpr intptr_t kPwsc = Code("pwsc");
constexpr intptr_t kPwmx = Code("pwmx");

VCtrl::VAppMenuRequestorItem MenuItem(const char* title, int32_t id)
{
    VCtrl::VAppMenuRequestorItem item;
    item.m_title = title;
    item.m_commandNumber = id;
    return item;
}

intptr_t VendorCall(intptr_t value, void* ptr)
{
    // Neither this branch nor the menu one returns. The search at the end still decides the
    // answer, so filling in the size gives 0 unless vendorCodes lists the code too.
    if (value == Code("pwms") && ptr)
    {
        auto* size = static_cast<int32_t*>(ptr);
        size[0] = g_config.minimumWidth;
        size[1] = g_config.minimumHeight;
    }
    if (value == Code("pmgr") && ptr && g_config.fillMenus)
    {
        auto& menus = *static_cast<VCtrl::VAppMenuRequestorList*>(ptr);
        VCtrl::VAppMenuRequestor preferences;
        preferences.m_title = "Preferences";
        preferences.m_items.push_back(MenuItem("Kit Options", 3));
        VCtrl::VAppMenuRequestor kit;
        kit.m_title = "Kit";
        kit.m_items.push_back(MenuItem("Load Kit", 7));
        kit.m_items.push_back(MenuItem("---", -1));
        VCtrl::VAppMenuRequestorItem recent = MenuItem("Recent", -1);
        recent.m_subItems.push_back(MenuItem("First", 9));
        kit.m_items.push_back(recent);
        menus.push_back(preferences);
        menus.push_back(kit);
    }
    for (int i = 0; i < g_config.vendorAnswerCount && i < 8; ++i)
        if (g_config.vendorCodes[i] == value) return g_config.vendorAnswers[i];
    return 0;
}

intptr_t Dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    Instance* self = InstanceOf(effect);
    // The call is logged before the refusal check and before anything acts on it, so a refused
    // opcode still shows. A full log loses the record, not the call.
    if (g_log.dispatchCount < kRecordedDispatches)
    {
        RecordedDispatch& d = g_log.dispatches[g_log.dispatchCount++];
        d = RecordedDispatch {};
        d.opcode = opcode;
        d.index = index;
        d.value = value;
        d.ptr = ptr;
        d.opt = opt;
        d.block = g_log.blockCount;
        // These codes have the words behind ptr copied, since the data may change once the call
        // returns. kPmpm reads 4 bytes and leaves the second word 0; the other two read 8.
        if (opcode == effVendorSpecific && ptr && (value == kPmpm || value == kPwsc || value == kPwmx))
            std::memcpy(d.payload, ptr, value == kPmpm ? sizeof(int32_t) : sizeof d.payload);
    }
    if (Refused(opcode)) return 0;
    switch (opcode)
    {
    case effClose:
        // Only the globals may be touched after this, as effect lies inside the deleted instance.
        // Refusing effClose returns earlier and keeps the instance alive and counted.
        delete self;
        --g_log.liveInstances;
        return 1;
    case effGetParamName:
        std::snprintf(static_cast<char*>(ptr), kVstMaxParamStrLen, "Par%d", index);
        return 0;
    case effGetParamLabel:
        std::snprintf(static_cast<char*>(ptr), kVstMaxParamStrLen, "dB");
        return 0;
    case effGetParamDisplay:
        std::snprintf(static_cast<char*>(ptr), kVstMaxParamStrLen, "%.3f", static_cast<double>(self->parameters[index]));
        return 0;
    case effGetParameterProperties:
        static_cast<VstParameterProperties*>(ptr)->flags = (index % 2) ? kVstParameterIsSwitch : 0;
        return 1;
    case effEditGetRect:
        *static_cast<ERect**>(ptr) = g_config.hasEditorRect ? &self->rect : nullptr;
        return g_config.hasEditorRect ? 1 : 0;
    case effEditOpen:
    case effEditClose:
        return 1;
    // The caller gets a pointer into the instance, not a copy. It holds until the next effSetChunk
    // overwrites the bytes or effClose frees them.
    case effGetChunk:
        *static_cast<void**>(ptr) = self->chunk;
        return self->chunkSize;
    case effSetChunk:
        // A size outside 1 to 65536 or a null ptr is turned down before the copy, so the earlier
        // chunk stays whole.
        if (value <= 0 || value > kChunkCapacity || !ptr) return 0;
        std::memcpy(self->chunk, ptr, static_cast<size_t>(value));
        self->chunkSize = static_cast<int32_t>(value);
        return 1;
    case effProcessEvents:
        RecordEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    case effGetEffectName:
        std::snprintf(static_cast<char*>(ptr), kVstMaxEffectNameLen, "Recorder");
        return 1;
    case effGetVendorVersion:
        return 4321;
    case effVendorSpecific:
        return VendorCall(value, ptr);
    default:
        return 0;
    }
}

void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    Instance* self = InstanceOf(effect);
    // Automation goes out before the outputs are written and picks its parameter by block: with 8
    // parameters, block 10 automates 2. Testing numParams keeps the remainder from dividing by
    // zero.
    if (g_config.automateInBlock != 0.0f && effect->numParams > 0 && self->host)
        self->host(effect, audioMasterAutomate, g_log.blockCount % effect->numParams, 0, nullptr,
                   g_config.automateInBlock);
    // Each output channel carries its number, so the tests see which array
    // the outputs were.
    for (int c = 0; c < effect->numOutputs; ++c)
        for (int i = 0; i < frames; ++i) outputs[c][i] = static_cast<float>(c + 1);
    // blockCount goes on past the 1024 stored blocks so events and dispatches still carry the
    // right block number. A reader of blocks must therefore stop at kRecordedBlocks, not at
    // blockCount.
    if (g_log.blockCount >= kRecordedBlocks)
    {
        ++g_log.blockCount;
        return;
    }
    RecordedBlock& block = g_log.blocks[g_log.blockCount];
    block.inputs = inputs;
    block.outputs = outputs;
    block.frames = frames;
    block.hasTime = 0;
    if (g_config.askTimeInBlock)
    {
        const auto* time = reinterpret_cast<const VstTimeInfo*>(
            self->host ? self->host(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f) : 0);
        if (time)
        {
            block.time = *time;
            block.hasTime = 1;
        }
    }
    ++g_log.blockCount;
}

void SetParameter(AEffect* effect, int32_t index, float value)
{
    // An index out of range is logged too, though only 0 to 255 reach the array, so a test can see
    // a bad index arriving.
    if (g_log.setParameterCount < kRecordedSetParameters) g_log.setParameters[g_log.setParameterCount++] = {index, value};
    if (index >= 0 && index < kMaxParams) InstanceOf(effect)->parameters[index] = value;
}

float GetParameter(AEffect* effect, int32_t index)
{
    return index >= 0 && index < kMaxParams ? InstanceOf(effect)->parameters[index] : 0.0f;
}

// Leaves the outputs alone and logs no block, so a host using this entry shows up as a blockCount
// that stands still.
void Process(AEffect*, float**, float**, int32_t) {}

AEffect g_stray; // what the failing entries hand back

RECORDING_EXPORT void RecordingPlugin_Reset(const RecordingConfig* config)
{
    // This clears liveInstances as well, so an instance must be closed first; closing it
    // afterwards would take the count to -1.
    std::memset(&g_log, 0, sizeof g_log);
    g_config = config ? *config : RecordingConfig {};
}

RECORDING_EXPORT RecordingLog* RecordingPlugin_Log()
{
    return &g_log;
}

RECORDING_EXPORT intptr_t RecordingPlugin_CallHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                                   void* ptr, float opt)
{
    return LogHostCall(effect, effect ? InstanceOf(effect)->host : nullptr, opcode, index, value, ptr, opt);
}

// The entry calls go out with the record the host has not seen yet, as an
// instrument asks its host while it is being made.
void MakeEntryCalls(AEffect* effect, audioMasterCallback host)
{
    for (int i = 0; i < g_config.entryCallCount && i < 32; ++i)
        LogHostCall(effect, host, g_config.entryCalls[i], 0, 0, nullptr, 0.0f);
}

} // namespace

RECORDING_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    switch (g_config.entryResult)
    {
    case kRecordingEntryNull:
        MakeEntryCalls(nullptr, host);
        return nullptr;
    case kRecordingEntryNoDispatcher:
        MakeEntryCalls(nullptr, host);
        g_stray = AEffect {};
        g_stray.magic = kEffectMagic;
        return &g_stray;
    case kRecordingEntryWrongMagic:
        MakeEntryCalls(nullptr, host);
        g_stray = AEffect {};
        // The dispatcher is real here, so a host that overlooks the magic and calls it leaves a
        // trace in dispatchCount.
        g_stray.magic = 0x12345678;
        g_stray.dispatcher = &Dispatcher;
        return &g_stray;
    default:
        break;
    }
    auto* self = new Instance {};
    self->host = host;
    self->rect = g_config.editorRect;
    const char initial[] = "recorded state";
    std::memcpy(self->chunk, initial, sizeof initial);
    // sizeof counts the closing zero, so the first chunk is 15 bytes for 14 characters.
    self->chunkSize = sizeof initial;
    AEffect& e = self->effect;
    e.magic = kEffectMagic;
    e.dispatcher = &Dispatcher;
    e.process = &Process;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.numPrograms = g_config.numPrograms;
    e.numParams = std::min(g_config.numParams, kMaxParams);
    e.numInputs = g_config.numInputs;
    e.numOutputs = g_config.numOutputs;
    e.flags = g_config.flags;
    e.initialDelay = g_config.initialDelay;
    e.uniqueID = g_config.uniqueID;
    e.object = self;
    e.processReplacing = g_config.hasProcessReplacing ? &ProcessReplacing : nullptr;
    ++g_log.liveInstances;
    // The record is filled in before these calls, so a host that calls into it finds a working
    // effect.
    MakeEntryCalls(&e, host);
    return &e;
}
