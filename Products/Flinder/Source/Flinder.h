#pragma once
// The sender plug-in: an effect that passes its stereo input to its output
// unchanged and pushes the same input into the exchange under its producer's
// name, so that instruments in the same host process can record it. Its
// state is only that name.

#include "ConduvelProducerUser.h"
#include "SynthBase.h"
#include "VData.h"

class Editor;

class Flinder : public SynthBase, public ConduvelProducerUser
{
public:
    V_DECLARE_CLASS(Flinder)

    static constexpr const char* kName = "Flinder2";
    static constexpr const char* kVendor = "Vendrasil";
    static constexpr const char* kNameAttribute = "cdvlName";
    // nanoseconds, musical position, tempo, bars and time signature
    static constexpr int32_t kTimeInfoRequest = 0x2f00;

    // Attaches to the exchange at once; without it only passes audio through
    // (the failure goes to standard error). Main thread.
    explicit Flinder(audioMasterCallback audioMaster);
    ~Flinder() override;

    // Input to output bit for bit, a resync when the transport starts, then
    // the push. Audio thread: no lock, no allocation.
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;

    // Main thread from here on.
    void setBlockSize(int32_t blockSize) override;
    void setSampleRate(float sampleRate) override;
    void resume() override;

    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }
    bool getInputProperties(int32_t index, VstPinProperties* properties) override;
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    bool getParameterProperties(int32_t index, VstParameterProperties* properties) override;
    bool canParameterBeAutomated(int32_t) override { return false; }
    float getParameter(int32_t) noexcept override { return 0.0f; }
    void setParameter(int32_t, float) noexcept override {}
    intptr_t canDo(char* text) override;

    // The XML text of the tree "root" with the producer's name; the bytes stay
    // ours until the next chunk call. 0 when the tree cannot be written.
    int32_t getChunk(void** data, bool isPreset) override;
    // Takes the name of such a text (duplicates allowed); a damaged text keeps
    // the current name. Answers the length.
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;

    Editor* GetFlinderEditor() const noexcept { return m_flinderEditor; }

private:
    Editor* m_flinderEditor = nullptr;
    VFoundation::VObjectRef<VFoundation::VData> m_chunk;
};
