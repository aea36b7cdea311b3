#pragma once
// A small AAX host of our own for the tests, on our AAX model: it loads a
// plug-in bundle with dlopen and hands the adaptor the bundle's VST 2 entry
// (as a bundle's own AAX entry would), records the description, makes
// instances through the registered factories, builds their algorithm
// contexts from the described fields and runs render calls. Buffers, packets
// and contexts are made up front, so a render call under ScopedRealtimeCheck
// checks only the adaptor and the plug-in.

#include "AAXDescription.h"
#include "AAXGUI.h"
#include "AAXParameters.h"
#include "VST2Interface.h"

#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace TorvaTest {

using VSTEntry = AEffect* (*)(audioMasterCallback);
using DescribeEntry = AAXPort::Result (*)(AAXPort::EffectCollection*);
using SetEntry = void (*)(VSTEntry);

// The host's automation: every request recorded; a set request is answered
// with the host's update of the parameter, as hosts do.
class RecordingAutomation final : public AAXPort::IAutomationDelegate
{
public:
    struct Request
    {
        char kind; // 's' set, 't' touch, 'r' release
        std::string id;
        double value;
    };
    AAXPort::Result PostSetValueRequest(const std::string& id, double normalized) override;
    AAXPort::Result PostTouchRequest(const std::string& id) override;
    AAXPort::Result PostReleaseRequest(const std::string& id) override;

    AAXPort::EffectParameters* answering = nullptr;
    bool answerSets = true;
    std::vector<Request> requests;
};

class TestController final : public AAXPort::IController
{
public:
    AAXPort::Result GetSampleRate(float* rate) const override;
    AAXPort::Result SetSignalLatency(int32_t samples) override;

    float sampleRate = 48000.0f;
    std::vector<int32_t> latencies;
};

// A view container whose native view is the given window id.
class TestViewContainer final : public AAXPort::IViewContainer
{
public:
    TestViewContainer(int32_t type, uintptr_t window) : m_type(type), m_window(window) {}
    int32_t GetType() const override { return m_type; }
    void* GetPtr() const override { return reinterpret_cast<void*>(m_window); }
    AAXPort::Result SetViewSize(const AAXPort::ViewSize& size) override;

    std::vector<AAXPort::ViewSize> sizes;

private:
    int32_t m_type;
    uintptr_t m_window;
};

// The host's view on a display: a mapped top-level X window that the
// container carries as type 1 and resizes when the GUI asks for a size.
class TestX11ViewContainer final : public AAXPort::IViewContainer
{
public:
    TestX11ViewContainer(_XDisplay* display, int width, int height);
    ~TestX11ViewContainer() override;
    TestX11ViewContainer(const TestX11ViewContainer&) = delete;
    TestX11ViewContainer& operator=(const TestX11ViewContainer&) = delete;

    int32_t GetType() const override { return AAXPort::kViewContainerTypeX11Window; }
    void* GetPtr() const override { return reinterpret_cast<void*>(m_window); }
    AAXPort::Result SetViewSize(const AAXPort::ViewSize& size) override;
    unsigned long XWindow() const { return m_window; }

    std::vector<AAXPort::ViewSize> sizes;

private:
    _XDisplay* m_display;
    unsigned long m_window = 0;
};

class AAXTestInstance;

class AAXTestHost
{
public:
    AAXTestHost() = default;
    ~AAXTestHost();
    AAXTestHost(const AAXTestHost&) = delete;
    AAXTestHost& operator=(const AAXTestHost&) = delete;

    // dlopen (kept mapped) and the bundle's VSTPluginMain; false with the
    // loader's text in error.
    bool Load(const std::string& path, std::string* error = nullptr);
    VSTEntry Entry() const { return m_entry; }

    // Hands the adaptor the entry (a loaded bundle's, or the given one) and
    // asks for the description.
    AAXPort::Result Describe(SetEntry setEntry, DescribeEntry describe, VSTEntry entry = nullptr);
    AAXPort::EffectCollection& Collection() { return *m_collection; }
    // The one effect described; null when none was.
    const AAXPort::EffectDescriptor* Effect() const;
    const std::string& EffectID() const { return m_effectID; }

    // A new instance of the described effect, initialised with its controller.
    std::unique_ptr<AAXTestInstance> NewInstance(float sampleRate = 48000.0f);

private:
    void* m_library = nullptr;
    VSTEntry m_entry = nullptr;
    std::unique_ptr<AAXPort::EffectCollection> m_collection = std::make_unique<AAXPort::EffectCollection>();
    std::string m_effectID;
};

class AAXTestInstance : private AAXPort::IGUIHost
{
public:
    static constexpr int kMaxFrames = 4096;
    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxPackets = 4096;

    AAXTestInstance(const AAXPort::EffectDescriptor& effect, float sampleRate);
    ~AAXTestInstance() override;
    AAXTestInstance(const AAXTestInstance&) = delete;
    AAXTestInstance& operator=(const AAXTestInstance&) = delete;

    AAXPort::EffectParameters* Parameters() const { return m_parameters; }
    AAXPort::Result InitResult() const { return m_initResult; }
    RecordingAutomation& Automation() { return m_automation; }
    TestController& Controller() { return m_controller; }

    int InputChannels() const { return m_inputChannels; }
    int OutputChannels() const { return m_outputChannels; }
    float* Input(int channel) { return m_inputs[channel]; }
    float* Output(int channel) { return m_outputs[channel]; }
    // Input c and output c share one buffer, for the channels given.
    void ShareInputAndOutput(int channels);
    void FillOutputs(float value) noexcept;
    bool OutputsAreSilent(int channels, int32_t frames) const noexcept;

    // Packets of the next render call.
    void ClearPackets() noexcept { m_stream.bufferSize = 0; }
    bool AddPacket(uint32_t timestamp, unsigned char status, unsigned char data1, unsigned char data2,
                   bool immediate = false) noexcept;
    // The transport of the next render calls; HasTransport(false): none.
    AAXPort::Transport& Transport() { return m_transport; }
    void HasTransport(bool has) { m_transportNode.transport = has ? &m_transport : nullptr; }
    void SetClock(int64_t clock) { m_clock = clock; }

    // Audio thread: one render call of this instance's context.
    void Render(int32_t frames) noexcept;
    // Audio thread: one render call over several instances' contexts, first to last.
    static void RenderAll(const std::vector<AAXTestInstance*>& instances, int32_t frames) noexcept;

    // The GUI through the registered factory, initialised with this instance;
    // null when the effect registered none.
    std::unique_ptr<AAXPort::EffectGUI> NewGUI(AAXPort::Result* result = nullptr);

private:
    AAXPort::EffectParameters* QueryEffectParameters() override { return m_parameters; }

    AAXPort::ProcessProc m_proc = nullptr;
    AAXPort::FactoryProc m_guiFactory = nullptr;
    AAXPort::EffectParameters* m_parameters = nullptr;
    AAXPort::Result m_initResult = AAXPort::kNotInitialized;
    RecordingAutomation m_automation;
    TestController m_controller;
    int m_inputChannels = 0;
    int m_outputChannels = 0;
    std::vector<float> m_storage;
    float* m_inputs[kMaxChannels] {};
    float* m_outputs[kMaxChannels] {};
    int32_t m_bufferLength = 0;
    float m_sampleRate = 48000.0f;
    int64_t m_clock = 0;
    std::vector<AAXPort::MIDIPacket> m_packets;
    AAXPort::MIDIStream m_stream {};
    AAXPort::MIDINode m_midiNode {};
    AAXPort::Transport m_transport {};
    AAXPort::TransportNode m_transportNode {};
    std::vector<std::vector<unsigned char>> m_privateData;
    AAXPort::AlgorithmContext m_context {};
};

} // namespace TorvaTest
