/*
 * Carries requests in both directions between a shell and one VST 2 effect. LoadPlugin copies the
 * effect's function pointers and counts, then stores the wrapper's address in the effect, which is
 * how the static host callback finds its way to Answer. Calls to the loaded effect go through the
 * Call...FP methods, which do nothing while their function pointer is null. For a block of audio,
 * DoMidi and DoMidiSysEx fill one event list; ProcessData then swaps the lists, delivers the full
 * one and renders. LoadPlugin sends the effect neither sample rate nor block size, so both are to
 * be set after it.
 */
#include "CPluginWrapperLite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vst2Standalone {

namespace {

// Packs four characters with the first in the highest byte, so "VNDR" gives 0x564E4452. The array
// type takes only literals of four characters plus the terminator.
constexpr int32_t FourCC(const char (&code)[5])
{
    // Each character passes through unsigned char first, because a negative char would otherwise
    // spread its sign bits over the bytes above it.
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// Goes in the index argument of effVendorSpecific; the value argument then says which private
// request is meant.
constexpr int32_t kVendorIndex = FourCC("VNDR");
constexpr intptr_t kHostVersion = 2200;
constexpr intptr_t kHostVendorVersion = 1000;
const char kHostVendor[] = "Vendrasil";
const char kHostProduct[] = "Standalone";
// Both limits are themselves accepted; SetSampleRate replaces anything outside them with the
// default rate.
constexpr float kLowestSampleRate = 15000.0f;
constexpr float kHighestSampleRate = 200000.0f;

// A name listed here is a promise to the instrument, which may rely on the matching host opcode
// once CanCPluginWrapperDo has answered 1.
const char* const kHostCapabilities[] = {
    "sendVstEvents",   "sendVstMidiEvent",        "sendVstTimeInfo", "receiveVstEvents",
    "receiveVstMidiEvent", "reportConnectionChanges", "sizeWindow",      "supplyIdle",
};

// VstEvents already contains two pointer slots, so a list for 1024 events needs room for 1022 more
// behind it.
constexpr size_t EventListBytes()
{
    return sizeof(VstEvents) + (CPluginWrapperLite::kMaxEvents - 2) * sizeof(VstEvent*);
}

// The list's pointer slots run past the two the record declares.
VstEvent** Slots(VstEvents* list)
{
    return list->events;
}

// Leaves every flag clear, so no position, tempo or transport field is marked valid until
// ProcessData receives a time from the shell.
void DefaultTimeInfo(VstTimeInfo& info)
{
    info = VstTimeInfo {};
    info.sampleRate = CPluginWrapperLite::kDefaultSampleRate;
    info.tempo = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
}

} // namespace

// Relaxed order is enough for this counter, since no other data is published through it.
std::atomic<int> CPluginWrapperLite::m_nInstanceCount {0};
std::atomic<bool> CPluginWrapperLite::ms_insideIdle {false};

// Allocates all event memory up front, so that queueing MIDI on the audio thread never has to. The
// trailing parentheses zero the storage, which also makes both lists start with numEvents at 0.
CPluginWrapperLite::CPluginWrapperLite(PluginEntry entry)
    : m_entry(entry)
    , m_eventRecords(new unsigned char[2 * kMaxEvents * kEventRecordSize]())
{
    for (int list = 0; list < 2; ++list)
    {
        m_eventListStorage[list].reset(new unsigned char[EventListBytes()]());
        m_eventLists[list] = reinterpret_cast<VstEvents*>(m_eventListStorage[list].get());
        // Both lists share one block of records: list 0 takes records 0 to 1023 and list 1 takes
        // records 1024 to 2047.
        m_listRecords[list] = m_eventRecords.get() + static_cast<size_t>(list) * kMaxEvents * kEventRecordSize;
        // Each slot leads to a record of its own for the wrapper's life.
        VstEvent** slots = Slots(m_eventLists[list]);
        for (int i = 0; i < kMaxEvents; ++i)
            slots[i] = reinterpret_cast<VstEvent*>(
                static_cast<unsigned char*>(m_listRecords[list]) + static_cast<size_t>(i) * kEventRecordSize);
    }
    DefaultTimeInfo(m_timeInfo);
    m_nInstanceCount.fetch_add(1, std::memory_order_relaxed);
}

CPluginWrapperLite::~CPluginWrapperLite()
{
    // Has to run while the copied dispatcher pointer is still set; after UnloadPlugin the flag is
    // false and nothing is sent.
    if (m_editorOpen && m_effect) CallDispatcherFP(effEditClose, 0, 0, nullptr, 0.0f);
    m_editorOpen = false;
    FreeDummyBuffers();
    m_nInstanceCount.fetch_sub(1, std::memory_order_relaxed);
}

void CPluginWrapperLite::Initialize(void*, CPluginWrapperCallback* callback)
{
    // Only the pointer is kept, so the callback must outlive its use here. It may be null: the
    // host opcodes that need the shell then get a fixed answer.
    m_callback = callback;
}

void CPluginWrapperLite::Release()
{
    // Requires a wrapper made with new, and the caller must not touch it after this call.
    delete this;
}

bool CPluginWrapperLite::LoadPlugin(const char* name)
{
    // A second load replaces the first instead of leaking its instance.
    if (m_effect) UnloadPlugin();
    m_pluginName = name ? name : "";
    // The name is stored even when loading fails from here on.
    if (!m_entry) return false;
    // The effect does not know the wrapper yet, so host calls it makes inside its entry are
    // answered by the fallback table in CPluginWrapperEffectMaster.
    AEffect* effect = m_entry(&CPluginWrapperEffectMaster);
    // Nothing usable came back: the shell must hear of it rather than run
    // silent with an empty window. A record that is not a VST 2 effect is
    // not written to either.
    if (!effect || !effect->dispatcher || effect->magic != kEffectMagic) return false;

    m_effect = effect;
    m_dispatcher = effect->dispatcher;
    m_processReplacing = effect->processReplacing;
    m_setParameter = effect->setParameter;
    m_getParameter = effect->getParameter;
    // The shape is taken before the effect can find the wrapper: its other
    // threads may call the host as soon as it can.
    m_numInputs = std::max(effect->numInputs, 0);
    m_numOutputs = std::max(effect->numOutputs, 0);
    m_numParameters = std::max(effect->numParams, 0);
    // The new table starts zeroed, so parameters refused by an earlier effect are writable again.
    m_parameterRefused.reset(new std::atomic<int32_t>[static_cast<size_t>(m_numParameters)]());
    // An effect with 0 inputs and 1 output still gets a width of 2; one with 2 inputs and 6
    // outputs gets 6.
    m_bufferWidth = std::max({m_numInputs, m_numOutputs, 2});
    m_programNames.assign(static_cast<size_t>(std::max(effect->numPrograms, 0)) * kProgramNameSize, '\0');
    // This store must follow the assignments above. Its release order pairs with the acquire load
    // in CPluginWrapperEffectMaster: a thread that sees the wrapper's address also sees the counts
    // and the refusal table.
    std::atomic_ref<intptr_t>(effect->reserved1).store(reinterpret_cast<intptr_t>(this), std::memory_order_release);

    CallDispatcherFP(effOpen, 0, 0, nullptr, 0.0f);
    // Read after effOpen, so an id the effect fills in while opening is the one kept.
    m_uniqueID = effect->uniqueID;
    CallDispatcherFP(effSetProgram, 0, 0, nullptr, 0.0f);
    RebuildProgramsTable();
    return true;
}

bool CPluginWrapperLite::UnloadPlugin()
{
    // The editor must close before effClose, since the effect may not be called any more once that
    // has returned.
    CloseEditor();
    if (m_effect) CallDispatcherFP(effClose, 0, 0, nullptr, 0.0f);
    ForgetEffect();
    return true;
}

// Clears the function pointers together with the effect, which turns later Call...FP calls into
// no-ops. The channel counts and the buffer width keep their last values, so GetNumInputs and
// GetNumOutputs still report them after an unload.
void CPluginWrapperLite::ForgetEffect()
{
    m_effect = nullptr;
    m_dispatcher = nullptr;
    m_processReplacing = nullptr;
    m_setParameter = nullptr;
    m_getParameter = nullptr;
    // Goes to zero along with the refusal table: every access to that table is guarded by this
    // count.
    m_numParameters = 0;
    m_uniqueID = 0;
    m_parameterRefused.reset();
    m_programNames.clear();
    m_editorOpen = false;
}

bool CPluginWrapperLite::GetEditorSize(int32_t* width, int32_t* height)
{
    if (!width || !height || !m_effect) return false;
    ERect* rect = nullptr;
    CallDispatcherFP(effEditGetRect, 0, 0, &rect, 0.0f);
    if (!rect) return false; // an effect without editor
    // Copied because the rectangle belongs to the effect. Its right and bottom edges are taken as
    // width and height, which presumes an origin of 0, 0.
    m_editorRect = *rect;
    *width = rect->right;
    *height = rect->bottom;
    return true;
}

// Opening an editor that is already open sends the effect nothing; it only asks the shell again
// for the size read when the editor was first opened.
bool CPluginWrapperLite::OpenEditor(void* parent, int32_t xOffset, int32_t yOffset)
{
    if (!m_effect) return false;
    if (!m_editorOpen)
    {
        ERect* rect = nullptr;
        CallDispatcherFP(effEditGetRect, 0, 0, &rect, 0.0f);
        m_editorRect = rect ? *rect : ERect {};
        // The offsets travel as private vendor requests ahead of effEditOpen, so the effect knows
        // them when it creates its window. A zero offset is not sent.
        if (xOffset != 0)
            CallDispatcherFP(effVendorSpecific, kVendorIndex, FourCC("OffX"), nullptr, static_cast<float>(xOffset));
        if (yOffset != 0)
            CallDispatcherFP(effVendorSpecific, kVendorIndex, FourCC("OffY"), nullptr, static_cast<float>(yOffset));
        CallDispatcherFP(effEditOpen, 0, 0, parent, 0.0f);
    }
    m_editorWidth = m_editorRect.right;
    m_editorHeight = m_editorRect.bottom;
    if (m_callback) m_callback->ResizeWindow(m_editorWidth, m_editorHeight);
    m_editorOpen = true;
    return true;
}

bool CPluginWrapperLite::CloseEditor()
{
    if (!m_effect) return false;
    if (m_editorOpen)
    {
        // Cleared before the call, so a CloseEditor that comes back in while the effect is closing
        // does not send effEditClose twice.
        m_editorOpen = false;
        CallDispatcherFP(effEditClose, 0, 0, nullptr, 0.0f);
    }
    return true;
}

int32_t CPluginWrapperLite::GetBufferWidth(int32_t* width)
{
    if (width) *width = m_bufferWidth;
    return m_bufferWidth;
}

// Rates from 15000 to 200000 are kept; 8000 or a NaN becomes 44100. The effect gets the float,
// while m_sampleRate keeps the rounded integer that the host callback reports.
void CPluginWrapperLite::SetSampleRate(float rate)
{
    StopStreaming();
    // Not finite counts as out of range too: the integer form must exist.
    if (!(rate >= kLowestSampleRate && rate <= kHighestSampleRate)) rate = static_cast<float>(kDefaultSampleRate);
    const int32_t whole = static_cast<int32_t>(std::lround(rate));
    m_sampleRate.store(whole, std::memory_order_relaxed);
    m_timeInfo.sampleRate = rate;
    if (m_effect) CallDispatcherFP(effSetSampleRate, 0, 0, nullptr, rate);
    StartStreaming();
}

// The size is stored as given. With 0 or less no spare buffers are made, and the host callback
// reports 1024 instead, although GetBlockSize still returns the stored number.
void CPluginWrapperLite::SetBlockSize(int32_t size)
{
    StopStreaming();
    m_blockSize.store(size, std::memory_order_relaxed);
    // The size is passed as both index and value; VST 2 defines value as the place for it.
    if (m_effect) CallDispatcherFP(effSetBlockSize, size, size, nullptr, 0.0f);
    FreeDummyBuffers();
    AllocateDummyBuffers();
    StartStreaming();
}

int32_t CPluginWrapperLite::GetNumParameters()
{
    return m_effect ? m_numParameters : 0;
}

// The range comes from the count copied at load time. This check also guards m_parameterRefused,
// which is null when no effect is loaded.
bool CPluginWrapperLite::ValidParameter(int32_t index) const
{
    return m_effect && index >= 0 && index < m_numParameters;
}

bool CPluginWrapperLite::IsParameterRefused(int32_t index) const
{
    return ValidParameter(index) && m_parameterRefused[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

float CPluginWrapperLite::GetParameter(int32_t index)
{
    return ValidParameter(index) ? CallGetParamFP(index) : 0.0f;
}

void CPluginWrapperLite::SetParameter(int32_t index, float value)
{
    // A refusal lasts until the next load, because nothing sets an entry back to 0.
    if (!ValidParameter(index) || IsParameterRefused(index)) return;
    const float current = CallGetParamFP(index);
    // An unordered pair (a NaN on either side) counts as different.
    if (current == value) return;
    CallSetParamFP(index, value);
}

void CPluginWrapperLite::GetParameterName(int32_t index, char* text)
{
    if (!text) return;
    // Terminated first, so an invalid index or an effect that writes nothing leaves an empty text.
    // The units and display methods below rely on the same step.
    text[0] = '\0';
    if (ValidParameter(index)) CallDispatcherFP(effGetParamName, index, 0, text, 0.0f);
}

void CPluginWrapperLite::GetParameterUnits(int32_t index, char* text)
{
    if (!text) return;
    text[0] = '\0';
    if (ValidParameter(index)) CallDispatcherFP(effGetParamLabel, index, 0, text, 0.0f);
}

void CPluginWrapperLite::GetParameterString(int32_t index, char* text)
{
    if (!text) return;
    text[0] = '\0';
    if (ValidParameter(index)) CallDispatcherFP(effGetParamDisplay, index, 0, text, 0.0f);
}

bool CPluginWrapperLite::ParameterIsSwitch(int32_t index)
{
    if (!ValidParameter(index)) return false;
    // Starts zeroed, so an effect that ignores the opcode is reported as having no switch.
    VstParameterProperties properties {};
    CallDispatcherFP(effGetParameterProperties, index, 0, &properties, 0.0f);
    return (properties.flags & kVstParameterIsSwitch) != 0;
}

// True says only that an effect is loaded; the effect's own answer is not looked at.
bool CPluginWrapperLite::StartStreaming()
{
    if (!m_effect) return false;
    CallDispatcherFP(effMainsChanged, 1, 1, nullptr, 0.0f);
    return true;
}

bool CPluginWrapperLite::StopStreaming()
{
    if (!m_effect) return false;
    CallDispatcherFP(effMainsChanged, 0, 0, nullptr, 0.0f);
    return true;
}

// Hands out the next free record of the list being filled and counts it at once, so the caller
// must fill it. At a count of 1023 the last slot is given and the count becomes 1024; the next
// call gets null.
void* CPluginWrapperLite::NextEventRecord() noexcept
{
    VstEvents* list = m_eventLists[m_writeList];
    if (list->numEvents >= kMaxEvents) return nullptr;
    void* record = Slots(list)[list->numEvents];
    // Records are reused from block to block for both event kinds, so leftovers of a longer sysex
    // event must not show through in a MIDI event.
    std::memset(record, 0, kEventRecordSize);
    ++list->numEvents;
    return record;
}

void CPluginWrapperLite::DoMidi(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                                int64_t deltaFrames) noexcept
{
    auto* event = static_cast<VstMidiEvent*>(NextEventRecord());
    if (!event) return;
    event->type = kVstMidiType;
    event->byteSize = static_cast<int32_t>(sizeof(VstMidiEvent));
    // Narrowed to 32 bits: the caller passes an offset within the coming block, not an absolute
    // position.
    event->deltaFrames = static_cast<int32_t>(deltaFrames);
    event->midiData[0] = static_cast<char>(status);
    event->midiData[1] = static_cast<char>(data1);
    event->midiData[2] = static_cast<char>(data2);
    event->midiData[3] = static_cast<char>(data3);
}

void CPluginWrapperLite::DoMidiSysEx(const unsigned char* bytes, int32_t length) noexcept
{
    if (!bytes || length <= 0) return;
    auto* event = static_cast<VstMidiSysexEvent*>(NextEventRecord());
    if (!event) return;
    // Fields not set here stay zero from NextEventRecord, so a dump carries no frame offset.
    event->type = kVstSysExType;
    event->byteSize = static_cast<int32_t>(sizeof(VstMidiSysexEvent));
    event->dumpBytes = length;
    // The caller keeps the bytes valid for the block; nothing is copied.
    event->sysexDump = const_cast<char*>(reinterpret_cast<const char*>(bytes));
}

// With a null time the previous tempo, position and transport flags stay in force for this block.
void CPluginWrapperLite::ProcessData(float** channels, int32_t frames, const MusicalTime* time) noexcept
{
    if (!m_effect) return;
    if (time)
    {
        m_timeInfo.tempo = time->tempo;
        m_timeInfo.ppqPos = time->ppqPosition;
        m_timeInfo.timeSigNumerator = time->timeSignatureNumerator;
        m_timeInfo.timeSigDenominator = time->timeSignatureDenominator;
        m_timeInfo.samplePos = time->samplePosition;
        m_timeInfo.cycleStartPos = time->cycleStart;
        m_timeInfo.cycleEndPos = time->cycleEnd;
        const int32_t rate = m_sampleRate.load(std::memory_order_relaxed);
        m_timeInfo.sampleRate = rate > 0 ? rate : kDefaultSampleRate;
        int32_t flags = m_timeInfo.flags | kVstTimeSigValid | kVstTempoValid | kVstPpqPosValid;
        const bool playing = time->playing != 0;
        // The changed flag marks only the block where playing flips. Starting from stop sets
        // changed and playing together; the end of this method clears changed, so the next playing
        // block carries playing alone.
        if (playing != ((flags & kVstTransportPlaying) != 0))
        {
            flags |= kVstTransportChanged;
            flags = playing ? flags | kVstTransportPlaying : flags & ~kVstTransportPlaying;
        }
        flags = time->cycleActive ? flags | kVstTransportCycleActive : flags & ~kVstTransportCycleActive;
        m_timeInfo.flags = flags | kVstCyclePosValid;
        m_lastFrameCount = frames;
        m_lastMusicalTime = *time;
    }

    // The list DoMidi filled becomes the one delivered; the list of the
    // previous block, emptied then, takes the next events.
    VstEvents* filled = m_eventLists[m_writeList];
    // Swapped before the effect is called, so an event queued while it runs lands in the other
    // list and waits for the next block.
    m_writeList ^= 1;
    if (filled->numEvents > 0) CallDispatcherFP(effProcessEvents, 0, 0, filled, 0.0f);

    // Must follow effProcessEvents, because VST 2 effects expect a block's events before its
    // audio.
    CallProcReplaceFP(channels, frames);

    m_timeInfo.flags &= ~kVstTransportChanged;
    // Emptied only after rendering, as an effect may keep the list pointer from effProcessEvents
    // and read it while it renders.
    filled->numEvents = 0;
}

// There is no cheaper query for the size: the effect builds its whole state and only the returned
// length is used.
bool CPluginWrapperLite::GetStateSize(int32_t* size)
{
    if (!size || !m_effect) return false;
    void* data = nullptr;
    *size = static_cast<int32_t>(CallDispatcherFP(effGetChunk, 0, 0, &data, 0.0f));
    return true;
}

int32_t CPluginWrapperLite::SaveState(void** buffer, int32_t capacity)
{
    if (!buffer || !m_effect) return 0;
    void* data = nullptr;
    const intptr_t size = CallDispatcherFP(effGetChunk, 0, 0, &data, 0.0f);
    // The size must be positive and fit the 32-bit result, and the effect must have supplied a
    // pointer to copy from.
    if (size <= 0 || size > INT32_MAX || !data) return 0;
    // Capacity counts only for a buffer the caller brought. A state of 500 bytes with a capacity
    // of 400 returns 0 and leaves that buffer untouched.
    if (!*buffer)
    {
        *buffer = std::malloc(static_cast<size_t>(size));
        if (!*buffer) return 0;
    }
    else if (capacity < size)
    {
        return 0; // the caller's buffer is too small: never written past
    }
    std::memcpy(*buffer, data, static_cast<size_t>(size));
    return static_cast<int32_t>(size);
}

bool CPluginWrapperLite::RestoreState(const void* data, int32_t size)
{
    if (!data || size <= 0 || !m_effect) return false;
    // Index 0 matches the one SaveState uses, so the effect gets back the same kind of chunk it
    // gave.
    return CallDispatcherFP(effSetChunk, 0, size, const_cast<void*>(data), 0.0f) != 0;
}

bool CPluginWrapperLite::IsSynth()
{
    return m_effect && (m_effect->flags & effFlagsIsSynth) != 0;
}

int32_t CPluginWrapperLite::GetInitialDelay()
{
    // Read from the effect at each call, so a delay it changes while running is seen here.
    return m_effect ? m_effect->initialDelay : 0;
}

intptr_t CPluginWrapperLite::CallPluginDispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                                  float opt)
{
    return CallDispatcherFP(opcode, index, value, ptr, opt);
}

bool CPluginWrapperLite::UsesChunks()
{
    return m_effect && (m_effect->flags & effFlagsProgramChunks) != 0;
}

int32_t CPluginWrapperLite::GetVstID()
{
    return m_effect ? m_uniqueID : 0;
}

// Checks no range; GetParameter and SetParameter do that before they call.
float CPluginWrapperLite::CallGetParamFP(int32_t index)
{
    return m_getParameter ? m_getParameter(m_effect, index) : 0.0f;
}

void CPluginWrapperLite::CallSetParamFP(int32_t index, float value)
{
    if (m_setParameter) m_setParameter(m_effect, index, value);
}

void CPluginWrapperLite::CallProcReplaceFP(float** channels, int32_t frames) noexcept
{
    if (!m_processReplacing || !channels) return;
    float** outputs = channels;
    // Outputs come first in the array: with 2 outputs and 2 inputs, the inputs start at
    // channels[2]. An effect without inputs gets the output array again rather than a null
    // pointer.
    float** inputs = m_numInputs > 0 ? channels + m_numOutputs : channels;
    m_processReplacing(m_effect, inputs, outputs, frames);
}

// An exception thrown out of the effect ends the process here, because this method is noexcept.
intptr_t CPluginWrapperLite::CallDispatcherFP(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                              float opt) noexcept
{
    return m_dispatcher ? m_dispatcher(m_effect, opcode, index, value, ptr, opt) : 0;
}

intptr_t CPluginWrapperLite::CallDispatcherFP_NoContext(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                                        float opt) noexcept
{
    return CallDispatcherFP(opcode, index, value, ptr, opt);
}

// The wrapper's own record is a member that ProcessData updates in place, so the pointer stays
// valid as long as the wrapper.
VstTimeInfo* CPluginWrapperLite::GetTimeInfo() noexcept
{
    if (m_callback)
        if (VstTimeInfo* info = m_callback->DirectGetTimeInfo()) return info;
    return &m_timeInfo;
}

void CPluginWrapperLite::AllocateDummyBuffers()
{
    const int32_t frames = m_blockSize.load(std::memory_order_relaxed);
    if (frames <= 0) return;
    // Uses the width known at this moment, so after loading an effect with more channels the
    // buffers must be made again. The pointers are collected afterwards because assign may move
    // the arrays.
    m_dummyStorage.assign(static_cast<size_t>(m_bufferWidth), std::vector<float>(static_cast<size_t>(frames), 0.0f));
    m_dummyBuffers.clear();
    for (std::vector<float>& channel : m_dummyStorage) m_dummyBuffers.push_back(channel.data());
}

void CPluginWrapperLite::FreeDummyBuffers()
{
    m_dummyBuffers.clear();
    m_dummyStorage.clear();
}

void CPluginWrapperLite::GetPluginName(char* text)
{
    if (!text) return;
    text[0] = '\0';
    if (!m_effect) return;
    // Some effects write past the 32 bytes the interface allows.
    char name[256] = {};
    CallDispatcherFP(effGetEffectName, 0, 0, name, 0.0f);
    // Cuts the name to 31 characters plus terminator, which is all the caller's buffer is required
    // to hold.
    name[kVstMaxEffectNameLen - 1] = '\0';
    std::memcpy(text, name, std::strlen(name) + 1);
}

int32_t CPluginWrapperLite::GetPluginVersion()
{
    return m_effect ? static_cast<int32_t>(CallDispatcherFP(effGetVendorVersion, 0, 0, nullptr, 0.0f)) : 0;
}

// Compares whole names and case, so a capability spelt differently counts as unsupported.
intptr_t CPluginWrapperLite::CanCPluginWrapperDo(const char* text)
{
    if (!text) return 0;
    for (const char* capability : kHostCapabilities)
        if (std::strcmp(text, capability) == 0) return 1;
    return 0;
}

intptr_t CPluginWrapperLite::CPluginWrapperEffectMaster(AEffect* effect, int32_t opcode, int32_t index,
                                                        intptr_t value, void* ptr, float opt) noexcept
{
    // The instrument's own threads may ask while LoadPlugin binds the effect.
    auto* wrapper = effect ? reinterpret_cast<CPluginWrapperLite*>(
                                 std::atomic_ref<intptr_t>(effect->reserved1).load(std::memory_order_acquire))
                           : nullptr;
    // Null covers both a call without an effect and an effect whose reserved field is still zero.
    if (wrapper) return wrapper->Answer(opcode, index, value, ptr, opt);

    // A host without wrapper: before LoadPlugin has bound the effect.
    switch (opcode)
    {
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return FourCC("null");
    case audioMasterSizeWindow:
        return 1;
    case audioMasterGetSampleRate:
        return kDefaultSampleRate;
    case audioMasterGetBlockSize:
        return kDefaultBlockSize;
    case audioMasterGetVendorString:
        // The copied size includes the terminator, so the instrument receives a complete C string.
        if (ptr) std::memcpy(ptr, kHostVendor, sizeof kHostVendor);
        return 1;
    case audioMasterGetProductString:
        if (ptr) std::memcpy(ptr, kHostProduct, sizeof kHostProduct);
        return 1;
    case audioMasterGetVendorVersion:
        return kHostVendorVersion;
    case audioMasterCanDo:
        return CanCPluginWrapperDo(static_cast<const char*>(ptr));
    default:
        return 0;
    }
}

intptr_t CPluginWrapperLite::Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) noexcept
{
    // Nothing may unwind into the instrument: a failing shell call answers 0.
    try
    {
        return AnswerOrThrow(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

// Serves the loaded effect's host calls on whichever thread makes them. Rate and block size are
// read from atomics for that reason, and a missing callback is tolerated in every case.
intptr_t CPluginWrapperLite::AnswerOrThrow(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    CPluginWrapperCallback* callback = m_callback;
    const bool validIndex = index >= 0 && index < m_numParameters;
    switch (opcode)
    {
    // A value of 1.0 reaches the shell; 1.5 marks the parameter refused instead. The mark stops
    // only SetParameter: later values in range are still passed on.
    case audioMasterAutomate:
        if (!validIndex) return 0;
        // Out of range (or not a number): the shell never writes this
        // parameter back.
        if (!(opt >= 0.0f && opt <= 1.0f))
            m_parameterRefused[static_cast<size_t>(index)].store(1, std::memory_order_relaxed);
        else if (m_effect && callback)
            callback->NotifyAutomate(index, opt);
        return 0;
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return FourCC("null");
    case audioMasterIdle:
        // Only the caller that finds the flag clear runs Idle. A nested or simultaneous idle, even
        // from another wrapper, skips it but still lets the shell yield.
        if (!ms_insideIdle.exchange(true, std::memory_order_acq_rel))
        {
            Idle();
            ms_insideIdle.store(false, std::memory_order_release);
        }
        if (callback) callback->DaeYieldCriticalSection();
        return 0;
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(GetTimeInfo());
    case audioMasterProcessEvents:
        if (callback) callback->ReceiveMidiEvents(static_cast<VstEvents*>(ptr));
        return 0;
    case audioMasterIOChanged:
        // Only the delay is passed on; the channel counts stay as LoadPlugin read them.
        if (callback && m_effect) callback->InitialDelayChanged(m_effect->initialDelay);
        return 0;
    case audioMasterSizeWindow:
        if (callback)
        {
            // The new size is recorded after the shell's call, so if that throws, the old size
            // stays and Answer returns 0.
            callback->ResizeWindow(index, static_cast<int32_t>(value));
            m_editorWidth = index;
            m_editorHeight = static_cast<int32_t>(value);
        }
        return 1;
    case audioMasterGetSampleRate:
    {
        const int32_t rate = m_sampleRate.load(std::memory_order_relaxed);
        return rate > 0 ? rate : kDefaultSampleRate;
    }
    case audioMasterGetBlockSize:
    {
        const int32_t size = m_blockSize.load(std::memory_order_relaxed);
        return size > 0 ? size : kDefaultBlockSize;
    }
    case audioMasterGetCurrentProcessLevel:
        if (!callback) return 0;
        return callback->IsOfflineRender() ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    case audioMasterVendorSpecific:
        return callback ? static_cast<intptr_t>(callback->HostVendorSpecific(index, value, ptr, opt)) : 0;
    case audioMasterUpdateDisplay:
        // The index only decides whether to react; the shell is asked to refresh all names, not
        // just that one.
        if (callback && validIndex) callback->UpdateAllParamNames();
        return 0;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        if (!validIndex) return 0;
        if (callback)
        {
            callback->LockControlForEditing(index, opcode == audioMasterBeginEdit ? 1 : 0);
            callback->DaeYieldCriticalSection();
        }
        return 1;
    default:
        // The answers that need no wrapper state are those of the table above.
        return CPluginWrapperEffectMaster(nullptr, opcode, index, value, ptr, opt);
    }
}

} // namespace Vst2Standalone
