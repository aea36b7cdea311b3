// WAV files of any bytes: the whole-file model with its metadata, the
// format-only open with the three reads, and a chunked planar load.
#include "FuzzInput.h"
#include "VRiffWav.h"
#include "VException.h"
#include "VSound.h"
#include "VAudioLibrary.h"
#include "VSoundIORiffWav.h"

#include <algorithm>
#include <atomic>
#include <vector>

using namespace VAudio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = InitializeLibrary();
    (void)started;
    const std::string& path = FuzzInput::PathFor("wav");
    if (!FuzzInput::Write(path, data, size))
        return 0;
    const SString name(path.c_str());

    VRiffWav wav;
    if (wav.Load(name))
    {
        wav.GetAudioBuffer()->GetPeakSample();
        wav.SaveToFile((path + ".out.wav").c_str(), VAudioBuffer::kAudioFormatFloat, 32);
    }

    VSoundIORiffWav io;
    if (io.Open(name))
    {
        FuzzInput::ReadStartAndEnd(io);
        io.Close();
    }

    VSound sound;
    std::atomic<float> progress{0};
    std::atomic<bool> abort{false};
    // Running out of memory for the buffer reaches the caller, which reports it.
    try
    {
        sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0, false);
    }
    catch (const VFoundation::VException&)
    {
    }
    return 0;
}
