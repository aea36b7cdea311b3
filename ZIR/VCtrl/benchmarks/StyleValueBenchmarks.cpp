// Style values on their hot paths: a colour text parsed, a colour element
// restored, a small PNG decoded and an installed family loaded.
#include "SerializationNode.h"
#include "VColour.h"
#include "VFont.h"
#include "VImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using VCtrl::SColour;
using VCtrl::VColour;
using VFoundation::SString;

namespace {

// Takes the three text forms in turn, so the reported time is an average over them and not the
// cost of any one.
void BM_ColourTextParse(benchmark::State& state)
{
    VColour::InitializeClass();
    // One text of each form: decimal components, hexadecimal and a colour name.
    const SString texts[] = {SString("220, 22, 22, 255"), SString("#FF8000"), SString("StandardControlHighlight")};
    size_t i = 0;
    SColour colour;
    for (auto _ : state)
    {
        colour.SetWithString(texts[i++ % 3]);
        benchmark::DoNotOptimize(colour);
    }
}
BENCHMARK(BM_ColourTextParse);

void BM_VColourRestore(benchmark::State& state)
{
    VColour::InitializeClass();
    // The node is filled once and only read in the loop; each pass restores into the same colour
    // object, over the previous result.
    VFoundation::SerializationNode node(SString("VColour"), SString("Accent"), 1);
    node.SetAttribute(SString("colour"), SString("StandardControlHighlight"));
    node.SetAttribute(SString("modifier"), SString("darker=0.5"));
    VColour colour;
    for (auto _ : state)
    {
        colour.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
        benchmark::DoNotOptimize(colour);
    }
}
BENCHMARK(BM_VColourRestore);

// Makes its own PNG through SaveImage, reads it back into memory and times only the decoding.
void BM_DecodePNG256(benchmark::State& state)
{
    auto image = VFoundation::MakeRef<VCtrl::VImage>(256, 256);
    // Each row is one opaque colour: red rises with y, green falls, and blue is y * 7 cut to eight
    // bits. Row 255 gives 0xFFFF00F9, since 1785 & 0xFF is 0xF9.
    for (unsigned y = 0; y < 256; ++y)
        image->FillRect(0, y, 256, 1, 0xFF000000u | (y << 16) | ((255 - y) << 8) | (y * 7 & 0xFF));
    // The process id keeps benchmark processes running side by side from using the same file.
    const std::string path = "/tmp/w-bench-" + std::to_string(::getpid()) + ".png";
    VCtrl::VImage::SaveImage(SString(path.c_str()), image);
    FILE* file = std::fopen(path.c_str(), "rb");
    // One mebibyte leaves ample room: the raw pixels at four bytes each come to 262,144 bytes. The
    // buffer is then cut to what was read, or to nothing if the file did not open.
    std::vector<uint8_t> bytes(1 << 20);
    bytes.resize(file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0);
    if (file) std::fclose(file);
    // Removed before the loop, because the passes decode from memory and no disk access is timed.
    std::remove(path.c_str());
    const VFoundation::VData data(bytes.data(), bytes.size());
    for (auto _ : state)
    {
        auto decoded = VCtrl::VImage::LoadImage(data, SString("bench"));
        benchmark::DoNotOptimize(decoded.get());
    }
}
BENCHMARK(BM_DecodePNG256)->Unit(benchmark::kMicrosecond);

void BM_LoadFontInstalledFamily(benchmark::State& state)
{
    VCtrl::VFont font; // fontconfig's first call happens here
    // The same font object loads the same family each time, so this is the cost of a repeated
    // load. Building the name string is included.
    for (auto _ : state)
        benchmark::DoNotOptimize(font.LoadFont(SString("DejaVu Sans"), 12, false));
}
BENCHMARK(BM_LoadFontInstalledFamily)->Unit(benchmark::kMicrosecond);

} // namespace
