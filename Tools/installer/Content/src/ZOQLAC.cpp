/*
 * Codes 32-bit samples into compact frames and back, and keeps the index that makes them reachable
 * at random. A frame is one byte with the channel count, then one block per channel, all of the
 * same size. EncodeFrames cuts a buffer into frames, EncodeFrame separates the channels, and
 * EncodeBlock picks the method giving the fewest bytes; DecodeFrames, DecodeFrame and DecodeBlock
 * undo this in the same layers. Both sides must agree on the header byte, on EncodedBlockSize and
 * on the order in which WriteBody and ReadBody pass values. Only the upper 24 bits of a sample are
 * carried, so samples with a zero low byte return exactly.
 */
#include "ZOQLAC.h"

#include "BitStreamEncoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace VAudio {

using namespace VFoundation;

// Constant-initialised: ready before any code runs.
const std::array<uint16_t, 256> ZOQLAC::ms_blockSizes = ZOQLAC::InitBlockSizeTable();

namespace {

// Sizes other than 16, 32 and 64 fall to code 3, which decodes as 128, so the size must have
// passed IsBlockSize before.
constexpr unsigned BlockSizeCode(unsigned blockSize) noexcept
{
    return blockSize == 16 ? 0 : blockSize == 32 ? 1 : blockSize == 64 ? 2 : 3;
}

// The top two bits hold the block size code, the next four the method and the low two the width
// code. A block of 64 with width code 1 gives 0x81 plus four times the method. DecodeBlock takes
// the byte apart with the same shifts.
constexpr uint8_t Header(unsigned blockSize, unsigned method, unsigned widthCode) noexcept
{
    return uint8_t((BlockSizeCode(blockSize) << 6) | (method << 2) | widthCode);
}

// A stored value: the difference in units of 256 (an arithmetic shift).
inline uint32_t Scaled(int64_t difference) noexcept
{
    // The shift rounds down, so 300 gives 1 and -1 gives -1. The cast loses nothing, because a
    // method is chosen only when its differences fit the width limits, at most 24 bits.
    return uint32_t(int32_t(difference) >> 8);
}

template <unsigned Width>
inline int32_t SignExtend(uint32_t value) noexcept
{
    // Moves the value's own sign bit to the top and shifts it back down: with a width of 4, 15
    // becomes -1 and 7 stays 7.
    return int32_t(value << (32 - Width)) >> (32 - Width);
}

// value + 256 × difference, wrapping as the 32-bit sample does.
inline int32_t AddScaled(int32_t value, int32_t difference) noexcept
{
    return int32_t(uint32_t(value) + (uint32_t(difference) << 8));
}

// Width codes 0 to 3 stand for values of 1 to 4 nibbles, that is 4, 8, 12 or 16 bits.
template <unsigned WidthCode>
inline void WriteValue(BitStreamEncoder& stream, uint32_t value) noexcept
{
    stream.Write<WidthCode + 1>(value);
}

template <unsigned WidthCode>
inline int32_t ReadValue(BitStreamEncoder& stream) noexcept
{
    return SignExtend<4 * (WidthCode + 1)>(stream.Read<WidthCode + 1>());
}

// Writes what follows the header byte. The width is a template argument so that the nibble count
// is fixed at compile time, and each case must mirror the one in ReadBody.
template <unsigned WidthCode>
void WriteBody(BitStreamEncoder& stream, unsigned method, const int32_t* slots, unsigned b, int32_t mean) noexcept
{
    switch (method)
    {
    case ZOQLAC::kMethodMean:
        stream.WriteBits32(uint32_t(mean));
        for (unsigned i = 0; i < b; ++i)
            WriteValue<WidthCode>(stream, Scaled(int64_t(slots[i]) - mean));
        break;
    case ZOQLAC::kMethodQuad:
        // With one or three nibbles per value a group ends in the middle of a byte and the next
        // begins there. The number of groups is even for each block size, so the block still ends
        // on a whole byte.
        for (unsigned g = 0; g < b; g += 4)
        {
            const int32_t first = slots[g];
            stream.WriteBits24(uint32_t(first >> 8));
            for (unsigned i = 1; i < 4; ++i)
                WriteValue<WidthCode>(stream, Scaled(int64_t(slots[g + i]) - first));
        }
        break;
    case ZOQLAC::kMethodDiff:
        stream.WriteBits32(uint32_t(slots[0]));
        for (unsigned i = 1; i < b; ++i)
            WriteValue<WidthCode>(stream, Scaled(int64_t(slots[i]) - slots[i - 1]));
        // The b - 1 differences are odd in number, so widths of one or three nibbles leave half a
        // byte open. The zero nibble fills it: 32 bits and 15 nibbles make 92 bits, stored as 96.
        if (stream.Position())
            stream.WriteBits4(0);
        break;
    default: break;
    }
}

// Reads the values in the order WriteBody stored them. The filling nibble of the diff method is
// not read, as DecodeFrame moves on by the block's size and not by the stream's position.
template <unsigned WidthCode>
void ReadBody(BitStreamEncoder& stream, unsigned method, int32_t* slots, unsigned b) noexcept
{
    switch (method)
    {
    case ZOQLAC::kMethodMean:
    {
        const int32_t mean = int32_t(stream.ReadBits32());
        for (unsigned i = 0; i < b; ++i)
            slots[i] = AddScaled(mean, ReadValue<WidthCode>(stream));
        break;
    }
    case ZOQLAC::kMethodQuad:
        for (unsigned g = 0; g < b; g += 4)
        {
            const int32_t first = int32_t(stream.ReadBits24() << 8);
            slots[g] = first;
            for (unsigned i = 1; i < 4; ++i)
                slots[g + i] = AddScaled(first, ReadValue<WidthCode>(stream));
        }
        break;
    case ZOQLAC::kMethodDiff:
    {
        int32_t previous = int32_t(stream.ReadBits32());
        slots[0] = previous;
        for (unsigned i = 1; i < b; ++i)
        {
            // Each slot builds on the one just decoded, so these values can only be read in order
            // from the first.
            previous = AddScaled(previous, ReadValue<WidthCode>(stream));
            slots[i] = previous;
        }
        break;
    }
    default: break;
    }
}

// The width code whose signed range, in units of 256, holds [low, high];
// -1 when none does. Limits are inclusive raw sample differences.
struct WidthLimits
{
    int64_t low[4];
    int64_t high[4];
};

// Tries the narrowest width first, so the result is the cheapest one that holds both ends.
inline int WidthFor(const WidthLimits& limits, int64_t low, int64_t high) noexcept
{
    for (int w = 0; w < 4; ++w)
        if (low >= limits.low[w] && high <= limits.high[w])
            return w;
    return -1;
}

// mean: D = maximum − M at most 7, 127, 2047, 32767 units; E = M − minimum
// at most 8, 128, 2048, 32768 units.
constexpr WidthLimits kMeanLimits = {{-2048, -32768, -524288, -8388608}, {1792, 32512, 524032, 8388352}};
// 2047 is the last raw difference that rounds down to 7, the largest signed nibble; 2048 would
// give 8. On the negative side -2048 gives exactly -8.
constexpr WidthLimits kDiffLimits = {{-2048, -32768, -524288, -8388608}, {2047, 32767, 524287, 8388607}};
// Compared with a distance without sign, so one bound serves both directions. A reach of 2048
// takes the next width even when it lies below the first slot.
constexpr int64_t kQuadLimits[4] = {2047, 32767, 524287, 8388607};

// Codes one channel's B slots; returns the block's size from the table.
size_t EncodeBlock(const int32_t* slots, unsigned b, uint8_t* out) noexcept
{
    int32_t minimum = slots[0];
    int32_t maximum = slots[0];
    int64_t sum = 0;
    for (unsigned i = 0; i < b; ++i)
    {
        minimum = std::min(minimum, slots[i]);
        maximum = std::max(maximum, slots[i]);
        sum += slots[i];
    }
    // Clearing the low byte rounds down to a multiple of 256, so an average of -300 becomes -512.
    // With such a base, the rounded differences keep the upper 24 bits of each slot exactly.
    const int32_t mean = int32_t(uint32_t(int32_t(sum / int64_t(b))) & 0xFFFFFF00u);

    // Compared with the rounded average, so only equal slots with a zero low byte count as
    // constant. A block of all 5s has the base 0 and goes on to the other methods.
    bool constant = true;
    for (unsigned i = 0; i < b && constant; ++i)
        constant = slots[i] == mean;
    // Storing 24 bits per slot is the fallback that can hold any input, 49 bytes for 16 slots. The
    // methods below replace it only when they come out strictly smaller.
    uint8_t header = constant ? Header(b, ZOQLAC::kMethodConst, 1) : Header(b, ZOQLAC::kMethodNone, 0);
    unsigned size = ZOQLAC::EncodedBlockSize(header);

    if (!constant)
    {
        // mean: the spread around M; D ≤ high and E ≤ −low.
        const int w = WidthFor(kMeanLimits, int64_t(minimum) - mean, int64_t(maximum) - mean);
        if (w >= 0)
        {
            const uint8_t candidate = Header(b, ZOQLAC::kMethodMean, unsigned(w));
            if (ZOQLAC::EncodedBlockSize(candidate) < size)
            {
                header = candidate;
                size = ZOQLAC::EncodedBlockSize(candidate);
            }
        }

        // diff: the widest step between neighbouring slots.
        int64_t low = 0, high = 0;
        // Taken in 64 bits, as two neighbours at opposite ends of the range differ by more than 32
        // signed bits hold.
        for (unsigned i = 1; i < b; ++i)
        {
            const int64_t d = int64_t(slots[i]) - slots[i - 1];
            low = std::min(low, d);
            high = std::max(high, d);
        }
        const int wd = WidthFor(kDiffLimits, low, high);
        if (wd >= 0)
        {
            // On a tie the earlier method stays. With 16 slots and the narrowest width, mean and
            // diff both need 13 bytes, and mean is kept.
            const uint8_t candidate = Header(b, ZOQLAC::kMethodDiff, unsigned(wd));
            if (ZOQLAC::EncodedBlockSize(candidate) < size)
            {
                header = candidate;
                size = ZOQLAC::EncodedBlockSize(candidate);
            }
        }

        // quad: the widest reach from a group's first slot.
        int64_t reach = 0;
        // A group's first slot is stored by itself, so a jump between two groups costs no width
        // here, while diff would have to cover it.
        for (unsigned g = 0; g < b; g += 4)
        {
            const int64_t first = slots[g];
            for (unsigned i = 1; i < 4; ++i)
                reach = std::max(reach, std::max(int64_t(slots[g + i]) - first, first - slots[g + i]));
        }
        int wq = -1;
        for (int w4 = 0; w4 < 4 && wq < 0; ++w4)
            if (reach <= kQuadLimits[w4])
                wq = w4;
        if (wq >= 0)
        {
            const uint8_t candidate = Header(b, ZOQLAC::kMethodQuad, unsigned(wq));
            if (ZOQLAC::EncodedBlockSize(candidate) < size)
            {
                header = candidate;
                size = ZOQLAC::EncodedBlockSize(candidate);
            }
        }
    }

    // The header goes in front of the bit stream, which therefore starts at the second byte; the
    // size counts both.
    out[0] = header;
    const unsigned method = (header >> 2) & 0x0F;
    BitStreamEncoder stream(out + 1);
    if (method == ZOQLAC::kMethodNone)
    {
        for (unsigned i = 0; i < b; ++i)
            stream.WriteBits24(uint32_t(slots[i] >> 8));
    }
    else if (method == ZOQLAC::kMethodConst)
    {
        stream.WriteBits32(uint32_t(slots[0]));
    }
    else
    {
        switch (header & 3)
        {
        case 0: WriteBody<0>(stream, method, slots, b, mean); break;
        case 1: WriteBody<1>(stream, method, slots, b, mean); break;
        case 2: WriteBody<2>(stream, method, slots, b, mean); break;
        default: WriteBody<3>(stream, method, slots, b, mean); break;
        }
    }
    // A byte that has been begun counts as whole. The decoder steps from block to block by this
    // size alone, so a mismatch would shift all that follows.
    assert(size_t(stream.Cursor() - out) + (stream.Position() ? 1 : 0) == size);
    return size;
}

// Decodes one block whose whole size lies in the bytes; skipped methods
// give silence.
void DecodeBlock(const uint8_t* block, int32_t* slots) noexcept
{
    const uint8_t header = block[0];
    // The two size bits can only give 16, 32, 64 or 128, so the slots need room for the largest
    // block whatever the byte holds.
    const unsigned b = 16u << (header >> 6);
    const unsigned method = (header >> 2) & 0x0F;
    BitStreamEncoder stream(block + 1);
    switch (method)
    {
    case ZOQLAC::kMethodNone:
        for (unsigned i = 0; i < b; ++i)
            slots[i] = int32_t(stream.ReadBits24() << 8);
        break;
    case ZOQLAC::kMethodConst:
    {
        const int32_t value = int32_t(stream.ReadBits32());
        for (unsigned i = 0; i < b; ++i)
            slots[i] = value;
        break;
    }
    case ZOQLAC::kMethodMean:
    case ZOQLAC::kMethodQuad:
    case ZOQLAC::kMethodDiff:
        switch (header & 3)
        {
        case 0: ReadBody<0>(stream, method, slots, b); break;
        case 1: ReadBody<1>(stream, method, slots, b); break;
        case 2: ReadBody<2>(stream, method, slots, b); break;
        default: ReadBody<3>(stream, method, slots, b); break;
        }
        break;
    default: std::fill(slots, slots + b, 0); break;
    }
}

} // namespace

// ---- frames ----------------------------------------------------------------

size_t ZOQLAC::EncodeFrame(const int32_t* samples, unsigned blockSize, unsigned length, unsigned channels,
                           uint8_t* out, bool interleaved) noexcept
{
    // The count must fit the frame's first byte, hence the limit of 255. The result 0 means
    // refused, since even a frame without channels uses one byte. The caller provides the room at
    // out.
    if (!IsBlockSize(blockSize) || channels > 255 || length > blockSize || !out)
        return 0;
    out[0] = uint8_t(channels);
    size_t used = 1;
    int32_t slots[kMaxBlockSize];
    for (unsigned c = 0; c < channels; ++c)
    {
        // Planar input is one run of samples with each channel directly behind the one before,
        // length samples apart.
        const int32_t* from = interleaved ? samples + c : samples + size_t(c) * length;
        const size_t stride = interleaved ? channels : 1;
        for (unsigned i = 0; i < length; ++i)
            slots[i] = from[i * stride];
        // A short last frame is filled up with silence, because a block always codes its full
        // size. The true length has to be kept elsewhere, as the frame does not record it.
        std::fill(slots + length, slots + blockSize, 0);
        used += EncodeBlock(slots, blockSize, out + used);
    }
    return used;
}

size_t ZOQLAC::DecodeFrame(int32_t* out, const uint8_t* frame, size_t available, unsigned frames,
                           unsigned channels, unsigned* delivered) noexcept
{
    if (delivered)
        *delivered = 0;
    if (!frame || available < 1 || frame[0] != channels)
        return 0;
    size_t used = 1;
    unsigned blockSize = 0;
    int32_t slots[kMaxBlockSize];
    // Each block is checked before its slots are read: the header byte must exist, the whole block
    // must fit in what is left, and its size must equal the first channel's. A failure at a later
    // channel returns 0, though earlier channels may already be written to out.
    for (unsigned c = 0; c < channels; ++c)
    {
        if (used >= available)
            return 0;
        const uint8_t header = frame[used];
        const unsigned size = EncodedBlockSize(header);
        const unsigned b = 16u << (header >> 6);
        if (size > available - used || (c > 0 && b != blockSize))
            return 0;
        blockSize = b;
        DecodeBlock(frame + used, slots);
        // Slots past the wanted frames are decoded but not written, which drops the silence added
        // to a short last frame. The return value still counts the whole frame's bytes.
        const unsigned n = std::min(frames, b);
        for (unsigned i = 0; i < n; ++i)
            out[size_t(i) * channels + c] = slots[i];
        used += size;
    }
    if (delivered)
        *delivered = channels ? std::min(frames, blockSize) : 0;
    return used;
}

bool ZOQLAC::EncodeFrames(const VAudioBuffer& buffer, VData& coded, FrameIndex& index, unsigned blockSize)
{
    const unsigned channels = buffer.GetChannelCount();
    // Planar mono is accepted because one channel lies in memory the same way in both layouts.
    if (!IsBlockSize(blockSize) || buffer.GetFormat() != VAudioBuffer::kAudioFormatInt ||
        buffer.GetBitDepth() != 32 || (!buffer.IsInterleaved() && channels > 1) || channels < 1 || channels > 255)
        return false;
    const uint64_t length = buffer.GetLengthInSampleFrames();
    const int32_t* samples = buffer.ChanDataAsInt32s(0);
    if (length && !samples)
        return false;
    // Rounded up: 100 samples per channel in blocks of 64 make two frames, the second with 36
    // samples and 28 zeros. An empty buffer makes none and still succeeds.
    const uint64_t frames = (length + blockSize - 1) / blockSize;
    // Room for the worst case is taken up front, so that each frame can be written straight behind
    // the last without growing the data. The length is cut to the bytes used at the end.
    coded.SetLength(frames * MaxFrameBytes(blockSize, channels), false);
    index.Init(kIndexStep, uint32_t(length));
    const uint64_t framesPerStep = kIndexStep / blockSize;
    uint64_t used = 0;
    uint8_t* out = coded.Bytes();
    for (uint64_t j = 0; j < frames; ++j)
    {
        // With blocks of 64 a step is 128 frames, so entry 1 gets the byte offset at which frame
        // 128 begins. Entries are 32 bits wide, and an offset beyond that ends the coding.
        if (j % framesPerStep == 0)
        {
            if (used > std::numeric_limits<uint32_t>::max())
                return false;
            index.Set(uint32_t(used), uint32_t(j / framesPerStep));
        }
        const uint64_t first = j * blockSize;
        const unsigned present = unsigned(std::min<uint64_t>(blockSize, length - first));
        used += EncodeFrame(samples + first * channels, blockSize, present, channels, out + used, true);
    }
    // The "data" chunk's length is 32 bits, with the other chunks beside it.
    if (used > std::numeric_limits<uint32_t>::max() - 4096)
        return false;
    coded.SetLength(used, true);
    return true;
}

bool ZOQLAC::DecodeFrames(const uint8_t* coded, size_t length, VAudioBuffer& buffer) noexcept
{
    const unsigned channels = buffer.GetChannelCount();
    if (buffer.GetFormat() != VAudioBuffer::kAudioFormatInt || buffer.GetBitDepth() != 32 ||
        (!buffer.IsInterleaved() && channels > 1) || channels < 1)
        return false;
    const uint64_t frames = buffer.GetLengthInSampleFrames();
    int32_t* out = buffer.MutableChanDataAsInt32s(0);
    if (frames && !out)
        return false;
    return DecodeFrames(coded, length, out, frames, channels);
}

bool ZOQLAC::DecodeFrames(const uint8_t* coded, size_t length, int32_t* out, uint64_t frames,
                          unsigned channels) noexcept
{
    if (channels < 1 || (frames && (!coded || !out)))
        return false;
    uint64_t done = 0;
    size_t at = 0;
    while (done < frames)
    {
        unsigned delivered = 0;
        // The cap lets the 64-bit remainder fit an unsigned and does not shorten a block. For 100
        // frames in blocks of 64, the first pass delivers 64 and the second 36.
        const unsigned wanted = unsigned(std::min<uint64_t>(frames - done, kMaxBlockSize));
        const size_t used = DecodeFrame(out + done * channels, coded + at, length - at, wanted, channels, &delivered);
        // Treating an empty delivery as a failure also guarantees that each pass makes progress.
        // Coded bytes left over after the last wanted frame are ignored.
        if (!used || !delivered)
            return false;
        at += used;
        done += delivered;
    }
    return true;
}

// ---- frame index -----------------------------------------------------------

V_IMPLEMENT_CLASS_NAMED(ZOQLAC::FrameIndex, VObject, "FrameIndex")

ZOQLAC::FrameIndex::FrameIndex(VClass* cls) : VObject(cls ? cls : FrameIndex::TheClass()) {}

// One entry per begun step, all 0 until Set fills them: 8193 frames at a step of 8192 give two. A
// step of 0 is replaced by the default, and 0 frames give an empty index.
void ZOQLAC::FrameIndex::Init(uint32_t step, uint32_t frames)
{
    m_step = step ? step : kIndexStep;
    m_offsets.assign((uint64_t(frames) + m_step - 1) / m_step, 0);
}

// An entry outside the range laid down by Init is ignored.
void ZOQLAC::FrameIndex::Set(uint32_t offset, uint32_t entry)
{
    if (entry < m_offsets.size())
        m_offsets[entry] = offset;
}

std::optional<uint32_t> ZOQLAC::FrameIndex::Lookup(uint32_t frame) const
{
    // Only the first frame of a step has an offset, so 8192 is found and 8193 is not. The test for
    // 0 comes first because Read stores whatever step the file holds, and the remainder would then
    // divide by zero.
    if (m_step == 0 || frame % m_step != 0 || frame / m_step >= m_offsets.size())
        return std::nullopt;
    return m_offsets[frame / m_step];
}

// The step, the number of entries and then the offsets, each 32 bits wide, as Read expects them.
bool ZOQLAC::FrameIndex::Write(IAIFile& file) const
{
    bool ok = file.Write32Bit(m_step) && file.Write32Bit(uint32_t(m_offsets.size()));
    for (size_t i = 0; i < m_offsets.size() && ok; ++i)
        ok = file.Write32Bit(m_offsets[i]);
    return ok;
}

// Old entries are dropped first, so a failed read leaves an index in which nothing is found. The
// step and the order of the offsets are not judged here; VSoundIOZOQLAC::Open does that.
bool ZOQLAC::FrameIndex::Read(VAIFile& file, int64_t offset, uint64_t length)
{
    m_offsets.clear();
    uint8_t head[8];
    if (length < 8 || file.ReadAt(head, 8, offset) != 8)
        return false;
    const auto be32 = [](const uint8_t* p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    };
    m_step = be32(head);
    // The product is taken in 64 bits and the length is already known to be at least 8, so neither
    // side of the test can wrap. It comes before the allocation, so a huge count cannot claim
    // memory the chunk does not back.
    const uint32_t count = be32(head + 4);
    // The chunk's own length bounds the count, and the chunk lies in the file.
    if (uint64_t(count) * 4 > length - 8)
        return false;
    std::vector<uint8_t> bytes(size_t(count) * 4);
    if (count && file.ReadAt(bytes.data(), bytes.size(), offset + 8) != int64_t(bytes.size()))
        return false;
    m_offsets.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_offsets[i] = be32(bytes.data() + 4 * size_t(i));
    return true;
}

} // namespace VAudio
