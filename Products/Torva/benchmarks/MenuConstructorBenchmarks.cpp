// The pad menu's long form built whole (three 64-pad submenus, the layer
// submenus of 8 valid layers and the 64-swatch palette), and a layer's
// sample saved as a 24-bit WAV of 10 seconds of stereo.
#include "AudioFile.h"
#include "CtrlOptionMenu.h"
#include "FileDialog.h"
#include "Layer.h"
#include "MenuConstructor.h"
#include "Pad.h"
#include "QuietStart.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// The save dialog answers with one path in a temporary folder.
class SaveHere : public VCtrl::IDialogBackend
{
public:
    // The same path answers every panel, so each save in a run is pointed at one file and the
    // folder holds no growing set of copies.
    explicit SaveHere(std::string path) : m_path(std::move(path)) {}
    void ShowAlert(const char*, const char*, const std::vector<VFoundation::SString>&) override { ++alerts; }
    int AskQuestion(const char*, const char*, const std::vector<VFoundation::SString>&) override { return 0; }
    bool RunFilePanel(const VCtrl::FileDialog::PanelRequest&, std::vector<VFoundation::SString>& chosen) override
    {
        // Replaces whatever the list held with exactly one path and ignores the request, so the
        // caller sees a user who picked a file at once.
        chosen = {VFoundation::SString(m_path.c_str())};
        return true;
    }
    // Read after the timed loop: a count above zero turns the run into an error instead of a
    // timing.
    int alerts = 0;

private:
    std::string m_path;
};

// The order in the constructor matters: the private folders are set before the library starts, and
// the instrument is made only once the library is up.
struct Instance
{
    Instance()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-menu-bench-");
        TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return 0;
        });
        effect = TorvaBench::Quietly([] { return ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect(); });
        // The effect's object field is an untyped pointer, so it is first given its base type; the
        // second cast can then apply any offset between that base and Torva.
        torva = static_cast<Torva*>(static_cast<AudioEffectX*>(effect->object));
    }
    // A stereo float layer of `seconds` of a sine in the slot.
    void AddLayer(int e, int p, unsigned l, double seconds)
    {
        // The cast drops a fraction of a frame: 0.01 seconds gives 441 frames and 10 seconds gives
        // 441,000.
        const unsigned frames = static_cast<unsigned>(seconds * 44100.0);
        auto sound = VFoundation::MakeRef<VAudio::VSound>();
        sound->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, frames, 2, 44100.0f);
        auto file = AudioFile::NewTyped();
        file->SetSource(VFoundation::SString("/memory/Loop.wav"), std::move(sound));
        // Frame f of a channel sits at f times the interleave step, so the fill works for
        // interleaved and separate channels alike. At 0.01 radians a frame one sine period takes
        // about 628 frames, near 70 Hz.
        if (VAudio::VAudioBuffer* buffer = file->GetAudioBuffer().get())
            for (unsigned c = 0; c < 2; ++c)
                if (float* samples = buffer->MutableChanDataAsFloat32s(c))
                    for (unsigned f = 0; f < frames; ++f)
                        samples[f * buffer->GetSampleInterleaveStep()] = 0.5f * std::sin(0.01f * static_cast<float>(f));
        auto layer = VFoundation::MakeRef<Layer>(static_cast<unsigned>(e), static_cast<unsigned>(p), l, nullptr, nullptr);
        layer->SetAudioFile(file, true);
        VFoundation::VObjectRef<Layer> old;
        torva->GetPadPtr(e, p)->SwapLayer(l, layer, old);
    }
    static Instance& Shared()
    {
        // Made on the first call and never deleted, so no teardown runs at exit. Layers added by
        // one benchmark stay for the next, which is why the two use different pads.
        static Instance* instance = new Instance;
        return *instance;
    }
    AEffect* effect = nullptr;
    Torva* torva = nullptr;
};

void BM_BuildLongPadMenu(benchmark::State& state)
{
    Instance& instance = Instance::Shared();
    // All eight slots are filled before timing starts, so the loop pays for the menu alone.
    for (unsigned l = 0; l < 8; ++l) instance.AddLayer(0, 5, l, 0.01);
    for (auto _ : state)
    {
        // A fresh menu each pass keeps entries from piling up; releasing it is part of the
        // measured time.
        auto menu = VCtrl::CtrlOptionMenu::NewTyped();
        MenuConstructor::ConstructPadMenu(*menu, 0, 5, 0, nullptr, instance.torva);
        benchmark::DoNotOptimize(menu->Count());
    }
}
BENCHMARK(BM_BuildLongPadMenu)->Unit(benchmark::kMillisecond);

void BM_SaveTenSecondStereoLayer(benchmark::State& state)
{
    Instance& instance = Instance::Shared();
    // 441,000 frames of two channels at three bytes a sample make 2,646,000 bytes of audio per
    // save.
    instance.AddLayer(1, 0, 0, 10.0);
    const std::string folder = std::filesystem::temp_directory_path() / "torva-menu-bench-save";
    std::filesystem::create_directories(folder);
    SaveHere dialogs(folder + "/Loop.wav");
    // The backend lives on this stack frame, so the previous one must be put back before the
    // function returns.
    VCtrl::IDialogBackend* previous = VCtrl::FileDialog::SetBackend(&dialogs);
    const VFoundation::VObjectRef<Layer> layer = instance.torva->GetPadPtr(1, 0)->GetLayer(0);
    for (auto _ : state) MenuConstructor::SaveLayerSample(layer);
    VCtrl::FileDialog::SetBackend(previous);
    if (dialogs.alerts) state.SkipWithError("the save failed");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveTenSecondStereoLayer)->Unit(benchmark::kMillisecond);

} // namespace
