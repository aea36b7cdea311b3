// Content files of any bytes, each read as the loading road reads its kind
// and the result saved again: the first byte picks the kind, the rest is the
// file. Engines, kits, pads, patterns, pattern banks, bindings, effect and
// chain presets, the older product's kits, patterns, banks and presets,
// pattern MIDI files and slice analyses. Seeds: what the instrument's own
// saves write for each kind (the older product's files as it wrote them).
#include "FuzzInstrument.h"

#include "AudioFile.h"
#include "BindingMap.h"
#include "Effect.h"
#include "EffectChain.h"
#include "Engine.h"
#include "MasterChannel.h"
#include "Pad.h"
#include "Scene.h"
#include "SerializationNode.h"
#include "SliceAnalysis.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "VAudioBuffer.h"
#include "VXMLFile.h"
#include "VexoFileImporter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using VFoundation::MakeRef;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Feeds arbitrary bytes to the instrument's content file readers and saves whatever they accept.
// LLVMFuzzerTestOneInput turns the first byte into a Kind, writes the rest to the file kNames
// gives that kind, and passes it to Read, whose switch calls the matching reader. A refused file
// is a normal outcome; a trap marks a broken rule, such as a save that changes when it is read
// back. Engines, pads and single patterns go through that round trip in SavesStably. For seeding,
// WriteSeeds runs the instrument's own saves and hand-written older files through Seed, which puts
// the kind byte back in front.
enum Kind : uint8_t
{
    kEngine,
    kKit,
    kPad,
    kPattern,
    kPatternBank,
    kBindings,
    kEffectPreset,
    kChainPreset,
    kOlderKit,
    kOlderPattern,
    kOlderPatternBank,
    kOlderPreset,
    kPatternMIDI,
    kSliceAnalysis,
    // The count of kinds, 14. It sizes kNames and bounds the first byte, so it must stay last.
    // Since seeds store the kind as a number, inserting a kind in the middle changes what existing
    // inputs mean, and kNames must keep the same order.
    kKinds
};

// The file name of each kind: its extension as the browser offers it.
const char* const kNames[kKinds] = {"Input.torvaengine", "Input.torvakit", "Input.torvapad", "Input.torvapattern",
                                    "Input.torvabank", "Input.torvamap", "Input.fxpreset", "Input.fxchain",
                                    "Input.KIT", "Input.V01", "Input.V24", "Input.VXO", "Input.mid", "Input.tsa"};

// The prefix keeps saves apart from the Input files, so saving an object does not overwrite the
// bytes under test.
std::string Saved(const std::string& name) { return FuzzInstrument::Folder() + "/Saved-" + name; }

// Saves an object as the content saves do, under its class's child name,
// into Saved-<child name>; the bytes written (empty when refused).
std::string SaveObject(VFoundation::VObject& object, const char* childName)
{
    SerializationNode root(SString("root"), SString(""), 1);
    root.AddChildNode(SString(childName), &object);
    root.RemoveDefaultAttributes(true);
    std::string text;
    if (!VFoundation::VXMLFile::SaveToText(root, text)) return {};
    const std::string path = Saved(childName);
    // The text is returned only once it is on disk, because SavesStably reads the file back
    // through its path while comparing the returned strings.
    return FuzzInput::Write(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()) ? text : std::string();
}

// What was read saves, and that save read into a fresh object saves the same
// bytes: a file never changes by being opened and saved again.
template <class Object, class Make, class Restore>
void SavesStably(Object& read, const char* childName, Make&& make, Restore&& restore)
{
    // An object whose save is refused ends the check quietly; from here on any refusal is a
    // failure.
    const std::string first = SaveObject(read, childName);
    if (first.empty()) return;
    // A new object, so nothing left over in the one first read can hide a value missing from the
    // save.
    VObjectRef<Object> again = make();
    if (!restore(SString(Saved(childName).c_str()), *again))
    {
        std::fprintf(stderr, "the %s the instrument saved is refused\n", childName);
        __builtin_trap();
    }
    // Overwrites the first saved file, which has been read by now. A second save that is refused
    // returns an empty string, which differs from the non-empty first one and so traps too.
    if (SaveObject(*again, childName) != first)
    {
        std::fprintf(stderr, "save, restore, save of a %s: the bytes differ\n", childName);
        __builtin_trap();
    }
}

// An audio file of a second of silence at this path, for the slice analyses.
VObjectRef<AudioFile> SilentFile(const std::string& path)
{
    auto buffer = MakeRef<VAudio::VAudioBuffer>();
    // 44100 frames at 44100 Hz make one second. The frame count is also the limit the region check
    // in Read relies on.
    buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 1, 44100, 44100.0f, 32, false, 0, true);
    auto file = MakeRef<AudioFile>();
    file->SetAudioBuffer(buffer);
    file->SetFileName(SString(path.c_str()));
    return file;
}

// Most cases restore into an object made for this input and save it only when the reader reports
// success. The instrument supplies context such as engine 0 and the song info, and the bindings
// case works on the instrument itself.
void Read(Kind kind, const std::string& path, FuzzInstrument::Instance& instance)
{
    Torva& torva = *instance.torva;
    const SString file(path.c_str());
    switch (kind)
    {
    case kEngine:
    {
        // The same two lambdas serve the first read and the re-read in SavesStably, so both go
        // through one constructor call and one reader.
        const auto make = [&torva] { return MakeRef<Engine>(0u, &torva, torva.GetSongInfo()); };
        const auto restore = [&torva](const SString& p, Engine& e) { return torva.SerializeEngineFiletoEngine(p, e); };
        VObjectRef<Engine> engine = make();
        if (restore(file, *engine)) SavesStably(*engine, "Engine", make, restore);
        break;
    }
    case kKit:
    {
        auto engine = MakeRef<Engine>(0u, &torva, torva.GetSongInfo());
        // The kit is loaded over a copy of engine 0, not over a blank engine, and the instrument's
        // own engine is not the target of the load.
        engine->CopyFrom(*torva.GetEngine(0), true);
        std::atomic<float> progress{0.0f};
        // Never set, so no load is cancelled through it.
        const std::atomic<bool> abort{false};
        if (torva.SerializeKitFileToEngine(file, *engine, progress, abort)) SaveObject(*engine, "Engine");
        break;
    }
    case kPad:
    {
        const auto make = [&torva] { return MakeRef<Pad>(0u, 0u, &torva, torva.GetSongInfo()); };
        const auto restore = [&torva](const SString& p, Pad& pad) { return torva.SerializePadFileToPad(p, pad); };
        VObjectRef<Pad> pad = make();
        if (restore(file, *pad)) SavesStably(*pad, "Pad", make, restore);
        break;
    }
    case kPattern:
    {
        const auto make = [&torva] { return MakeRef<StepPattern>(torva.GetEngine(0), 0u); };
        const auto restore = [](const SString& p, StepPattern& pattern) { return pattern.LoadFromFile(p); };
        VObjectRef<StepPattern> pattern = make();
        if (restore(file, *pattern)) SavesStably(*pattern, "StepPattern", make, restore);
        break;
    }
    case kPatternBank:
    {
        SerializationNode root(SString("root"), SString(""), 1);
        // The bank is parsed once into a tree, and the patterns are then taken from it one by one.
        if (!VFoundation::VXMLFile::Load(file, root)) break;
        for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i)
        {
            const SString name = SString::WithFormat<32>("StepPattern%d", static_cast<int>(i));
            // A bank may hold any subset of the patterns; a missing name is skipped and the later
            // ones are still tried.
            if (!root.HasChildWithInstanceName(name)) continue;
            auto pattern = MakeRef<StepPattern>(torva.GetEngine(0), i);
            if (root.SerializeChild(name, *pattern, VFoundation::ISerializable::kSerializeRestore))
                SaveObject(*pattern, "StepPattern");
        }
        break;
    }
    case kBindings:
        // True reads the map and false writes it, so the save runs only after an accepted read.
        if (torva.SerializeBindingMap(file, true)) torva.SerializeBindingMap(SString(Saved("map").c_str()), false);
        break;
    case kEffectPreset:
    {
        Effect effect(torva.GetSongInfo());
        // The preset is loaded over a gain effect, whatever type the file itself names.
        effect.SetEffect(Effect::kGain, torva.GetSongInfo(), false);
        if (effect.LoadFromFile(file)) effect.SaveToFile(SString(Saved("fxpreset").c_str()));
        break;
    }
    case kChainPreset:
    {
        EffectChain chain(torva.GetSongInfo());
        if (chain.LoadFromFile(file)) chain.SaveToFile(SString(Saved("fxchain").c_str()));
        break;
    }
    case kOlderKit:
    {
        auto engine = MakeRef<Engine>(0u, &torva, torva.GetSongInfo());
        std::string error;
        // The result is used only when the converter reports success and the reference is not
        // null.
        if (VexoFileImporter::ConvertVexoKit(file, engine, torva.GetAudioFileManager(), torva.GetSongInfo(), error,
                                             &torva) &&
            engine)
            SaveObject(*engine, "Engine");
        break;
    }
    case kOlderPattern:
    {
        // Starts null: the converter has to supply the pattern, hence the null test beside its
        // return value.
        VObjectRef<StepPattern> pattern;
        std::string error;
        if (VexoFileImporter::ConvertVexoPattern(file, pattern, error) && pattern)
            pattern->SaveToFile(SString(Saved("pattern").c_str()));
        break;
    }
    case kOlderPatternBank:
    {
        // Slots the file does not fill may stay null, and the loop below passes over them. Filled
        // ones are saved to one path in turn, each replacing the last.
        VObjectRef<StepPattern> bank[VexoFileImporter::kNumberOfBankPatterns];
        std::string error;
        float progress = 0.0f;
        if (VexoFileImporter::ConvertVexoPatternBank(file, bank, error, progress, 1.0f / 24.0f))
            for (auto& pattern : bank)
                if (pattern) pattern->SaveToFile(SString(Saved("pattern").c_str()));
        break;
    }
    case kOlderPreset:
    {
        SerializationNode root(SString("root"), SString(""), 1);
        std::string error;
        // The tree loaded here feeds the master data, the engines and the scenes below, so a
        // refused file ends the case.
        if (!VexoFileImporter::LoadPreset(file, root, error)) break;
        const VexoFileImporter::MasterData master = VexoFileImporter::GetMasterDataFromVexoPreset(root);
        // NaN is the one value that differs from itself, so a tempo of NaN makes the comparison
        // false and traps. Infinity equals itself and passes.
        if (!(master.tempo == master.tempo) || !(master.gain == master.gain) || !(master.tune == master.tune))
            __builtin_trap(); // a number read from the file stays a number
        for (int i = 0; i < VexoFileImporter::kNumberOfPresetEngines; ++i)
            if (VObjectRef<Engine> engine =
                    VexoFileImporter::GetEngineFromVexoPreset(file, root, i, torva.GetAudioFileManager(), &torva))
                SaveObject(*engine, "Engine");
        // Called for the reading alone; the scenes it returns are dropped.
        VexoFileImporter::GetScenesFromVexoPreset(root);
        break;
    }
    case kPatternMIDI:
    {
        VObjectRef<StepPattern> pattern;
        SString error;
        if (StepPattern::LoadFromMIDIFile(VFoundation::VString(path.c_str()), pattern, error, &torva.GetMIDIMap(),
                                          torva.GetBindingMap()) &&
            pattern)
            StepPattern::SaveToMIDIFile(VFoundation::VString(Saved("pattern.mid").c_str()), *pattern,
                                        torva.GetEngine(0), 120.0, 4, 4, 1.0, nullptr, 0.0, &torva.GetMIDIMap(),
                                        torva.GetBindingMap());
        break;
    }
    case kSliceAnalysis:
    {
        // The analysis of Sound.wav is Sound.tsa beside it.
        VObjectRef<AudioFile> audio = SilentFile(FuzzInstrument::Folder() + "/Input.wav");
        // Input.wav is just a name here, since the samples come from SilentFile. The bytes under
        // test lie beside it in Input.tsa, the name kNames gives this kind.
        audio->LoadSliceAnalysis(SString((FuzzInstrument::Folder() + "/Input.wav").c_str()), nullptr, 0.0f, 1.0f);
        const AudioFileMarkers& region = audio->GetRegion();
        // Together the two tests require start <= end <= 44100, which bounds the start as well. A
        // region of 10 to 50000 would trap.
        if (region.GetEndSample() > audio->GetNumberOfFrames() || region.GetStartSample() > region.GetEndSample())
            __builtin_trap(); // the region is held to its sample
        audio->SaveSliceAnalysis();
        break;
    }
    // Not reached, as the kind is a remainder below kKinds; it lets the switch name every
    // enumerator.
    case kKinds: break;
    }
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the bytes exact, which the MIDI seed needs. A file that cannot be opened
    // gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Seed(Kind kind, const std::string& bytes, const char* name)
{
    // The reverse of the split in LLVMFuzzerTestOneInput: a value below kKinds survives the
    // remainder unchanged. A kit seed, for example, is named Input.torvakit-current and starts
    // with byte 1.
    FuzzInstrument::WriteSeed(std::string(kNames[kind]) + "-" + name, std::string(1, static_cast<char>(kind)) + bytes);
}

// Writes a file with a save of the instrument and seeds the kind with it.
template <class Save>
void SeedSaved(Kind kind, const char* name, Save&& save)
{
    // One path per kind, with the kind's extension at its end. The three effect presets share it,
    // which works because each is read back before the next is saved. A save that fails yields no
    // seed.
    const std::string path = FuzzInstrument::Folder() + "/Seed-" + kNames[kind];
    if (save(SString(path.c_str()))) Seed(kind, ReadText(path), name);
}

std::string OlderRoot(const std::string& body, const std::string& attributes = "")
{
    return "<?xml version=\"1.0\" ?>\n<root " + attributes + ">\n" + body + "</root>\n";
}

void WriteSeeds(FuzzInstrument::Instance& instance)
{
    Torva& torva = *instance.torva;
    // Must come first, because the saves below write what the instrument holds. When the sample
    // cannot be loaded, the steps, name and gain are still set and the seeds merely lack the
    // layers.
    FuzzInstrument::FillForSeeds(torva);

    SeedSaved(kEngine, "current", [&](const SString& p) { return torva.SerializeCurrentEngine(p); });
    SeedSaved(kKit, "current", [&](const SString& p) { return torva.SerializeCurrentKit(p); });
    SeedSaved(kPad, "current", [&](const SString& p) { return torva.SerializeCurrentPad(p); });
    SeedSaved(kPattern, "current", [&](const SString& p) { return torva.SerializeCurrentPattern(p); });
    SeedSaved(kPatternBank, "current", [&](const SString& p) { return torva.SerializeCurrentPatternBank(p); });
    SeedSaved(kBindings, "current", [&](const SString& p) { return torva.SerializeBindingMap(p, false); });
    SeedSaved(kPatternMIDI, "current", [&](const SString& p) { return torva.SerializePatternAsMIDI(p, 0, 0); });
    for (Effect::EEffectType type : {Effect::kGain, Effect::kParametricEQ, Effect::kStereoWidth})
    {
        Effect effect(torva.GetSongInfo());
        effect.SetEffect(type, torva.GetSongInfo(), true);
        SeedSaved(kEffectPreset, Effect::EffectTypeToString(type),
                  [&](const SString& p) { return effect.SaveToFile(p); });
    }
    {
        EffectChain chain(torva.GetSongInfo());
        // The second reference, old, starts empty and is there for SetEffect to hand back what the
        // slot held.
        EffectChain::EffectRef eq = MakeRef<Effect>(torva.GetSongInfo()), old;
        eq->SetEffect(Effect::kParametricEQ, torva.GetSongInfo(), true);
        chain.SetEffect(0, eq, old);
        chain.SetChainMix(0.5f);
        SeedSaved(kChainPreset, "eq", [&](const SString& p) { return chain.SaveToFile(p); });
    }
    {
        const std::string wav = FuzzInstrument::Folder() + "/Seed.wav";
        VObjectRef<AudioFile> audio = SilentFile(wav);
        // The region and the slice positions 10, 500 and 22050 all lie within the 44100 frames, so
        // the seed passes the region check in Read.
        audio->GetRegion().Initialize(10, 40000);
        auto master = MakeRef<SliceAnalysis>();
        master->AddSlice(10, false, false);
        master->AddSlice(22050, false, true);
        master->GetMetaData().m_tempo = 96.0f;
        audio->SetMasterSliceAnalysis(master);
        auto user = MakeRef<SliceAnalysis>();
        // The user analysis is kept apart from the master one, so the seed covers a file that
        // holds both.
        user->AddSlice(500, true, false);
        audio->SetUserSliceAnalysis(user);
        if (audio->SaveSliceAnalysis()) Seed(kSliceAnalysis, ReadText(FuzzInstrument::Folder() + "/Seed.tsa"), "two");
    }

    // The older product's files, as it wrote them.
    Seed(kOlderKit, OlderRoot(R"(<CEngine name="Engine" Volume="1.0" Pitch="3.5" Numerator="3" Denominator="4" GrooveTime="0.25">
  <CPad name="Pad0" Level="0.25" Mute="1" CutBy="2" UsingVelocitySplit="1">
    <CLayer name="Layer0" Path="samples/kick.wav" Gain="0.5" Pan="0.2" Tune="0.2" Cutoff="0.4" AmpEnvAttack="0.6"
            AuxSend1="0.5" StartSample="0" EndSample="44100" />
  </CPad>
  <CGroove name="Groove" Steps="16" Name="Old swing"><CGrooveStep name="Step1" Mov0="0.25" /></CGroove>
</CEngine>
)"), "kit");
    std::string steps;
    // Even indexes from 0 to 14 give eight steps; the odd ones are absent from the text, so a
    // reader meets gaps.
    for (int i = 0; i < 16; i += 2)
        steps += "<CStep name=\"Step" + std::to_string(i) + "\" State=\"1\" Rpt=\"1\" Shi=\"1\" />\n";
    // Shared by the single pattern seed and the bank seed, which adds a Pattern5 with nothing
    // between.
    const std::string pattern = "<CPattern name=\"Pattern0\" Pages=\"2\" Steps=\"16\" Resolution=\"2\" Sync=\"2\" "
                                "Name=\"Old groove\">\n<CTrack name=\"Track0\" Steps=\"16\">\n" +
                                steps + "</CTrack>\n</CPattern>\n";
    Seed(kOlderPattern, OlderRoot(pattern), "pattern");
    Seed(kOlderPatternBank,
         OlderRoot(pattern + "<CPattern name=\"Pattern5\" Steps=\"4\" Pages=\"3\" Name=\"Sixth\" />\n"), "bank");
    // Engine2, Pad3 and Pattern7 stand without their lower-numbered siblings, and the master
    // values are attributes of the root element, not a child.
    Seed(kOlderPreset, OlderRoot(R"(<CEngine name="Engine2" Volume="0.25" Pitch="-3.9">
  <CPad name="Pad3"><CLayer name="Layer0" Path="snare.wav" EndSample="2000" /></CPad>
  <CPattern name="Pattern7" Steps="12" Name="Seven" />
</CEngine>
<CScene name="Scene0" EngPatt1="5" EngPatt2="30" />
)", "MstrPtc=\"2\" BPM=\"96\" MstrLvl=\"0.5\""), "preset");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VexoFileImporter::ClassInit();
    // With the seed folder set, Start writes the seeds and ends the process, so the return below
    // is reached only when fuzzing.
    FuzzInstrument::Start(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no kind byte. One byte is enough: it picks a kind and gives the reader an
    // empty file.
    if (size == 0) return 0;
    // A byte of 16 gives 16 % 14 = 2, the pad kind, so no first byte is wasted.
    const Kind kind = static_cast<Kind>(data[0] % kKinds);
    const std::string path = FuzzInstrument::Input(kNames[kind], data + 1, size - 1);
    if (path.empty()) return 0;
    FuzzInstrument::Instance& instance = FuzzInstrument::Get();
    Read(kind, path, instance);
    // Runs after refused files too, since a reader may have posted something before giving up.
    FuzzInstrument::Settle(instance);
    return 0;
}
