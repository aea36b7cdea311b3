#include "ToolStartup.h"

#include "Startup.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace TorvaTools {

void StartQuietly()
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    Torva2Startup::Start();
    std::fflush(stderr);
    if (saved >= 0) dup2(saved, STDERR_FILENO);
    if (null >= 0) close(null);
    if (saved >= 0) close(saved);
}

ToolStream::ToolStream()
{
    setter.SetSongInfo(&info);
    setter.Initialize(1, 1, 512, 384000);
    setter.SetOversample(1);
    setter.SetSampleRate(44100.0f);
    setter.SetBlockLengthMax(512);
    setter.SetBlockLength(512);
    setter.SetBpm(120);
    setter.SetTimeSig(4, 4);
    setter.SetVoiceCount(1);
    setter.SetTune(440);
}

} // namespace TorvaTools
