/*
 * Pins down how VAudioBuffer lays out, converts, scales and resizes sample memory, mostly by
 * writing through one accessor and reading back through another. Each test builds its own buffers,
 * so the tests share only the depth table and the Block helper and can run in any order. Samples
 * go in as normalised doubles or through typed channel pointers, and the results are compared as
 * exact bytes, integers or near values. Several tests run a chain of steps on one buffer, where
 * each expected value depends on the calls before it.
 */
#include "VAudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace VAudio;
using VFoundation::MakeRef;

namespace {

// One sample encoding; the format is needed beside the width because 32 bits can mean integer or
// float.
struct Depth
{
    eAudioFormat format;
    unsigned bits;
};

// Loops over this table cover both 32-bit encodings. An encoding added here is also run through
// the clipping and fade tests, whose tolerances were chosen to fit 8 bits as the coarsest step.
const Depth kDepths[] = {{VAudioBuffer::kAudioFormatInt, 8},    {VAudioBuffer::kAudioFormatInt, 16},
                         {VAudioBuffer::kAudioFormatInt, 24},   {VAudioBuffer::kAudioFormatInt, 32},
                         {VAudioBuffer::kAudioFormatFloat, 32}, {VAudioBuffer::kAudioFormatFloat, 64}};

// ConvertData takes raw pointers, so the caller must hold the returned reference for as long as
// source.get() is in use.
VObjectRef<VData> Block(const void* bytes, size_t n)
{
    return MakeRef<VData>(bytes, n);
}

} // namespace

TEST(AudioBuffer, NewBufferAndPaddedLayout)
{
    VAudioBuffer buffer;
    // Before Init the buffer already reports a usable format and rate, but no channels and no
    // bytes. The peak is then -1.0, a value no absolute peak can take, so callers can tell it from
    // a measured level.
    EXPECT_EQ(buffer.GetFormat(), VAudioBuffer::kAudioFormatFloat);
    EXPECT_EQ(buffer.GetBitDepth(), 32u);
    EXPECT_EQ(buffer.GetSampleRate(), 44100.0f);
    EXPECT_FALSE(buffer.IsInterleaved());
    EXPECT_EQ(buffer.GetChannelCount(), 0u);
    EXPECT_EQ(buffer.GetData()->Length(), 0u);
    EXPECT_EQ(buffer.GetPeakSample(), -1.0f);
    EXPECT_STREQ(VAudioBuffer::TheClass()->Name(), "VAudioBuffer");

    ASSERT_TRUE(buffer.Init(VAudioBuffer::kAudioFormatInt, 2, 10, 44100, 16, false, 3, true));
    // Padding is counted in frames and lies on both sides of each channel: 2 channels * (3 + 10 +
    // 3) frames * 2 bytes = 64 bytes.
    ASSERT_GE(buffer.GetData()->Length(), 64u);
    // Channel 1 starts after one whole padded channel and its own leading padding: 16 * 2 + 3 * 2
    // = 38 bytes.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(buffer.ChanDataAsInt16s(1)) - buffer.GetData()->Bytes(), 38);
    // A typed accessor that doesn't match the buffer's format returns null instead of
    // reinterpreting the samples, so callers must check it.
    EXPECT_EQ(buffer.MutableChanDataAsFloat32s(0), nullptr);
    // Keeping bytes when not zeroing.
    buffer.MutableChanDataAsInt16s(0)[0] = 1234;
    // The layout is the same as in the first Init, so sample 0 of channel 0 falls on the same
    // bytes and still reads 1234.
    ASSERT_TRUE(buffer.Init(VAudioBuffer::kAudioFormatInt, 2, 10, 44100, 16, false, 3, false));
    EXPECT_EQ(buffer.ChanDataAsInt16s(0)[0], 1234);
}

TEST(AudioBuffer, NormalisedSamplesClipAndSaturateAtEveryDepth)
{
    for (const Depth& d : kDepths)
    {
        SCOPED_TRACE(d.bits);
        for (bool interleaved : {false, true})
        {
            VAudioBuffer buffer;
            ASSERT_TRUE(buffer.Init(d.format, 2, 4, 48000, d.bits, interleaved, 0, true));
            // Only channel 1 gets valid writes, which leaves channel 0 silent for the checks
            // below.
            buffer.SetNormalizedSample(1, 0, 1.0);
            buffer.SetNormalizedSample(1, 1, -1.0);
            buffer.SetNormalizedSample(1, 2, 2.5);
            buffer.SetNormalizedSample(1, 3, 0.5);
            buffer.SetNormalizedSample(2, 0, 0.5);  // no such channel
            buffer.SetNormalizedSample(0, -1, 0.5); // no such frame
            // Positive full scale never wraps to negative.
            EXPECT_NEAR(buffer.GetNormalizedSample(1, 0), 1.0, 1e-9);
            EXPECT_NEAR(buffer.GetNormalizedSample(1, 2), 1.0, 1e-9);
            // Negative full scale is exact at every depth, while the positive side needs a
            // tolerance because the largest integer is one step short of its negative counterpart.
            EXPECT_DOUBLE_EQ(buffer.GetNormalizedSample(1, 1), -1.0);
            // The tolerance has to cover the 8-bit case, where one step is about 1/128 = 0.0078.
            EXPECT_NEAR(buffer.GetNormalizedSample(1, 3), 0.5, 0.01);
            // Reads outside the buffer give 0.0, just like silence, so a zero doesn't prove that
            // the channel exists.
            EXPECT_EQ(buffer.GetNormalizedSample(0, 0), 0.0);
            EXPECT_EQ(buffer.GetNormalizedSample(5, 0), 0.0);
            EXPECT_NEAR(buffer.GetPeakSample(), 1.0f, 1e-6);
        }
    }
    VAudioBuffer i32;
    i32.Init(VAudioBuffer::kAudioFormatInt, 1, 2, 44100, 32, false, 0, true);
    i32.SetNormalizedSample(0, 0, 1.0);
    i32.SetNormalizedSample(0, 1, -1.0);
    EXPECT_EQ(i32.ChanDataAsInt32s(0)[0], 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit in an int, so the minimum can't be
    // spelled as a plain int literal.
    EXPECT_EQ(i32.ChanDataAsInt32s(0)[1], -2147483647 - 1);
    VAudioBuffer i16;
    i16.Init(VAudioBuffer::kAudioFormatInt, 1, 2, 44100, 16, false, 0, true);
    i16.SetNormalizedSample(0, 0, 1.0);
    i16.SetNormalizedSample(0, 1, -1.0);
    EXPECT_EQ(i16.ChanDataAsInt16s(0)[0], 32767);
    EXPECT_EQ(i16.ChanDataAsInt16s(0)[1], -32768);
    // The product is about 0.9999999991, so 16-bit full scale reads back slightly under 1.0. The
    // 1e-9 tolerance used across all depths admits that; an exact comparison would not.
    EXPECT_DOUBLE_EQ(i16.GetNormalizedSample(0, 0), 32767 * 3.0518509447574615e-05);
}

// The arguments are destination, its byte order, bits and format, then the same four for the
// source. A true byte order flag means little-endian, which the last case shows by its bytes.
TEST(AudioBuffer, ConvertDataPairs)
{
    const float floats[] = {1.5f, -1.5f, 1.0f, -1.0f, 0.5f, 0.0f};
    auto source = Block(floats, sizeof floats);
    // Each destination is sized for exactly six samples at its own width: 6 * 2, 6 * 3, 6 * 4 and
    // 6 * 8 bytes.
    VData out16(12), out24(18), out32(24), out64(48);
    ASSERT_TRUE(VAudioBuffer::ConvertData(&out16, true, 16, VAudioBuffer::kAudioFormatInt, source.get(), true, 32,
                                          VAudioBuffer::kAudioFormatFloat));
    const int16_t* s16 = reinterpret_cast<const int16_t*>(out16.Bytes());
    // Input is clipped to -1..1, scaled by 32767 and truncated: 0.5 gives 16383.5 and so 16383.
    // Negative full scale is -32767 here, whereas SetNormalizedSample stores -32768.
    EXPECT_EQ(std::vector<int16_t>(s16, s16 + 6), (std::vector<int16_t>{32767, -32767, 32767, -32767, 16383, 0}));
    ASSERT_TRUE(VAudioBuffer::ConvertData(&out32, true, 32, VAudioBuffer::kAudioFormatInt, source.get(), true, 32,
                                          VAudioBuffer::kAudioFormatFloat));
    const int32_t* s32 = reinterpret_cast<const int32_t*>(out32.Bytes());
    EXPECT_EQ(s32[0], 2147483647);
    EXPECT_EQ(s32[2], 2147483647);
    EXPECT_EQ(s32[1], -2147483647 - 1);
    // Half scale is exactly 2^30, so the factor is 2^31 and 1.0 would land one past the largest
    // int32. That is why the values above must saturate and not wrap.
    EXPECT_EQ(s32[4], 1073741824);
    ASSERT_TRUE(VAudioBuffer::ConvertData(&out24, false, 24, VAudioBuffer::kAudioFormatInt, source.get(), true, 32,
                                          VAudioBuffer::kAudioFormatFloat));
    // Big-endian output puts the top byte first: 1.5 clips to 0x7FFFFF and -1.5 to -8388607, which
    // is 0x800001.
    EXPECT_EQ(std::vector<uint8_t>(out24.Bytes(), out24.Bytes() + 6),
              (std::vector<uint8_t>{0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x01}));
    ASSERT_TRUE(VAudioBuffer::ConvertData(&out64, true, 64, VAudioBuffer::kAudioFormatFloat, source.get(), true, 32,
                                          VAudioBuffer::kAudioFormatFloat));
    EXPECT_EQ(reinterpret_cast<const double*>(out64.Bytes())[4], 0.5);

    // Integer depths: narrowing drops low bits, widening fills zeros.
    const uint8_t i24[] = {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF};
    auto src24 = Block(i24, sizeof i24);
    VData to16(4), to32(8), toFloat(8);
    ASSERT_TRUE(VAudioBuffer::ConvertData(&to16, true, 16, VAudioBuffer::kAudioFormatInt, src24.get(), true, 24,
                                          VAudioBuffer::kAudioFormatInt));
    EXPECT_EQ(reinterpret_cast<const int16_t*>(to16.Bytes())[0], 0x1234);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(to16.Bytes())[1], -1);
    ASSERT_TRUE(VAudioBuffer::ConvertData(&to32, true, 32, VAudioBuffer::kAudioFormatInt, src24.get(), true, 24,
                                          VAudioBuffer::kAudioFormatInt));
    EXPECT_EQ(reinterpret_cast<const int32_t*>(to32.Bytes())[0], 0x12345600);
    // Pairs without a conversion fail and write nothing.
    EXPECT_FALSE(VAudioBuffer::ConvertData(&toFloat, true, 32, VAudioBuffer::kAudioFormatFloat, src24.get(), true, 24,
                                           VAudioBuffer::kAudioFormatInt));
    // This relies on a VData made from a length alone starting as zeros, so any write by the
    // refused call would show.
    EXPECT_EQ(reinterpret_cast<const int32_t*>(toFloat.Bytes())[0], 0);
    // Six bytes are enough for six 8-bit samples, so the refusal comes from the pair of formats
    // and not from the size.
    VData to8(6);
    EXPECT_FALSE(VAudioBuffer::ConvertData(&to8, true, 8, VAudioBuffer::kAudioFormatInt, source.get(), true, 32,
                                           VAudioBuffer::kAudioFormatFloat));
    // Six 16-bit samples need 12 bytes. A short destination is refused outright and not filled as
    // far as it goes.
    VData tooShort(4);
    EXPECT_FALSE(VAudioBuffer::ConvertData(&tooShort, true, 16, VAudioBuffer::kAudioFormatInt, source.get(), true, 32,
                                           VAudioBuffer::kAudioFormatFloat));
    EXPECT_FALSE(VAudioBuffer::ConvertData(nullptr, true, 16, VAudioBuffer::kAudioFormatInt, source.get(), true, 32,
                                           VAudioBuffer::kAudioFormatFloat));
    // Byte order alone.
    const int16_t be[] = {0x0102};
    auto src16 = Block(be, 2);
    VData swapped(2);
    ASSERT_TRUE(VAudioBuffer::ConvertData(&swapped, false, 16, VAudioBuffer::kAudioFormatInt, src16.get(), true, 16,
                                          VAudioBuffer::kAudioFormatInt));
    // On a little-endian host 0x0102 is stored as 02 01, so the big-endian copy must read 01 02.
    EXPECT_EQ(swapped.Bytes()[0], 0x01);
    EXPECT_EQ(swapped.Bytes()[1], 0x02);
}

TEST(AudioBuffer, FadesScaleAndMeasure)
{
    VAudioBuffer buffer;
    buffer.Init(VAudioBuffer::kAudioFormatFloat, 1, 4, 44100, 32, false, 0, true);
    // Fading works in place, so this pointer stays good for reading the result.
    float* p = buffer.MutableChanDataAsFloat32s(0);
    std::fill(p, p + 4, 1.0f);
    ASSERT_TRUE(buffer.FadeSampleFramesInRange(VRange(0, 4), 1.0, 0.0));
    // The gain at frame i is 1 - i/4. The end gain belongs to the frame after the range, so the
    // last frame is 0.25 and not 0.
    EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f}));
    // VRange is a start and a length: 2 + 4 = 6 runs past the 4 frames, and the whole call is
    // refused. The next line has a valid range but a gain above 1.
    EXPECT_FALSE(buffer.FadeSampleFramesInRange(VRange(2, 4), 1.0, 0.0));
    EXPECT_FALSE(buffer.FadeSampleFramesInRange(VRange(0, 4), 1.5, 0.0));

    double lo = 0, hi = 0;
    // Frames 1 to 3 hold 0.75, 0.5 and 0.25, so a low of 0.25 would mean that frame 3 had been
    // counted.
    buffer.GetNormalizedSampleMinMaxOverRange(0, 1, 3, lo, hi);
    // The float path stops before the last frame of the range.
    EXPECT_FLOAT_EQ(lo, 0.5f);
    EXPECT_FLOAT_EQ(hi, 0.75f);
    EXPECT_FLOAT_EQ(buffer.GetPeakSample(), 1.0f);

    for (const Depth& d : kDepths)
    {
        SCOPED_TRACE(d.bits);
        VAudioBuffer b;
        b.Init(d.format, 2, 1000, 44100, d.bits, true, 0, true);
        for (int f = 0; f < 1000; ++f)
            for (int c = 0; c < 2; ++c)
                b.SetNormalizedSample(c, f, 0.8);
        // 0.8 * 2 = 1.6 must clip to 1.0, for float samples as well as integers.
        b.ScaleSampleFramesInRange(VRange(0, 10), 2.0);
        EXPECT_NEAR(b.GetNormalizedSample(0, 5), 1.0, 1e-6);
        ASSERT_TRUE(b.FadeOutSampleFramesSCurve(VRange(0, 1000)));
        // Starts above any sample so that the first comparison passes. The loop begins at frame
        // 10, past the louder scaled frames, and allows equal neighbours because coarse depths
        // round nearby gains to one value.
        double previous = 2;
        for (int f = 10; f < 1000; f += 10)
        {
            const double v = b.GetNormalizedSample(1, f);
            EXPECT_LE(v, previous + 1e-6);
            previous = v;
        }
        EXPECT_LT(std::fabs(b.GetNormalizedSample(1, 999)), 0.01);
        EXPECT_FALSE(b.FadeOutSampleFramesSCurve(VRange(0, 0)));
        // The range runs 95 frames past the end, yet the result must stay at the level of the
        // faded tail. On the first pass hi still holds 0.75 from above, so a call that left it
        // unwritten would fail.
        b.GetNormalizedSampleMinMaxOverRange(0, 995, 100, lo, hi);
        EXPECT_LE(hi, 0.01);
    }
}

TEST(AudioBuffer, CropResizeAndLayout)
{
    VAudioBuffer planar;
    planar.Init(VAudioBuffer::kAudioFormatFloat, 2, 6, 44100, 32, false, 0, true);
    // Each value encodes its place: channel 1, frame 2 holds 0.12. A misplaced sample therefore
    // names where it came from.
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 6; ++f)
            planar.SetNormalizedSample(c, f, (c * 10 + f) / 100.0);
    EXPECT_TRUE(planar.CropSampleFramesToRange(VRange(0, 6)));
    EXPECT_FALSE(planar.CropSampleFramesToRange(VRange(0, 0)));
    EXPECT_FALSE(planar.CropSampleFramesToRange(VRange(3, 4)));

    VAudioBuffer interleaved;
    interleaved.Init(VAudioBuffer::kAudioFormatFloat, 2, 6, 44100, 32, true, 0, true);
    // Assignment copies the samples but keeps the target's own layout, so the planar source is
    // woven together: index 1 is channel 1, frame 0, and index 2 is channel 0, frame 1.
    interleaved = planar;
    EXPECT_TRUE(interleaved.IsInterleaved());
    EXPECT_FLOAT_EQ(interleaved.ChanDataAsFloat32s(0)[1], 0.10f);
    EXPECT_FLOAT_EQ(interleaved.ChanDataAsFloat32s(0)[2], 0.01f);

    // Keeps old frames 2 to 4, so channel 1 now starts at 0.12. Growing to 5 frames then leaves
    // old frame 4 at index 2 and adds silence after it.
    ASSERT_TRUE(planar.CropSampleFramesToRange(VRange(2, 3)));
    EXPECT_EQ(planar.GetLengthInSampleFrames(), 3u);
    EXPECT_FLOAT_EQ(static_cast<float>(planar.GetNormalizedSample(1, 0)), 0.12f);
    ASSERT_TRUE(planar.SetLengthInSampleFrames(5, true));
    EXPECT_FLOAT_EQ(static_cast<float>(planar.GetNormalizedSample(1, 2)), 0.14f);
    EXPECT_EQ(planar.GetNormalizedSample(1, 4), 0.0);

    interleaved.SetInterleaved(false);
    EXPECT_FALSE(interleaved.IsInterleaved());
    // planar has been cropped since the assignment, so finding 0.13 at frame 3 also shows that
    // this buffer holds its own samples.
    EXPECT_FLOAT_EQ(interleaved.ChanDataAsFloat32s(1)[3], 0.13f);
    interleaved.SetInterleaved(true);
    EXPECT_FLOAT_EQ(interleaved.ChanDataAsFloat32s(0)[2 * 2 + 1 - 1], 0.02f);

    VAudioBuffer integer;
    integer.Init(VAudioBuffer::kAudioFormatInt, 2, 4, 44100, 24, true, 0, true);
    // For 24-bit integers the request leaves the layout as it was, so callers must ask
    // IsInterleaved afterwards and not assume the change took place.
    integer.SetInterleaved(false);
    EXPECT_TRUE(integer.IsInterleaved());
    VObjectRef<VAudioBuffer> copy = VFoundation::VObjectRefCast<VAudioBuffer>(integer.Copy());
    EXPECT_EQ(copy->GetBitDepth(), 24u);
    EXPECT_EQ(copy->GetData()->Length(), integer.GetData()->Length());
}

TEST(AudioBuffer, SetNumChannelsKeepsLayoutAndMemoryAndClears)
{
    VAudioBuffer buffer;
    ASSERT_TRUE(buffer.Init(VAudioBuffer::kAudioFormatInt, 17, 64, 48000, 32, true, 2, true));
    const uint64_t memory = buffer.GetData()->Length();
    const uint8_t* bytes = buffer.GetData()->Bytes();
    // A nonzero sample, so that the zeros checked below come from SetNumChannels and not from
    // Init.
    buffer.MutableChanDataAsInt32s(0)[5] = 77;

    // Fewer channels: the same block, cleared; everything else kept.
    ASSERT_TRUE(buffer.SetNumChannels(2));
    EXPECT_EQ(buffer.GetChannelCount(), 2u);
    EXPECT_EQ(buffer.GetLengthInSampleFrames(), 64u);
    EXPECT_EQ(buffer.GetFormat(), VAudioBuffer::kAudioFormatInt);
    EXPECT_EQ(buffer.GetBitDepth(), 32u);
    EXPECT_EQ(buffer.GetSampleRate(), 48000.0f);
    EXPECT_TRUE(buffer.IsInterleaved());
    EXPECT_EQ(buffer.GetPaddingFrames(), 2u);
    EXPECT_EQ(buffer.GetData()->Length(), memory);
    EXPECT_EQ(buffer.GetData()->Bytes(), bytes);
    // Interleaved channels are read with a stride of the new channel count, here 2.
    for (unsigned channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < 64; ++frame) ASSERT_EQ(buffer.ChanDataAsInt32s(channel)[frame * 2], 0);

    // More channels than the memory holds: it grows to fit the layout.
    ASSERT_TRUE(buffer.SetNumChannels(40));
    // Padding counts at both ends: 40 * 4 * 68 = 10880 bytes, against 17 * 4 * 68 = 4624 for the
    // first layout.
    EXPECT_GE(buffer.GetData()->Length(), uint64_t(40) * 4 * (64 + 4));
}

TEST(AudioBuffer, GrowingAPlanarBufferKeepsItsSamplesWithoutACopyPerGrowth)
{
    // A take's growth: a 64-frame block at a time, room for the block plus
    // 10000 frames whenever it runs out.
    VAudioBuffer take;
    ASSERT_TRUE(take.Init(VAudioBuffer::kAudioFormatFloat, 2, 10000, 48000, 32, false, 0, true));
    unsigned recorded = 0;
    int growths = 0;
    int moves = 0;
    const float* block = take.ChanDataAsFloat32s(0);
    // One minute at 48000 frames a second is 45000 blocks of 64, or 2880000 frames.
    for (int b = 0; b < 48000 * 60 / 64; ++b)
    {
        if (recorded + 64 > take.GetLengthInSampleFrames())
        {
            ASSERT_TRUE(take.SetLengthInSampleFrames(recorded + 64 + 10000, true));
            ++growths;
            // A changed address for channel 0 means that the memory was reallocated and the
            // samples copied.
            if (take.ChanDataAsFloat32s(0) != block) ++moves;
            block = take.ChanDataAsFloat32s(0);
        }
        // Pointers are fetched again for each write because a growth may have moved the channels.
        // Channel 1 holds twice the value of channel 0, so mixed-up channels show.
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned f = 0; f < 64; ++f)
                take.MutableChanDataAsFloat32s(c)[recorded + f] = static_cast<float>(c + 1) * ((recorded + f) % 1000);
        recorded += 64;
    }
    EXPECT_GT(growths, 250);
    // Room runs out about every 157 blocks, giving 286 growths. Staying under 20 moves requires
    // reserving more than is asked for; doubling, for example, would need about 9 moves from 10000
    // frames.
    EXPECT_LT(moves, 20) << "the samples moved at " << moves << " of " << growths << " growths";
    // Trimmed to the take and read raw: back to back, every sample kept.
    ASSERT_TRUE(take.SetLengthInSampleFrames(recorded, true));
    // Whatever spare room growth left, GetData must show channel 1 directly after channel 0 with
    // nothing in between.
    EXPECT_EQ(take.GetData()->Length(), uint64_t(recorded) * 2 * 4);
    const float* raw = reinterpret_cast<const float*>(take.GetData()->Bytes());
    // 997 shares no factor with 1000, so successive checks see different values: 0, 997, 994 and
    // so on.
    for (unsigned f = 0; f < recorded; f += 997)
    {
        ASSERT_EQ(raw[f], static_cast<float>(f % 1000)) << f;
        ASSERT_EQ(raw[recorded + f], 2.0f * (f % 1000)) << f;
    }
    // Frames trimmed away come back as silence; copies, crops and layout
    // changes see the samples where they belong.
    ASSERT_TRUE(take.SetLengthInSampleFrames(1000, true));
    ASSERT_TRUE(take.SetLengthInSampleFrames(1500, true));
    EXPECT_EQ(take.ChanDataAsFloat32s(1)[999], 2.0f * 999);
    EXPECT_EQ(take.ChanDataAsFloat32s(1)[1000], 0.0f);
    VAudioBuffer copy;
    copy = take;
    EXPECT_EQ(copy.ChanDataAsFloat32s(1)[999], 2.0f * 999);
    VObjectRef<VAudioBuffer> cloned = VFoundation::VObjectRefCast<VAudioBuffer>(take.Copy());
    EXPECT_EQ(cloned->ChanDataAsFloat32s(1)[500], 2.0f * 500);
    ASSERT_TRUE(take.SetLengthInSampleFrames(1200, true));
    ASSERT_TRUE(take.CropSampleFramesToRange(VRange(100, 900)));
    // The crop starts at frame 100, so channel 1 begins with 2 * 100. After interleaving, its
    // frame 5 is old frame 105 and sits 2 * 5 floats along.
    EXPECT_EQ(take.ChanDataAsFloat32s(1)[0], 2.0f * 100);
    take.SetInterleaved(true);
    EXPECT_EQ(take.ChanDataAsFloat32s(1)[2 * 5], 2.0f * 105);
}
