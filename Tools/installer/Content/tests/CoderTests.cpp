// The frame coder: block sizes, the methods' exact bytes, the choice rules,
// the nibble stream, round trips over every layout, and malformed frames.
#include "AllocationCounter.h"
#include "BitStreamEncoder.h"
#include "ZOQLAC.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace VAudio;

namespace {

// Puts the three fields where InitBlockSizeTable takes them apart. HeaderByte(64, 7, 1) is 2 << 6
// | 7 << 2 | 1 = 0x9D. The width code must stay within 0 to 3, or it would spill into the method
// bits.
constexpr uint8_t HeaderByte(unsigned blockSize, unsigned method, unsigned widthCode)
{
    // Any size other than 16, 32 or 64 gets code 3, so a mistyped size passes silently as 128.
    const unsigned code = blockSize == 16 ? 0 : blockSize == 32 ? 1 : blockSize == 64 ? 2 : 3;
    return uint8_t((code << 6) | (method << 2) | widthCode);
}

// One mono frame of B slots; returns its bytes.
std::vector<uint8_t> EncodeMono(const std::vector<int32_t>& slots, unsigned blockSize)
{
    // Sized for the worst case first, since EncodeFrame gets no buffer length: 258 bytes for one
    // channel of 64. The cut to n afterwards lets callers compare whole vectors; a refused frame
    // comes back empty.
    std::vector<uint8_t> out(ZOQLAC::MaxFrameBytes(blockSize, 1));
    // The slot count goes in as the frame's length, so a vector shorter than the block makes a
    // short frame.
    const size_t n = ZOQLAC::EncodeFrame(slots.data(), blockSize, unsigned(slots.size()), 1, out.data(), true);
    out.resize(n);
    return out;
}

// Decodes one mono frame and checks that it is used up to its last byte. frames may not exceed the
// frame's block size, or the delivered count falls short and the check fails.
std::vector<int32_t> DecodeMono(const std::vector<uint8_t>& frame, unsigned frames)
{
    // The filler has a non-zero lowest byte, which no 24-bit sample has, so a slot the decoder
    // leaves out cannot pass for audio.
    std::vector<int32_t> out(frames, 0x5A5A5A5A);
    unsigned delivered = 0;
    EXPECT_EQ(ZOQLAC::DecodeFrame(out.data(), frame.data(), frame.size(), frames, 1, &delivered), frame.size());
    EXPECT_EQ(delivered, frames);
    return out;
}

// Turns 24-bit values into the coder's form, with the lowest byte zero: -1 becomes 0xFFFFFF00,
// which is -256. The shift is done unsigned so that negative values are well defined.
std::vector<int32_t> Units(std::initializer_list<int32_t> units)
{
    std::vector<int32_t> v;
    for (int32_t u : units)
        v.push_back(int32_t(uint32_t(u) << 8));
    return v;
}

// Blocks of 64 that each take one method and width: the largest step each
// width holds (7, 127, 2047, 32767 units) drives the shapes.
constexpr int32_t kWidthReach[4] = {7, 127, 2047, 32767};

// Swings evenly around zero, so each distance from the mean is exactly the width's reach.
// Neighbours lie twice as far apart (14 units for width code 0), which pushes diff to the next
// width, or past 16 bits at the widest, and leaves mean the smallest.
std::vector<int32_t> MeanBlock(unsigned w)
{
    std::vector<int32_t> s(64);
    for (unsigned i = 0; i < 64; ++i)
        s[i] = int32_t(uint32_t(i % 2 ? kWidthReach[w] : -kWidthReach[w]) << 8);
    return s;
}

// A straight ramp whose every step is the width's full reach. It drifts too far for mean at the
// same width, and the third sample after a group's first is three steps away, so quad needs more
// bits too. The steepest ramp ends at 63 × 32767 = 2064321 units, still within 24 bits.
std::vector<int32_t> DiffBlock(unsigned w)
{
    std::vector<int32_t> s(64);
    for (unsigned i = 0; i < 64; ++i)
        s[i] = int32_t(uint32_t(int32_t(i) * kWidthReach[w]) << 8);
    return s;
}

// Groups of four that rise gently inside but lie about 8 million units apart, which no 16-bit mean
// or diff value can span.
std::vector<int32_t> QuadBlock(unsigned w)
{
    // Quad stores distances from the group's first sample, so the last of the four is three steps
    // away. A third of the reach keeps that inside the width: 7 / 3 = 2 gives 6, and 127 / 3 = 42
    // gives 126.
    const int32_t step = kWidthReach[w] / 3;
    std::vector<int32_t> s(64);
    for (unsigned g = 0; g < 16; ++g)
    {
        const int32_t first = g % 2 ? 4000000 : -4000000;
        for (unsigned j = 0; j < 4; ++j)
            s[g * 4 + j] = int32_t(uint32_t(first + int32_t(j) * step) << 8);
    }
    return s;
}

} // namespace

TEST(ZOQLACCoder, BlockSizeTableCoversEveryHeaderByte)
{
    // Hand-computed sizes for B = 64 and the other block sizes' extremes.
    struct Case
    {
        uint8_t header;
        unsigned size;
    };
    // Methods 3, 4 and 5 are listed although they have no name in the enum, because a reader must
    // still step over them. One worked size: diff at 4 bits is 5 bytes for header and first sample
    // plus 63 nibbles rounded up to 32 bytes, 37 in all.
    const Case cases[] = {
        {HeaderByte(64, 0, 0), 193},  {HeaderByte(64, 0, 3), 193}, {HeaderByte(16, 0, 0), 49},
        {HeaderByte(128, 0, 1), 385}, {HeaderByte(64, 2, 0), 37},  {HeaderByte(64, 2, 3), 133},
        {HeaderByte(16, 2, 1), 21},   {HeaderByte(64, 7, 0), 37},  {HeaderByte(64, 7, 1), 68},
        {HeaderByte(64, 7, 2), 100},  {HeaderByte(64, 7, 3), 131}, {HeaderByte(16, 7, 0), 13},
        {HeaderByte(64, 6, 0), 73},   {HeaderByte(64, 6, 3), 145}, {HeaderByte(128, 6, 2), 241},
        {HeaderByte(64, 3, 0), 39},   {HeaderByte(64, 3, 1), 70},  {HeaderByte(16, 3, 0), 15},
        {HeaderByte(64, 4, 0), 38},   {HeaderByte(64, 5, 3), 131},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZOQLAC::EncodedBlockSize(c.header), c.size) << "header " << int(c.header);
    // Sweeps the whole table for rules that hold at every block size and width.
    for (unsigned h = 0; h < 256; ++h)
    {
        const unsigned method = (h >> 2) & 15;
        if (method == 1)
        {
            EXPECT_EQ(ZOQLAC::EncodedBlockSize(uint8_t(h)), 5u) << h;
        }
        // Bit 5 is the top bit of the method field, so this catches methods 8 to 15, which take up
        // a header byte and nothing more.
        if (h & 0x20)
        {
            EXPECT_EQ(ZOQLAC::EncodedBlockSize(uint8_t(h)), 1u) << h;
        }
        // A size of zero would leave a reader standing on the same block; the upper bound is an
        // uncompressed block of 128.
        EXPECT_GE(ZOQLAC::EncodedBlockSize(uint8_t(h)), 1u);
        EXPECT_LE(ZOQLAC::EncodedBlockSize(uint8_t(h)), 3u * 128 + 1);
    }
}

// Pins the format byte for byte, so a change made alike in coder and decoder, which a round trip
// would miss, still fails here. Each frame opens with its channel count, 0x01, ahead of the block
// header.
TEST(ZOQLACCoder, HandBuiltBlocksOfEachMethod)
{
    // Silence of a constant value: const, width code 1, 5 bytes.
    EXPECT_EQ(EncodeMono(std::vector<int32_t>(64, 0x12345600), 64),
              (std::vector<uint8_t>{0x01, HeaderByte(64, 1, 1), 0x00, 0x56, 0x34, 0x12}));

    // A ramp of 7 units a step: diff, width code 0, 63 nibbles and a filler.
    std::vector<uint8_t> diff = {0x01, HeaderByte(64, 7, 0), 0, 0, 0, 0};
    // The first sample takes four bytes and the 63 steps follow, low half first: 62 of them fill
    // 31 bytes of 0x77, and the last sits in the low half of 0x07.
    diff.insert(diff.end(), 31, 0x77);
    diff.push_back(0x07);
    EXPECT_EQ(EncodeMono(DiffBlock(0), 64), diff);
    EXPECT_EQ(diff.size(), 1u + 37);

    // ±7 units around 0: mean, width code 0 (the diff steps need 8 bits).
    std::vector<uint8_t> mean = {0x01, HeaderByte(64, 2, 0), 0, 0, 0, 0};
    // Each pair of samples shares a byte, the earlier in the low half: -7 is the nibble 9 and +7
    // is 7, hence 0x79.
    mean.insert(mean.end(), 32, 0x79);
    EXPECT_EQ(EncodeMono(MeanBlock(0), 64), mean);

    // Groups far apart but tight inside: quad, width code 0; every second
    // group's 24-bit first sample starts in a byte's high half.
    std::vector<int32_t> quad(64);
    for (unsigned g = 0; g < 16; ++g)
        for (unsigned j = 0; j < 4; ++j)
            quad[g * 4 + j] = int32_t(uint32_t((g % 2 ? 4000000 : -4000000) + int32_t(j)) << 8);
    std::vector<uint8_t> quadBytes = {0x01, HeaderByte(64, 6, 0)};
    // Two groups fill nine bytes. -4000000 is 0xC2F700, stored as 00 F7 C2, then the distances 1,
    // 2, 3 as 0x21 and the low half of 0x03. 4000000 is 0x3D0900 and starts in that byte's high
    // half, so its nibbles 0, 0, 9, 0, D, 3 straddle the bytes before 1, 2, 3 follow.
    for (int pair = 0; pair < 8; ++pair)
        quadBytes.insert(quadBytes.end(), {0x00, 0xF7, 0xC2, 0x21, 0x03, 0x90, 0xD0, 0x13, 0x32});
    EXPECT_EQ(EncodeMono(quad, 64), quadBytes);
    EXPECT_EQ(DecodeMono(quadBytes, 64), quad);

    // Full-range noise: none, 3 bytes a sample, bits 8 to 31 low byte first.
    std::mt19937 random(7);
    // The fixed seed gives the same noise in every run. Clearing the low byte keeps the samples in
    // 24-bit form, without which dropping it would lose data.
    std::vector<int32_t> noise(64);
    std::vector<uint8_t> noneBytes = {0x01, HeaderByte(64, 0, 0)};
    for (int32_t& s : noise)
    {
        s = int32_t(random() & 0xFFFFFF00u);
        noneBytes.insert(noneBytes.end(), {uint8_t(uint32_t(s) >> 8), uint8_t(uint32_t(s) >> 16), uint8_t(uint32_t(s) >> 24)});
    }
    // Keep the extremes in, so no narrower method can fit.
    EXPECT_EQ(EncodeMono(noise, 64), noneBytes);
    EXPECT_EQ(noneBytes.size(), 1u + 193);
    EXPECT_EQ(DecodeMono(noneBytes, 64), noise);
}

TEST(ZOQLACCoder, EachMethodAndWidthIsChosenAtItsTableSize)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> slots;
        unsigned method;
        unsigned width;
    };
    std::vector<Case> cases;
    for (unsigned w = 0; w < 4; ++w)
    {
        cases.push_back({"mean", MeanBlock(w), ZOQLAC::kMethodMean, w});
        cases.push_back({"diff", DiffBlock(w), ZOQLAC::kMethodDiff, w});
        cases.push_back({"quad", QuadBlock(w), ZOQLAC::kMethodQuad, w});
    }
    // One unit below zero in every slot. The const method carries width code 1, as in the
    // hand-built block.
    cases.push_back({"const", std::vector<int32_t>(64, -0x100), ZOQLAC::kMethodConst, 1});
    cases.push_back({"none", Units({-8388608, 8388607, 0, 1}), ZOQLAC::kMethodNone, 0});
    // Fills up just the case added last. Its first two samples span the full 24-bit range, which
    // rules out every method with narrower values.
    cases.back().slots.resize(64, int32_t(0x80000000u));
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> frame = EncodeMono(c.slots, 64);
        // Stops before frame[1] is read if the coder refused and returned an empty frame.
        ASSERT_GE(frame.size(), 2u) << c.name;
        const uint8_t header = frame[1];
        EXPECT_EQ(header, HeaderByte(64, c.method, c.width)) << c.name << " width " << c.width;
        EXPECT_EQ(frame.size(), 1u + ZOQLAC::EncodedBlockSize(header)) << c.name;
        EXPECT_EQ(DecodeMono(frame, 64), c.slots) << c.name << " width " << c.width;
    }
}

// The stored values are whole units, so the mean must be one as well. Kept at 128, it would leave
// every sample half a unit away, and the block could not come back exactly.
TEST(ZOQLACCoder, TiesKeepTheEarlierMethodAndTheMeanDropsItsLowByte)
{
    // 0 and 1 unit in turn: mean and diff both fit 4 bits in 37 bytes; the
    // mean came first and stays.
    std::vector<int32_t> slots(64);
    for (unsigned i = 0; i < 64; ++i)
        slots[i] = i % 2 ? 256 : 0;
    std::vector<uint8_t> frame = EncodeMono(slots, 64);
    EXPECT_EQ(frame[1], HeaderByte(64, ZOQLAC::kMethodMean, 0));
    // The mean 128 is stored as 0: its lowest 8 bits are cleared.
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 2, frame.begin() + 6), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(DecodeMono(frame, 64), slots);

    // Negative means are cleared toward minus infinity, as two's complement.
    std::vector<int32_t> negative(64, -512);
    negative[0] = -256;
    frame = EncodeMono(negative, 64);
    EXPECT_EQ(frame[1], HeaderByte(64, ZOQLAC::kMethodMean, 0));
    EXPECT_EQ(DecodeMono(frame, 64), negative);
}

// Nibbles fill a byte's low half first, and longer values go in lowest nibble first. The coder
// leans on this wherever a value starts in mid-byte, as in every second quad group.
TEST(ZOQLACCoder, NibbleStreamAtBothHalves)
{
    // A 16-bit value written at the high half: that half, the next byte and
    // the low half of the byte after.
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    BitStreamEncoder writer(bytes);
    writer.WriteBits4(0x3);
    writer.WriteBits16(0xABCD);
    EXPECT_EQ(bytes[0], 0xD3);
    EXPECT_EQ(bytes[1], 0xBC);
    // The value ends in this byte's low half, so the high half is masked out and left open.
    EXPECT_EQ(bytes[2] & 0x0F, 0x0A);
    // Five nibbles are 20 bits: the cursor stands two whole bytes on, and the position counts the
    // 4 bits used in the current one.
    EXPECT_EQ(writer.Position(), 4u);
    EXPECT_EQ(writer.Cursor(), bytes + 2);
    BitStreamEncoder reader(static_cast<const uint8_t*>(bytes));
    EXPECT_EQ(reader.ReadBits4(), 0x3u);
    EXPECT_EQ(reader.ReadBits16(), 0xABCDu);

    // Every width from both halves reads back what was written.
    const uint32_t values[] = {0x9, 0xA5, 0x7F3, 0xBEEF, 0xC0FFEE, 0xDEADBEEF};
    // The extra nibble of the second pass moves every later value to the other half of its byte,
    // so both passes together cover each width at both starts.
    for (int start = 0; start < 2; ++start)
    {
        uint8_t block[32] = {};
        BitStreamEncoder w(block);
        if (start)
            w.WriteBits4(0xF);
        w.WriteBits4(values[0]);
        w.WriteBits8(values[1]);
        w.WriteBits12(values[2]);
        w.WriteBits16(values[3]);
        w.WriteBits24(values[4]);
        w.WriteBits32(values[5]);
        BitStreamEncoder r(static_cast<const uint8_t*>(block));
        if (start)
        {
            EXPECT_EQ(r.ReadBits4(), 0xFu);
        }
        EXPECT_EQ(r.ReadBits4(), values[0]);
        EXPECT_EQ(r.ReadBits8(), values[1]);
        EXPECT_EQ(r.ReadBits12(), values[2]);
        EXPECT_EQ(r.ReadBits16(), values[3]);
        EXPECT_EQ(r.ReadBits24(), values[4]);
        EXPECT_EQ(r.ReadBits32(), values[5]);
        EXPECT_EQ(r.Cursor(), w.Cursor());
        EXPECT_EQ(r.Position(), w.Position());
    }
}

// Goes through 1280 frames. The input may be interleaved or channel after channel, but the
// decoder's output is interleaved either way, so the two sides are indexed differently.
TEST(ZOQLACCoder, RoundTripsEveryBlockSizeChannelCountAndShortFrame)
{
    std::mt19937 random(139);
    // Content of every kind: full-range noise, quiet noise, ramps, silence.
    auto sample = [&](unsigned kind, unsigned i, unsigned c) -> int32_t {
        switch (kind)
        {
        case 0: return int32_t(random() & 0xFFFFFF00u);
        case 1: return int32_t(uint32_t(int32_t(random() % 31) - 15) << 8);
        // Each channel climbs at its own rate, 300 units a step for the first and 600 for the
        // second, so swapped channels would show.
        case 2: return int32_t(uint32_t(int32_t(i * (c + 1) * 300) - 20000) << 8);
        // Noise of up to 2000 units on a level that jumps by 90000 every fourth sample. Full
        // blocks then suit quad, as the jumps exceed 16 bits while the spread inside a group does
        // not.
        case 3: return int32_t(uint32_t(int32_t(random() % 4001) - 2000 + (i / 4) * 90000 % 5000000) << 8);
        default: return 0;
        }
    };
    for (unsigned blockSize : {16u, 32u, 64u, 128u})
        for (unsigned channels = 1; channels <= 8; ++channels)
            for (unsigned kind = 0; kind < 5; ++kind)
                for (unsigned length : {blockSize, blockSize - 1, 1u, blockSize / 2 + 3})
                    for (bool interleaved : {true, false})
                    {
                        std::vector<int32_t> in(size_t(length) * channels);
                        for (unsigned i = 0; i < length; ++i)
                            for (unsigned c = 0; c < channels; ++c)
                                in[interleaved ? size_t(i) * channels + c : size_t(c) * length + i] =
                                    sample(kind, i, c);
                        std::vector<uint8_t> frame(ZOQLAC::MaxFrameBytes(blockSize, channels));
                        const size_t n =
                            ZOQLAC::EncodeFrame(in.data(), blockSize, length, channels, frame.data(), interleaved);
                        ASSERT_GT(n, 0u);
                        // Room for the whole block though fewer frames are asked for, so that
                        // writes past length land on the filler and are found below.
                        std::vector<int32_t> out(size_t(blockSize) * channels, 0x11111111);
                        unsigned delivered = 0;
                        ASSERT_EQ(ZOQLAC::DecodeFrame(out.data(), frame.data(), n, length, channels, &delivered), n);
                        ASSERT_EQ(delivered, length);
                        for (unsigned i = 0; i < length; ++i)
                            for (unsigned c = 0; c < channels; ++c)
                                ASSERT_EQ(out[size_t(i) * channels + c],
                                          in[interleaved ? size_t(i) * channels + c : size_t(c) * length + i])
                                    << "B " << blockSize << " N " << channels << " kind " << kind << " L "
                                    << length << " frame " << i << " channel " << c;
                        // Nothing past the frames asked for is touched.
                        for (size_t k = size_t(length) * channels; k < out.size(); ++k)
                            ASSERT_EQ(out[k], 0x11111111);
                    }
}

// The slots a short frame lacks are coded as zeros. The frame itself does not record how many were
// real, so the reader has to ask for the right number, here 10 of 64.
TEST(ZOQLACCoder, ShortLastFrameCodesTheWholeBlock)
{
    std::vector<int32_t> ten(10);
    for (unsigned i = 0; i < 10; ++i)
        ten[i] = int32_t(uint32_t(int32_t(i * 1000) - 3000) << 8);
    std::vector<int32_t> padded = ten;
    padded.resize(64, 0);
    const std::vector<uint8_t> frame = EncodeMono(ten, 64);
    std::vector<uint8_t> full(ZOQLAC::MaxFrameBytes(64, 1));
    full.resize(ZOQLAC::EncodeFrame(padded.data(), 64, 64, 1, full.data(), true));
    EXPECT_EQ(frame, full);
    EXPECT_EQ(DecodeMono(frame, 10), ten);
}

TEST(ZOQLACCoder, MalformedFramesAreRefusedAndUnknownBlocksSkipped)
{
    const std::vector<uint8_t> good = EncodeMono(DiffBlock(1), 64);
    std::vector<int32_t> out(2 * 128);
    // Starts at a value no call here should report, so the reset to 0 on refusal can be seen.
    unsigned delivered = 7;
    // Cut short, or claiming another channel count, or empty.
    EXPECT_EQ(ZOQLAC::DecodeFrame(out.data(), good.data(), good.size() - 1, 64, 1, &delivered), 0u);
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(ZOQLAC::DecodeFrame(out.data(), good.data(), good.size(), 64, 2, &delivered), 0u);
    EXPECT_EQ(ZOQLAC::DecodeFrame(out.data(), good.data(), 0, 64, 1, &delivered), 0u);
    EXPECT_EQ(ZOQLAC::DecodeFrame(out.data(), nullptr, 10, 64, 1, &delivered), 0u);

    // Two channels of different block sizes.
    std::vector<uint8_t> mixed = {0x02, HeaderByte(64, 1, 1), 0, 0, 0, 0, HeaderByte(32, 1, 1), 0, 0, 0, 0};
    EXPECT_EQ(ZOQLAC::DecodeFrame(out.data(), mixed.data(), mixed.size(), 64, 2, &delivered), 0u);

    // Methods the coder never writes: skipped by their table size, silent.
    std::vector<uint8_t> skipped = {0x02, HeaderByte(64, 9, 2)};
    skipped.push_back(HeaderByte(64, 3, 0));
    // The table size includes the header already pushed, hence the - 1. The 0xAB body would be
    // heard as noise if the decoder tried to read it.
    skipped.resize(skipped.size() + ZOQLAC::EncodedBlockSize(HeaderByte(64, 3, 0)) - 1, 0xAB);
    // A non-zero start shows that the silence is written by the decoder and not left over.
    std::fill(out.begin(), out.end(), 99);
    EXPECT_EQ(ZOQLAC::DecodeFrame(out.data(), skipped.data(), skipped.size(), 64, 2, &delivered), skipped.size());
    EXPECT_EQ(delivered, 64u);
    for (unsigned i = 0; i < 128; ++i)
        EXPECT_EQ(out[i], 0);

    // Coding refuses what the format has no code for.
    uint8_t frame[16];
    const int32_t one = 0;
    // Neither 48 nor a length of 65 in a block of 64 is allowed. The frame buffer has just 16
    // bytes and the input a single sample, so the refusal has to come before either is used.
    EXPECT_EQ(ZOQLAC::EncodeFrame(&one, 48, 1, 1, frame, true), 0u);
    EXPECT_EQ(ZOQLAC::EncodeFrame(&one, 64, 65, 1, frame, true), 0u);
}

TEST(ZOQLACCoder, FramesAllocateNothing)
{
    std::mt19937 random(5);
    std::vector<int32_t> in(8 * 64);
    for (int32_t& s : in)
        s = int32_t(random() & 0x00FFFF00u) - 0x00800000;
    std::vector<uint8_t> frame(ZOQLAC::MaxFrameBytes(64, 8));
    std::vector<int32_t> out(in.size());
    // Counting begins after the vectors have their memory, so what it sees comes from the coding
    // loop.
    TorvaTest::AllocationCounter counter;
    for (int round = 0; round < 100; ++round)
    {
        const size_t n = ZOQLAC::EncodeFrame(in.data(), 64, 64, 8, frame.data(), true);
        ZOQLAC::DecodeFrame(out.data(), frame.data(), n, 64, 8);
    }
    EXPECT_EQ(counter.Allocations(), 0u);
    // Compares the last round's output, which also proves the calls did real work.
    EXPECT_EQ(out, in);
}
