// The missing-files dialog on an instance made in process with the build's
// resource pack, its editor open: the whole list rebuilt over 1,000 waiting
// layers, and the tick while a folder scan runs (the progress and the
// folder shown).
#include "AudioFileManager.h"
#include "Editor.h"
#include "FileFindJob.h"
#include "FileFindPanel.h"
#include "ISynthInfo.h"
#include "Layer.h"
#include "QuietStart.h"
#include "ScriptedDialogs.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// Holds the find server, so the dialog stays in its scanning state.
class Gate : public VFoundation::VJob
{
public:
    // Blocks the thread that runs the job until Open has set the flag. The predicate is tested
    // before sleeping as well as after a wake-up, so an Open that came first is not missed and a
    // spurious wake-up goes back to waiting.
    bool DoJob() override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [this] { return m_open; });
        return true;
    }
    float JobProgress() override { return 0.0f; }
    void Open()
    {
        // The flag changes under the same lock DoJob tests it under, so the notice cannot fall
        // between that test and the sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_open = false;
};

class FindInstance
{
public:
    FindInstance()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-find-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-find-bundle");
        TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return 0;
        });
        m_effect = ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        // The object field is a void pointer, so the cast first names the AudioEffectX it is taken
        // to hold and only then goes down to Torva, which lets the compiler adjust the address if
        // the base is not at the start.
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        int window = 0;
        m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &window, 0.0f);
        AudioFileManager& files = *m_torva->GetAudioFileManager();
        for (int i = 0; i < 1000; ++i)
        {
            // Engine, pad and layer come from i alone and no two are the same: i = 999 gives
            // engine 7, pad 124 % 16 = 12, layer 7. A repeated slot could make the list shorter
            // than the 1,000 the benchmark checks for.
            const int pad = i / 8 % 16;
            auto waiting = VFoundation::MakeRef<Layer>(i / 128, pad, i % 8, m_torva, nullptr);
            const std::string path = "/Volumes/Samples/Kit " + std::to_string(i / 50) + "/Hit " + std::to_string(i) +
                                     ".wav";
            files.RequestAudioFileLoad(AudioFileLoadRequest(SString(path.c_str()), waiting, AudioFileMarkers(0, 10),
                                                            AudioFileMarkers(0, 10), false));
        }
        m_panel = FileFindPanel::NewTyped();
        m_panel->SetTorva(m_torva);
        m_panel->SetDelegate(m_torva);
    }
    static FindInstance& Shared()
    {
        static FindInstance* instance = new FindInstance; // kept: the library starts once
        return *instance;
    }
    FileFindPanel& Panel() { return *m_panel; }
    // The scanning state, a walked job standing for the running scan.
    FileFindPanel& Scanning()
    {
        // The gate doubles as the mark that the scan is set up. The benchmark library may call a
        // benchmark function several times, and a later call must not queue a second gate or start
        // a second scan.
        if (m_gate) return *m_panel;
        const std::string tree = "/tmp/torva-find-bench/Tree";
        ::mkdir(tree.c_str(), 0700);
        ::mkdir((tree + "/Drums").c_str(), 0700);
        m_panel->StartServer();
        // The gate goes onto the server before DoAutoFind; with nothing holding the server, a scan
        // of so small a tree could be over before the ticks are measured.
        m_gate = VFoundation::MakeRef<Gate>();
        m_panel->GetJobServer()->AddJobBlocking(VObjectRef<VFoundation::VJob>(m_gate), true);
        VCtrl::ScriptedDialogs dialogs;
        // The answer is queued before DoAutoFind, which needs a folder to search.
        dialogs.QueuePath(tree);
        m_panel->DoAutoFind();
        // This job is not put on the server: it searches on the calling thread and is then
        // announced as started. The member keeps it alive, since JobStarted is given only a raw
        // pointer.
        m_walked = VFoundation::MakeRef<FileFindJob>();
        m_walked->SearchLocation(SString((tree + "/Drums").c_str()), 0.5f);
        m_panel->JobStarted(nullptr, m_walked.get());
        return *m_panel;
    }

private:
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    VObjectRef<FileFindPanel> m_panel;
    VObjectRef<Gate> m_gate;
    VObjectRef<FileFindJob> m_walked;
};

void BM_UpdateListOf1000Requests(benchmark::State& state)
{
    FileFindPanel& panel = FindInstance::Shared().Panel();
    for (auto _ : state) panel.DoUpdateList();
    // Checked after the loop, outside the timing, so a short list gives an error and not a
    // flattering figure.
    if (panel.GetListedRequests().size() != 1000) state.SkipWithError("requests missing");
}
BENCHMARK(BM_UpdateListOf1000Requests)->Unit(benchmark::kMillisecond);

void BM_TickWhileScanning(benchmark::State& state)
{
    FileFindPanel& panel = FindInstance::Shared().Scanning();
    // An error set before the loop makes it run no iterations, so no return is needed.
    if (!panel.IsScanning()) state.SkipWithError("not scanning");
    for (auto _ : state) panel.ATC_Tick();
}
BENCHMARK(BM_TickWhileScanning);

} // namespace
