// torva_render: renders a state and MIDI through the instrument as a host
// would, into float WAVs and a MIDI-out log. See README.md.
#include "RenderLoop.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage(const char* why)
{
    if (why) std::fprintf(stderr, "torva_render: %s\n", why);
    std::fputs("usage: torva_render [--state FILE] [--midi FILE.mid | --events FILE] [--rate HZ] [--block N]\n"
               "                    [--length FRAMES | --seconds S] [--tempo BPM] [--timesig N/D] [--stopped]\n"
               "                    [--seed N] --out DIR\n",
               stderr);
    return 2;
}

bool ParseInt(const std::string& text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

bool ParseDouble(const std::string& text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv)
{
    TorvaRender::RenderSettings settings;
    std::string state, midi, eventsFile, out;
    double seconds = -1.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--stopped")
        {
            settings.stopped = true;
            continue;
        }
        if (i + 1 >= argc) return Usage(("missing value after " + option).c_str());
        const std::string value = argv[++i];
        long long n = 0;
        if (option == "--state") state = value;
        else if (option == "--midi") midi = value;
        else if (option == "--events") eventsFile = value;
        else if (option == "--out") out = value;
        else if (option == "--rate")
        {
            if (!ParseInt(value, 8000, 384000, n)) return Usage("--rate takes 8000 to 384000");
            settings.sampleRate = static_cast<int>(n);
        }
        else if (option == "--block")
        {
            if (!ParseInt(value, 1, TorvaTest::VST2TestHost::kMaxFrames, n)) return Usage("--block takes 1 to 4096");
            settings.blockSize = static_cast<int>(n);
        }
        else if (option == "--length")
        {
            if (!ParseInt(value, 0, 1LL << 32, n)) return Usage("--length takes a frame count");
            settings.length = n;
        }
        else if (option == "--seconds")
        {
            if (!ParseDouble(value, 0.0, 3600.0, seconds)) return Usage("--seconds takes 0 to 3600");
        }
        else if (option == "--tempo")
        {
            if (!ParseDouble(value, 1.0, 999.0, settings.tempo)) return Usage("--tempo takes 1 to 999");
        }
        else if (option == "--timesig")
        {
            long long num = 0, den = 0;
            const auto slash = value.find('/');
            if (slash == std::string::npos || !ParseInt(value.substr(0, slash), 1, 99, num) ||
                !ParseInt(value.substr(slash + 1), 1, 64, den))
                return Usage("--timesig takes N/D");
            settings.timeSigNumerator = static_cast<int>(num);
            settings.timeSigDenominator = static_cast<int>(den);
        }
        else if (option == "--seed")
        {
            if (!ParseInt(value, 0, 0xFFFFFFFFLL, n)) return Usage("--seed takes a 32-bit number");
            settings.seed = static_cast<uint32_t>(n);
        }
        else
            return Usage(("unknown option " + option).c_str());
    }
    if (out.empty()) return Usage("--out DIR is needed");
    if (!midi.empty() && !eventsFile.empty()) return Usage("--midi and --events exclude each other");
    if (seconds >= 0.0) settings.length = static_cast<int64_t>(std::ceil(seconds * settings.sampleRate));

    std::string error;
    std::vector<TorvaRender::MidiEvent> events;
    if (!midi.empty() && !TorvaRender::ReadMidiFile(midi, settings.sampleRate, events, &error)) return Usage(error.c_str());
    if (!eventsFile.empty() && !TorvaRender::ReadEventsFile(eventsFile, events, &error)) return Usage(error.c_str());

    TorvaRender::RenderResult result;
    {
        TorvaRender::RenderLoop loop(settings);
        if (!loop.OpenLinked(&error) || (!state.empty() && !loop.SetStateFile(state, &error)))
        {
            std::fprintf(stderr, "torva_render: %s\n", error.c_str());
            return 1;
        }
        loop.SetEvents(std::move(events));
        if (!loop.Render(result, &error))
        {
            std::fprintf(stderr, "torva_render: %s\n", error.c_str());
            return 1;
        }
    }
    if (!TorvaRender::WriteOutputs(result, settings.sampleRate, out, &error))
    {
        std::fprintf(stderr, "torva_render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
