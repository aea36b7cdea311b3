// Writes the demo content into <out folder>: Samples/*.wav, the kit's sounds
// made by DemoSamples from fixed seeds (44.1 kHz, 24-bit), and Demo.torva,
// the whole state of an instance built through the instrument's own model
// (one kit on engine 0, swung patterns, a 16-bar song, a compressor on the
// master) and saved by its own writer with sample paths relative to the file.
//
//   TorvaDemoGenerator <out folder> <scratch folder>
//
// The instance keeps its settings and folders in the scratch folder, never
// in the user's: the generator runs in the build.
#include "DemoSamples.h"

#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Effect.h"
#include "Engine.h"
#include "EngineState.h"
#include "Layer.h"
#include "MasterChannel.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "RenderLoop.h"
#include "SongPart.h"
#include "StepPattern.h"
#include "SwingTemplate.h"
#include "Torva.h"
#include "Track.h"
#include "VAudioBuffer.h"
#include "VSound.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using VFoundation::SString;

constexpr unsigned kEngine = 0;
// LoadKit and PadOf both subtract this from an instrument's note, so a pattern line strikes the
// same pad that holds the sample. Note 38, for example, gives pad 2.
constexpr unsigned kFirstPadNote = 36;
// FillPattern demands exactly this many characters in every step line, so changing it means
// rewriting the pattern strings as well.
constexpr unsigned kStepsPerBar = 16;
constexpr double kQuartersPerBar = 4.0;

// Returns 1 so that main can report a failure and leave in one statement. Wrong usage exits with 2
// instead.
int Fail(const std::string& what)
{
    std::fprintf(stderr, "TorvaDemoGenerator: %s\n", what.c_str());
    return 1;
}

// Every folder the instance may write: under the scratch folder.
bool KeepToScratch(const fs::path& scratch)
{
    // The variables are set for the whole process, so this has to run before the instance is
    // opened, or the instance would start with the user's own folders in its environment. Folders
    // that already exist are no error, which lets a scratch folder be used again.
    for (const char* folder : {"config", "data", "tmp"})
    {
        std::error_code error;
        fs::create_directories(scratch / folder, error);
        if (error) return false;
    }
    // The temporary folder must be private to be used.
    std::error_code error;
    // Replaces the mode instead of adding to it: the owner keeps read, write and search, and group
    // and others lose whatever the umask left them.
    fs::permissions(scratch / "tmp", fs::perms::owner_all, error);
    if (error) return false;
    setenv("HOME", scratch.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    // Removed and not redirected, because an inherited value would still point outside the scratch
    // folder.
    unsetenv("XDG_RUNTIME_DIR");
    return true;
}

// Narrows the doubles to a mono 32-bit float buffer and leaves the conversion to 24-bit integers
// to the save call. The samples go in as they come, with no scaling or clamping here.
bool WriteSample(const std::vector<double>& samples, const fs::path& path)
{
    auto buffer = VAudio::VAudioBuffer::NewTyped();
    const auto frames = static_cast<unsigned>(samples.size());
    if (!buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 1, frames, DemoContent::kSampleRate, 32, false, 0,
                      false))
        return false;
    float* out = buffer->MutableChanDataAsFloat32s(0);
    for (unsigned i = 0; i < frames; ++i) out[i] = static_cast<float>(samples[i]);
    VAudio::VSound sound;
    sound.SetAudioBuffer(buffer);
    sound.SetSampleRate(static_cast<float>(DemoContent::kSampleRate));
    return sound.SaveToFile(path.c_str(), VAudio::VAudioBuffer::kAudioFormatInt, 24);
}

bool WriteSamples(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return false;
    // Goes up by one per file, across instruments and layers, so eight instruments of three layers
    // use 0x5EED0001 to 0x5EED0018. Inserting an instrument or adding a layer hands every later
    // file a different seed, so append new instruments if the existing files are to keep theirs.
    uint32_t seed = 0x5EED0001u;
    for (const DemoContent::Instrument& instrument : DemoContent::Instruments())
        for (int layer = 0; layer < DemoContent::kLayers; ++layer)
            if (!WriteSample(instrument.make(layer, seed++), folder / DemoContent::SampleFileName(instrument, layer)))
                return false;
    return true;
}

// The bundle's default metronome, made as the kit's sounds are.
bool WriteMetronome(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return false;
    return WriteSample(DemoContent::MetronomeClick(true), folder / "Bar.wav") &&
           WriteSample(DemoContent::MetronomeClick(false), folder / "Beat.wav");
}

// Reads the WAV files back from disk, so WriteSamples must have finished first. It stops at the
// first missing pad or sample, and main then gives up before anything is saved.
bool LoadKit(Torva& torva, const fs::path& samples)
{
    Engine* engine = torva.GetEngine(kEngine);
    AudioFileManager* files = torva.GetAudioFileManager();
    if (!engine || !files) return false;
    engine->SetKitName(VFoundation::VFixedString<64>("Demo Kit"));
    for (const DemoContent::Instrument& instrument : DemoContent::Instruments())
    {
        const unsigned padIndex = instrument.note - kFirstPadNote;
        Pad* pad = engine->GetPadPtr(padIndex);
        if (!pad) return false;
        pad->SetName(VFoundation::VFixedString<64>(instrument.name));
        // The instrument table holds decibels here and -1 to 1 for the pan below, so both pass
        // through the pad's own range conversion before they are set.
        pad->SetParameter(Pad::Gain, Pad::ConvertValueFromMinMaxRange(Pad::Gain, instrument.gainDecibels),
                          Defines::ActualParameter);
        pad->SetParameter(Pad::Pan, Pad::ConvertValueFromMinMaxRange(Pad::Pan, instrument.pan),
                          Defines::ActualParameter);
        for (int slot = 0; slot < DemoContent::kLayers; ++slot)
        {
            // Built with the same SampleFileName call that WriteSamples used, which keeps the
            // written and the loaded names in step.
            const fs::path path = samples / DemoContent::SampleFileName(instrument, slot);
            VFoundation::VObjectRef<AudioFile> file = files->GetFileWithIdentity(SString(path.c_str()));
            // A file object without audio counts as a failure too; otherwise the kit could be
            // saved with a silent layer.
            if (!file || !file->HasAudioBuffer()) return false;
            auto layer = VFoundation::MakeRef<Layer>(kEngine, padIndex, static_cast<unsigned>(slot), &torva,
                                                     torva.GetSongInfo());
            layer->SetAudioFile(file, true);
            // Held for the whole sample, as a sample dropped on a pad is.
            layer->ResetHoldTime(false, true, true);
            VFoundation::VObjectRef<Layer> old;
            pad->SwapLayer(static_cast<unsigned>(slot), layer, old);
        }
        // Done after the slot loop, so that all the layers are in place when the velocity range is
        // divided among them.
        pad->SetLayerMode(Pad::kVelocitySplit);
        pad->AutoVelocitySplit();
    }
    return true;
}

// One bar per pattern, as lines of 16 sixteenths: '.' rests, '1' to '9'
// strike at that tenth of full volume.
struct Line
{
    // Must equal an Instrument name exactly, including case and spaces, because PadOf compares
    // whole strings.
    const char* pad;
    const char* steps;
};

// An unknown name gives kNumberOfPads, one past the last pad index. FillPattern takes a missing
// track as its sign to fail, so a misspelt name is meant to end there and not land on some other
// pad.
unsigned PadOf(const char* name)
{
    for (const DemoContent::Instrument& instrument : DemoContent::Instruments())
        if (std::string(instrument.name) == name) return instrument.note - kFirstPadNote;
    return Pad::kNumberOfPads;
}

bool FillPattern(StepPattern& pattern, const char* name, std::initializer_list<Line> lines)
{
    pattern.SetNameOfPattern(VFoundation::VFixedString<64>(name));
    pattern.SetResolution(StepPattern::Sixteenth);
    // Comes before the loop below, which looks up tracks and steps and treats a missing one as an
    // error.
    pattern.AllocateAllTracks(kStepsPerBar);
    pattern.SetNumberOfSteps(kStepsPerBar, true);
    for (const Line& line : lines)
    {
        Track* track = pattern.GetTrackPtr(PadOf(line.pad));
        // The length check also protects the indexing below, which reads exactly kStepsPerBar
        // characters.
        if (!track || std::string(line.steps).size() != kStepsPerBar) return false;
        for (unsigned s = 0; s < kStepsPerBar; ++s)
        {
            const char c = line.steps[s];
            if (c == '.') continue;
            Step* step = track->GetStep(static_cast<int>(s));
            // A '0' is refused along with letters, since a rest is written only as '.'.
            if (!step || c < '1' || c > '9') return false;
            step->SetStepOn();
            // '5' becomes 0.5 and '9' becomes 0.9, the loudest a line can ask for.
            step->SetGraphStatus(Step::Volume, static_cast<float>(c - '0') / 10.0f);
        }
    }
    return true;
}

bool WritePatterns(Engine& engine)
{
    // These values are the engine's pattern slots, and WriteSong's table repeats them as bare
    // numbers 0 to 3. Reordering them here changes what the song plays unless that table follows.
    enum { kBeatA, kBeatB, kFill, kEnd };
    StepPattern* beatA = engine.GetPatternPtr(kBeatA);
    StepPattern* beatB = engine.GetPatternPtr(kBeatB);
    StepPattern* fill = engine.GetPatternPtr(kFill);
    StepPattern* end = engine.GetPatternPtr(kEnd);
    if (!beatA || !beatB || !fill || !end) return false;
    // The calls are chained, so the first bad line stops the rest. As an example of the notation,
    // Beat A's kick line strikes steps 0 and 8 at 0.9 and step 10 at 0.5.
    const bool filled =
        FillPattern(*beatA, "Beat A", {{"Kick", "9.......9.5....."},
                                       {"Snare", "....9.......9..."},
                                       {"Closed Hat", "7.4.7.4.7.4.7..."},
                                       {"Open Hat", "..............6."}}) &&
        FillPattern(*beatB, "Beat B", {{"Kick", "9..6....9..7...."},
                                       {"Snare", "....9.......9..3"},
                                       {"Clap", "............7..."},
                                       {"Closed Hat", "3434343434343434"},
                                       {"Ride", "8.5.8.5.8.5.8.5."}}) &&
        FillPattern(*fill, "Fill", {{"Kick", "9..............."},
                                    {"Snare", "....5.5.6.6.7788"},
                                    {"High Tom", "..8.7..........."},
                                    {"Low Tom", "......8.7.6....."},
                                    {"Closed Hat", "7.4.7.4........."}}) &&
        FillPattern(*end, "End", {{"Kick", "9..............."},
                                  {"Clap", "8..............."},
                                  {"Ride", "9..............."}});
    if (!filled) return false;

    // A light shuffle: every second sixteenth a little late.
    SwingTemplate swing;
    swing.SetName(VFoundation::VFixedString<64>("Demo Shuffle"));
    swing.SetNumberOfSteps(2);
    swing.SetStepValue(0, 0.0);
    swing.SetStepValue(1, 0.5);
    engine.SetSwingTemplate(swing);
    // The depth scales the template's offsets: 0.5 of a step at depth 0.5 leaves the off-beat a
    // quarter of a sixteenth late, about 31 ms at 120 BPM.
    engine.SetSwingTemplateDepth(0.5f);

    EngineState& state = engine.GetEngineState();
    state.SetCurrentPattern(kBeatA);
    state.SetPatternPower(true);
    return true;
}

// 16 bars at 120 BPM: 32 s.
bool WriteSong(Torva& torva)
{
    struct Part
    {
        uint32_t pattern;
        double startBar, bars;
    };
    // Each part starts where the one before ends: 0+4, 4+4, 8+3, 11+1, 12+3 and 15+1 reach bar 16.
    // The times become quarter notes below, so {2, 11, 1} puts the fill at quarter 44 for 4
    // quarters.
    static constexpr Part kParts[] = {{0, 0, 4}, {1, 4, 4}, {0, 8, 3}, {2, 11, 1}, {1, 12, 3}, {3, 15, 1}};
    SongSequencer* song = torva.GetSongEditorDelegate();
    for (const Part& p : kParts)
    {
        SongPart part;
        part.Init(p.pattern, p.startBar * kQuartersPerBar, p.bars * kQuartersPerBar, 0.0);
        if (!song->AddTrackPart(kEngine, part)) return false;
    }
    song->SetActive(true);
    // Expects 64 quarter notes, so a table edit that changes the song's length fails the build.
    // Comparing doubles with == works here because the bar counts and their products are whole
    // numbers.
    return song->GetSongLengthQN() == 16 * kQuartersPerBar;
}

bool WriteMasterCompressor(Torva& torva)
{
    MasterChannel* master = torva.GetMasterChannel();
    if (!master) return false;
    const Effect::EEffectType type = Effect::GetEffectTypeForType("Bus Compressor");
    if (type == Effect::kNoEffect) return false;
    auto effect = VFoundation::MakeRef<Effect>(torva.GetSongInfo());
    effect->SetEffect(type, torva.GetSongInfo(), false);
    // SetEffect's outcome is not reported here, so the presence of a first node is what shows that
    // the effect was built.
    if (!effect->GetNode(0)) return false;
    // Glue, not squash: a gentle ratio and an attack that lets the hits through.
    const std::pair<const char*, const char*> settings[] = {
        {"Threshold", "-15.000 dB"}, {"Attack", "10 ms"}, {"Ratio", "2"}, {"Release", "0.3 s"}};
    for (const auto& [name, text] : settings)
    {
        int p = 0;
        // Finds the parameter by its displayed name instead of a fixed index. The search ends at
        // the parameter count when nothing matches, which the next check turns into a failure.
        while (p < effect->GetNumberOfParameters() && std::string(Effect::GetParameterNameForEffect(type, p)) != name)
            ++p;
        if (p == effect->GetNumberOfParameters()) return false;
        const float value = effect->StringToValue01(p, text);
        SString shown;
        effect->GetStringParameter(p, shown, value);
        // The text must come back character for character: if "10 ms" were displayed as "10.0 ms",
        // this would fail. A changed range or format therefore stops the build instead of quietly
        // altering the setting.
        if (shown.StdString() != text) return false;
        effect->SetParameter(value, static_cast<unsigned>(p), Defines::ActualParameter);
    }
    VFoundation::VObjectRef<Effect> incoming = effect, outgoing;
    // The effect enters the chain only once every setting has been accepted, so a failure above
    // leaves the master channel as it was.
    master->GetEffectChain().SetEffect(0, incoming, outgoing);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: %s <out folder> <scratch folder> [<metronome folder>]\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    if (!KeepToScratch(fs::absolute(argv[2]))) return Fail("cannot make the scratch folders");
    std::error_code error;
    // Everything in the out folder is deleted, so it must hold nothing worth keeping. The scratch
    // folders already exist by now and must not lie inside it.
    fs::remove_all(out, error);
    const fs::path samples = out / "Samples";

    TorvaRender::RenderSettings settings;
    settings.sampleRate = static_cast<int>(DemoContent::kSampleRate);
    std::string why;
    {
        // The block ends the loop's lifetime before main returns, on the failure paths as well as
        // on success.
        TorvaRender::RenderLoop loop(settings);
        // Its start-up lines stay: a failure there (a sanitizer's report among
        // them) must reach the build's log.
        if (!loop.OpenLinked(&why)) return Fail(why);
        // The sound writers register with the library's start.
        if (!WriteSamples(samples)) return Fail("cannot write the samples into " + samples.string());
        if (argc == 4 && !WriteMetronome(fs::absolute(argv[3])))
            return Fail(std::string("cannot write the metronome clicks into ") + argv[3]);
        // The void pointer goes back to AudioEffectX first and only then down to Torva. Casting
        // straight to Torva would skip any pointer adjustment between base and derived class.
        auto* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(loop.Host().Effect()->object));
        Engine* engine = torva->GetEngine(kEngine);
        if (!engine || !LoadKit(*torva, samples)) return Fail("cannot load the kit");
        if (!WritePatterns(*engine)) return Fail("cannot write the patterns");
        if (!WriteSong(*torva)) return Fail("cannot write the song");
        if (!WriteMasterCompressor(*torva)) return Fail("cannot set the master's compressor");
        // Paths relative to the file, so the folder can move as a whole.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAudioDeveloperMode), true);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeySaveRelativePathWithChunks), true);
        const fs::path state = out / "Demo.torva";
        // Comes last, when the kit, patterns, song and compressor are all in place and both
        // options are set. The samples lie under the same out folder as this file, which is what
        // makes relative paths to them useful.
        if (!torva->Serialize(SString(state.c_str()), false, false)) return Fail("cannot save " + state.string());
    }
    return 0;
}
