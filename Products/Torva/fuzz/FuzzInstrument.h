#pragma once
// One instrument per fuzzing process, started as a host's first load starts
// it, in private folders under TMPDIR, its window open so that its editor's
// own thread rests and every call comes from the fuzzer's thread. Inputs are
// written to files of this process: the readers take paths.

#include "Application.h"
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Engine.h"
#include "FuzzInput.h"
#include "ISynthInfo.h"
#include "Layer.h"
#include "Pad.h"
#include "Step.h"
#include "StepPattern.h"
#include "SynthInfo.h"
#include "Torva.h"
#include "Track.h"
#include "VAudioBuffer.h"
#include "VSound.h"
#include "VST2TestHost.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace FuzzInstrument {

// The process's own folder under TMPDIR.
inline const std::string& Folder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/torva-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// A file of the folder with that name; the input is skipped when it cannot be written.
inline std::string Input(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/" + name;
    return FuzzInput::Write(path, data, size) ? path : std::string();
}

inline std::string WriteSine();

struct Instance
{
    TorvaTest::VST2TestHost host;
    Torva* torva = nullptr;
};

// The instrument of this process, made on first use and never closed.
inline Instance& Get()
{
    static Instance* instance = [] {
        const std::string home = Folder() + "/home";
        for (const char* sub : {"home", "home/data", "home/config", "bundle/Torva2.vst/Contents/x86_64-linux"})
            std::filesystem::create_directories(Folder() + "/" + sub);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                           (Folder() + "/bundle/Torva2.vst/Contents/x86_64-linux/Torva2.so").c_str());
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        auto* made = new Instance;
        made->host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        int window = 0;
        made->host.Dispatch(effEditOpen, 0, 0, &window);
        made->host.Start(44100.0f, 512);
        made->torva = static_cast<Torva*>(static_cast<AudioEffectX*>(made->host.Effect()->object));
        WriteSine();
        return made;
    }();
    return *instance;
}

// One block and the editor's pass: what a load posted is handled, so the
// queues never fill however many inputs run.
inline void Settle(Instance& instance)
{
    instance.host.ProcessReplacing(512);
    instance.torva->RunEditorTick();
}

// The folder named by TORVA_FUZZ_SEEDS, when set: the fuzzer then writes its
// seeds there and ends.
inline const char* SeedFolder()
{
    const char* folder = std::getenv("TORVA_FUZZ_SEEDS");
    return folder && *folder ? folder : nullptr;
}

inline void WriteSeed(const std::string& name, const std::string& bytes)
{
    const char* folder = SeedFolder();
    std::filesystem::create_directories(folder);
    FuzzInput::Write(std::string(folder) + "/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A second of a sine as a 16-bit WAV file beside the processes' folders,
// the same path in every run, so that the layers of the seeds find it; its
// path. Each process writes its own copy and renames it into place.
inline std::string WriteSine()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/torva-fuzz-sine.wav";
    const std::string own = Folder() + "/Sine.wav";
    auto buffer = VAudio::VAudioBuffer::NewTyped();
    if (!buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 1, 44100, 44100.0f, 32, false, 0, false)) return {};
    float* out = buffer->MutableChanDataAsFloat32s(0);
    for (unsigned i = 0; i < 44100; ++i) out[i] = 0.5f * static_cast<float>(__builtin_sin(i * 0.0627));
    VAudio::VSound sound;
    sound.SetAudioBuffer(buffer);
    sound.SetSampleRate(44100.0f);
    if (!sound.SaveToFile(own.c_str(), VAudio::VAudioBuffer::kAudioFormatInt, 16)) return {};
    std::error_code error;
    std::filesystem::rename(own, path, error);
    return error ? std::string() : path;
}

// Engine 0 as the seeds hold it: its first pattern with steps on and graph
// data, named, gained, and its first pads playing a sample on two layers.
inline void FillForSeeds(Torva& torva)
{
    StepPattern* pattern = torva.GetPattern(0, 0);
    pattern->AllocateAllTracks(16);
    for (unsigned t = 0; t < 4; ++t)
        if (Track* track = pattern->GetTrackPtr(t))
            for (unsigned s = t; s < 16; s += 3)
            {
                track->GetStep(s)->SetStepOn();
                track->GetStep(s)->SetGraphStatus(Step::Volume, 0.2f * static_cast<float>(t + 1));
            }
    Engine& engine = *torva.GetEngine(0);
    engine.SetName(VFoundation::VFixedString<64>("Seeded"));
    engine.SetGain(0.4f);
    const std::string sine = WriteSine();
    VFoundation::VObjectRef<AudioFile> file =
        sine.empty() ? VFoundation::VObjectRef<AudioFile>() : torva.GetAudioFileManager()->LoadSample(
                                                                  VFoundation::SString(sine.c_str()));
    if (!file) return;
    for (int p = 0; p < 2; ++p)
        for (int l = 0; l < 2; ++l)
        {
            auto layer = VFoundation::MakeRef<Layer>(0, p, l, &torva, torva.GetSongInfo());
            layer->SetAudioFile(file, true);
            VFoundation::VObjectRef<Layer> out;
            torva.GetPad(0, p)->SwapLayer(static_cast<unsigned>(l), layer, out);
        }
}

// Starts the instrument; with TORVA_FUZZ_SEEDS set, writes the seeds with
// `write` and ends the process there.
inline void Start(void (*write)(Instance&))
{
    Instance& instance = Get();
    if (!SeedFolder()) return;
    write(instance);
    std::fflush(nullptr);
    _exit(0); // no leak report on the start-up's own font caches
}

} // namespace FuzzInstrument
