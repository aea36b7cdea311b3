/*
 * Plays the host for a plug-in under test, from opening the bundle to rendering and showing its
 * GUI. Load supplies the entry unless Describe is given one, and Describe has to register an
 * effect with a component before NewInstance returns anything but null. An instance wires its
 * context once, with pointers into its own members, so later changes to packets, clock or
 * transport reach the next render call without rebuilding. What the plug-in asks of the host is
 * kept in public lists that tests read afterwards.
 */
#include "AAXTestHost.h"

#include <X11/Xlib.h>
#include <cstring>
#include <dlfcn.h>

namespace TorvaTest {

using namespace AAXPort;

Result RecordingAutomation::PostSetValueRequest(const std::string& id, double normalized)
{
    // Recorded before the answer, so a request made from within the update below is listed after
    // this one.
    requests.push_back({'s', id, normalized});
    if (answering && answerSets) answering->UpdateParameterNormalizedValue(id, normalized, UpdateSource::kHost);
    return kSuccess;
}

Result RecordingAutomation::PostTouchRequest(const std::string& id)
{
    requests.push_back({'t', id, 0.0});
    return kSuccess;
}

Result RecordingAutomation::PostReleaseRequest(const std::string& id)
{
    requests.push_back({'r', id, 0.0});
    return kSuccess;
}

Result TestController::GetSampleRate(float* rate) const
{
    if (!rate) return kNullObject;
    *rate = sampleRate;
    return kSuccess;
}

Result TestController::SetSignalLatency(int32_t samples)
{
    // Appended, not replaced: the last element is the latency in force, and the size tells how
    // often it was reported.
    latencies.push_back(samples);
    return kSuccess;
}

Result TestViewContainer::SetViewSize(const ViewSize& size)
{
    sizes.push_back(size);
    return kSuccess;
}

TestX11ViewContainer::TestX11ViewContainer(Display* display, int width, int height) : m_display(display)
{
    XSetWindowAttributes attributes {};
    // Keeps the window manager out, so the window is mapped directly at the size asked for.
    attributes.override_redirect = True;
    attributes.background_pixel = 0x404040;
    // Without this mask no MapNotify reaches this client, and the wait below would not end.
    attributes.event_mask = StructureNotifyMask;
    m_window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapWindow(display, m_window);
    // XWindowEvent sends the buffered requests and blocks. Other structure events are dropped
    // until the window is mapped, so a GUI can be put into it as soon as the constructor returns.
    XEvent event;
    do
        XWindowEvent(display, m_window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
}

TestX11ViewContainer::~TestX11ViewContainer()
{
    XDestroyWindow(m_display, m_window);
    // Waits until the server has handled the destruction, so an error it causes shows up here and
    // not in a later test. The display must still be open.
    XSync(m_display, False);
}

Result TestX11ViewContainer::SetViewSize(const ViewSize& size)
{
    // Recorded before the size is checked, so a request that is not applied, such as 0.5 by 100,
    // is listed too. Fractions are cut: 640.9 becomes 640.
    sizes.push_back(size);
    if (size.horz < 1.0f || size.vert < 1.0f) return kSuccess; // X has no empty windows
    XResizeWindow(m_display, m_window, static_cast<unsigned>(size.horz), static_cast<unsigned>(size.vert));
    XFlush(m_display);
    return kSuccess;
}

AAXTestHost::~AAXTestHost()
{
    // Kept mapped, as a host that never unloads its plug-ins: instances made
    // from the bundle may still be closing their process-wide state.
    if (m_library) dlclose(m_library);
}

bool AAXTestHost::Load(const std::string& path, std::string* error)
{
    // RTLD_NOW makes a missing symbol fail here and not at the first call. RTLD_NODELETE keeps the
    // code mapped after the destructor's dlclose.
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_library)
    {
        if (error) *error = dlerror();
        return false;
    }
    m_entry = reinterpret_cast<VSTEntry>(dlsym(m_library, "VSTPluginMain"));
    if (!m_entry && error) *error = "no VSTPluginMain in " + path;
    return m_entry != nullptr;
}

Result AAXTestHost::Describe(SetEntry setEntry, DescribeEntry describe, VSTEntry entry)
{
    setEntry(entry ? entry : m_entry);
    // A new collection each time, so effects of an earlier Describe do not mix with these. The ID
    // is taken even when describe fails, and is empty if nothing was registered.
    m_collection = std::make_unique<EffectCollection>();
    const Result result = describe(m_collection.get());
    m_effectID = m_collection->Effects().empty() ? std::string() : m_collection->Effects().begin()->first;
    return result;
}

const EffectDescriptor* AAXTestHost::Effect() const
{
    return m_collection->Effects().empty() ? nullptr : m_collection->Effects().begin()->second;
}

std::unique_ptr<AAXTestInstance> AAXTestHost::NewInstance(float sampleRate)
{
    const EffectDescriptor* effect = Effect();
    // The instance's constructor takes the first component unchecked, so an effect without one has
    // to stop here.
    if (!effect || effect->Components().empty()) return nullptr;
    return std::make_unique<AAXTestInstance>(*effect, sampleRate);
}

AAXTestInstance::AAXTestInstance(const EffectDescriptor& effect, float sampleRate)
    : m_storage(static_cast<size_t>(2 * kMaxChannels * kMaxFrames), 0.0f), m_packets(kMaxPackets)
{
    m_sampleRate = sampleRate;
    m_controller.sampleRate = sampleRate;
    for (int c = 0; c < kMaxChannels; ++c)
    {
        // One block of 2 * 64 * 4096 floats, inputs first: input 1 starts at 4096, output 0 at 64
        // * 4096 = 262144.
        m_inputs[c] = m_storage.data() + static_cast<size_t>(c) * kMaxFrames;
        m_outputs[c] = m_storage.data() + static_cast<size_t>(kMaxChannels + c) * kMaxFrames;
    }
    const ComponentDescriptor& component = effect.Components().front();
    m_proc = component.Proc();
    m_guiFactory = effect.ProcPtr(kProcPtrEffectGUI);
    int64_t stem = 0;
    if (component.ProcProperties() && component.ProcProperties()->GetProperty(kPropertyInputStemFormat, &stem))
        m_inputChannels = StemChannels(static_cast<uint32_t>(stem));
    if (component.ProcProperties() && component.ProcProperties()->GetProperty(kPropertyOutputStemFormat, &stem))
        m_outputChannels = StemChannels(static_cast<uint32_t>(stem));

    using ParametersFactory = EffectParameters* (*)();
    if (FactoryProc factory = effect.ProcPtr(kProcPtrEffectParameters))
        m_parameters = reinterpret_cast<ParametersFactory>(factory)();
    // Set before Initialize, so a set request made during initialisation is already answered.
    // Without a parameters factory this stays null and InitResult stays kNotInitialized.
    m_automation.answering = m_parameters;
    if (m_parameters) m_initResult = m_parameters->Initialize(&m_controller, &m_automation);

    // The context, field by field as the component declared it.
    m_stream.buffer = m_packets.data();
    m_midiNode.stream = &m_stream;
    m_transport.tempo = 120.0;
    m_transport.meterNumerator = 4;
    m_transport.meterDenominator = 4;
    m_transportNode.transport = &m_transport;
    // The context is also addressed as an array of pointers, so its members must stay
    // pointer-sized and in field index order.
    void** slots = reinterpret_cast<void**>(&m_context);
    for (const FieldDescription& field : component.Fields())
    {
        if (field.index < 0 || field.index >= kAlgorithmFieldCount) continue;
        switch (field.kind)
        {
        case FieldDescription::Kind::kAudioInput: m_context.inputs = m_inputs; break;
        case FieldDescription::Kind::kAudioOutput: m_context.outputs = m_outputs; break;
        // Added to the main stem read above: a main stem of 2 channels and an auxiliary one of 1
        // give 3 outputs.
        case FieldDescription::Kind::kAuxOutputStem: m_outputChannels += StemChannels(field.stemFormat); break;
        case FieldDescription::Kind::kAudioBufferLength: m_context.bufferLength = &m_bufferLength; break;
        case FieldDescription::Kind::kSampleRate: m_context.sampleRate = &m_sampleRate; break;
        case FieldDescription::Kind::kClock: m_context.clock = &m_clock; break;
        case FieldDescription::Kind::kMIDINode:
            // All MIDI nodes that are not transport nodes share one stream, so each sees the same
            // packets.
            slots[field.index] = field.nodeType == kMIDINodeTransport ? static_cast<void*>(&m_transportNode)
                                                                      : static_cast<void*>(&m_midiNode);
            break;
        case FieldDescription::Kind::kPrivateData:
            // Filled with a non-zero byte, so data that ResetFieldData leaves unset does not pass
            // for zeros. Growth of the outer vector moves the inner ones without moving their
            // bytes, so slots set earlier stay valid.
            m_privateData.emplace_back(field.dataSize, 0xAB);
            if (m_parameters) m_parameters->ResetFieldData(field.index, m_privateData.back().data(), field.dataSize);
            slots[field.index] = m_privateData.back().data();
            break;
        }
    }
}

AAXTestInstance::~AAXTestInstance()
{
    // Gives back the factory's reference while the controller, automation and private data still
    // exist; members are destroyed after this body.
    if (m_parameters) m_parameters->ReleaseReference();
}

void AAXTestInstance::ShareInputAndOutput(int channels)
{
    // The context points at m_inputs itself, so the next render call sees the change. From then on
    // FillOutputs also overwrites these inputs.
    for (int c = 0; c < channels && c < kMaxChannels; ++c) m_inputs[c] = m_outputs[c];
}

void AAXTestInstance::FillOutputs(float value) noexcept
{
    // Fills all 4096 frames, so samples past the rendered length keep the value unless something
    // writes there.
    for (int c = 0; c < kMaxChannels; ++c)
        for (int i = 0; i < kMaxFrames; ++i) m_outputs[c][i] = value;
}

bool AAXTestInstance::OutputsAreSilent(int channels, int32_t frames) const noexcept
{
    // The caller keeps channels within 64 and frames within 4096. Negative zero counts as silent,
    // NaN does not.
    for (int c = 0; c < channels; ++c)
        for (int32_t i = 0; i < frames; ++i)
            if (m_outputs[c][i] != 0.0f) return false;
    return true;
}

bool AAXTestInstance::AddPacket(uint32_t timestamp, unsigned char status, unsigned char data1, unsigned char data2,
                                bool immediate) noexcept
{
    // Packets pile up until ClearPackets, as rendering does not remove them. A full list refuses
    // the packet and stays unchanged.
    if (m_stream.bufferSize >= static_cast<uint32_t>(kMaxPackets)) return false;
    MIDIPacket& packet = m_packets[m_stream.bufferSize++];
    packet = {};
    packet.timestamp = timestamp;
    // Program change and channel pressure are two bytes long: 0xC3 masks to 0xC0 and gives 2,
    // while 0x90 gives 3.
    packet.length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    packet.data[0] = status;
    packet.data[1] = data1;
    packet.data[2] = data2;
    packet.isImmediate = immediate;
    return true;
}

void AAXTestInstance::Render(int32_t frames) noexcept
{
    m_bufferLength = frames;
    // The proc takes a range: the first context pointer and one past the last. frames must not
    // exceed kMaxFrames, the size of each channel buffer.
    AlgorithmContext* contexts[] = {&m_context};
    if (m_proc) m_proc(contexts, contexts + 1);
}

void AAXTestInstance::RenderAll(const std::vector<AAXTestInstance*>& instances, int32_t frames) noexcept
{
    // A fixed array keeps the call off the heap. Instances after the sixteenth are not rendered.
    constexpr size_t kMaxInstances = 16;
    AlgorithmContext* contexts[kMaxInstances] {};
    size_t count = 0;
    for (AAXTestInstance* instance : instances)
        if (count < kMaxInstances)
        {
            instance->m_bufferLength = frames;
            contexts[count++] = &instance->m_context;
        }
    // The first instance's proc runs all the contexts, so the instances must come from the same
    // effect. Testing count first keeps front() off an empty list.
    if (count && instances.front()->m_proc) instances.front()->m_proc(contexts, contexts + count);
}

std::unique_ptr<EffectGUI> AAXTestInstance::NewGUI(Result* result)
{
    if (!m_guiFactory) return nullptr;
    using GUIFactory = EffectGUI* (*)();
    std::unique_ptr<EffectGUI> gui(reinterpret_cast<GUIFactory>(m_guiFactory)());
    // The GUI gets this instance as its host and so must be destroyed before it. It is returned
    // even if Initialize fails, which only result tells.
    const Result initialized = gui->Initialize(this);
    if (result) *result = initialized;
    return gui;
}

} // namespace TorvaTest
