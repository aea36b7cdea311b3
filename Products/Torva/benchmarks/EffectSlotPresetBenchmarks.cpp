// The slot editor's presets on the headless editor, a Flanger in a slot of
// the master chain with 500 user presets of its type: building and showing
// the type menu (target at most 30 ms), and loading one preset up to its
// posted messages (at most 2 ms).
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "Effect.h"
#include "EffectPanel.h"
#include "HeadlessEditor.h"
#include "MessageType.h"
#include "Paths.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr int kMaster = -3;
constexpr unsigned kSlot = 4;
constexpr int kPresets = 500;

// The slot, its editor on the root and the presets, made once.
EffectPanel& Slot()
{
    // Built on the first call, whichever benchmark makes it, and kept until the process ends. Both
    // benchmarks therefore share one editor and must leave it ready for the other.
    static VObjectRef<EffectPanel> slot = [] {
        Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
        VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(torva.GetSongInfo());
        effect->SetEffect(Effect::kFlanger, torva.GetSongInfo(), true);
        torva.SendMessageToSynth(MessageType::e_setEffect, kMaster, -1, -1, -1, -1, -1,
                                 VFoundation::SValue(static_cast<int>(kSlot)), VFoundation::SValue(effect.get()), {});
        torva.ProcessMessages();
        torva.RunEditorTick();
        const std::string folder = EffectPanel::UserPresetFolder(Effect::kFlanger).StdString();
        // Creates the preset folder as well as the one inside it, and does nothing if they already
        // exist.
        std::filesystem::create_directories(folder + "/Sub");
        for (int i = 0; i < kPresets; ++i)
        {
            // Every fifth preset goes to the subfolder: 0, 5, 10 and so on, 100 in all, with the
            // other 400 directly in the folder. The menu is thus built from nested folders too.
            const std::string path = folder + (i % 5 == 0 ? "/Sub/" : "/") + "Preset " + std::to_string(i) + ".fxpreset";
            // Files from an earlier run are kept and not rewritten, so a change to the saved
            // default reaches them only once they are deleted.
            if (!std::filesystem::exists(path)) effect->SaveToFile(SString(path));
        }
        VObjectRef<EffectPanel> made = EffectPanel::NewTyped();
        made->SetIdentity(Defines::kMasterEffectChain, kMaster, -1, -1);
        made->SetDelegate(&torva);
        made->SetID(static_cast<int>(kSlot));
        made->SetRect(380, 300, 504, 300);
        made->UpdateToShowCurrentEffect(torva.GetEffect(kMaster, -1, -1, static_cast<int>(kSlot)));
        made->SetZOrder(30000);
        // The menu benchmark looks for its menu on this root, so the editor has to be attached to
        // it.
        TorvaBench::HeadlessEditor::Shared().Root().AddChild(made.get());
        return made;
    }();
    return *slot;
}

void BM_EffectSlotTypeMenuWith500Presets(benchmark::State& state)
{
    EffectPanel& slot = Slot();
    VCtrl::CtrlRoot& root = TorvaBench::HeadlessEditor::Shared().Root();
    for (auto _ : state)
    {
        slot.DoShowEffectTypeMenu();
        state.PauseTiming();
        // Closes the menu untimed, so each pass opens a fresh one. With no menu up, the reference
        // is null and the step is skipped.
        if (VObjectRef<VCtrl::CtrlOptionMenu> menu = root.GetOptionMenu(false, false, false, nullptr)) menu->Disappear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EffectSlotTypeMenuWith500Presets)->Unit(benchmark::kMillisecond);

void BM_EffectSlotLoadPreset(benchmark::State& state)
{
    EffectPanel& slot = Slot();
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    // 7 is not a multiple of 5, so this preset lies in the folder itself. A number such as 10
    // would need the subfolder in its path.
    const SString path(EffectPanel::UserPresetFolder(Effect::kFlanger).StdString() + "/Preset 7.fxpreset");
    const uint64_t before = torva.GetMessagePort()->SynthMessagesPosted();
    for (auto _ : state)
    {
        slot.DoLoadPreset(path);
        state.PauseTiming();
        // The audio side takes the messages and the editor catches up off the clock, so the time
        // stops at posting and each load starts with the last one applied.
        torva.ProcessMessages();
        torva.RunEditorTick();
        state.ResumeTiming();
    }
    // The difference spans the whole loop, paused parts included, so anything posted by the
    // untimed tick is counted as well.
    const uint64_t posted = torva.GetMessagePort()->SynthMessagesPosted() - before;
    state.counters["posts_per_load"] =
        benchmark::Counter(static_cast<double>(posted) / static_cast<double>(state.iterations()));
}
// Shown in microseconds, so the 2 ms target reads as 2000.
BENCHMARK(BM_EffectSlotLoadPreset)->Unit(benchmark::kMicrosecond);

} // namespace
