#pragma once
// The plug-in side of the VST 2 interface: one C++ object per instance behind
// one AEffect record. Static trampolines cast the record back to the object
// and call its virtual operations; wrappers make the plug-in's calls to the
// host. Nothing leaves a trampoline as an exception: it is reported and the
// call answers 0.

#include "VST2Interface.h"

class AEffEditor;

class AudioEffectX
{
public:
    // Main thread. numPrograms and numParams go into the record as they are.
    AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffectX();
    AudioEffectX(const AudioEffectX&) = delete;
    AudioEffectX& operator=(const AudioEffectX&) = delete;

    AEffect* getAeffect() { return &m_effect; }
    audioMasterCallback getAudioMaster() const { return m_audioMaster; }

    // The editor is not owned here; the subclass decides its life.
    void setEditor(AEffEditor* editor);
    AEffEditor* getEditor() const { return m_editor; }

    // Record set-up, main thread, before the host reads the record.
    void setNumInputs(int32_t inputs) { m_effect.numInputs = inputs; }
    void setNumOutputs(int32_t outputs) { m_effect.numOutputs = outputs; }
    void setUniqueID(int32_t id) { m_effect.uniqueID = id; }
    void setInitialDelay(int32_t delay) { m_effect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { SetFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { SetFlag(effFlagsProgramChunks, state); }
    void isSynth(bool state = true) { SetFlag(effFlagsIsSynth, state); }
    void hasEditor(bool state = true) { SetFlag(effFlagsHasEditor, state); }
    float getSampleRate() const { return m_sampleRate; }
    int32_t getBlockSize() const { return m_blockSize; }

    // --- Called by the host through the dispatcher (main thread unless said).
    virtual void open() {}
    virtual void close() {}
    // Default: `delete this`. Called once, after close(), by the close opcode.
    virtual void dispose();
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float sampleRate) { m_sampleRate = sampleRate; }
    virtual void setBlockSize(int32_t blockSize) { m_blockSize = blockSize; }
    virtual void setProgram(int32_t) {}
    virtual int32_t getProgram() { return 0; }
    virtual void setProgramName(char*) {}
    virtual void getProgramName(char* name);
    virtual bool getProgramNameIndexed(int32_t, int32_t, char*) { return false; }
    virtual void getParameterLabel(int32_t, char* label);
    virtual void getParameterDisplay(int32_t, char* text);
    virtual void getParameterName(int32_t, char* text);
    virtual bool canParameterBeAutomated(int32_t) { return false; }
    virtual bool getParameterProperties(int32_t, VstParameterProperties*) { return false; }
    virtual int32_t getChunk(void**, bool) { return 0; }
    virtual int32_t setChunk(void*, int32_t, bool) { return 0; }
    // Audio thread, just before the block the events belong to.
    virtual int32_t processEvents(VstEvents*) noexcept { return 0; }
    virtual bool getInputProperties(int32_t, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(int32_t, VstPinProperties*) { return false; }
    virtual VstPlugCategory getPlugCategory();
    virtual bool setBypass(bool) { return false; }
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t, intptr_t, void*, float) { return 0; }
    // 1 yes, -1 no, 0 unknown.
    virtual intptr_t canDo(char*) { return 0; }
    virtual int32_t getTailSize() { return 0; }
    virtual int32_t getVstVersion() { return 2400; }
    virtual int32_t getMidiProgramName(int32_t, void*) { return 0; }
    virtual int32_t getCurrentMidiProgram(int32_t, void*) { return 0; }
    virtual int32_t getMidiProgramCategory(int32_t, void*) { return 0; }
    virtual bool hasMidiProgramsChanged(int32_t) { return false; }
    virtual bool getMidiKeyName(int32_t, MidiKeyName*) { return false; }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    // Only 32-bit processing is offered.
    virtual bool setProcessPrecision(int32_t precision) { return precision == kVstProcessPrecision32; }
    virtual int32_t getNumMidiInputChannels() { return 0; }
    virtual int32_t getNumMidiOutputChannels() { return 0; }

    // Audio thread.
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept = 0;
    // Audio thread; the older accumulating form; default runs processReplacing.
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames) noexcept;
    // Any thread (hosts call them from the audio thread too).
    virtual void setParameter(int32_t, float) noexcept {}
    virtual float getParameter(int32_t) noexcept { return 0.0f; }

    // --- Calls to the host; each answers 0 without a host callback.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;
    int32_t getMasterVersion() const;
    // Audio thread allowed: the host answers from its own storage.
    VstTimeInfo* getTimeInfo(int32_t filter) const noexcept;
    bool sendVstEventsToHost(VstEvents* events) const noexcept;
    int32_t getCurrentProcessLevel() const;
    bool sizeWindow(int32_t width, int32_t height);
    // The host shows the parameters' names and values anew.
    bool updateDisplay() const;
    bool getHostVendorString(char* text) const;
    bool getHostProductString(char* text) const;
    int32_t getHostVendorVersion() const;
    intptr_t hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) const;
    intptr_t canHostDo(const char* text) const;
    bool beginEdit(int32_t index) const;
    void setParameterAutomated(int32_t index, float value) const;
    bool endEdit(int32_t index) const;

    // Texts handed to the host: at most size - 1 bytes, always terminated.
    static void CopyText(char* destination, const char* source, int size);

protected:
    // Called inside the catch block of a trampoline: reports the exception
    // being handled. Default: its text on standard error.
    virtual void reportCurrentException() noexcept;

    // The dispatcher entry of the record, and the switch behind it.
    static intptr_t DispatcherTrampoline(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                         float opt);
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

private:
    static void ProcessTrampoline(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
    static void ProcessReplacingTrampoline(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
    static void SetParameterTrampoline(AEffect* effect, int32_t index, float value);
    static float GetParameterTrampoline(AEffect* effect, int32_t index);
    static AudioEffectX* ObjectOf(AEffect* effect);

    void SetFlag(int32_t flag, bool state);

    AEffect m_effect;
    audioMasterCallback m_audioMaster;
    AEffEditor* m_editor = nullptr;
    float m_sampleRate = 44100.0f;
    int32_t m_blockSize = 1024;
};
