/*
 * Fills and maintains one sample: its names, its audio buffer, what is derived from that buffer,
 * and the slice analyses that refer to its frames. A load goes through SetSource, which names the
 * file, unpacks interleaved audio and hands the buffer to SetAudioBuffer; there the frame verdicts
 * are made, the shared buffer generation moves and the file markers are reset. Peak, region and
 * analyses are not refreshed by that path, so ComputePeak and HoldAnalysesToFile have to run after
 * the buffer is set. Swap exchanges the audio and its derived values between two files without
 * judging the frames again.
 */
#include "AudioFile.h"

#include "SliceAnalysis.h"

#include "VAccelerate.h"
#include "VData.h"
#include "VoiceSampleRead.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(AudioFile, VFoundation::VObject)

namespace {

// Minimum and maximum of one channel, whatever its layout.
void ChannelMinMax(const VAudio::VAudioBuffer& buffer, unsigned channel, float& low, float& high)
{
    // Missing or empty sample data reports 0 for both, which gives a peak of 0.
    low = high = 0.0f;
    const float* samples = buffer.ChanDataAsFloat32s(channel);
    const unsigned frames = buffer.GetLengthInSampleFrames();
    if (!samples || frames == 0) return;
    const unsigned step = buffer.GetSampleInterleaveStepForChan(channel);
    if (step <= 1)
    {
        VFoundation::VAccelerate::MinMax(samples, low, high, frames);
        return;
    }
    low = high = samples[0];
    for (unsigned i = 1; i < frames; ++i)
    {
        // With a step of 2 the channel's samples lie at 0, 2, 4 and so on. The index is widened
        // before the multiplication so that a long file cannot wrap it at 32 bits.
        low = std::min(low, samples[size_t(i) * step]);
        high = std::max(high, samples[size_t(i) * step]);
    }
}

} // namespace

AudioFile::AudioFile() : VObject(TheClass()) {}

AudioFile::~AudioFile() = default;

uint64_t AudioFile::GetSampleDataSize() const noexcept
{
    const VFoundation::VData* data = m_buffer ? m_buffer->GetData() : nullptr;
    return data ? data->Length() : 0;
}

void AudioFile::SetFileName(const SString& path)
{
    m_path = path;
    const std::string text = path.StdString();
    const size_t slash = text.find_last_of('/');
    const std::string component = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = component.find_last_of('.');
    m_name = dot == std::string::npos ? component : component.substr(0, dot);
    // "Loop.rx2.Truncated" gets the name "Loop.rx2" and the identity "Loop.rx2"; "Loop.rx2" itself
    // gets the name "Loop" and the same identity. The extension is matched in any letter case.
    const bool truncated = dot != std::string::npos && ::strcasecmp(component.c_str() + dot + 1, "truncated") == 0;
    // Cut to 63 bytes by the fixed string itself.
    m_identity.SetText((truncated ? component.substr(0, dot) : component).c_str());
}

void AudioFile::SetAudioBuffer(VObjectRef<VAudio::VAudioBuffer> buffer)
{
    m_buffer = std::move(buffer);
    // The verdicts come before the generation moves, so a reader that sees the new generation
    // finds verdicts that belong to the new buffer.
    JudgeFrames();
    BufferChanged();
    m_fileMarkers.Initialize(0, GetNumberOfFrames());
}

void AudioFile::JudgeFrames() noexcept
{
    // Cleared first: every early return below then leaves GetCopyableFrames answering null, since
    // no channel pointer matches a null one.
    m_judgedChannel = nullptr;
    m_judgedFrames = 0;
    m_copyableFrames.clear();
    // The frames as the voices read them (VoicePlaybackInfo::Init).
    VAudio::VAudioBuffer* buffer = m_buffer.get();
    const float* channel0 = buffer ? buffer->MutableChanDataAsFloat32s(0) : nullptr;
    const uint32_t frames = channel0 ? buffer->GetLengthInSampleFrames() : 0;
    if (frames == 0) return;
    const bool stereo = buffer->GetChannelCount() >= 2 && buffer->MutableChanDataAsFloat32s(1);
    const float* channel1 = stereo ? buffer->MutableChanDataAsFloat32s(1) : channel0;
    // Channel 0's step serves both channels, and a step of 0 counts as 1.
    const int64_t stride = std::max(buffer->GetSampleInterleaveStepForChan(0), 1u);
    try
    {
        m_copyableFrames.resize(static_cast<size_t>(VoiceSampleRead::FrameVerdictWords(frames)));
    }
    catch (const std::bad_alloc&)
    {
        // Without them every read looks at its frames itself.
        m_copyableFrames = {};
        return;
    }
    VoiceSampleRead::JudgeFrames(channel0, channel1, stride, frames, stereo, m_copyableFrames.data());
    // Recorded last, once the verdict words are complete; these two values are the key
    // GetCopyableFrames checks.
    m_judgedChannel = channel0;
    m_judgedFrames = frames;
}

void AudioFile::SetSource(const SString& path, const VObjectRef<VAudio::VSound>& sound)
{
    SetFileName(path);
    VObjectRef<VAudio::VAudioBuffer> buffer = sound ? sound->GetAudioBuffer() : VObjectRef<VAudio::VAudioBuffer>();
    // The layout is settled before the buffer is judged, because the verdicts are tied to channel
    // 0's address. Without a sound the file ends up with no buffer and markers from 0 to 0.
    if (buffer && buffer->IsInterleaved()) buffer->SetInterleaved(false);
    SetAudioBuffer(std::move(buffer));
}

void AudioFile::ComputePeak()
{
    if (!m_buffer) return;
    float low = 0.0f, high = 0.0f;
    ChannelMinMax(*m_buffer, 0, low, high);
    float peak = std::fabs(low) >= std::fabs(high) ? std::fabs(low) : std::fabs(high);
    // Three or more channels are measured on the first only.
    if (m_buffer->GetChannelCount() == 2)
    {
        ChannelMinMax(*m_buffer, 1, low, high);
        peak = std::max({peak, std::fabs(low), std::fabs(high)});
    }
    m_peak = peak;
}

void AudioFile::SetSliceAnalysisBPMs(float user, float master) noexcept
{
    m_userBPM.store(user, std::memory_order_relaxed);
    m_masterBPM.store(master, std::memory_order_relaxed);
}

bool AudioFile::IsTruncatedCopyOfAudioFile(const AudioFile& other) const noexcept
{
    // The lengths are compared first, so "Kick" does not match "Kick 2". Folders play no part, and
    // letter case counts.
    return m_identity.GetLength() == other.m_identity.GetLength() &&
           std::char_traits<char>::compare(m_identity.CString(), other.m_identity.CString(),
                                           m_identity.GetLength()) == 0;
}

void AudioFile::Swap(AudioFile& other) noexcept
{
    if (&other == this) return;
    std::swap(m_buffer, other.m_buffer);
    m_copyableFrames.swap(other.m_copyableFrames);
    std::swap(m_judgedChannel, other.m_judgedChannel);
    std::swap(m_judgedFrames, other.m_judgedFrames);
    // One step is enough for both files, as the counter is shared by all of them. The verdicts
    // moved along with their buffer, so the recorded channel address still fits.
    BufferChanged();
    m_fileMarkers.SwapWith(other.m_fileMarkers);
    m_region.SwapWith(other.m_region);
    std::swap(m_peak, other.m_peak);
}

void AudioFile::SetMasterSliceAnalysis(VFoundation::VObjectRef<SliceAnalysis> analysis)
{
    // The tempo is read before the reference is moved away on the next line; a null analysis
    // stores 0.
    m_masterBPM.store(analysis ? analysis->GetMetaData().m_tempo : 0.0f, std::memory_order_relaxed);
    m_masterAnalysis = std::move(analysis);
}

void AudioFile::SetUserSliceAnalysis(VFoundation::VObjectRef<SliceAnalysis> analysis)
{
    m_userBPM.store(analysis ? analysis->GetMetaData().m_tempo : 0.0f, std::memory_order_relaxed);
    m_userAnalysis = std::move(analysis);
}

namespace {

// The analysis, or a copy without the slices and crossings past `frames`
// when it has any: one another thread shows is never changed in place.
VFoundation::VObjectRef<SliceAnalysis> HeldTo(const VFoundation::VObjectRef<SliceAnalysis>& analysis, uint32_t frames)
{
    if (!analysis) return analysis;
    bool outside = false;
    for (unsigned i = 0; i < analysis->GetNumberOfSlices() && !outside; ++i)
        outside = analysis->GetSlice(i)->GetSlicePoint() >= frames;
    for (const uint32_t crossing : analysis->GetZeroCrossings()) outside = outside || crossing >= frames;
    if (!outside) return analysis;
    auto held = VFoundation::MakeRef<SliceAnalysis>(*analysis);
    // Needs at least one frame, as 0 - 1 would wrap to the largest 32-bit value;
    // HoldAnalysesToFile returns early in that case. With 1000 frames, the last position kept is
    // 999.
    held->RemoveSlicesOutsideRange(0, frames - 1);
    std::erase_if(held->GetZeroCrossings(), [frames](uint32_t crossing) { return crossing >= frames; });
    return held;
}

} // namespace

void AudioFile::HoldAnalysesToFile()
{
    const uint32_t frames = HasAudioBuffer() ? GetNumberOfFrames() : 0;
    if (frames == 0) return;
    if (m_masterAnalysis) SetMasterSliceAnalysis(HeldTo(m_masterAnalysis, frames));
    if (m_userAnalysis) SetUserSliceAnalysis(HeldTo(m_userAnalysis, frames));
    // The end may equal the frame count. With 1000 frames, 200 to 5000 becomes 200 to 1000, and
    // 800 to 300 is turned round to 300 to 800. A region of 1500 to 2000 collapses to 1000 on both
    // sides and so becomes the whole file, 0 to 1000.
    uint32_t start = std::min(m_region.GetStartSample(), frames), end = std::min(m_region.GetEndSample(), frames);
    if (start > end) std::swap(start, end);
    if (start == end) start = 0, end = frames;
    if (start != m_region.GetStartSample() || end != m_region.GetEndSample()) m_region.Initialize(start, end);
}
