// Loading and saving serialization trees as XML files, side by side with
// TinyXML's own LoadFile and SaveFile of the same file. The argument is the
// number of elements; the tree looks like a kit: pads with a few attributes,
// each holding layers with a few more. Every iteration makes a fresh tree or
// document and destroys it, on both sides. The TinyXML save is followed by the
// same file fsync, rename and folder fsync that our atomic replace does.
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace VFoundation;

namespace {

constexpr int kLayersPerPad = 9;

// A private folder, removed when the program ends.
struct BenchFolder
{
    BenchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        path = std::string(base && *base ? base : "/tmp") + "/xml-bench-XXXXXX";
        if (!::mkdtemp(path.data())) std::abort();
    }
    ~BenchFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

std::string Folder()
{
    static const BenchFolder s_folder;
    return s_folder.path;
}

void BuildKit(SerializationNode& root, int64_t elements)
{
    int64_t made = 1;
    for (int pad = 0; made < elements; ++pad)
    {
        SerializationNode* p = root.AddChildNode("Pad", SString::WithFormat<32>("Pad%d", pad), 1);
        p->SetAttribute<double>("Gain", 0.7937005162239075);
        p->SetAttribute<int>("Mode", pad % 3);
        p->SetAttribute("Muted", false);
        ++made;
        for (int layer = 0; layer < kLayersPerPad && made < elements; ++layer, ++made)
        {
            SerializationNode* l = p->AddChildNode("Layer", SString::WithFormat<32>("Layer%d", layer), 1);
            l->SetAttribute("File", SString::WithFormat<64>("Samples/Kick %02d.wav", layer));
            l->SetAttribute<int>("Start", 0);
            l->SetAttribute<int>("End", 48000 + layer);
            l->SetAttribute<float>("Tune", 0.5f + static_cast<float>(layer) / 100.0f);
        }
    }
}

std::string KitFile(int64_t elements)
{
    const std::string path = Folder() + "/kit" + std::to_string(elements) + ".xml";
    if (::access(path.c_str(), R_OK) != 0)
    {
        SerializationNode root("Kit", "", 3000);
        BuildKit(root, elements);
        if (!VXMLFile::Save(SString(path), root)) std::abort();
    }
    return path;
}

void Sync(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    ::fsync(fd);
    ::close(fd);
}

void TinyXmlLoadFile(benchmark::State& state)
{
    TiXmlBase::SetCondenseWhiteSpace(false);
    const std::string path = KitFile(state.range(0));
    for (auto _ : state)
    {
        TiXmlDocument document;
        if (!document.LoadFile(path.c_str())) state.SkipWithError("TinyXML could not load");
        benchmark::DoNotOptimize(document.FirstChild());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void XMLFileLoad(benchmark::State& state)
{
    const std::string path = KitFile(state.range(0));
    const SString file(path);
    for (auto _ : state)
    {
        SerializationNode root("Kit");
        if (!VXMLFile::Load(file, root)) state.SkipWithError("could not load");
        benchmark::DoNotOptimize(root.GetChildCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TinyXmlSaveFile(benchmark::State& state)
{
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    if (!document.LoadFile(KitFile(state.range(0)).c_str())) std::abort();
    const std::string path = Folder() + "/tinyxml-saved.xml";
    const std::string temporary = path + ".tmp";
    for (auto _ : state)
    {
        if (!document.SaveFile(temporary.c_str())) state.SkipWithError("TinyXML could not save");
        Sync(temporary);
        if (::rename(temporary.c_str(), path.c_str()) != 0) state.SkipWithError("rename failed");
        Sync(Folder());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void XMLFileSave(benchmark::State& state)
{
    SerializationNode root("Kit");
    if (!VXMLFile::Load(SString(KitFile(state.range(0))), root)) std::abort();
    const SString path(Folder() + "/saved.xml");
    for (auto _ : state)
    {
        if (!VXMLFile::Save(path, root)) state.SkipWithError("could not save");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(TinyXmlLoadFile)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(XMLFileLoad)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TinyXmlSaveFile)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(XMLFileSave)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
