#pragma once
// The adaptor that offers a VST 2 plug-in to AAX hosts without knowing what
// the plug-in is: it asks a VST 2 instance for its names, pins, flags and
// capabilities and describes it (GetEffectDescriptions), drives one VST 2
// instance per AAX instance (VST2AAX_Parameters, the render callback) and
// shows the plug-in's own editor in the host's view (VST2AAX_GUI).

#include "AAXDescription.h"
#include "AAXGUI.h"
#include "AAXParameters.h"
#include "VST2Interface.h"

#include <string>
#include <vector>

using VSTPluginMainProc = AEffect* (*)(audioMasterCallback host);

// The one seam between the adaptor and its plug-in: the entry that makes a
// VST 2 instance. A bundle sets its own VSTPluginMain before a host asks for
// anything; the tests set the entry they find in a built bundle. Main thread.
void VST2AAX_SetPlugInEntry(VSTPluginMainProc entry);
VSTPluginMainProc VST2AAX_GetPlugInEntry();

// The host callback of every instance the adaptor makes. Any thread: the
// plug-in asks for the time on the audio thread; everything else comes on
// the main thread.
intptr_t audioMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

AAXPort::Result GetEffectDescriptions(AAXPort::EffectCollection* collection);
AAXPort::Result VST2AAX_GetPlugInDescription(AAXPort::EffectDescriptor* descriptor, AEffect* effect);
void DescribeAlgComponent(uint32_t stemFormat, AAXPort::ComponentDescriptor* component, AEffect* effect,
                          bool lacksEditor, int32_t auxiliaryCount);

// The parameter identifier of VST 2 parameter `index`: "ctl" and the byte
// 48 + index (modulo 256); the byte 0 ends the identifier after "ctl".
std::string VST2AAX_ParameterID(int32_t index);

using SVST2AAX_Alg_Context = AAXPort::AlgorithmContext;

// Audio thread: feeds each context's VST 2 instance its block size, time
// info, MIDI and bypass, and runs it. Allocates nothing, takes no lock.
void VST2AAX_AlgorithmProcessFunction(SVST2AAX_Alg_Context* const* first, SVST2AAX_Alg_Context* const* last) noexcept;

// The display texts of one VST 2 parameter: the plug-in's own text of its
// current value (the value asked for is not used).
template <typename T>
class VST2AAX_DisplayDelegate;

template <>
class VST2AAX_DisplayDelegate<float> final : public AAXPort::DisplayDelegate<float>
{
public:
    VST2AAX_DisplayDelegate(AEffect* effect, int32_t index) : m_effect(effect), m_index(index) {}
    bool ValueToString(float value, std::string* text) const override;
    bool ValueToString(float value, int32_t maxChars, std::string* text) const override;
    bool StringToValue(const std::string& text, float* value) const override;
    std::unique_ptr<AAXPort::DisplayDelegate<float>> Clone() const override
    {
        return std::make_unique<VST2AAX_DisplayDelegate>(m_effect, m_index);
    }

private:
    AEffect* m_effect;
    int32_t m_index;
};

class VST2AAX_GUI;

class VST2AAX_Parameters final : public AAXPort::EffectParameters
{
public:
    static constexpr int32_t kMaxEvents = 1024;
    static constexpr int32_t kInitialBlockSize = 2048;
    // Identifiers repeat from this index on: those parameters are not mirrored.
    static constexpr int32_t kMaxMirroredParameters = 256;

    // The factory the description registers.
    static AAXPort::EffectParameters* Create();

    VST2AAX_Parameters();
    ~VST2AAX_Parameters() override;

    AAXPort::Result EffectInit() override;
    AAXPort::Result UpdateParameterNormalizedValue(const std::string& id, double value,
                                                   AAXPort::UpdateSource source) override;
    AAXPort::Result ResetFieldData(int32_t fieldIndex, void* data, uint32_t size) const override;

    AAXPort::Result GetNumberOfChunks(int32_t* count) const override;
    AAXPort::Result GetChunkIDFromIndex(int32_t index, uint32_t* id) const override;
    AAXPort::Result GetChunkSize(uint32_t id, uint32_t* size) override;
    AAXPort::Result GetChunk(uint32_t id, AAXPort::Chunk* chunk) override;
    AAXPort::Result SetChunk(uint32_t id, const AAXPort::Chunk* chunk) override;

    AEffect* Effect() const { return m_effect; }
    void SetGUI(VST2AAX_GUI* gui) { m_gui = gui; }
    VST2AAX_GUI* GUI() const { return m_gui; }

    // Audio thread: one context's render call.
    void Render(SVST2AAX_Alg_Context& context) noexcept;

    // audioMaster's answers that need the instance. The time info: any
    // thread (the plug-in reads it during its block).
    intptr_t Automate(int32_t opcode, int32_t index, float value);
    VstTimeInfo* TimeInfo() noexcept { return &m_timeInfo; }
    void IOChanged();
    void SizeWindow();

private:
    bool HasProgramChunks() const;
    VstEvents* EventList() noexcept { return reinterpret_cast<VstEvents*>(m_eventList.data()); }
    int32_t MirroredParameterCount() const;

    AEffect* m_effect = nullptr;
    VST2AAX_GUI* m_gui = nullptr;
    VstTimeInfo m_timeInfo {};
    std::vector<VstMidiEvent> m_eventRecords;
    std::vector<unsigned char> m_eventList; // a VstEvents with kMaxEvents pointers
    bool m_canBypass = false;
    bool m_lastBypass = false;
    bool m_receivesEvents = false;
    AAXPort::Parameter<bool>* m_bypassParameter = nullptr;
    int32_t m_blockSize = kInitialBlockSize;
    int m_forwardingGuard = 0;
    uint32_t m_plugInChunkSize = 0;
};

class VST2AAX_GUI final : public AAXPort::EffectGUI
{
public:
    // The factory the description registers.
    static AAXPort::EffectGUI* Create();

    VST2AAX_GUI() = default;
    ~VST2AAX_GUI() override;
    VST2AAX_GUI(const VST2AAX_GUI&) = delete;
    VST2AAX_GUI& operator=(const VST2AAX_GUI&) = delete;

    AAXPort::Result Initialize(AAXPort::IGUIHost* host) override;
    AAXPort::Result Uninitialize() override;
    AAXPort::Result SetViewContainer(AAXPort::IViewContainer* container) override;
    AAXPort::Result GetViewSize(AAXPort::ViewSize* size) const override;
    AAXPort::Result Draw(const AAXPort::Rect* rectangle) override;
    AAXPort::Result TimerWakeup() override;
    AAXPort::Result SetControlHighlightInfo(const std::string& id, bool highlighted, int32_t colour) override;
    AAXPort::Result NotificationReceived(uint32_t, const void*, uint32_t) override { return AAXPort::kSuccess; }
    AAXPort::Result ParameterUpdated(const std::string&) override { return AAXPort::kSuccess; }
    AAXPort::Result GetCustomLabel(const std::string&, std::string*) const override { return AAXPort::kNullObject; }

    // The plug-in asked for its window to be resized.
    void DoResize();

private:
    void CreateViewContainer();
    void CreateEffectView(void* view);
    void CloseEditor();

    AEffect* m_effect = nullptr;
    void* m_view = nullptr;
    VST2AAX_Parameters* m_parameters = nullptr;
    AAXPort::IViewContainer* m_viewContainer = nullptr;
};

// The VST 2 rectangle of a host rectangle: top, left, top + height,
// left + width, truncated to 16 bits.
ERect VST2AAX_HostRectToVST(const AAXPort::Rect& rectangle);
