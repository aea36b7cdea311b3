/*
 * Keeps one live instance of each registered format class and picks a class by asking those
 * instances in turn whether they support a path's extension. The finder hands back the class, not
 * the shared instance. The base planar read is built on the virtual interleaved read, so a format
 * that supplies only ReadFloat32s still gets it.
 */
#include "ISoundIO.h"

#include "SampleKernels.h"

#include <vector>

namespace VAudio {

using namespace VFoundation;

VObjectRef<VObjectArrayTmpl<ISoundIO>> ISoundIO::ms_registry;

V_IMPLEMENT_CLASS_RECORD(ISoundIO, VObject, "ISoundIO")
V_IMPLEMENT_CLASS_NO_FACTORY(ISoundIO)
void ISoundIO::InitializeClass() {}
void ISoundIO::UninitializeClass()
{
    ms_registry.reset();
}

ISoundIO::ISoundIO(VClass* cls) : VObject(cls ? cls : ISoundIO::TheClass()) {}

ISoundIO::~ISoundIO() = default;

void ISoundIO::RegisterVSoundIOClass(VClass* cls)
{
    if (!ms_registry)
        ms_registry = MakeRef<VObjectArrayTmpl<ISoundIO>>(0);
    if (!cls)
        return;
    // A class is registered once: a second call finds its instance and leaves the registry as it
    // is.
    for (const auto& io : *ms_registry)
        if (io && io->Class() == cls)
            return;
    VObjectRef<ISoundIO> instance = VObjectRefCast<ISoundIO>(cls->NewInstance());
    if (instance)
        ms_registry->AddObjectTyped(instance);
}

VClass* ISoundIO::FindSoundIOClassThatSupportsFile(const SString& path)
{
    if (!ms_registry)
        return nullptr;
    const SString extension = path.GetPathExtension();
    if (extension.IsEmpty())
        return nullptr;
    for (const auto& io : *ms_registry)
        if (io && io->SupportsFilesWithExtension(extension))
            return io->Class();
    return nullptr;
}

bool ISoundIO::MatchesExtension(const SString& text, const char* extension)
{
    return text.HasPathExtension(extension, true) || text.IsEqualCaseInsensitive(extension);
}

uint32_t ISoundIO::ReadFloat32sPlanar(uint32_t startFrame, uint32_t frameCount, float* const* channels,
                                      Statistics* statistics)
{
    const unsigned count = GetChannelCount();
    if (!channels || count == 0)
        return 0;
    // Sized in 64 bits, as frames times channels can pass 32 bits. The vector starts as zeros.
    std::vector<float> frames(uint64_t(frameCount) * count);
    const uint32_t got = ReadFloat32s(startFrame, frameCount, frames.data(), statistics);
    std::vector<uint8_t*> runs(count);
    for (unsigned c = 0; c < count; ++c)
        runs[c] = reinterpret_cast<uint8_t*>(channels[c]);
    // Spreads all frameCount frames, not just the ones got, so each run is written to its end even
    // after a short read.
    SampleKernels::DeinterleaveToChannels(reinterpret_cast<const uint8_t*>(frames.data()), count, sizeof(float),
                                          frameCount, runs.data());
    return got;
}

} // namespace VAudio
