// WAV files of any bytes: the whole-file model with its metadata, the
// format-only open with the three reads, and a chunked planar load.
#include "FuzzInput.h"
#include "VRiffWav.h"
#include "VException.h"
#include "VSound.h"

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
        // A few frames from the start and from the end, past it included.
        const uint32_t frames = io.GetLengthInSampleFrames();
        const uint32_t channels = std::max<uint32_t>(1, io.GetChannelCount());
        const uint32_t count = std::min<uint32_t>(frames, 64) + 2;
        std::vector<float> floats(uint64_t(count) * channels);
        std::vector<int16_t> shorts(uint64_t(count) * channels);
        std::vector<int32_t> ints(uint64_t(count) * channels);
        for (const uint32_t start : {0u, frames > 64 ? frames - 64 : 0u})
        {
            io.ReadFloat32s(start, count, floats.data(), nullptr);
            io.ReadInt16s(start, count, shorts.data(), nullptr);
            io.ReadInt32s(start, count, ints.data(), nullptr);
        }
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
