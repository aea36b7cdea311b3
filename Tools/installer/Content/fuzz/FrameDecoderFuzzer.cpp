// Frames of any bytes through the bounded frame decoder, and any samples
// (lowest byte cleared) through the coder and back, which must be exact.
#include "ZOQLAC.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace VAudio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned channels = data[0];
    const unsigned frames = data[1];
    const uint8_t* coded = data + 2;
    const size_t length = size - 2;

    // Decoding: frame after frame until one is refused.
    std::vector<int32_t> out(size_t(ZOQLAC::kMaxBlockSize) * (channels ? channels : 1));
    size_t at = 0;
    while (at < length)
    {
        unsigned delivered = 0;
        const size_t used = ZOQLAC::DecodeFrame(out.data(), coded + at, length - at, frames, channels, &delivered);
        if (!used)
            break;
        at += used;
    }

    // Coding: the bytes as interleaved samples of a block size and a short
    // last frame; decode(encode(x)) == x.
    const unsigned blockSize = 16u << (data[1] & 3);
    const unsigned n = channels % 8 + 1;
    std::vector<int32_t> samples(length / 4);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        uint32_t v;
        std::memcpy(&v, coded + 4 * i, 4);
        samples[i] = int32_t(v & 0xFFFFFF00u);
    }
    const size_t total = samples.size() / n;
    std::vector<uint8_t> frame(ZOQLAC::MaxFrameBytes(blockSize, n));
    std::vector<int32_t> back(size_t(blockSize) * n);
    for (size_t first = 0; first < total; first += blockSize)
    {
        const unsigned present = unsigned(std::min<size_t>(blockSize, total - first));
        const size_t used =
            ZOQLAC::EncodeFrame(samples.data() + first * n, blockSize, present, n, frame.data(), true);
        unsigned delivered = 0;
        if (ZOQLAC::DecodeFrame(back.data(), frame.data(), used, present, n, &delivered) != used ||
            delivered != present || std::memcmp(back.data(), samples.data() + first * n, size_t(present) * n * 4) != 0)
            std::abort();
    }
    return 0;
}
