// AIFF and AIFC files of any bytes: open, the three reads, and a chunked load.
#include "FuzzInput.h"
#include "VException.h"
#include "VSound.h"
#include "VSoundIOAiff.h"
#include "VAudioLibrary.h"

#include <algorithm>
#include <atomic>
#include <vector>

using namespace VAudio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = InitializeLibrary();
    (void)started;
    const std::string& path = FuzzInput::PathFor("aif");
    if (!FuzzInput::Write(path, data, size))
        return 0;
    const SString name(path.c_str());

    VSoundIOAiff io;
    if (io.Open(name))
    {
        FuzzInput::ReadStartAndEnd(io);
        io.Close();
    }

    VSound sound(nullptr, VSoundIOAiff::TheClass());
    std::atomic<float> progress{0};
    std::atomic<bool> abort{false};
    // Running out of memory for the buffer reaches the caller, which reports it.
    try
    {
        sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0);
    }
    catch (const VFoundation::VException&)
    {
    }
    return 0;
}
