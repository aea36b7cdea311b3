#pragma once
// The frame coder of the sample container: 24-bit audio held in 32-bit
// integers (lowest byte zero) coded losslessly in frames of 16 to 128
// sample frames. Every channel of a frame is one block coded by the
// cheapest of five methods; each block's size in bytes follows from its
// header byte alone, so a reader steps from block to block by the table.

#include "VAIFile.h"
#include "VAudioBuffer.h"
#include "VData.h"
#include "VObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace VAudio {

class ZOQLAC
{
public:
    // Header byte of a channel block: bits 7-6 the block-size code, 5-2 the
    // method, 1-0 the width code (4, 8, 12 or 16 bits per stored value).
    enum Method : unsigned
    {
        kMethodNone = 0,
        kMethodConst = 1,
        kMethodMean = 2,
        kMethodQuad = 6,
        kMethodDiff = 7,
    };
    static constexpr unsigned kMaxBlockSize = 128;
    static constexpr uint32_t kIndexStep = 8192;

    // Where each index step's coded frames begin in the "data" body.
    class FrameIndex : public VFoundation::VObject
    {
    public:
        V_DECLARE_CLASS(FrameIndex)

        explicit FrameIndex(VFoundation::VClass* cls = nullptr);

        // The step and ceil(frames / step) zero offsets.
        void Init(uint32_t step, uint32_t frames);
        // Stores the offset when the entry exists.
        void Set(uint32_t offset, uint32_t entry);
        // The offset for a frame that is a multiple of the step and has an entry.
        std::optional<uint32_t> Lookup(uint32_t frame) const;
        uint32_t GetStep() const { return m_step; }
        uint32_t GetCount() const { return uint32_t(m_offsets.size()); }
        const std::vector<uint32_t>& Offsets() const { return m_offsets; }

        // The "Indx" body: step, count, offsets, in the file's byte order.
        bool Write(VFoundation::IAIFile& file) const;
        // Reads the body of length bytes at offset; the count must fit the
        // body before anything is sized from it.
        bool Read(VFoundation::VAIFile& file, int64_t offset, uint64_t length);

    private:
        uint32_t m_step = kIndexStep;
        std::vector<uint32_t> m_offsets;
    };

    static constexpr std::array<uint16_t, 256> InitBlockSizeTable() noexcept;
    // The block's size in bytes, header included, from its header byte.
    static unsigned EncodedBlockSize(uint8_t header) noexcept { return ms_blockSizes[header]; }
    // The largest frame of a block size and channel count.
    static size_t MaxFrameBytes(unsigned blockSize, unsigned channels) noexcept
    {
        return size_t(channels) * (4 * blockSize + 1) + 1;
    }
    static bool IsBlockSize(unsigned blockSize) noexcept
    {
        return blockSize == 16 || blockSize == 32 || blockSize == 64 || blockSize == 128;
    }

    // Codes one frame of length present sample frames (1 to blockSize) of
    // channels channels into out (room for MaxFrameBytes). Interleaved
    // samples lie at stride channels; otherwise each channel's length
    // samples follow the previous channel's. Returns the frame's length in
    // bytes; 0 for a block size or channel count the format has no code for.
    // Allocates nothing.
    static size_t EncodeFrame(const int32_t* samples, unsigned blockSize, unsigned length, unsigned channels,
                              uint8_t* out, bool interleaved) noexcept;

    // Decodes the frame in the available bytes at frame into out, at stride
    // channels: min(block size, frames) sample frames of each channel. The
    // frame must hold channels channel blocks of one block size, each lying
    // wholly within the available bytes. Returns the bytes the frame
    // occupies and the frames delivered; 0 (nothing delivered) for a frame
    // that breaks any of these rules. out needs room for
    // min(frames, kMaxBlockSize) × channels samples. Allocates nothing.
    static size_t DecodeFrame(int32_t* out, const uint8_t* frame, size_t available, unsigned frames,
                              unsigned channels, unsigned* delivered = nullptr) noexcept;

    // Codes all frames of an interleaved 32-bit integer buffer into coded,
    // filling the index (step 8192) on the way. False for a block size other
    // than 16, 32, 64 or 128, for a buffer of another form, or when the
    // coded bytes would outgrow the container's 32-bit offsets.
    static bool EncodeFrames(const VAudioBuffer& buffer, VFoundation::VData& coded, FrameIndex& index,
                             unsigned blockSize);
    // Decodes frames into an interleaved 32-bit integer buffer until its
    // length is filled. False when a frame is malformed, has another channel
    // count, or the bytes run out first.
    static bool DecodeFrames(const uint8_t* coded, size_t length, VAudioBuffer& buffer) noexcept;
    // The same into interleaved samples: frames sample frames of channels.
    static bool DecodeFrames(const uint8_t* coded, size_t length, int32_t* out, uint64_t frames,
                             unsigned channels) noexcept;

private:
    static const std::array<uint16_t, 256> ms_blockSizes;
};

constexpr std::array<uint16_t, 256> ZOQLAC::InitBlockSizeTable() noexcept
{
    std::array<uint16_t, 256> sizes{};
    for (unsigned header = 0; header < 256; ++header)
    {
        const unsigned b = 16u << (header >> 6);
        const unsigned method = (header >> 2) & 0x0F;
        const unsigned w = 4 * ((header & 3) + 1);
        unsigned size = 1;
        switch (method)
        {
        case kMethodNone: size = 3 * b + 1; break;
        case kMethodConst: size = 5; break;
        case kMethodMean: size = 5 + w * b / 8; break;
        case 3: size = 7 + (w * (b - 1)) / 8 + (((w * (b - 1)) / 4) % 2 == 1 ? 1 : 0); break;
        case 4:
        case 5: size = 7 + (w * (b - 2)) / 8; break;
        case kMethodQuad: size = 3 * b / 4 + 1 + w * (3 * b / 4) / 8; break;
        case kMethodDiff: size = 5 + (w * (b - 1) + 7) / 8; break;
        default: size = 1; break;
        }
        sizes[header] = uint16_t(size);
    }
    return sizes;
}

} // namespace VAudio
