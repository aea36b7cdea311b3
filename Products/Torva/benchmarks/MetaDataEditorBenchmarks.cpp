// The loop metadata popup on the build's resource pack: opening it (the
// skin, 127 key names and the fill from a loop) and one commit with the
// refresh it causes.
#include "AudioFile.h"
#include "CtrlTextBox.h"
#include "ISynthInfo.h"
#include "MetaDataEditor.h"
#include "QuietStart.h"
#include "SliceAnalysis.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// The library started once, on an instance's resource pack.
VObjectRef<AudioFile>& Loop()
{
    static VObjectRef<AudioFile> loop = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-metadata-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-metadata-bundle");
        TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return 0;
        });
        static AEffect* effect = ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        (void)effect;
        auto file = VFoundation::MakeRef<AudioFile>();
        file->SetMasterSliceAnalysis(VFoundation::MakeRef<SliceAnalysis>());
        return file;
    }();
    return loop;
}

void BM_OpenMetaDataPanel(benchmark::State& state)
{
    VObjectRef<AudioFile>& loop = Loop();
    for (auto _ : state)
    {
        auto panel = VFoundation::MakeRef<MetaDataEditor>();
        panel->SetAudioFile(loop);
        benchmark::DoNotOptimize(panel.get());
    }
}
BENCHMARK(BM_OpenMetaDataPanel)->Unit(benchmark::kMillisecond);

void BM_CommitAndRefresh(benchmark::State& state)
{
    VObjectRef<AudioFile>& loop = Loop();
    auto panel = VFoundation::MakeRef<MetaDataEditor>();
    panel->SetAudioFile(loop);
    auto* box = dynamic_cast<VCtrl::CtrlTextBox*>(panel->GetChildWithName(SString("Root"), true));
    if (!box) state.SkipWithError("no pitch box");
    int i = 0;
    for (auto _ : state)
    {
        box->SetText(SString((++i & 1) ? "261.63" : "440"));
        box->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    }
}
BENCHMARK(BM_CommitAndRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
