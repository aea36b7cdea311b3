// The layer panel of pad 1 on the instrument made in process, hosted in the
// pad and layer page, layers 1 and 2 holding files sox wrote: its tick with
// nothing playing (at most 50 us, no allocation) and while the shown file
// plays with every ring moving (at most 0.3 ms); the full refresh of a layer
// change (SetID, at most 3 ms); every parameter read again
// (DoUpdateAllLayerParameters, at most 1 ms); one knob drag step with its
// message, the echo and the knob's redraw (at most 0.3 ms); and loading the
// panel with its parameter column (at most 40 ms).
#include "AllocationCounter.h"
#include "AllocationManager.h"
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "AudioFileMarkers.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "Editor.h"
#include "EngineState.h"
#include "GraphicsContextQuartz.h"
#include "HostedInstrument.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "LayerPanel.h"
#include "LayerWaveDisplay.h"
#include "MessagePort.h"
#include "OffscreenGraphicsContext.h"
#include "PadInspector.h"
#include "PadState.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr const char* kFolder = "/tmp/torva-layer-panel-bench-files";

// A sine of that many seconds at 44.1 kHz, 16 bits, written by sox; empty
// when sox failed.
std::string SoxSine(const std::string& name, const char* seconds, const char* hertz)
{
    ::mkdir(kFolder, 0755);
    const std::string path = std::string(kFolder) + "/" + name;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::execl("/usr/bin/sox", "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path.c_str(), "synth", seconds,
                "sine", hertz, "vol", "0.5", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : std::string();
}

bool IsQuellix(VCtrl::Ctrl* control)
{
    return dynamic_cast<VCtrl::CtrlQuellixKnob*>(control) || dynamic_cast<VCtrl::CtrlQuellixSlider*>(control);
}

class LayerPanelBench : public TorvaBench::HostedInstrument
{
public:
    LayerPanelBench() : HostedInstrument("layer-panel")
    {
        const std::string paths[2] = {SoxSine("layer-0.wav", "10", "220"), SoxSine("layer-1.wav", "4", "330")};
        for (int layer = 0; layer < 2; ++layer)
        {
            if (paths[layer].empty()) return;
            files[layer] = m_torva->GetAudioFileManager()->LoadSample(SString(paths[layer]));
            if (!files[layer] || !files[layer]->HasAudioBuffer()) return;
            m_torva->GetAllocationManager()->DoAllocateAudioFile(files[layer], AudioFileMarkers(files[layer].get()), 0,
                                                                 0, layer, false, false, false, false);
        }
        for (int i = 0; i < 200 && !(LayerAt(1) && LayerAt(1)->IsWaveformValid()); ++i)
        {
            m_torva->GetAllocationManager()->ATC_Tick();
            Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!(LayerAt(0) && LayerAt(1) && LayerAt(1)->IsWaveformValid())) return;
        inspector = m_torva->GetEditor()->GetControls().padInspector.get();
        if (!inspector) return;
        panel = NewPanel();
        Settle();
        ready = panel != nullptr;
    }
    static LayerPanelBench& Shared()
    {
        static LayerPanelBench* bench = new LayerPanelBench; // kept: the library starts once
        return *bench;
    }

    // As the inspector hosts it: made by its class name, filling the page.
    VObjectRef<LayerPanel> NewPanel()
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("LayerPanel");
        if (!cls) return {};
        VObjectRef<LayerPanel> made = VFoundation::VObjectRefCast<LayerPanel>(cls->NewInstance());
        if (!made) return {};
        made->SetRect(0, 0, inspector->Width(), inspector->Height());
        inspector->AddChild(made.get());
        made->SetDelegate(m_torva);
        made->SetID(0);
        return made;
    }
    static void Dispose(VObjectRef<LayerPanel>& gone)
    {
        gone->RemoveLearnableControls();
        if (gone->GetParent()) gone->GetParent()->RemoveChild(gone.get());
        gone.reset();
    }

    Layer* LayerAt(int layer) const
    {
        return m_torva->GetLayerPtr(0, m_torva->GetCurrentPadOfCurrentEngineIndex(), layer);
    }
    // One audio block, then the editor's tick: what was posted is applied
    // and its notices handed on.
    void Settle()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
    RootControl& Root() { return *m_torva->GetEditor()->GetRoot(); }
    // One pass over the union of the root's rectangles, as the host view.
    int64_t DrawInvalid()
    {
        const TRect<int> update = Root().TakeInvalidRect();
        if (update.IsEmpty() || !offscreen.StartDrawing(static_cast<unsigned>(update.width),
                                                        static_cast<unsigned>(update.height), 1.0f, 0, 0))
            return 0;
        VCtrl::GraphicsContextQuartz& context = *offscreen.GetGraphicsContext();
        context.SetOffset(-update.x, -update.y);
        context.SetAbsoluteUpdateRect(update);
        context.SetLocalUpdateRect(update);
        Root().Draw(context);
        offscreen.StopDrawing();
        return static_cast<int64_t>(update.width) * update.height;
    }
    // The preview of the shown file, started by a right press on the
    // waveform as the musician starts it; true once a block plays it.
    bool StartPreview()
    {
        LayerWaveDisplay* wave = panel->GetWaveDisplay();
        if (!wave) return false;
        wave->OnZoneMouseButtonRightDown(TPoint<int>(40, 100), WaveDisplay::kZoneWave, 0, 0);
        for (int i = 0; i < 200; ++i)
        {
            if (IsPreviewing()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return IsPreviewing();
    }
    bool IsPreviewing() const
    {
        void* buffer = nullptr;
        m_torva->GetPreviewVoicePlaybackPosition(buffer);
        return buffer && buffer == files[0]->GetAudioBuffer().get();
    }
    // The host's audio thread: a block every 3 ms (about four times real time).
    void StartAudio()
    {
        m_stop.store(false);
        m_audio = std::thread([this] {
            while (!m_stop.load())
            {
                m_host.ProcessReplacing(512);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    }
    void StopAudio()
    {
        m_stop.store(true);
        if (m_audio.joinable()) m_audio.join();
    }

    bool ready = false;
    PadInspector* inspector = nullptr;
    VObjectRef<LayerPanel> panel;
    VObjectRef<AudioFile> files[2];
    VCtrl::OffscreenGraphicsContext offscreen;

private:
    std::thread m_audio;
    std::atomic<bool> m_stop{false};
};

LayerPanelBench* Ready(benchmark::State& state)
{
    LayerPanelBench& b = LayerPanelBench::Shared();
    if (!b.ready)
    {
        state.SkipWithError("the panel did not come up on its two sox layers");
        return nullptr;
    }
    return &b;
}

void CountModulatable(benchmark::State& state, const LayerPanel& panel)
{
    int count = 0;
    for (const VObjectRef<VCtrl::Ctrl>& control : panel.GetParameterControls())
        if (control && IsQuellix(control.get())) ++count;
    state.counters["modulatable"] = count;
    state.counters["visible"] = panel.IsHierarchyVisible() ? 1 : 0;
}

void BM_LayerPanelTickIdle(benchmark::State& state)
{
    LayerPanelBench* b = Ready(state);
    if (!b) return;
    CountModulatable(state, *b->panel);
    b->panel->ATC_Tick();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        b->panel->ATC_Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LayerPanelTickIdle)->Unit(benchmark::kMicrosecond);

// The shown file previewed by the host's audio thread (started again when
// it ends, outside the time), the cursor following it, and each pass every
// parameter's live value moved as the audio side moves it under a source.
void BM_LayerPanelTickWhileAVoicePlays(benchmark::State& state)
{
    LayerPanelBench* b = Ready(state);
    if (!b) return;
    CountModulatable(state, *b->panel);
    b->StartAudio();
    if (!b->StartPreview())
    {
        b->StopAudio();
        state.SkipWithError("the preview did not start");
        return;
    }
    PadState& padState = b->Instrument().GetEngineState(0)->GetPadState(
        static_cast<unsigned>(b->Instrument().GetCurrentPadOfCurrentEngineIndex()));
    const std::vector<VObjectRef<VCtrl::Ctrl>>& controls = b->panel->GetParameterControls();
    int64_t step = 0;
    int64_t playing = 0;
    int64_t sampled = 0;
    for (auto _ : state)
    {
        if ((++step & 1023) == 0)
        {
            state.PauseTiming();
            ++sampled;
            if (b->IsPreviewing())
                ++playing;
            else
                b->StartPreview();
            state.ResumeTiming();
        }
        const float position = static_cast<float>(step % 100) * 0.01f;
        for (const VObjectRef<VCtrl::Ctrl>& control : controls)
            if (control) padState.SetLayerQuellixValue(0, control->ID(), position);
        b->panel->ATC_Tick();
    }
    state.counters["playing"] = sampled ? static_cast<double>(playing) / static_cast<double>(sampled) : 1.0;
    b->StopAudio();
    b->Root().TakeInvalidRect();
}
BENCHMARK(BM_LayerPanelTickWhileAVoicePlays)->Unit(benchmark::kMicrosecond);

// Between the two loaded layers: toolbar, waveform, every parameter and the
// bindings each time.
void BM_LayerPanelSetID(benchmark::State& state)
{
    LayerPanelBench* b = Ready(state);
    if (!b) return;
    int step = 0;
    for (auto _ : state) b->panel->SetID(++step & 1);
    b->panel->SetID(0);
    b->Root().TakeInvalidRect();
}
BENCHMARK(BM_LayerPanelSetID)->Unit(benchmark::kMillisecond);

void BM_LayerPanelUpdateAllLayerParameters(benchmark::State& state)
{
    LayerPanelBench* b = Ready(state);
    if (!b) return;
    for (auto _ : state) b->panel->DoUpdateAllLayerParameters();
    b->Root().TakeInvalidRect();
}
BENCHMARK(BM_LayerPanelUpdateAllLayerParameters)->Unit(benchmark::kMicrosecond);

// A drag held on the coarse tune knob: each step the root's mouse move (its
// undo entry and post), the audio side applying it, the echo reaching the
// panel, and the dirtied rectangle drawn.
void BM_LayerPanelKnobDragStep(benchmark::State& state)
{
    LayerPanelBench* b = Ready(state);
    if (!b) return;
    VCtrl::Ctrl* knob = b->panel->GetParameterControl(Layer::CoarseTune);
    if (!knob)
    {
        state.SkipWithError("no coarse tune knob");
        return;
    }
    VCtrl::TestSupport::RootDriver drive(b->Root());
    const TPoint<int> centre = VCtrl::TestSupport::RootDriver::CentreOf(*knob);
    if (drive.Under(centre) != knob)
    {
        state.SkipWithError("the knob is not under its centre");
        return;
    }
    IEditorDelegate::Port* port = b->Instrument().GetMessagePort();
    b->Settle();
    b->DrawInvalid();
    drive.Move(centre);
    drive.Press(centre);
    const uint64_t before = port->SynthMessagesPosted();
    int64_t drawn = 0;
    int step = 0;
    // Where the step's time goes: the move, the round trip, the redraw.
    using Clock = std::chrono::steady_clock;
    Clock::duration phases[3] = {};
    for (auto _ : state)
    {
        // Up and down a few pixels: every move changes the value.
        ++step;
        const Clock::time_point start = Clock::now();
        drive.Move(TPoint<int>(centre.x, centre.y - (step % 10 < 5 ? step % 5 : 5 - step % 5) - 1));
        const Clock::time_point moved = Clock::now();
        port->ProcessSynthMessages();
        port->ProcessEditorMessages();
        const Clock::time_point echoed = Clock::now();
        drawn += b->DrawInvalid();
        phases[0] += moved - start;
        phases[1] += echoed - moved;
        phases[2] += Clock::now() - echoed;
    }
    const double iterations = static_cast<double>(state.iterations());
    const char* names[3] = {"move_us", "echo_us", "draw_us"};
    for (int i = 0; i < 3; ++i)
        state.counters[names[i]] =
            benchmark::Counter(std::chrono::duration<double, std::micro>(phases[i]).count() / iterations);
    state.counters["posts_per_step"] =
        benchmark::Counter(static_cast<double>(port->SynthMessagesPosted() - before) / iterations);
    state.counters["drawn_px_per_step"] = benchmark::Counter(static_cast<double>(drawn) / iterations);
    drive.Release(centre);
    b->Settle();
    b->Root().TakeInvalidRect();
}
BENCHMARK(BM_LayerPanelKnobDragStep)->Unit(benchmark::kMicrosecond);

// A new panel made by class name with both skins (toolbar and waveform, the
// parameter column), hosted, given the delegate and its layer; taken down
// outside the time.
void BM_LayerPanelLoad(benchmark::State& state)
{
    LayerPanelBench* b = Ready(state);
    if (!b) return;
    size_t parameters = 0;
    for (auto _ : state)
    {
        VObjectRef<LayerPanel> made = b->NewPanel();
        state.PauseTiming();
        if (made)
        {
            parameters = made->GetParameterControls().size();
            LayerPanelBench::Dispose(made);
        }
        state.ResumeTiming();
    }
    state.counters["parameter_controls"] = static_cast<double>(parameters);
    b->Root().TakeInvalidRect();
}
BENCHMARK(BM_LayerPanelLoad)->Unit(benchmark::kMillisecond);

} // namespace
