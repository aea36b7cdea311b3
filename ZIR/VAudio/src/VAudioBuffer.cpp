/*
 * Keeps audio samples in one VData block, either interleaved or as one run per channel, and edits,
 * measures, rearranges and converts them. ChannelByteOffset places a channel in that block; the
 * typed pointers and the normalised accessors build on it, and much of the editing goes through
 * those accessors, with direct loops for 32-bit floats where speed matters. After
 * SetLengthInSampleFrames the planar runs may stand further apart than frameCount, which a
 * non-zero m_strideFrames records. Code that takes the runs as packed therefore calls Compact
 * first. ConvertData works on separate raw blocks and uses none of the buffer's own fields.
 */
#include "VAudioBuffer.h"

#include "SampleKernels.h"
#include "VException.h"
#include "zirSIMD.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace VAudio {

using namespace VFoundation;

V_IMPLEMENT_CLASS_RECORD(VAudioBuffer, VObject, "VAudioBuffer")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(VAudioBuffer)
VObjectRef<VObject> VAudioBuffer::New()
{
    // Starts with no channels and no frames; Init or AllocMemory gives the buffer its shape later.
    return VObjectRefCast<VObject>(MakeRef<VAudioBuffer>(0u, 0u));
}

// Reciprocals of the largest positive sample values, so that a multiplication takes 32767 or
// 8388607 to about 1.0.
const float VAudioBuffer::invInt16ScalarPos = 1.0f / 32767.0f;
const float VAudioBuffer::invInt24ScalarPos = 1.0f / 8388607.0f;

namespace {

// Builds the value by shifts, so p needs no alignment and the host's byte order plays no part. The
// bytes FF FF FF give -1 and 00 00 80 in little-endian order give -8388608.
int32_t Read24(const uint8_t* p, bool le)
{
    const uint32_t v = le ? (uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16))
                          : (uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16));
    // Moving bit 23 up to bit 31 and shifting back arithmetically copies the sign into the top
    // byte; without it, negative samples would read as large positive ones.
    return static_cast<int32_t>(v << 8) >> 8;
}

// Stores the low 24 bits and drops the top byte, so the caller must keep value within -8388608 to
// 8388607: 8388608 would read back as -8388608.
void Write24(uint8_t* p, int32_t value, bool le)
{
    const uint32_t v = static_cast<uint32_t>(value);
    if (le)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
    {
        p[2] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[0] = uint8_t(v >> 16);
    }
}

// Copies through a byte array because samples in a raw block may lie at any address. The bytes are
// reversed before they become a T, so a float in foreign byte order is never handled as a float
// value.
template <typename T>
T LoadSwapped(const uint8_t* p, bool swap)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, p, sizeof(T));
    if (swap)
        std::reverse(bytes, bytes + sizeof(T));
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}

// The mirror of LoadSwapped: the value is laid down in host order first and its bytes are reversed
// in place, so p may be unaligned here too.
template <typename T>
void StoreSwapped(uint8_t* p, T v, bool swap)
{
    std::memcpy(p, &v, sizeof(T));
    if (swap)
        std::reverse(p, p + sizeof(T));
}

// The swap flags in ConvertData are found by comparing with this constant. Read24 and Write24 take
// the byte order itself instead, since they work by shifts.
constexpr bool kHostLE = true;

// Float to integer: clip at full scale; positive full scale saturates.
inline int32_t FloatToInt16(float x)
{
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // lands here together with values below -1. NaN becomes silence and the rest clip to -32767.
    if (!(x >= -1.0f))
        return std::isnan(x) ? 0 : -32767;
    // Truncates toward zero: 0.5 gives 16383 from 16383.5. The scale is 32767 on both sides, so
    // -1.0 gives -32767 and -32768 is never produced, unlike in SetNormalizedSample.
    return static_cast<int32_t>(std::min(x, 1.0f) * 32767.0f);
}

// Follows the rule of FloatToInt24LE in the kernels, which ConvertData uses for host-order floats
// to little-endian words. Both must change together, or the result would depend on the byte order
// asked for.
inline int32_t FloatToInt24(float x)
{
    if (!(x >= -1.0f))
        return std::isnan(x) ? 0 : -8388607;
    const int32_t v = static_cast<int32_t>(std::min(x, 1.0f) * 8388607.0f);
    return std::clamp(v, -8388607, 8388607);
}

inline int32_t FloatToInt32(float x)
{
    if (!(x >= -1.0f))
        return std::isnan(x) ? 0 : INT32_MIN;
    // Full scale needs its own case because 1.0 x 2147483648 does not fit an int32_t. The largest
    // float below 1 gives 2147483520, which does; -1.0 gives exactly INT32_MIN.
    if (x >= 1.0f)
        return INT32_MAX;
    return static_cast<int32_t>(x * 2147483648.0f);
}

// Format and bit depth folded into one value to switch on. None stands for a pair this code cannot
// read or write, such as 20-bit integers or 16-bit floats.
enum class Kind
{
    None,
    I16,
    I24,
    I32,
    F32,
    F64,
    I8
};

Kind KindOf(eAudioFormat format, unsigned depth)
{
    if (format == VAudioBuffer::kAudioFormatInt)
    {
        switch (depth)
        {
        case 8: return Kind::I8;
        case 16: return Kind::I16;
        case 24: return Kind::I24;
        case 32: return Kind::I32;
        default: return Kind::None;
        }
    }
    if (format == VAudioBuffer::kAudioFormatFloat)
    {
        if (depth == 32)
            return Kind::F32;
        if (depth == 64)
            return Kind::F64;
    }
    return Kind::None;
}

} // namespace

// ---- construction ----------------------------------------------------------

VAudioBuffer::VAudioBuffer(unsigned channels, unsigned frames, VClass* cls)
    : VCopyableObject(cls ? cls : VAudioBuffer::TheClass()), data(MakeRef<VData>())
{
    // The block must exist before this call, because AllocMemory gives up when data is null; the
    // initialiser list creates it.
    AllocMemory(channels, frames);
}

VAudioBuffer::~VAudioBuffer() = default;

// Gives 0 for a format that is neither integer nor float. Frame size and channel offsets then come
// out as 0 too, and AllocMemory reserves nothing.
unsigned VAudioBuffer::GetBytesPerSample() const
{
    const eAudioFormat f = GetFormat();
    if (f != kAudioFormatInt && f != kAudioFormatFloat)
        return 0;
    return GetBitDepth() / 8;
}

// Sets the whole description at once. The samples are not converted to it: whatever bytes stay in
// the block are simply read in the new format, unless zero asks for silence.
bool VAudioBuffer::Init(eAudioFormat newFormat, unsigned channels, unsigned frames, float rate, unsigned depth,
                        bool newInterleaved, unsigned padding, bool zero)
{
    // Packs the runs while the old format and channel count still describe them; after the fields
    // change, the old stride could no longer be turned into byte positions.
    Compact();
    paddingFrames = padding;
    if (!data)
        return false;
    const uint64_t bytesPerSample =
        (newFormat == kAudioFormatInt || newFormat == kAudioFormatFloat) ? depth / 8 : 0;
    // 64-bit: a large description must not wrap into a small block.
    const uint64_t required = bytesPerSample * channels * (uint64_t(frames) + 2ull * padding);
    try
    {
        // The block only grows here, so it may end up longer than the description needs. Code that
        // copies or compares blocks must not take Length for the number of sample bytes.
        if (data->Length() < required)
            data->SetLength(required, true);
    }
    catch (VException& e)
    {
        // An exception with code 1 goes on to the caller; any other failure becomes false, before
        // format, channels and length are touched.
        if (e.Code() == 1)
            throw;
        return false;
    }
    catch (...)
    {
        return false;
    }
    if (zero && data->Length())
        VData::FastZeroMemory(data->Bytes(), data->Length());
    interleaved = newInterleaved;
    channelCount = channels;
    format = newFormat;
    frameCount = frames;
    bitDepth = depth;
    sampleRate = rate;
    return true;
}

// Reshapes the buffer for the current format, depth and padding. The new block is all silence, and
// nothing of the old samples is carried over.
bool VAudioBuffer::AllocMemory(unsigned channels, unsigned frames)
{
    // With the same shape and packed runs this returns at once and leaves the samples as they are,
    // so a caller cannot count on silence after it.
    if (channels == channelCount && frames == frameCount && !m_strideFrames)
        return true;
    m_strideFrames = 0;
    if (!data)
    {
        frameCount = 0;
        channelCount = 0;
        return false;
    }
    data->SetLength(0, false);
    frameCount = 0;
    // Must be set before the size is worked out, since GetFrameSizeInBytes multiplies by it.
    // frameCount stays 0 until the memory is there, so a failed allocation leaves a buffer without
    // frames.
    channelCount = channels;
    const uint64_t size = uint64_t(GetFrameSizeInBytes()) * (uint64_t(frames) + 2ull * paddingFrames);
    if (size)
    {
        try
        {
            data->SetLength(size, false);
        }
        catch (...)
        {
            return false;
        }
        VData::FastZeroMemory(data->Bytes(), data->Length());
    }
    frameCount = frames;
    return true;
}

// Drops samples, channels and frames but keeps format, bit depth and sample rate, so a later
// AllocMemory builds a block of the same sample type.
void VAudioBuffer::FreeMem()
{
    m_strideFrames = 0;
    if (data)
        data->SetLength(0, false);
    frameCount = 0;
    channelCount = 0;
}

VObjectRef<VObject> VAudioBuffer::Copy() const
{
    Compact();
    VObjectRef<VAudioBuffer> copy = MakeRef<VAudioBuffer>(0u, 0u);
    copy->Init(format, channelCount, frameCount, sampleRate, bitDepth, interleaved, 0, true);
    *copy->data = *data;
    return copy;
}

// Takes over the other buffer's shape, samples and sample rate, but keeps this buffer's own
// format, bit depth and layout; samples are converted where those differ. If the memory for the
// new shape cannot be had, it returns before the rate is copied.
VAudioBuffer& VAudioBuffer::operator=(const VAudioBuffer& other)
{
    if (this == &other)
        return *this;
    // Both sides are packed first, otherwise two buffers of equal shape could have different gaps
    // between their runs and the plain memcpy below would misplace channels.
    Compact();
    other.Compact();
    if (other.GetLengthInSampleFrames() != GetLengthInSampleFrames() ||
        other.GetChannelCount() != GetChannelCount())
    {
        if (!AllocMemory(other.GetChannelCount(), other.GetLengthInSampleFrames()))
            return *this;
    }
    if (other.interleaved == interleaved && other.GetFormat() == GetFormat() &&
        other.GetBitDepth() == GetBitDepth() && other.paddingFrames == paddingFrames)
    {
        // The blocks can differ in length although the shapes match, since Init never shrinks one;
        // the shorter length bounds the copy.
        const uint64_t n = std::min(data->Length(), other.data->Length());
        if (n)
            std::memcpy(data->Bytes(), other.data->Bytes(), n);
    }
    else
    {
        // Different layout or sample type: through the normalised value.
        const int channels = static_cast<int>(GetChannelCount());
        const int frames = static_cast<int>(GetLengthInSampleFrames());
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < frames; ++f)
                SetNormalizedSample(c, f, other.GetNormalizedSample(c, f));
    }
    sampleRate = other.sampleRate;
    return *this;
}

// ---- description -----------------------------------------------------------

unsigned VAudioBuffer::GetSampleInterleaveStep() const
{
    return interleaved ? GetChannelCount() : 1;
}

unsigned VAudioBuffer::GetSampleInterleaveStepForChan(unsigned) const
{
    return GetSampleInterleaveStep();
}

unsigned VAudioBuffer::GetLengthInSampleFramesForChan(unsigned) const
{
    return GetLengthInSampleFrames();
}

unsigned VAudioBuffer::GetFrameSizeInBytes() const
{
    return GetBytesPerSample() * GetChannelCount();
}

// Byte position of the channel's first real sample, after the padding. With 2 padding frames, 2
// channels and 4-byte samples, channel 1 starts at sample 2 x 2 + 1 = 5, byte 20, when
// interleaved. Planar with a ChannelStride of 100 it starts at 1 x 104 + 2 = 106, byte 424.
uint64_t VAudioBuffer::ChannelByteOffset(unsigned channel) const
{
    const uint64_t frames = ChannelStride();
    const uint64_t sampleIndex = interleaved ? uint64_t(paddingFrames) * GetChannelCount() + channel
                                             : channel * (frames + 2ull * paddingFrames) + paddingFrames;
    return sampleIndex * GetBytesPerSample();
}

// Null when the block is empty or the channel would start beyond its end. Only the start is
// checked; callers keep the frame index within the channel's length themselves.
uint8_t* VAudioBuffer::ChannelBytes(unsigned channel) const
{
    if (!data || !data->Length())
        return nullptr;
    const uint64_t offset = ChannelByteOffset(channel);
    if (offset >= data->Length())
        return nullptr;
    return const_cast<uint8_t*>(data->Bytes()) + offset;
}

// Tests for a float format but not for the depth, so callers settle the depth first, as the
// accessors do through KindOf. A channel out of range gives null.
double* VAudioBuffer::MutableChanDataAsFloat64s(unsigned channel)
{
    if (GetFormat() != kAudioFormatFloat || channel >= GetChannelCount())
        return nullptr;
    return reinterpret_cast<double*>(ChannelBytes(channel));
}

float* VAudioBuffer::MutableChanDataAsFloat32s(unsigned channel)
{
    if (GetFormat() != kAudioFormatFloat || channel >= GetChannelCount())
        return nullptr;
    return reinterpret_cast<float*>(ChannelBytes(channel));
}

// Unlike the float pointers, the integer ones answer a channel out of range with channel 0 and do
// not look at the format. That lets the 8-bit pointer serve as plain byte access to 24-bit
// samples.
int32_t* VAudioBuffer::MutableChanDataAsInt32s(unsigned channel)
{
    return reinterpret_cast<int32_t*>(ChannelBytes(channel < GetChannelCount() ? channel : 0));
}

int16_t* VAudioBuffer::MutableChanDataAsInt16s(unsigned channel)
{
    return reinterpret_cast<int16_t*>(ChannelBytes(channel < GetChannelCount() ? channel : 0));
}

int8_t* VAudioBuffer::MutableChanDataAsInt8s(unsigned channel)
{
    return reinterpret_cast<int8_t*>(ChannelBytes(channel < GetChannelCount() ? channel : 0));
}

const float* VAudioBuffer::ChanDataAsFloat32s(unsigned channel) const
{
    return const_cast<VAudioBuffer*>(this)->MutableChanDataAsFloat32s(channel);
}

const int32_t* VAudioBuffer::ChanDataAsInt32s(unsigned channel) const
{
    return const_cast<VAudioBuffer*>(this)->MutableChanDataAsInt32s(channel);
}

const int16_t* VAudioBuffer::ChanDataAsInt16s(unsigned channel) const
{
    return const_cast<VAudioBuffer*>(this)->MutableChanDataAsInt16s(channel);
}

const int8_t* VAudioBuffer::ChanDataAsInt8s(unsigned channel) const
{
    return const_cast<VAudioBuffer*>(this)->MutableChanDataAsInt8s(channel);
}

// ---- normalised samples ----------------------------------------------------

void VAudioBuffer::SetNormalizedSample(int channel, int frame, double value)
{
    if (channel < 0 || frame < 0 || unsigned(channel) >= GetChannelCount() ||
        unsigned(frame) >= GetLengthInSampleFramesForChan(unsigned(channel)))
        return;
    // Clips for every format, floats included, so edits that go through this method cannot leave
    // values beyond full scale.
    value = std::clamp(value, -1.0, 1.0);
    // Counted in samples from the channel's first one, not in bytes; the 24-bit case multiplies by
    // 3 itself.
    const uint64_t at = uint64_t(frame) * GetSampleInterleaveStepForChan(unsigned(channel));
    switch (KindOf(GetFormat(), GetBitDepth()))
    {
    case Kind::F64:
        if (double* p = MutableChanDataAsFloat64s(unsigned(channel)))
            p[at] = value;
        break;
    case Kind::F32:
        if (float* p = MutableChanDataAsFloat32s(unsigned(channel)))
            p[at] = static_cast<float>(value);
        break;
    case Kind::I32:
        // Both signs scale by 2147483648 here, so exactly 1.0 would overflow and is set to
        // INT32_MAX instead.
        if (int32_t* p = MutableChanDataAsInt32s(unsigned(channel)))
            p[at] = value >= 1.0 ? INT32_MAX : static_cast<int32_t>(value * 2147483648.0);
        break;
    case Kind::I24:
        if (int8_t* p = MutableChanDataAsInt8s(unsigned(channel)))
            Write24(reinterpret_cast<uint8_t*>(p) + at * 3,
                    static_cast<int32_t>(value * (value >= 0 ? 8388607.0 : 8388608.0)), true);
        break;
    case Kind::I16:
        // Each sign has its own full scale, so 1.0 gives 32767 and -1.0 gives -32768; 0.5 gives
        // 16383 after truncation and -0.5 gives -16384. GetNormalizedSample divides by the same
        // pair, and the two must stay matched.
        if (int16_t* p = MutableChanDataAsInt16s(unsigned(channel)))
            p[at] = static_cast<int16_t>(value * (value >= 0 ? 32767.0 : 32768.0));
        break;
    case Kind::I8:
        if (int8_t* p = MutableChanDataAsInt8s(unsigned(channel)))
            p[at] = static_cast<int8_t>(value * (value >= 0 ? 127.0 : 128.0));
        break;
    default: break;
    }
}

// Returns the sample as a double with full scale at 1. A channel or frame out of range, an
// unsupported format or an empty block gives 0, the same as silence.
double VAudioBuffer::GetNormalizedSample(int channel, int frame) const
{
    if (channel < 0 || frame < 0 || unsigned(channel) >= GetChannelCount() ||
        unsigned(frame) >= GetLengthInSampleFramesForChan(unsigned(channel)))
        return 0;
    auto* self = const_cast<VAudioBuffer*>(this);
    const uint64_t at = uint64_t(frame) * GetSampleInterleaveStepForChan(unsigned(channel));
    switch (KindOf(GetFormat(), GetBitDepth()))
    {
    case Kind::F64:
        if (const double* p = self->MutableChanDataAsFloat64s(unsigned(channel)))
            return p[at];
        break;
    case Kind::F32:
        if (const float* p = ChanDataAsFloat32s(unsigned(channel)))
            return p[at];
        break;
    case Kind::I32:
        if (const int32_t* p = ChanDataAsInt32s(unsigned(channel)))
            return p[at] * (1.0 / 2147483648.0);
        break;
    case Kind::I24:
        if (const int8_t* p = ChanDataAsInt8s(unsigned(channel)))
        {
            const int32_t v = Read24(reinterpret_cast<const uint8_t*>(p) + at * 3, true);
            // 8388607 and -8388608 thus both reach exactly 1 and -1; a single divisor would leave
            // one side short or let it overshoot.
            return v <= 0 ? v / 8388608.0 : v / 8388607.0;
        }
        break;
    case Kind::I16:
        if (const int16_t* p = ChanDataAsInt16s(unsigned(channel)))
        {
            const int16_t v = p[at];
            // The positive factor is 1/32767 rounded to single precision and then widened, so
            // 32767 comes out as 1 only to float accuracy. Replacing it with an exact division
            // would change results in the last digits.
            return v <= 0 ? v * (1.0 / 32768.0) : v * double(3.0518509447574615e-05f);
        }
        break;
    case Kind::I8:
        if (const int8_t* p = ChanDataAsInt8s(unsigned(channel)))
        {
            const int8_t v = p[at];
            return v <= 0 ? v / 128.0 : v / 127.0;
        }
        break;
    default: break;
    }
    return 0;
}

// ---- statistics ------------------------------------------------------------

float VAudioBuffer::GetPeakSample() const
{
    // Every magnitude is at least 0, so -1 survives only when no sample was compared, as in a
    // buffer without frames. NaN samples fail the comparison below and are passed over.
    float peak = -1.0f;
    const unsigned channels = GetChannelCount();
    const bool asFloat = GetFormat() == kAudioFormatFloat && GetBitDepth() == 32;
    for (unsigned c = 0; c < channels; ++c)
    {
        const unsigned frames = GetLengthInSampleFramesForChan(c);
        const unsigned step = GetSampleInterleaveStepForChan(c);
        const float* p = asFloat ? ChanDataAsFloat32s(c) : nullptr;
        if (asFloat && !p)
            continue;
        for (unsigned f = 0; f < frames; ++f)
        {
            const float v = asFloat ? std::fabs(p[uint64_t(f) * step])
                                    : static_cast<float>(std::fabs(GetNormalizedSample(int(c), int(f))));
            if (v > peak)
                peak = v;
        }
    }
    return peak;
}

void VAudioBuffer::GetNormalizedSampleMinMaxOverRange(int channel, int start, int count, double& minimum,
                                                      double& maximum) const
{
    minimum = 0;
    maximum = 0;
    const int frames = static_cast<int>(GetLengthInSampleFrames());
    // Summed in 64 bits so that a large start plus count cannot overflow an int.
    int64_t end = int64_t(start) + count;
    if (end < 0)
        end = 0;
    const int64_t last = end < frames ? end : int64_t(frames) - 1;
    const int64_t first = start < 0 ? 0 : start;
    if (GetFormat() == kAudioFormatFloat && GetBitDepth() == 32)
    {
        if (channel < 0 || unsigned(channel) >= GetChannelCount())
            return;
        const float* p = ChanDataAsFloat32s(unsigned(channel));
        const unsigned step = GetSampleInterleaveStepForChan(unsigned(channel));
        const int64_t chanFrames = GetLengthInSampleFramesForChan(unsigned(channel));
        if (!p || first >= chanFrames)
            return;
        int64_t stop = std::min(last, chanFrames);
        // An empty span still reports the sample at first, which the check above has shown to lie
        // within the channel.
        if (stop == first)
            stop += 1;
        // Neighbouring samples of one channel are adjacent only with a step of 1, so only then can
        // the vector routine take the run; interleaved frames go through the stepping loop.
        if (step == 1)
        {
            float lo = p[first], hi = p[first];
            zirSIMD_VectorMinMax(lo, hi, p + first, static_cast<unsigned>(stop - first));
            minimum = lo;
            maximum = hi;
            return;
        }
        float lo = p[first * step], hi = lo;
        for (int64_t f = first; f < stop; ++f)
        {
            const float v = p[f * step];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        minimum = lo;
        maximum = hi;
        return;
    }
    bool any = false;
    for (int64_t f = first; f <= last; ++f)
    {
        const double v = GetNormalizedSample(channel, static_cast<int>(f));
        // The first sample seeds both results. Otherwise the initial 0 would count as a sample,
        // and a range holding 0.2 to 0.5 would report a minimum of 0.
        if (!any)
        {
            minimum = maximum = v;
            any = true;
        }
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
}

// ---- editing -----------------------------------------------------------------

void VAudioBuffer::Compact() const
{
    if (!m_strideFrames || !data)
    {
        m_strideFrames = 0;
        return;
    }
    const uint64_t bps = GetBytesPerSample();
    const uint64_t run = uint64_t(frameCount) * bps;
    VObjectRef<VData> block = MakeRef<VData>(run * GetChannelCount());
    for (unsigned c = 0; c < GetChannelCount() && run; ++c)
        std::memcpy(block->Bytes() + c * run, data->Bytes() + c * uint64_t(m_strideFrames) * bps, run);
    data = block;
    m_strideFrames = 0;
}

// Changes the length, with a fast way for unpadded planar buffers whose samples are kept: the runs
// stay put while the new length fits the stride and move only when it does not. Shrinking from
// 1000 frames to 400 just records a stride of 1000, and growing again to 700 clears frames 400 to
// 699 in place.
bool VAudioBuffer::SetLengthInSampleFrames(unsigned frames, bool keep)
{
    const uint64_t size = uint64_t(frames) * GetFrameSizeInBytes();
    if (keep && !interleaved && paddingFrames == 0 && GetChannelCount() > 0 && GetBytesPerSample() > 0)
    {
        const uint64_t bps = GetBytesPerSample();
        const unsigned stride = ChannelStride();
        const unsigned oldFrames = frameCount;
        if (frames > stride)
        {
            // Room for half as much again: n growths copy the take about
            // log(n) times, not n times.
            const uint64_t wanted = std::max<uint64_t>(frames, uint64_t(stride) + stride / 2);
            const unsigned capacity = static_cast<unsigned>(std::min<uint64_t>(wanted, UINT32_MAX));
            // Not cleared: only the old frames are copied, and frames reached
            // later inside the room are cleared as they come into use.
            VObjectRef<VData> block = MakeRef<VData>();
            try
            {
                // On failure the method returns before data, stride or length change, so the
                // buffer still holds the old take.
                block->SetLength(uint64_t(capacity) * GetChannelCount() * bps, false);
            }
            catch (...)
            {
                return false;
            }
            const uint64_t run = uint64_t(oldFrames) * bps;
            for (unsigned c = 0; c < GetChannelCount() && run; ++c)
            {
                // Source runs are spaced by the old stride, target runs by the new capacity. Using
                // one spacing for both would shift every channel after the first.
                const uint64_t from = uint64_t(c) * stride * bps;
                if (from + run <= data->Length())
                    std::memcpy(block->Bytes() + uint64_t(c) * capacity * bps, data->Bytes() + from, run);
            }
            data = block;
            m_strideFrames = capacity;
        }
        else if (!m_strideFrames)
            m_strideFrames = stride;
        // New frames are silence, also those shrunk away earlier.
        for (unsigned c = 0; c < GetChannelCount() && frames > oldFrames; ++c)
            std::memset(data->Bytes() + (uint64_t(c) * m_strideFrames + oldFrames) * bps, 0,
                        uint64_t(frames - oldFrames) * bps);
        frameCount = frames;
        // A stride equal to the length means packed runs, which zero stands for, so later Compact
        // calls have nothing to copy.
        if (m_strideFrames == frameCount)
            m_strideFrames = 0;
        return true;
    }
    Compact();
    if (keep && !interleaved)
    {
        VObjectRef<VData> block = MakeRef<VData>(size);
        const uint64_t bps = GetBytesPerSample();
        const uint64_t oldFrames = GetLengthInSampleFrames();
        const uint64_t copy = std::min<uint64_t>(oldFrames, frames) * bps;
        for (unsigned c = 0; c < GetChannelCount() && copy; ++c)
        {
            const uint64_t from = c * oldFrames * bps;
            if (from + copy <= data->Length())
                std::memcpy(block->Bytes() + c * uint64_t(frames) * bps, data->Bytes() + from, copy);
        }
        data = block;
    }
    else
    {
        // Interleaved frames lie in time order, so a new length only moves the end of the block
        // and no frame has to shift.
        data->SetLength(size, true);
    }
    frameCount = frames;
    return true;
}

// Goes through Init with zero set, so the whole block is cleared: the buffer keeps its length but
// all samples become silence.
bool VAudioBuffer::SetNumChannels(unsigned channels)
{
    return Init(format, channels, frameCount, sampleRate, bitDepth, interleaved, paddingFrames, true);
}

// Replaces the block with just the given frames. An empty range or one reaching outside the buffer
// is refused with false, and the full range succeeds without copying.
bool VAudioBuffer::CropSampleFramesToRange(const VRange& range)
{
    Compact();
    const int64_t frames = GetLengthInSampleFrames();
    if (range.location < 0 || range.length <= 0 || int64_t(range.location) + range.length > frames)
        return false;
    if (range.location == 0 && range.length == frames)
        return true;
    const uint64_t bps = GetBytesPerSample();
    const uint64_t length = uint64_t(range.length);
    VObjectRef<VData> block = MakeRef<VData>(length * GetFrameSizeInBytes());
    if (interleaved)
    {
        const uint64_t frameSize = GetFrameSizeInBytes();
        std::memcpy(block->Bytes(), data->Bytes() + uint64_t(range.location) * frameSize, length * frameSize);
    }
    else
    {
        // Each channel's part is cut from its own run: channel c starts at c x frames in the old
        // block and at c x length in the new one, which holds only because Compact ran first.
        for (unsigned c = 0; c < GetChannelCount(); ++c)
            std::memcpy(block->Bytes() + c * length * bps,
                        data->Bytes() + (c * uint64_t(frames) + uint64_t(range.location)) * bps, length * bps);
    }
    data = block;
    frameCount = static_cast<unsigned>(length);
    return true;
}

// Frames outside the buffer have no effect, since the accessors ignore them. The product is
// clipped to full scale, so 0.75 with a gain of 2 becomes 1.0, in float buffers too.
void VAudioBuffer::ScaleSampleFramesInRange(const VRange& range, double gain)
{
    const int channels = static_cast<int>(GetChannelCount());
    for (int c = 0; c < channels; ++c)
        for (int64_t f = range.location; f < int64_t(range.location) + range.length; ++f)
            SetNormalizedSample(c, static_cast<int>(f), GetNormalizedSample(c, static_cast<int>(f)) * gain);
}

// Linear ramp of the gain. Both gains must lie within 0 to 1 and the range within the buffer,
// otherwise nothing changes and the result is false; an empty range succeeds.
bool VAudioBuffer::FadeSampleFramesInRange(const VRange& range, double fromGain, double toGain)
{
    if (range.location < 0 || int64_t(range.location) + range.length > int64_t(GetLengthInSampleFrames()) ||
        fromGain < 0 || fromGain > 1 || toGain < 0 || toGain > 1)
        return false;
    if (range.length <= 0)
        return true;
    // Divided by the length, not the length minus one, so toGain is approached but not applied.
    // From 1 to 0 over 4 frames the gains are 1, 0.75, 0.5 and 0.25.
    const double step = static_cast<double>(static_cast<float>((fromGain - toGain) / range.length));
    const unsigned channels = GetChannelCount();
    if (GetFormat() == kAudioFormatFloat && GetBitDepth() == 32)
    {
        for (unsigned c = 0; c < channels; ++c)
        {
            float* p = MutableChanDataAsFloat32s(c);
            const unsigned s = GetSampleInterleaveStepForChan(c);
            if (!p)
                continue;
            // Restarts for every channel because this loop finishes one channel before the next.
            // The general loop below goes frame by frame and shares one gain across the channels.
            double gain = fromGain;
            for (int64_t f = range.location; f < int64_t(range.location) + range.length; ++f)
            {
                p[uint64_t(f) * s] *= static_cast<float>(gain);
                gain -= step;
            }
        }
        return true;
    }
    double gain = fromGain;
    for (int64_t f = range.location; f < int64_t(range.location) + range.length; ++f)
    {
        for (unsigned c = 0; c < channels; ++c)
            SetNormalizedSample(int(c), int(f),
                                static_cast<float>(GetNormalizedSample(int(c), int(f)) * gain));
        gain -= step;
    }
    return true;
}

bool VAudioBuffer::FadeOutSampleFramesSCurve(const VRange& range)
{
    if (range.location < 0 || int64_t(range.location) + range.length > int64_t(GetLengthInSampleFrames()) ||
        range.length <= 0)
        return false;
    const int half = (range.length + 1) / 2;
    // Chosen so that half multiplications by k take 1 - g from about 0.00001 to about 0.5, since
    // 0.00001 x 10^4.69897 is about 0.5. For 200 frames half is 100 and k is about 1.114. The
    // first part of the curve grows the distance from 1 by k, the later part shrinks g itself by
    // 1/k.
    const float k = static_cast<float>(std::pow(10.0, 4.69897 / half));
    const float invK = 1.0f / k;
    float g = 0.99999f;
    const int channels = static_cast<int>(GetChannelCount());
    for (int64_t f = range.location; f < int64_t(range.location) + range.length; ++f)
    {
        for (int c = 0; c < channels; ++c)
            SetNormalizedSample(c, int(f), static_cast<float>(GetNormalizedSample(c, int(f)) * g));
        if (f <= int64_t(range.location) + half)
            g = 1.0f - (1.0f - g) * k;
        else
            g = g * invK;
    }
    return true;
}

// ---- layout ----------------------------------------------------------------

void VAudioBuffer::SetInterleavedWithDestData(bool interleave, VData& destination)
{
    Compact();
    const Kind kind = KindOf(GetFormat(), GetBitDepth());
    if (kind == Kind::None)
        throw VException(0, this, "Operation not supported for this AudioBufferFormat", -1);
    if (destination.Length() < data->Length())
        throw VException(0, this, nullptr, -1);
    const uint64_t frames = GetLengthInSampleFrames();
    const uint64_t channels = GetChannelCount();
    const uint64_t bps = GetBytesPerSample();
    // Stops a description that claims more samples than the block holds before the kernels read
    // past its end.
    if (frames * channels * bps > data->Length())
        throw VException(0, this, nullptr, -1);
    // The planar side: channel c's run starts at sample c x frames.
    uint8_t* planar = interleave ? data->Bytes() : destination.Bytes();
    std::vector<uint8_t*> runs(channels);
    // Only the side that is planar needs one pointer per channel: the source when interleaving,
    // the destination when de-interleaving.
    for (uint64_t c = 0; c < channels; ++c)
        runs[c] = planar ? planar + c * frames * bps : nullptr;
    if (frames == 0 || channels == 0)
        return;
    if (interleave)
        SampleKernels::InterleaveFromChannels(runs.data(), unsigned(channels), unsigned(bps), frames,
                                              destination.Bytes());
    else
        SampleKernels::DeinterleaveToChannels(data->Bytes(), unsigned(channels), unsigned(bps), frames, runs.data());
}

// Acts on float buffers only; for other formats, or when the layout is already the one asked for,
// it returns without a change.
void VAudioBuffer::SetInterleaved(bool interleave)
{
    if (GetFormat() != kAudioFormatFloat || interleaved == interleave)
        return;
    Compact();
    // Every sample byte of the new block is written once; only what lies
    // beyond the samples is cleared.
    VObjectRef<VData> block = MakeRef<VData>();
    block->SetLength(data->Length(), false);
    // May throw, so data and the flag are switched only after it returns; until then the buffer
    // still describes its old block.
    SetInterleavedWithDestData(interleave, *block);
    const uint64_t used = std::min<uint64_t>(
        uint64_t(GetLengthInSampleFrames()) * GetChannelCount() * GetBytesPerSample(), block->Length());
    if (block->Length() > used)
        std::memset(block->Bytes() + used, 0, block->Length() - used);
    data = block;
    interleaved = interleave;
}

// ---- conversion --------------------------------------------------------------

bool VAudioBuffer::ConvertData(VData* destination, bool destinationLE, unsigned destinationBitDepth,
                               eAudioFormat destinationFormat, const VData* source, bool sourceLE,
                               unsigned sourceBitDepth, eAudioFormat sourceFormat)
{
    if (!destination || !source)
        return false;
    // Identical descriptions need only a byte copy, and the destination may be longer than the
    // source. This also passes formats that KindOf does not know.
    if (destinationLE == sourceLE && destinationBitDepth == sourceBitDepth && destinationFormat == sourceFormat &&
        destination->Length() >= source->Length())
    {
        if (source->Length())
            std::memcpy(destination->Bytes(), source->Bytes(), source->Length());
        return true;
    }
    const Kind from = KindOf(sourceFormat, sourceBitDepth);
    const Kind to = KindOf(destinationFormat, destinationBitDepth);
    // The pairs the loop below can handle. 8-bit integers and 64-bit floats convert only to
    // themselves, and 24-bit integers have no way to float here. A new pair needs its cases in the
    // loop as well.
    const bool supported =
        (from == Kind::I24 && (to == Kind::I32 || to == Kind::I16)) ||
        (from == Kind::I16 && (to == Kind::I32 || to == Kind::I24 || to == Kind::F32)) ||
        (from == Kind::I32 && (to == Kind::I16 || to == Kind::I24 || to == Kind::F32)) ||
        (from == Kind::F32 && (to == Kind::I16 || to == Kind::I24 || to == Kind::I32 || to == Kind::F32 ||
                               to == Kind::F64)) ||
        // The same samples in the other byte order.
        (from == to && from != Kind::None);
    if (!supported || sourceBitDepth < 8)
        return false;
    const uint64_t sourceBytes = sourceBitDepth / 8;
    const uint64_t destinationBytes = destinationBitDepth / 8;
    // Whole samples only; trailing bytes that do not fill a sample are ignored.
    const uint64_t n = source->Length() / sourceBytes;
    if (destination->Length() < n * destinationBytes)
        return false;
    const uint8_t* s = source->Bytes();
    uint8_t* d = destination->Bytes();
    const bool swapIn = sourceLE != kHostLE;
    const bool swapOut = destinationLE != kHostLE;

    if (from == Kind::F32 && to == Kind::I24 && !swapIn && destinationLE)
    {
        SampleKernels::FloatToInt24LE(s, d, n);
        return true;
    }

    // Every sample goes through a 32-bit integer or a float in host order.
    for (uint64_t i = 0; i < n; ++i, s += sourceBytes, d += destinationBytes)
    {
        if (from == Kind::F32)
        {
            const float x = LoadSwapped<float>(s, swapIn);
            switch (to)
            {
            case Kind::I16: StoreSwapped<int16_t>(d, static_cast<int16_t>(FloatToInt16(x)), swapOut); break;
            case Kind::I24: Write24(d, FloatToInt24(x), destinationLE); break;
            case Kind::I32: StoreSwapped<int32_t>(d, FloatToInt32(x), swapOut); break;
            case Kind::F32: StoreSwapped<float>(d, x, swapOut); break;
            case Kind::F64:
            {
                double wide = x;
                if (swapOut)
                {
                    // The bytes are swapped as an integer, because a double with its bytes
                    // reversed is some other value that should not pass through floating-point
                    // code.
                    uint64_t bits;
                    std::memcpy(&bits, &wide, 8);
                    bits = __builtin_bswap64(bits);
                    std::memcpy(d, &bits, 8);
                }
                else
                {
                    std::memcpy(d, &wide, 8);
                }
                break;
            }
            default: break;
            }
            continue;
        }
        if (from == Kind::F64)
        {
            // Only the byte-order change of identical 64-bit samples comes here.
            uint64_t bits;
            std::memcpy(&bits, s, 8);
            if (swapIn != swapOut)
                bits = __builtin_bswap64(bits);
            std::memcpy(d, &bits, 8);
            continue;
        }
        // The integer keeps its own scale, sign-extended, and shiftFrom remembers its width so
        // that the shifts below can align the top bits of source and target.
        int32_t v;
        int shiftFrom; // the value's size in bits
        switch (from)
        {
        case Kind::I8: v = static_cast<int8_t>(*s); shiftFrom = 8; break;
        case Kind::I16: v = LoadSwapped<int16_t>(s, swapIn); shiftFrom = 16; break;
        case Kind::I24: v = Read24(s, sourceLE); shiftFrom = 24; break;
        default: v = LoadSwapped<int32_t>(s, swapIn); shiftFrom = 32; break;
        }
        switch (to)
        {
        case Kind::F32:
            // Only 16- and 32-bit integers get here, so two scales are enough. Each divides by the
            // negative full scale: -32768 gives -1.0 and 32767 gives just under 1.
            StoreSwapped<float>(d, static_cast<float>(v) * (shiftFrom == 16 ? (1.0f / 32768.0f) : (1.0f / 2147483648.0f)),
                                swapOut);
            break;
        case Kind::I8: *d = static_cast<uint8_t>(v); break;
        case Kind::I16:
            // Keeps the upper 16 bits without rounding or dither: the 24-bit value 0x123456
            // becomes 0x1234. The shift is arithmetic, so -1 stays -1.
            StoreSwapped<int16_t>(d, static_cast<int16_t>(shiftFrom >= 16 ? v >> (shiftFrom - 16) : v), swapOut);
            break;
        case Kind::I24:
        {
            // Wider samples lose their low bits and narrower ones are filled with zeros below: a
            // 16-bit 1000 becomes 256000. The left shift is done unsigned so that negative samples
            // shift cleanly as bit patterns.
            const int32_t w = shiftFrom >= 24 ? v >> (shiftFrom - 24) : static_cast<int32_t>(uint32_t(v) << (24 - shiftFrom));
            Write24(d, w, destinationLE);
            break;
        }
        case Kind::I32:
            StoreSwapped<int32_t>(d, static_cast<int32_t>(uint32_t(v) << (32 - shiftFrom)), swapOut);
            break;
        default: break;
        }
    }
    return true;
}

} // namespace VAudio
