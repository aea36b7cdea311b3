// torva_render: renders a state and MIDI through the instrument as a host
// would, into float WAVs and a MIDI-out log. See README.md.
#include "ExportRun.h"
#include "RenderLoop.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Called once everything the run writes is written and closed: the instance's
// teardown (its samples unmapped, every pad and voice freed) is what the
// process's exit does anyway, so the tool leaves without it. Hosts close and
// reopen: the plug-in's teardown is the tests' to prove, and sanitized builds
// still run it here, so its leaks and races at close are checked.
int Leave(int code)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Returning lets the callers' locals, the loop among them, be destroyed in the ordinary way.
    return code;
#else
    // _Exit flushes no stdio buffers, so all open C streams are flushed first. This does not reach
    // a std::ofstream: a caller has to close its own before it comes here.
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}

// Prints the reason, when there is one, and the option summary to stderr. Gives back 2, so callers
// write "return Usage(...)"; a run that fails after its arguments were accepted exits with 1
// instead.
int Usage(const char* why)
{
    if (why) std::fprintf(stderr, "torva_render: %s\n", why);
    std::fputs("usage: torva_render [--state FILE | --preset FILE] [--midi FILE.mid | --events FILE] [--rate HZ]\n"
               "                    [--block N] [--length FRAMES | --seconds S] [--tempo BPM] [--timesig N/D]\n"
               "                    [--stopped] [--seed N] --out DIR\n"
               "       torva_render [--state FILE | --preset FILE] [--rate HZ] --save-state FILE\n"
               "       torva_render --export patterns|engine N|song [--outputs mixdown|single NAME|all]\n"
               "                    [--normalize 0|1|2] [--tail S] [--loop] [--autocrop]\n"
               "                    [--state FILE | --preset FILE] [--pattern-from-midi FILE.mid]\n"
               "                    [--rate HZ] [--block N] [--tempo BPM] --out PATH\n",
               stderr);
    return 2;
}

// Takes the whole text as one decimal number within low..high, both ends included. strtoll stops
// at the first character it cannot use, so "12x" leaves end on 'x' and is refused. Empty text
// needs its own test, because there end already points at the terminator. A number too large for
// long long comes back clamped to its limit and fails the range test. value is written even on
// failure, so use it only after true.
bool ParseInt(const std::string& text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

// As ParseInt, for a decimal fraction. strtod also reads "inf" and "nan", which the finite test
// refuses.
bool ParseDouble(const std::string& text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

// The linked instrument with the state or preset set; false once the reason
// is printed.
bool Open(TorvaRender::RenderLoop& loop, const std::string& state, const std::string& preset)
{
    std::string error;
    // The chain stops at the first step that fails, so error holds that step's reason. The
    // instance has to exist before a state or preset can go into it; an empty path skips its step
    // and leaves the instrument as it opened.
    if (loop.OpenLinked(&error) && (state.empty() || loop.SetStateFile(state, &error)) &&
        (preset.empty() || loop.SetPresetFile(preset, &error)))
        return true;
    std::fprintf(stderr, "torva_render: %s\n", error.c_str());
    return false;
}

// The export: the state set, the host's clock still, the job on its server.
int Export(const TorvaRender::RenderSettings& settings, TorvaRender::ExportSettings exportSettings,
           const std::string& state, const std::string& preset, const std::string& patternMidi,
           const std::string& out)
{
    exportSettings.out = out;
    std::string error;
    TorvaRender::RenderLoop loop(settings);
    if (!Open(loop, state, preset)) return 1;
    VstTimeInfo& time = loop.Host().TimeInfo();
    // RenderLoop::Render is not called on this path, so the time info is filled in by hand from
    // the settings.
    time.sampleRate = settings.sampleRate;
    time.tempo = settings.tempo;
    time.timeSigNumerator = settings.timeSigNumerator;
    time.timeSigDenominator = settings.timeSigDenominator;
    // The assignment replaces the whole flag word: tempo and time signature are marked valid,
    // while the playing and position flags stay clear.
    time.flags = kVstTempoValid | kVstTimeSigValid;
    // A block or two takes the tempo before the job reads it.
    for (int i = 0; i < 2; ++i) loop.Host().ProcessReplacing(settings.blockSize);
    // Done after Open, so the pattern goes into the state or preset already loaded and is in place
    // before the export starts.
    if (!patternMidi.empty() && !TorvaRender::SetPatternFromMidi(loop, patternMidi, &error))
    {
        std::fprintf(stderr, "torva_render: %s\n", error.c_str());
        return 1;
    }
    if (!TorvaRender::RunExport(loop, exportSettings, &error))
    {
        std::fprintf(stderr, "torva_render: %s\n", error.c_str());
        return 1;
    }
    return Leave(0);
}

// The state as the instrument saves it for a host: what it read, completed
// with what it derives while it loads (the holds from the samples, defaults).
int SaveState(const TorvaRender::RenderSettings& settings, const std::string& state, const std::string& preset,
              const std::string& path)
{
    TorvaRender::RenderLoop loop(settings);
    if (!Open(loop, state, preset)) return 1;
    loop.Host().ProcessReplacing(settings.blockSize);
    const std::vector<unsigned char> chunk = loop.Host().GetChunk(false);
    // Tested before the file is opened, since opening truncates: an empty chunk leaves an existing
    // file at path as it was.
    if (chunk.empty())
    {
        std::fputs("torva_render: the instrument gave no state\n", stderr);
        return 1;
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers opening,
    // writing and flushing.
    if (!file.flush())
    {
        std::fprintf(stderr, "torva_render: cannot write %s\n", path.c_str());
        return 1;
    }
    // Closed here because Leave may end the process without running the stream's destructor.
    file.close();
    return Leave(0);
}

} // namespace

// Reads all options first, then checks how they combine, then does one of three jobs: save the
// state, export, or render to files. Nothing is opened or written until the options have been
// accepted. When an option with a plain value is repeated, the last one counts.
int main(int argc, char** argv)
{
    TorvaRender::RenderSettings settings;
    std::string state, preset, midi, eventsFile, out, patternMidi, saveState;
    // Negative means --seconds was not given. The option accepts 0 and up, so "--seconds 0" still
    // counts as given and sets a length of 0.
    double seconds = -1.0;
    TorvaRender::ExportSettings exportSettings;
    bool exporting = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // These three take no value, so they are handled before the next argument is fetched and
        // may stand last on the line.
        if (option == "--stopped" || option == "--loop" || option == "--autocrop")
        {
            if (option == "--stopped") settings.stopped = true;
            if (option == "--loop") exportSettings.loop = true;
            if (option == "--autocrop") exportSettings.autoCrop = true;
            continue;
        }
        // The value is fetched before the option's name is looked up, so an unknown option at the
        // end of the line is reported as missing its value. Whatever follows is taken as it
        // stands: "--out --loop" names a folder "--loop".
        if (i + 1 >= argc) return Usage(("missing value after " + option).c_str());
        const std::string value = argv[++i];
        long long n = 0;
        if (option == "--state") state = value;
        else if (option == "--preset") preset = value;
        else if (option == "--midi") midi = value;
        else if (option == "--events") eventsFile = value;
        else if (option == "--out") out = value;
        else if (option == "--save-state") saveState = value;
        else if (option == "--pattern-from-midi") patternMidi = value;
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
            // Only kept here: the frame count depends on the rate, and --rate may come later on
            // the line.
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
            // "6/8" splits into 6 and 8. In "6/8/4" the second part is "8/4", which ParseInt
            // refuses at its slash.
            if (slash == std::string::npos || !ParseInt(value.substr(0, slash), 1, 99, num) ||
                !ParseInt(value.substr(slash + 1), 1, 64, den))
                return Usage("--timesig takes N/D");
            settings.timeSigNumerator = static_cast<int>(num);
            settings.timeSigDenominator = static_cast<int>(den);
        }
        else if (option == "--export")
        {
            exporting = true;
            if (value == "patterns") exportSettings.source = TorvaRender::ExportSettings::kPatterns;
            else if (value == "song") exportSettings.source = TorvaRender::ExportSettings::kSong;
            else if (value == "engine" && i + 1 < argc && ParseInt(argv[i + 1], 0, 7, n))
            {
                // "engine" takes a second word: in "--export engine 3" the condition has already
                // parsed the 3 into n, and the extra step below keeps the loop from reading it as
                // an option. A missing number or an 8 falls through to the usage message.
                exportSettings.source = TorvaRender::ExportSettings::kEngine;
                exportSettings.engine = static_cast<int>(n);
                ++i;
            }
            else
                return Usage("--export takes patterns, engine 0..7 or song");
        }
        else if (option == "--outputs")
        {
            if (value == "mixdown") exportSettings.outputs = TorvaRender::ExportSettings::kMixdown;
            else if (value == "all") exportSettings.outputs = TorvaRender::ExportSettings::kAll;
            else if (value == "single" && i + 1 < argc)
            {
                exportSettings.outputs = TorvaRender::ExportSettings::kSingle;
                exportSettings.singleOutput = argv[++i];
            }
            else
                return Usage("--outputs takes mixdown, single NAME or all");
        }
        else if (option == "--normalize")
        {
            if (!ParseInt(value, 0, 2, n)) return Usage("--normalize takes 0, 1 or 2");
            exportSettings.normalize = static_cast<int>(n);
        }
        else if (option == "--tail")
        {
            if (!ParseDouble(value, 0.0, 60.0, exportSettings.tailSeconds)) return Usage("--tail takes 0 to 60");
        }
        else if (option == "--seed")
        {
            // The upper bound is the largest uint32_t, so the cast loses nothing. A seed of 0 is a
            // real seed; having none is the empty optional.
            if (!ParseInt(value, 0, 0xFFFFFFFFLL, n)) return Usage("--seed takes a 32-bit number");
            settings.seed = static_cast<uint32_t>(n);
        }
        else
            return Usage(("unknown option " + option).c_str());
    }
    if (!state.empty() && !preset.empty()) return Usage("--state and --preset exclude each other");
    if (!saveState.empty())
    {
        // Handled before the test for --out, which this job does without.
        if (!out.empty() || exporting) return Usage("--save-state renders nothing: no --out, no --export");
        return SaveState(settings, state, preset, saveState);
    }
    if (out.empty()) return Usage("--out is needed");
    if (!patternMidi.empty() && !exporting) return Usage("--pattern-from-midi goes with --export");
    if (exporting) return Export(settings, exportSettings, state, preset, patternMidi, out);
    if (!midi.empty() && !eventsFile.empty()) return Usage("--midi and --events exclude each other");
    // Overrides --length whichever came first. Part of a frame counts as a whole one: 0.5 s at
    // 44100 gives 22050 frames, 0.00001 s gives 0.441 and so 1. This has to be settled before the
    // files and the loop below, which both take the length from settings.
    if (seconds >= 0.0) settings.length = static_cast<int64_t>(std::ceil(seconds * settings.sampleRate));

    std::string error;
    std::vector<TorvaRender::MidiEvent> events;
    // Read once the rate is final, because tick times become frames at that rate, and before the
    // output folder is made, so an unreadable file leaves no folder behind.
    if (!midi.empty() && !TorvaRender::ReadMidiFile(midi, settings.sampleRate, events, &error)) return Usage(error.c_str());
    if (!eventsFile.empty() && !TorvaRender::ReadEventsFile(eventsFile, events, &error)) return Usage(error.c_str());

    // Written as it renders: a long render is never held in full.
    TorvaRender::OutputFiles files(settings.sampleRate, settings.length, out);
    if (!files.Open(&error))
    {
        std::fprintf(stderr, "torva_render: %s\n", error.c_str());
        return 1;
    }
    std::vector<TorvaRender::MidiEvent> midiOut;
    TorvaRender::RenderLoop loop(settings);
    if (!Open(loop, state, preset)) return 1;
    loop.SetEvents(std::move(events));
    // Finish runs only after a complete render. If either fails, Discard removes what was written,
    // so a partial render is not left looking like a result.
    if (!loop.Render(files, midiOut, &error) || !files.Finish(midiOut, &error))
    {
        files.Discard();
        std::fprintf(stderr, "torva_render: %s\n", error.c_str());
        return 1;
    }
    // Finish has already written what the files held back, so nothing is lost when Leave skips
    // their destructor.
    return Leave(0);
}
