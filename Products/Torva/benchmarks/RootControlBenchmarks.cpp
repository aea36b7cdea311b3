// The root control's learn mode on an instance made in process: building and
// showing the learn menu, drawing the overlay over 300 learnable controls,
// refreshing 300 captions against 1,000 bindings, and one move of a host
// edit gesture.
#include "Binding.h"
#include "BindingMap.h"
#include "CtrlOptionMenu.h"
#include "CtrlPanel.h"
#include "Editor.h"
#include "ILearnDelegate.h"
#include "ISynthInfo.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "RootControl.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using VFoundation::VObjectRef;

// The version query gets 2400 and all other requests 0, so the instrument sees a host that offers
// nothing more.
intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Bindings made here differ in nothing but their name. The one handed out for a control and the
// one posted to the map are separate objects that share that name.
VObjectRef<Binding> NamedBinding(const std::string& name)
{
    return VObjectRef<Binding>(new Binding(Binding::Text("Root"), Binding::Text(name.c_str()), Binding::kContinuous,
                                           MessageType::e_setMetronomeLevel, false, &Binding::StuffToValue0,
                                           &Binding::GetValueFromValue0, 0.0f, 1.0f, false));
}

struct Delegate : ILearnDelegate
{
    void GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding) override
    {
        // A new binding is made on each call. Looking up an unknown control would insert an empty
        // name, so `names` has to be filled before a control is registered.
        binding = NamedBinding(names[control]);
    }
    std::map<VCtrl::Ctrl*, std::string> names;
};

// 300 learnable 40 x 20 panels in rows of 20 on the editor's root, the
// first 300 of 1,000 controller bindings theirs.
class LearnInstance
{
public:
    // Leaves the instrument in the state the benchmarks start from: learn mode on and the captions
    // up to date. A benchmark that switches learn mode off has to switch it on again.
    LearnInstance()
    {
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        m_effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        m_root = m_torva->GetEditor()->GetRoot();
        m_root->SetDelegate(m_torva);
        m_root->SetTorva(m_torva);
        for (int i = 0; i < 300; ++i)
        {
            auto panel = VCtrl::CtrlPanel::NewTyped();
            // Panel 45 is column 5 of row 2, so it sits at x 250, y 120. The last panel ends at x
            // 990, y 620, inside the 1024 x 680 area that is drawn.
            panel->Init(0, {(i % 20) * 50, 40 + (i / 20) * 40, 40, 20}, m_root);
            // Named before AddLearnableControl gets the panel, so that the delegate can answer for
            // it from then on.
            m_delegate.names[panel.get()] = "knob" + std::to_string(i);
            m_controls.push_back(panel);
            m_root->AddLearnableControl(panel.get(), &m_delegate, false);
        }
        m_root->PostInitializeUpdateBindings();
        BindingMap* map = m_torva->GetBindingMap();
        for (int i = 0; i < 1000; ++i)
        {
            // Splitting by 128 gives each binding its own pair of numbers: 300 becomes 2 and 44,
            // and 999 becomes 7 and 103.
            map->PostMIDICCBinding(static_cast<unsigned>(i / 128), static_cast<unsigned>(i % 128),
                                   NamedBinding("knob" + std::to_string(i)));
            // Drains the queue after every 50 posts, so these bindings don't pile up in it. The
            // last drain falls on 999, which leaves none waiting after the loop.
            if (i % 50 == 49) m_torva->ProcessMessages();
        }
        // The first control on host parameter 0.
        VObjectRef<Binding> host = NamedBinding("knob0");
        host->SetMIDI(false);
        m_torva->GetMessagePort()->PostMessageToSynth(MessageType::e_bindToVSTParameter, {},
                                                      {VFoundation::VValue(0), VFoundation::VValue(host.get())});
        m_torva->ProcessMessages();
        m_root->SetMIDILearnState(true);
        m_root->UpdateCurrentBindings(true);
        m_root->ATC_Tick();
    }
    ~LearnInstance()
    {
        // The tree is emptied through m_root while the instrument is still open, and the panels'
        // references go next. Closing the effect and then shutting down the library come last, as
        // m_root belongs to the instrument's editor.
        m_root->SetMIDILearnState(false);
        m_root->RemoveAllChildren();
        m_controls.clear();
        m_effect->dispatcher(m_effect, effClose, 0, 0, nullptr, 0.0f);
        ISynthInfo::Get()->UninitializeSynth();
    }
    static LearnInstance& Shared()
    {
        static LearnInstance* instance = new LearnInstance; // kept: the library starts once
        return *instance;
    }
    RootControl& Root() { return *m_root; }
    VCtrl::Ctrl& Control(int i) { return *m_controls[static_cast<size_t>(i)]; }

private:
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    RootControl* m_root = nullptr;
    Delegate m_delegate;
    std::vector<VObjectRef<VCtrl::CtrlPanel>> m_controls;
};

// Halves are whole numbers. With the root at the origin, control 5 covers 250 to 290 by 40 to 60,
// so its centre is 270, 50.
VCtrl::TPoint<int> Centre(const VCtrl::Ctrl& control)
{
    const VCtrl::TRect<int> r = control.AbsRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

void BM_LearnMenuBuildAndShow(benchmark::State& state)
{
    RootControl& root = LearnInstance::Shared().Root();
    const VCtrl::TPoint<int> at = Centre(LearnInstance::Shared().Control(5));
    for (auto _ : state)
    {
        // The timed part is this right click alone, which needs learn mode on. The GetOptionMenu
        // call between clicks is left out of the figure.
        root.OnMouseRButtonDown(at, 0);
        state.PauseTiming();
        root.GetOptionMenu(false, true, false, {});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LearnMenuBuildAndShow)->Unit(benchmark::kMillisecond);

// The whole root drawn at 1024 x 680, as the window's first paint.
void DrawWholeRoot(benchmark::State& state, RootControl& root)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    // The surface is started once outside the loop, so the figure is for Draw alone.
    offscreen.StartDrawing(1024, 680, 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, 1024, 680});
    g.SetLocalUpdateRect({0, 0, 1024, 680});
    for (auto _ : state) root.Draw(g);
    offscreen.StopDrawing();
}

// Relies on learn mode being on, as the constructor and the benchmarks that switch it off leave
// it.
void BM_LearnOverlay300(benchmark::State& state)
{
    DrawWholeRoot(state, LearnInstance::Shared().Root());
}
BENCHMARK(BM_LearnOverlay300)->Unit(benchmark::kMillisecond);

void BM_RootTree300(benchmark::State& state)
{
    // The same tree outside learn mode: what the overlay adds is the
    // difference.
    RootControl& root = LearnInstance::Shared().Root();
    root.SetMIDILearnState(false);
    DrawWholeRoot(state, root);
    // Puts the shared instance back as its constructor left it, captions included, since other
    // benchmarks use it afterwards.
    root.SetMIDILearnState(true);
    root.UpdateCurrentBindings(true);
    root.ATC_Tick();
}
BENCHMARK(BM_RootTree300)->Unit(benchmark::kMillisecond);

void BM_CaptionRefresh300Of1000(benchmark::State& state)
{
    RootControl& root = LearnInstance::Shared().Root();
    for (auto _ : state)
    {
        // The update and the tick are timed together, the same pair the constructor ends with.
        root.UpdateCurrentBindings(true);
        root.ATC_Tick();
    }
}
BENCHMARK(BM_CaptionRefresh300Of1000)->Unit(benchmark::kMillisecond);

// Uses control 0 because its name is also the one bound to host parameter 0. The press and the
// release lie outside the loop, so the figure is for moves within one open gesture.
void BM_GestureMove(benchmark::State& state)
{
    LearnInstance& instance = LearnInstance::Shared();
    RootControl& root = instance.Root();
    root.SetMIDILearnState(false);
    const VCtrl::TPoint<int> at = Centre(instance.Control(0));
    root.OnMouseLButtonDown(at, 0);
    int dx = 0;
    // The offset runs 1, 2, 3, 0, so each move lands on a new position yet stays within 3 pixels
    // of the centre, well inside the 40-pixel panel.
    for (auto _ : state) root.OnMouseMove({at.x + (++dx & 3), at.y}, 0);
    root.OnMouseLButtonUp(at, 0);
    root.SetMIDILearnState(true);
    // Reports the parameter last edited, so a run shows which one the gesture reached.
    state.counters["gesture"] = root.GetLastEditParameter();
}
BENCHMARK(BM_GestureMove)->Unit(benchmark::kMicrosecond);

} // namespace
