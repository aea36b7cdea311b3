#include "ISoundIO.h"

#include "VRiffWav.h"
#include "VSound.h"
#include "VSoundIOAiff.h"

#include <cstdio>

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

namespace {
int g_startCount = 0;
bool g_started = false;
} // namespace

bool InitializeLibrary()
{
    ++g_startCount;
    if (g_started)
        return true;
    if (!VAudioBuffer::TheClass())
        std::fprintf(stderr, "%s failed to startup\n", "VAudioBuffer");
    if (!VSound::TheClass())
        std::fprintf(stderr, "%s failed to startup\n", "VSound");
    ISoundIO::RegisterVSoundIOClass(VSoundIORiffWav::TheClass());
    ISoundIO::RegisterVSoundIOClass(VSoundIOAiff::TheClass());
    VSound::SetDefaultSoundIOClass(VSoundIORiffWav::TheClass());
    g_started = true;
    return true;
}

} // namespace VAudio
