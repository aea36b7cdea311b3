#include "AudioEffectX.h"

#include "AEffEditor.h"

#include <cstdio>
#include <cstring>
#include <exception>

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : m_audioMaster(audioMaster)
{
    std::memset(&m_effect, 0, sizeof m_effect);
    m_effect.magic = kEffectMagic;
    m_effect.dispatcher = &DispatcherTrampoline;
    m_effect.process = &ProcessTrampoline;
    m_effect.setParameter = &SetParameterTrampoline;
    m_effect.getParameter = &GetParameterTrampoline;
    m_effect.numPrograms = numPrograms;
    m_effect.numParams = numParams;
    m_effect.numInputs = 1;
    m_effect.numOutputs = 2;
    m_effect.ioRatio = 1.0f;
    m_effect.object = this;
    m_effect.uniqueID = ('N' << 24) | ('o' << 16) | ('E' << 8) | 'f';
    m_effect.version = 1;
    m_effect.processReplacing = &ProcessReplacingTrampoline;
}

AudioEffectX::~AudioEffectX()
{
    // A host that still holds the record must not reach a dead object.
    m_effect.object = nullptr;
}

void AudioEffectX::setEditor(AEffEditor* editor)
{
    m_editor = editor;
}

void AudioEffectX::dispose()
{
    delete this;
}

void AudioEffectX::getProgramName(char* name)
{
    if (name) *name = '\0';
}

void AudioEffectX::getParameterLabel(int32_t, char* label)
{
    if (label) *label = '\0';
}

void AudioEffectX::getParameterDisplay(int32_t, char* text)
{
    if (text) *text = '\0';
}

void AudioEffectX::getParameterName(int32_t, char* text)
{
    if (text) *text = '\0';
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    return (m_effect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

void AudioEffectX::process(float** inputs, float** outputs, int32_t sampleFrames) noexcept
{
    processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffectX::SetFlag(int32_t flag, bool state)
{
    if (state)
        m_effect.flags |= flag;
    else
        m_effect.flags &= ~flag;
}

void AudioEffectX::CopyText(char* destination, const char* source, int size)
{
    if (!destination || size <= 0) return;
    if (!source) source = "";
    const size_t length = strnlen(source, static_cast<size_t>(size - 1));
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

void AudioEffectX::reportCurrentException() noexcept
{
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
    }
    catch (const char* text)
    {
        std::fprintf(stderr, "%s\n", text ? text : "");
    }
    catch (...)
    {
        std::fputs("Unknown exception\n", stderr);
    }
}

// --- Host calls -------------------------------------------------------------

intptr_t AudioEffectX::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const
{
    if (!m_audioMaster) return 0;
    return m_audioMaster(const_cast<AEffect*>(&m_effect), opcode, index, value, ptr, opt);
}

int32_t AudioEffectX::getMasterVersion() const
{
    const intptr_t version = callHost(audioMasterVersion);
    return version ? static_cast<int32_t>(version) : 1;
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter) const noexcept
{
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) const noexcept
{
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

int32_t AudioEffectX::getCurrentProcessLevel() const
{
    return static_cast<int32_t>(callHost(audioMasterGetCurrentProcessLevel));
}

bool AudioEffectX::sizeWindow(int32_t width, int32_t height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay() const
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::getHostVendorString(char* text) const
{
    if (text) *text = '\0';
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text) const
{
    if (text) *text = '\0';
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

int32_t AudioEffectX::getHostVendorVersion() const
{
    return static_cast<int32_t>(callHost(audioMasterGetVendorVersion));
}

intptr_t AudioEffectX::hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) const
{
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

intptr_t AudioEffectX::canHostDo(const char* text) const
{
    return callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text));
}

bool AudioEffectX::beginEdit(int32_t index) const
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

void AudioEffectX::setParameterAutomated(int32_t index, float value) const
{
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffectX::endEdit(int32_t index) const
{
    return callHost(audioMasterEndEdit, index) != 0;
}

// --- Trampolines --------------------------------------------------------------

AudioEffectX* AudioEffectX::ObjectOf(AEffect* effect)
{
    return effect ? static_cast<AudioEffectX*>(effect->object) : nullptr;
}

intptr_t AudioEffectX::DispatcherTrampoline(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                            float opt)
{
    AudioEffectX* self = ObjectOf(effect);
    if (!self) return 0;
    if (opcode == effClose)
    {
        try
        {
            self->close();
        }
        catch (...)
        {
            self->reportCurrentException();
        }
        // The host forgets the record whatever close() did.
        try
        {
            self->dispose();
        }
        catch (...)
        {
            std::fputs("Exception while deleting the plug-in\n", stderr);
        }
        return 1;
    }
    try
    {
        return self->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        self->reportCurrentException();
    }
    return 0;
}

void AudioEffectX::ProcessTrampoline(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames)
{
    if (AudioEffectX* self = ObjectOf(effect)) self->process(inputs, outputs, sampleFrames);
}

void AudioEffectX::ProcessReplacingTrampoline(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames)
{
    if (AudioEffectX* self = ObjectOf(effect)) self->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffectX::SetParameterTrampoline(AEffect* effect, int32_t index, float value)
{
    if (AudioEffectX* self = ObjectOf(effect)) self->setParameter(index, value);
}

float AudioEffectX::GetParameterTrampoline(AEffect* effect, int32_t index)
{
    AudioEffectX* self = ObjectOf(effect);
    return self ? self->getParameter(index) : 0.0f;
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case effOpen: open(); return 0;
    case effSetProgram: setProgram(static_cast<int32_t>(value)); return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName: setProgramName(text); return 0;
    case effGetProgramName: getProgramName(text); return 0;
    case effGetParamLabel: getParameterLabel(index, text); return 0;
    case effGetParamDisplay: getParameterDisplay(index, text); return 0;
    case effGetParamName: getParameterName(index, text); return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<int32_t>(value)); return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (m_editor) return m_editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        if (ptr) *static_cast<ERect**>(ptr) = nullptr;
        return 0;
    case effEditOpen: return m_editor && m_editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (m_editor) m_editor->close();
        return 0;
    case effEditIdle:
        if (m_editor) m_editor->idle();
        return 0;
    case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk: return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    case effProcessEvents: return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        return getProgramNameIndexed(static_cast<int32_t>(value), index, text) ? 1 : 0;
    case effGetInputProperties: return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties: return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effSetBypass: return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: return getEffectName(text) ? 1 : 0;
    case effGetVendorString: return getVendorString(text) ? 1 : 0;
    case effGetProductString: return getProductString(text) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case effCanDo: return text ? canDo(text) : 0;
    case effGetTailSize: return getTailSize();
    case effGetParameterProperties:
        return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion: return getVstVersion();
    case effGetMidiProgramName: return getMidiProgramName(index, ptr);
    case effGetCurrentMidiProgram: return getCurrentMidiProgram(index, ptr);
    case effGetMidiProgramCategory: return getMidiProgramCategory(index, ptr);
    case effHasMidiProgramsChanged: return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName: return getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    case effSetProcessPrecision: return setProcessPrecision(static_cast<int32_t>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels: return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
    default: return 0;
    }
}
