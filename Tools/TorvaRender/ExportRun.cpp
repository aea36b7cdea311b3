#include "ExportRun.h"

#include "AudioOutputs.h"
#include "EngineState.h"
#include "ExportFileNames.h"
#include "ExportJob.h"
#include "MessageType.h"
#include "StepPattern.h"
#include "Torva.h"
#include "VJob.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace TorvaRender {

namespace {

// Hears the job's end on the server's worker, and wakes the host thread
// waiting for it.
class JobEnd : public VFoundation::IVJobDelegate
{
public:
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob*) override { End(1); }
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob*) override { End(0); }
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    // -1 while the job runs. Any thread.
    int Result() const { return m_result.load(); }
    // Returns at the job's end or after the wait, whichever comes first.
    // Host thread.
    void WaitFor(std::chrono::microseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ended.wait_for(lock, wait, [this] { return Result() >= 0; });
    }

private:
    void End(int result)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_result = result;
        }
        m_ended.notify_all();
    }

    std::atomic<int> m_result{-1};
    std::mutex m_mutex;
    std::condition_variable m_ended;
};

void Progress(float progress, double total, double wallSeconds, bool terminal, int& lastTenth, bool last)
{
    progress = std::min(progress, 1.0f);
    const double rendered = progress * total;
    const double speed = wallSeconds > 0.0 ? rendered / wallSeconds : 0.0;
    if (terminal)
    {
        std::fprintf(stderr, "\rexport %3d%%  %.1f of %.1f s  %.1fx real time", static_cast<int>(progress * 100.0f),
                     rendered, total, speed);
        if (last) std::fputc('\n', stderr);
        return;
    }
    const int tenth = static_cast<int>(progress * 10.0f);
    if (tenth <= lastTenth && !last) return;
    lastTenth = tenth;
    std::fprintf(stderr, "export %d%%  %.1f of %.1f s  %.1fx real time\n", static_cast<int>(progress * 100.0f), rendered,
                 total, speed);
}

Torva* LinkedTorva(RenderLoop& loop)
{
    AEffect* effect = loop.Host().Effect();
    return effect ? static_cast<Torva*>(static_cast<AudioEffectX*>(effect->object)) : nullptr;
}

} // namespace

bool SetPatternFromMidi(RenderLoop& loop, const std::string& path, std::string* error)
{
    Torva* torva = LinkedTorva(loop);
    EngineState* state = torva ? torva->GetEngineState(0) : nullptr;
    if (!state)
    {
        if (error) *error = "no linked instance";
        return false;
    }
    VFoundation::VObjectRef<StepPattern> pattern;
    VFoundation::SString why;
    if (!StepPattern::LoadFromMIDIFile(VFoundation::VString(path.c_str()), pattern, why, &torva->GetMIDIMap(),
                                       torva->GetBindingMap()) ||
        !pattern)
    {
        if (error) *error = path + ": " + why.CString();
        return false;
    }
    const VFoundation::SValue none(0);
    using MT = MessageType::EMessageType;
    if (!torva->SendMessageToSynth(MT::e_setPattern, 0, -1, -1, state->GetCurrentPattern(), -1, -1,
                                   VFoundation::SValue(pattern.get()), none, none) ||
        !torva->SendMessageToSynth(MT::e_setPatternPowerState, 0, -1, -1, -1, -1, -1, VFoundation::SValue(true), none,
                                   none))
    {
        if (error) *error = "the instrument took no more messages";
        return false;
    }
    const int blockSize = torva->GetTimeInfo()->GetBlockSize();
    for (int i = 0; i < 2; ++i) loop.Host().ProcessReplacing(blockSize);
    return true;
}

std::vector<std::string> ComposeExportPaths(const std::string& answer, const std::vector<std::string>& outputNames,
                                            bool onePath)
{
    std::vector<VFoundation::SString> names(outputNames.begin(), outputNames.end());
    std::vector<std::string> paths;
    for (const VFoundation::SString& path : ExportFileNames::ComposePaths(VFoundation::SString(answer), names, onePath))
        paths.push_back(path.StdString());
    return paths;
}

bool RunExport(RenderLoop& loop, const ExportSettings& settings, std::string* error)
{
    Torva* torva = LinkedTorva(loop);
    if (!torva)
    {
        if (error) *error = "no linked instance";
        return false;
    }
    // The outputs and the paths, as the dialog makes them.
    std::vector<int32_t> used;
    torva->GetUsedAudioOutputs(used);
    std::vector<AudioOutputs::EAudioOutputs> outputs;
    if (settings.outputs == ExportSettings::kSingle)
    {
        const auto location =
            AudioOutputs::GetOutputLocationForName(VFoundation::SString(settings.singleOutput), false);
        if (location == AudioOutputs::kParent)
        {
            if (error) *error = "no output named " + settings.singleOutput;
            return false;
        }
        outputs.push_back(location);
    }
    else
        for (int32_t each : used) outputs.push_back(static_cast<AudioOutputs::EAudioOutputs>(each));
    if (outputs.empty()) outputs.push_back(AudioOutputs::kMaster);
    std::vector<std::string> names;
    for (auto each : outputs) names.emplace_back(AudioOutputs::GetNameOfOutputLocation(each, false).CString());
    const bool mixdown = settings.outputs == ExportSettings::kMixdown;
    const auto paths = ComposeExportPaths(settings.out, names, mixdown || outputs.size() == 1);
    std::vector<VFoundation::SString> jobPaths(paths.begin(), paths.end());

    JobEnd end;
    auto job = VFoundation::MakeRef<ExportJob>(&end);
    job->SetTorva(torva);
    job->SetEditorDelegate(torva);
    const int engine = settings.source == ExportSettings::kEngine ? settings.engine : ExportJob::kAllEngines;
    if (!job->InitializeMultiExport(settings.source == ExportSettings::kSong, outputs, jobPaths, mixdown, engine))
    {
        if (error) *error = "Failed to initalize export";
        return false;
    }
    job->SetNormalizeMode(static_cast<ExportJob::NormalizeMode>(settings.normalize));
    job->SetTailLength(settings.tailSeconds);
    job->SetLoopMode(settings.loop);
    job->SetAutoCropMode(settings.autoCrop);

    auto server = VFoundation::MakeRef<VFoundation::VJobServer>("ExportServer", 1, 1);
    server->SetPriority(static_cast<VFoundation::VThread::ePriority>(2));
    const auto start = std::chrono::steady_clock::now();
    if (!server->AddJobBlocking(job, true))
    {
        if (error) *error = "the export server did not start";
        return false;
    }
    // The host's audio thread: this one, one block at a time. No block runs
    // until the job has queued its lock, so exactly one plays between the
    // set-up's blocks and the export, however the threads were scheduled:
    // each block moves the effects' state on (a compressor settling), and a
    // count that depended on timing made two exports of the same state differ.
    while (end.Result() < 0 && !job->HasQueuedLock()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const bool terminal = isatty(2) != 0;
    const int blockSize = torva->GetTimeInfo()->GetBlockSize();
    // A block's length in real time, as a host playing calls them (at least
    // 1 ms): the job has the audio side, so each of these blocks only clears
    // the outputs, and a faster pace took the job's core for nothing.
    const double rate = std::max(1.0, static_cast<double>(torva->GetTimeInfo()->GetSampleRate()));
    const auto pace = std::max(std::chrono::microseconds(1000),
                               std::chrono::microseconds(static_cast<int64_t>(1e6 * blockSize / rate)));
    int lastTenth = -1;
    auto lastReport = start;
    while (end.Result() < 0)
    {
        loop.Host().ProcessReplacing(blockSize);
        end.WaitFor(pace);
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= std::chrono::milliseconds(100) && job->GetTotalLength() > 0)
        {
            lastReport = now;
            Progress(job->JobProgress(), job->GetTotalLength() / torva->GetTimeInfo()->GetSampleRate(),
                     std::chrono::duration<double>(now - start).count(), terminal, lastTenth, false);
        }
    }
    server->StopServer();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (end.Result() == 0)
    {
        if (error) *error = job->GetErrorText().CString();
        if (error && error->empty()) *error = "clipping detected: choose --normalize 1 or 2";
        return false;
    }
    if (job->GetTotalLength() > 0)
        Progress(1.0f, job->GetTotalLength() / torva->GetTimeInfo()->GetSampleRate(), wall, terminal, lastTenth,
                 true);
    return true;
}

} // namespace TorvaRender
