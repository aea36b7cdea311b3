// Message logging's costs: the convertor per message with the summary and
// detail levels on, and the set-up over a folder of 100 old and 20 new logs
// (the upload itself runs on its job). Everything in a temporary data and
// preference folder.
#include "ISynthInfo.h"
#include "MessageType.h"
#include "Options.h"
#include "Paths.h"
#include "QuietStart.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using MT = MessageType::EMessageType;

using TorvaBench::Host;

// One instrument with summary and detail logging, quiet while it starts.
Torva& Instrument()
{
    static Torva* torva = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-usage-bench-");
        return TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            Options::WriteString("UsageLevel", "summary,detail");
            // Nothing listens there: the job's posts fail at once and the files stay.
            Options::WriteString("UsageUrl", "http://127.0.0.1:9");
            return new Torva(&Host);
        });
    }();
    return *torva;
}

void BM_ConvertMessageWithSummaryAndDetail(benchmark::State& state)
{
    Torva& torva = Instrument();
    VMessaging::TMessage<6, 3> message;
    VFoundation::SString text;
    uint32_t i = 0;
    for (auto _ : state)
    {
        // Alternating types: every message gets its line.
        message.SetMessageType(++i % 2 ? MT::e_setEngineParameter : MT::e_muteEngine);
        message.SetMessageIndex(0, static_cast<int32_t>(i % 8));
        benchmark::DoNotOptimize(torva.ConvertMessageToTextMessageForLogging(&message, text));
    }
}
BENCHMARK(BM_ConvertMessageWithSummaryAndDetail);

void MakeLog(const std::string& path, int64_t age)
{
    std::ofstream(path) << "a log line\n";
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void BM_SetupLoggingOver100OldAnd20NewLogs(benchmark::State& state)
{
    Torva& torva = Instrument();
    const std::string folder = Paths::GetMessageLogPath().StdString();
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    for (auto _ : state)
    {
        state.PauseTiming();
        torva.ShutdownLogging();
        std::filesystem::remove_all(folder);
        Paths::ConstructFolderAsRequired(folder.c_str());
        for (int i = 0; i < 120; ++i)
            MakeLog(folder + "/Torva2_msglog_20240101-10_00_" + std::to_string(1000 + i) + ".txt",
                    i < 100 ? 2 * 86400 : 600);
        state.ResumeTiming();
        torva.SetupLogging();
    }
    dup2(saved, 2);
    close(saved);
}
BENCHMARK(BM_SetupLoggingOver100OldAnd20NewLogs)->Unit(benchmark::kMillisecond);

} // namespace
