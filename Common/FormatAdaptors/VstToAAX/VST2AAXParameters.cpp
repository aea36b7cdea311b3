// One VST 2 instance per AAX instance: its parameters mirrored, its state in
// chunks, and the host callback it calls.
#include "VST2AAX.h"

#include <cstring>

using namespace AAXPort;

namespace {

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f)
{
    return effect ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

// VST 2 plug-ins answer 1 for yes, 0 for unknown and -1 for no; only a clear yes counts.
bool CanDo(AEffect* effect, const char* what)
{
    return Dispatch(effect, effCanDo, 0, 0, const_cast<char*>(what)) == 1;
}

// The constructor stores the instance in effect->user once the entry has returned; callbacks made
// from inside the entry come too early for it.
VST2AAX_Parameters* ParametersOf(AEffect* effect)
{
    return effect ? static_cast<VST2AAX_Parameters*>(effect->user) : nullptr;
}

constexpr const char* kHostCanDo[] = {"sendVstEvents",    "sendVstMidiEvent",   "sendVstTimeInfo",
                                      "receiveVstEvents", "receiveVstMidiEvent", "acceptIOChanges",
                                      "reportConnectionChanges"};

} // namespace

// One character tells the parameters apart: the low byte of 48 + index. Index 0 gives "ctl0", 10
// gives "ctl:", and 208 gives 256, whose low byte is zero, so the identifier is plain "ctl". Index
// 256 yields "ctl0" again, which is why EffectInit checks for a taken identifier.
std::string VST2AAX_ParameterID(int32_t index)
{
    std::string id = "ctl";
    const char last = static_cast<char>(static_cast<unsigned char>((48 + index) & 0xff));
    if (last != '\0') id.push_back(last);
    return id;
}

intptr_t audioMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    (void)value;
    // These answers need no instance, so they also serve calls the plug-in makes inside its entry,
    // before effect->user is set.
    switch (opcode)
    {
    case audioMasterVersion: return 2048;
    case audioMasterGetVendorString:
        if (ptr) std::strcpy(static_cast<char*>(ptr), "VST2AAX");
        return 0;
    case audioMasterGetCurrentProcessLevel:
    case audioMasterUpdateDisplay: return 0;
    case audioMasterCanDo:
        if (ptr)
            for (const char* what : kHostCanDo)
                if (std::strcmp(static_cast<const char*>(ptr), what) == 0) return 1;
        return 0;
    default: break;
    }
    VST2AAX_Parameters* parameters = ParametersOf(effect);
    if (!parameters) return 0;
    switch (opcode)
    {
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit: return parameters->Automate(opcode, index, opt);
    // The plug-in gets a pointer to the time info, packed into the integer result; Render
    // refreshes the values.
    case audioMasterGetTime: return reinterpret_cast<intptr_t>(parameters->TimeInfo());
    case audioMasterIOChanged: parameters->IOChanged(); return 0;
    case audioMasterSizeWindow: parameters->SizeWindow(); return 0;
    default: return 0;
    }
}

bool VST2AAX_DisplayDelegate<float>::ValueToString(float, std::string* text) const
{
    return ValueToString(0.0f, -1, text);
}

bool VST2AAX_DisplayDelegate<float>::ValueToString(float, int32_t, std::string* text) const
{
    if (!text) return false;
    char buffer[256] = {};
    // The value passed in plays no part: the plug-in formats its own current value for m_index.
    Dispatch(m_effect, effGetParamDisplay, m_index, 0, buffer);
    buffer[sizeof buffer - 1] = '\0';
    *text = buffer;
    return true;
}

bool VST2AAX_DisplayDelegate<float>::StringToValue(const std::string&, float*) const { return false; }

EffectParameters* VST2AAX_Parameters::Create() { return new VST2AAX_Parameters(); }

VST2AAX_Parameters::VST2AAX_Parameters()
    : m_eventRecords(kMaxEvents), m_eventList(sizeof(VstEvents) + sizeof(VstEvent*) * kMaxEvents, 0)
{
    const VSTPluginMainProc entry = VST2AAX_GetPlugInEntry();
    m_effect = entry ? entry(&audioMaster) : nullptr;
    if (m_effect) m_effect->user = this;
    m_canBypass = CanDo(m_effect, "bypass");
    m_receivesEvents = CanDo(m_effect, "receiveVstEvents");
    std::memset(&m_timeInfo, 0, sizeof m_timeInfo);
    std::memset(m_eventRecords.data(), 0, m_eventRecords.size() * sizeof(VstMidiEvent));
    VstEvents* list = EventList();
    // The pointers are laid once, after which Render only fills records and sets numEvents, with
    // no allocation. Resizing m_eventRecords later would leave them dangling.
    for (int32_t i = 0; i < kMaxEvents; ++i)
        EventsOf(*list)[i] = reinterpret_cast<VstEvent*>(&m_eventRecords[static_cast<size_t>(i)]);
    list->numEvents = 0;
}

VST2AAX_Parameters::~VST2AAX_Parameters()
{
    if (m_effect)
    {
        // By VST 2 convention the plug-in frees its AEffect on effClose, so the pointer is dead
        // afterwards.
        Dispatch(m_effect, effClose);
        m_effect = nullptr;
    }
}

int32_t VST2AAX_Parameters::MirroredParameterCount() const
{
    return m_effect ? std::min(m_effect->numParams, kMaxMirroredParameters) : 0;
}

Result VST2AAX_Parameters::EffectInit()
{
    if (!m_effect) return kNotInitialized;
    // Opened first; then rate and block size are set while processing is switched off, as VST 2
    // asks, and processing is switched on last. Without a controller the rate stays 44100.
    Dispatch(m_effect, effOpen);
    float rate = 44100.0f;
    if (Controller()) Controller()->GetSampleRate(&rate);
    Dispatch(m_effect, effMainsChanged, 0, 0);
    Dispatch(m_effect, effSetSampleRate, 0, 0, nullptr, rate);
    Dispatch(m_effect, effSetBlockSize, 0, m_blockSize);
    Dispatch(m_effect, effMainsChanged, 0, 1);

    const LinearTaperDelegate taper(0.0f, 1.0f);
    for (int32_t i = 0; i < m_effect->numParams; ++i)
    {
        const std::string id = VST2AAX_ParameterID(i);
        if (Parameters().GetParameter(id)) continue; // index 256 on: the identifier is taken
        // VST 2 allows eight characters for a parameter name; the larger buffer takes longer ones,
        // and its last byte is forced to zero in case the plug-in fills it.
        char name[256] = {};
        Dispatch(m_effect, effGetParamName, i, 0, name);
        name[sizeof name - 1] = '\0';
        auto parameter = std::make_unique<Parameter<float>>(id, name, m_effect->getParameter(m_effect, i), taper,
                                                            VST2AAX_DisplayDelegate<float>(m_effect, i), true);
        parameter->SetNumberOfSteps(1000);
        parameter->SetAutomationDelegate(AutomationDelegate());
        Parameters().AddParameter(std::move(parameter));
    }

    // The bypass goes in after the mirrored parameters so that theirs stay at their VST 2 indices:
    // with 128 of them it sits at position 128.
    std::string bypassID;
    GetMasterBypassParameter(&bypassID);
    if (!Parameters().GetParameter(bypassID))
    {
        auto bypass = std::make_unique<Parameter<bool>>(bypassID, "Master Bypass", false, BinaryTaperDelegate(),
                                                        BinaryDisplayDelegate("bypass", "on"), true);
        bypass->SetNumberOfSteps(2);
        bypass->SetType(ParameterType::kDiscrete);
        bypass->SetAutomationDelegate(AutomationDelegate());
        // Taken before the move empties the unique_ptr. Parameters() owns the object; this pointer
        // only watches it, for Render and UpdateParameterNormalizedValue.
        m_bypassParameter = bypass.get();
        Parameters().AddParameter(std::move(bypass));
    }
    return kSuccess;
}

Result VST2AAX_Parameters::UpdateParameterNormalizedValue(const std::string& id, double value, UpdateSource)
{
    ParameterBase* parameter = Parameters().GetParameter(id);
    if (!parameter) return kInvalidParameterID;
    parameter->UpdateNormalizedValue(value);
    Dispatcher().SetDirty(id);
    // The list holds the mirrored parameters at their VST 2 indices, then the
    // bypass: the bypass reaches the plug-in only through the render call.
    const int32_t position = Parameters().GetParameterIndex(id);
    // The value is read back from the parameter, so the plug-in gets what was stored there rather
    // than the raw argument.
    if (m_effect && parameter != m_bypassParameter && position < MirroredParameterCount())
        m_effect->setParameter(m_effect, position, static_cast<float>(parameter->GetNormalizedValue()));
    CountChange();
    return kSuccess;
}

Result VST2AAX_Parameters::ResetFieldData(int32_t fieldIndex, void* data, uint32_t size) const
{
    // Field 7 is the private data block from which the render callback recovers the instance. Only
    // the address is copied, with no reference taken, and a block smaller than a pointer is left
    // to the base class.
    if (fieldIndex == 7 && data && size >= sizeof(VST2AAX_Parameters*))
    {
        const VST2AAX_Parameters* self = this;
        std::memcpy(data, &self, sizeof self);
        return kSuccess;
    }
    return EffectParameters::ResetFieldData(fieldIndex, data, size);
}

intptr_t VST2AAX_Parameters::Automate(int32_t opcode, int32_t index, float value)
{
    // A change the plug-in reports while its own change is being forwarded
    // is the echo of the host's answer: ignored, so automation never loops.
    if (index < 0 || index >= MirroredParameterCount() || m_forwardingGuard != 0) return 0;
    std::string id;
    if (GetParameterIDFromIndex(index, &id) != kSuccess) return 0;
    // Setting the value can come back through setParameter, where the plug-in may report again;
    // that nested call finds the guard at 1 and returns at once.
    ++m_forwardingGuard;
    if (opcode == audioMasterAutomate) SetParameterNormalizedValue(id, value);
    else if (opcode == audioMasterBeginEdit) TouchParameter(id);
    else ReleaseParameter(id);
    --m_forwardingGuard;
    return 0;
}

void VST2AAX_Parameters::IOChanged()
{
    // The latency is read from initialDelay at this moment, so the plug-in must update the field
    // before it sends audioMasterIOChanged.
    if (Controller() && m_effect) Controller()->SetSignalLatency(m_effect->initialDelay);
}

void VST2AAX_Parameters::SizeWindow()
{
    if (m_gui) m_gui->DoResize();
}

bool VST2AAX_Parameters::HasProgramChunks() const { return m_effect && (m_effect->flags & effFlagsProgramChunks); }

Result VST2AAX_Parameters::GetNumberOfChunks(int32_t* count) const
{
    if (count) *count = HasProgramChunks() ? 2 : 1;
    return kSuccess;
}

Result VST2AAX_Parameters::GetChunkIDFromIndex(int32_t index, uint32_t* id) const
{
    // Index 0 is the base class's own chunk; index 1 is named by the plug-in's uniqueID, the key
    // by which the calls below pick out the plug-in's state.
    if (index == 0) return EffectParameters::GetChunkIDFromIndex(0, id);
    if (index == 1 && m_effect)
    {
        if (id) *id = static_cast<uint32_t>(m_effect->uniqueID);
        return kSuccess;
    }
    return kInvalidChunkIndex;
}

Result VST2AAX_Parameters::GetChunkSize(uint32_t id, uint32_t* size)
{
    if (m_effect && id == static_cast<uint32_t>(m_effect->uniqueID) && HasProgramChunks())
    {
        void* data = nullptr;
        const intptr_t length = Dispatch(m_effect, effGetChunk, 0, 0, &data);
        // Remembered for GetChunk, which compares its own length with this one and so needs this
        // call first. A negative answer counts as empty.
        m_plugInChunkSize = length > 0 ? static_cast<uint32_t>(length) : 0;
        if (size) *size = m_plugInChunkSize;
        return kSuccess;
    }
    return EffectParameters::GetChunkSize(id, size);
}

Result VST2AAX_Parameters::GetChunk(uint32_t id, Chunk* chunk)
{
    if (m_effect && id == static_cast<uint32_t>(m_effect->uniqueID) && HasProgramChunks())
    {
        if (!chunk) return kNullObject;
        void* data = nullptr;
        // The chunk is fetched afresh, and its length must still match. If the state has grown
        // since GetChunkSize, say from 100 to 120 bytes, the call fails rather than hand over data
        // of a size the host was not told.
        const intptr_t length = Dispatch(m_effect, effGetChunk, 0, 0, &data);
        if (length < 0 || static_cast<uint32_t>(length) != m_plugInChunkSize || (length > 0 && !data))
            return kIncorrectChunkSize;
        const auto* bytes = static_cast<const unsigned char*>(data);
        chunk->data.assign(bytes, bytes + length);
        chunk->name = "Plugin Chunk";
        return kSuccess;
    }
    return EffectParameters::GetChunk(id, chunk);
}

Result VST2AAX_Parameters::SetChunk(uint32_t id, const Chunk* chunk)
{
    if (!m_effect || id != static_cast<uint32_t>(m_effect->uniqueID)) return EffectParameters::SetChunk(id, chunk);
    if (!HasProgramChunks()) return kInvalidChunkID;
    if (!chunk) return kNullObject;
    // The plug-in may keep the pointer until the call returns: a copy of
    // its own, so the host's chunk is never handed out.
    std::vector<unsigned char> copy = chunk->data;
    // Index 0 means the whole bank, matching the 0 sent with effGetChunk.
    Dispatch(m_effect, effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data());
    return kSuccess;
}
