// Container files of any bytes: open, then reads at every index step and
// at the start and the end, in every sample form.
#include "FuzzInput.h"
#include "InstallerContentLibrary.h"
#include "VException.h"
#include "VSoundIOZOQLAC.h"

#include <algorithm>
#include <vector>

using namespace VAudio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = InitializeInstallerContent();
    (void)started;
    const std::string& path = FuzzInput::PathFor("zoqlac");
    if (!FuzzInput::Write(path, data, size))
        return 0;

    VSoundIOZOQLAC io;
    try
    {
        if (!io.Open(path.c_str()))
            return 0;
    }
    catch (const VFoundation::VException&)
    {
        return 0;
    }
    FuzzInput::ReadStartAndEnd(io);
    const uint32_t frames = io.GetLengthInSampleFrames();
    const uint32_t channels = io.GetChannelCount();
    std::vector<int32_t> samples(size_t(8193) * channels);
    for (uint32_t start = 0; start < frames && start / 8192 < 64; start += 8192)
        for (uint32_t count : {1u, 100u, 8192u, 8193u})
            io.ReadInt32s(start, count, samples.data(), nullptr);
    io.Close();
    return 0;
}
