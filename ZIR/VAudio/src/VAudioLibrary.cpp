/*
 * Starts the library: the first call touches the class records, registers the two sound file
 * classes and sets the default, while later calls just raise the count and return true.
 */
#include "VAudioLibrary.h"

#include "VSound.h"
#include "VSoundIOAiff.h"
#include "VSoundIORiffWav.h"

#include <cstdio>

namespace VAudio {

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
    // Set last; from here on a repeated call skips the registrations.
    g_started = true;
    return true;
}

} // namespace VAudio
