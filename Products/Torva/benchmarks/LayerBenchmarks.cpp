// Storing and restoring the layers of a whole state: 8 engines of 64 pads,
// one changed layer each, through a real XML file. The samples are loaded
// before the clock runs, so a restore finds each one in the manager.
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "ILayerSerializationDelegate.h"
#include "Layer.h"
#include "SerializationNode.h"
#include "VAudioLibrary.h"
#include "VFoundationLibrary.h"
#include "VXMLFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Q = Defines::QuellixSources;

namespace {

constexpr int kEngines = 8;
constexpr int kPads = 64;

// The least a Layer needs to be stored and restored: a real file manager, with the song and the
// saving of audio left out.
class Delegate : public ILayerSerializationDelegate
{
public:
    VDSP::SongInfo* GetSongInfo() override { return nullptr; }
    // The interface asks for a mutable manager from a const method. The cast is valid because the
    // one Delegate, inside the Fixture, is not a const object.
    AudioFileManager* GetAudioFileManager() const override { return const_cast<AudioFileManager*>(&m_manager); }
    // Paths pass through unchanged, so the path stored in the XML is the one the sample was loaded
    // under and a restore can find it in the manager.
    SString ConvertSamplePath(const SString& path, bool) override { return path; }
    void SaveAudioFile(AudioFile&) override {}
    AudioFileManager m_manager;
};

// The layers are given the address of the delegate in here, so a Fixture must stay where it was
// made and outlive them.
struct Fixture
{
    std::string folder;
    Delegate delegate;
    std::vector<VObjectRef<Layer>> layers;
    std::vector<VObjectRef<AudioFile>> files;
};

Fixture& TheFixture()
{
    // Built on the first call and shared by both benchmarks. It is never deleted, so its layers
    // and files do not depend on the order of destruction at exit.
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        char folder[] = "/tmp/torva-layer-bench-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        f->folder = folder;
        VFoundation::InitializeLibrary(false);
        VAudio::InitializeLibrary();
        for (int pad = 0; pad < kPads; ++pad)
        {
            VAudio::VSound sound;
            sound.Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, 4410, 1, 44100.0f);
            const std::string path = f->folder + "/Hit " + std::to_string(pad) + ".wav";
            sound.SaveToFile(path.c_str(), VAudio::VAudioBuffer::kAudioFormatInt, 16);
            // Pushed in pad order, so files[pad] is that pad's sample. All eight engines share
            // these 64 files, and the references are held for the whole run.
            f->files.push_back(f->delegate.m_manager.LoadSample(SString(path), true, false));
            if (!f->files.back()) std::abort();
        }
        for (int engine = 0; engine < kEngines; ++engine)
            for (int pad = 0; pad < kPads; ++pad)
            {
                // Layers are pushed engine by engine, which StoreAll relies on when it indexes
                // engine * kPads + pad: engine 2, pad 5 is layer 133.
                auto layer = VFoundation::MakeRef<Layer>(engine, pad, 0, &f->delegate, nullptr);
                layer->SetAudioFile(f->files[pad], true);
                layer->ResetHoldTime(false, true, true);
                layer->SetLayerPlaybackMode(Layer::Gated);
                layer->GetVelocitySplit().Initialize(0, 10, 100, 127);
                // Values are set because StoreAll drops attributes that equal their defaults;
                // untouched layers would leave little to write or read.
                for (int p : {Layer::Gain, Layer::Pan, Layer::CoarseTune, Layer::FilterCutoff, Layer::FilterResonance,
                              Layer::AmpEnvAttack, Layer::AmpEnvDecay, Layer::AmpEnvRelease, Layer::FreeEnvDecay})
                    layer->SetLayerParameter(static_cast<Layer::LayerParameters>(p), 0.3f, Defines::ActualParameter);
                layer->SetLayerParameter(Layer::FilterCutoff, 0.5f, Defines::Velocity);
                // CoarseTune now has a value under two sources, 0.3 as the actual parameter and
                // -0.25 for Slot3, so one parameter stores more than one cell.
                layer->SetLayerParameter(Layer::CoarseTune, -0.25f, Defines::Slot3);
                f->layers.push_back(layer);
            }
        return f;
    }();
    return *fixture;
}

// The tree of the whole state's layers, defaults dropped.
std::unique_ptr<SerializationNode> StoreAll(Fixture& f)
{
    auto root = std::make_unique<SerializationNode>("root", "", 3000);
    char name[32];
    for (int engine = 0; engine < kEngines; ++engine)
    {
        std::snprintf(name, sizeof name, "Engine%d", engine);
        SerializationNode* engineNode = root->AddChildNode(SString("Engine"), SString(name), 3000);
        for (int pad = 0; pad < kPads; ++pad)
        {
            // The one buffer serves both levels: the engine's name has already gone into its node
            // when the pad's overwrites it.
            std::snprintf(name, sizeof name, "Pad%d", pad);
            SerializationNode* padNode = engineNode->AddChildNode(SString("Pad"), SString(name), 2);
            padNode->AddChildNode(SString("Layer0"), *f.layers[engine * kPads + pad]);
        }
    }
    // Comes last, because it can only strip what the tree already holds.
    root->RemoveDefaultAttributes(true);
    return root;
}

void BM_SaveLayersOfAWholeState(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const SString path(f.folder + "/save.xml");
    for (auto _ : state)
    {
        // Building the tree is timed together with writing it, as a save pays for both. Each round
        // writes to the same path.
        auto root = StoreAll(f);
        benchmark::DoNotOptimize(VFoundation::VXMLFile::Save(path, *root));
    }
}
BENCHMARK(BM_SaveLayersOfAWholeState)->Unit(benchmark::kMillisecond);

void BM_LoadLayersOfAWholeState(benchmark::State& state)
{
    Fixture& f = TheFixture();
    // Its own file, written before the clock starts, so this benchmark does not need the save
    // benchmark to have run.
    const SString path(f.folder + "/load.xml");
    {
        auto root = StoreAll(f);
        VFoundation::VXMLFile::Save(path, *root);
    }
    std::vector<VObjectRef<Layer>> targets;
    // The same order as the fixture's layers: i = 133 gives engine 2, pad 5. The targets are
    // reused, so later rounds restore over layers that are already filled.
    for (int i = 0; i < kEngines * kPads; ++i)
        targets.push_back(VFoundation::MakeRef<Layer>(i / kPads, i % kPads, 0, &f.delegate, nullptr));
    char name[32];
    for (auto _ : state)
    {
        // A new root each time, so that nothing from the round before is in the tree when the file
        // is read.
        SerializationNode root("root", "", 1);
        if (!VFoundation::VXMLFile::Load(path, root)) state.SkipWithError("load failed");
        for (int engine = 0; engine < kEngines; ++engine)
        {
            std::snprintf(name, sizeof name, "Engine%d", engine);
            // The instance names must match those StoreAll writes, since the nodes found are used
            // directly.
            SerializationNode* engineNode = root.GetChildWithInstanceName(SString(name));
            for (int pad = 0; pad < kPads; ++pad)
            {
                std::snprintf(name, sizeof name, "Pad%d", pad);
                SerializationNode* padNode = engineNode->GetChildWithInstanceName(SString(name));
                targets[engine * kPads + pad]->Serialize(*padNode->GetChildWithInstanceName(SString("Layer0")),
                                                         VFoundation::ISerializable::kSerializeRestore);
            }
        }
    }
    // A sample missing from the manager is expected to leave a request behind. None waiting means
    // the restores found their samples already loaded, which is the case this figure is for.
    if (f.delegate.m_manager.GetAudioFileRequests().size() != 0) state.SkipWithError("a sample was not found");
}
BENCHMARK(BM_LoadLayersOfAWholeState)->Unit(benchmark::kMillisecond);

} // namespace
