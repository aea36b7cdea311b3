// The cache's REX road: a sliced loop becomes one audio file whose buffer
// holds every slice (the composite) and whose master analysis holds one
// locked slice per REX slice, with the loop's tempo, bars and beats.

#include "AudioFileManager.h"

#include "AudioFileMetaData.h"
#include "Defines.h"
#include "REXLoader.h"
#include "SliceAnalysis.h"
#include "VAudioBuffer.h"
#include "VLog.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using VFoundation::SString;
using VFoundation::VLog;
using VFoundation::VObjectRef;

namespace {

// Slice lengths, tick conversion and the composite all count frames at this rate, so the REX
// library must be set to it before any length is read.
constexpr int32_t kOutputRate = 44100;
// Bounds the slice loop in RenderRexSlices; a record that claims more slices is refused before
// anything is rendered.
constexpr int32_t kMaximumSlices = 4096;

constexpr const char kNoDataText[] = "File contents could not be read from disk";
constexpr const char kSampleRateText[] = "REX DLL was unable to set the output sample rate";
constexpr const char kInfoText[] = "REX DLL was unable to acquire file info";
constexpr const char kCompositeText[] = "REX DLL was unable to render slices to composite";
constexpr const char kTooLargeText[] = "REX file is larger than the 64 MiB a loop may take";
constexpr const char kSilentLoopText[] = "REX loop holds no audio";

// REXDelete on every way out once REXCreate gave a handle.
struct HandleGuard
{
    // LoadViaREX declares its guard after the file bytes, so the handle is deleted before those
    // bytes are freed, on early returns too.
    const REX::Calls& calls;
    REX::REXHandle handle = nullptr;
    ~HandleGuard()
    {
        if (handle) calls.REXDelete(&handle);
    }
};

// Frames at the output rate for a PPQ position at the loop's own tempo.
int64_t FramesForTicks(double ticks, double tempo)
{
    // At 120 BPM a quarter note's ticks give 44100 * 60 / 120 = 22050 frames; at 130 they give
    // 20353.8, cut to 20353. The cut goes towards zero for negative positions as well. The tempo
    // divides, so callers must have checked that it is above zero.
    return static_cast<int64_t>(std::trunc(kOutputRate * 60.0 / tempo * ticks / REX::kPPQPerQuarterNote));
}

bool IsTruncatedPath(const std::string& path)
{
    // The last dot counts only when it follows the last slash: in "/kits.old/loop" it belongs to
    // the folder, and the file has no extension. The compare ignores case.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
           ::strcasecmp(path.c_str() + dot + 1, Defines::kFileExtensionTruncated) == 0;
}

// Channel c's first sample and the step between its samples.
struct Channel
{
    float* data = nullptr;
    // Sample k sits at data[k * step], so the render loops work whether or not the channels are
    // interleaved. Null data means there is no such channel.
    unsigned step = 0;
};

Channel ChannelOf(VAudio::VAudioBuffer& buffer, unsigned c)
{
    return {buffer.MutableChanDataAsFloat32s(c), buffer.GetSampleInterleaveStepForChan(c)};
}

// A rendered slice's channels; false, with its warning, when it has none.
bool SliceChannels(VAudio::VAudioBuffer* slice, size_t i, bool mono, Channel& left, Channel& right)
{
    // The mono flag must match the channel count the slice was made with. In mono the right
    // channel stays null on purpose and is not tested. On false the caller skips this slice and
    // goes on with the others.
    if (!slice)
    {
        VLog::Trace("Warning that a NULL buffer was found at position %d\n", static_cast<int>(i));
        return false;
    }
    left = ChannelOf(*slice, 0);
    right = mono ? Channel{nullptr, 0} : ChannelOf(*slice, 1);
    if (!left.data || (!mono && !right.data))
    {
        VLog::Trace("Warning that a NULL channel buffer was found at position %d\n", static_cast<int>(i));
        return false;
    }
    return true;
}

} // namespace

bool AudioFileManager::LoadViaREX(const SString& requested, VObjectRef<AudioFile>& file, std::string& error)
{
    // The caller supplies the AudioFile to fill. This is the one failure that leaves the error
    // text unset.
    if (!file) return false;
    // May be null. That is tested only after the file has been read, so an unreadable file is
    // reported as such even when the library is absent.
    const REX::Calls* calls = REXLoader::GetCalls();
    std::string path = requested.StdString();
    const bool truncated = IsTruncatedPath(path);
    // "loop.rex" plus the truncated extension is read from "loop.rex". From here on path names the
    // disk file, while requested keeps the full name for the cache.
    if (truncated) path.erase(path.find_last_of('.'));

    // The file is read whole, but only a regular file of sane size.
    std::error_code failure;
    // The error_code forms report a failure instead of throwing. A folder, a device or a missing
    // path is not a regular file and ends here.
    const bool regular = std::filesystem::is_regular_file(path, failure);
    const uint64_t size = regular ? std::filesystem::file_size(path, failure) : 0;
    if (!regular || failure)
    {
        error = kNoDataText;
        return false;
    }
    // Tested before the buffer is allocated, and before the size is narrowed to the int32_t that
    // REXCreate takes.
    if (size > kMaximumREXFileSize)
    {
        error = kTooLargeText;
        return false;
    }
    std::vector<char> bytes;
    try
    {
        bytes.resize(static_cast<size_t>(size));
        std::ifstream in(path, std::ios::binary);
        // A file that shrank since its size was taken fails the read. An empty file would pass it,
        // as reading zero bytes succeeds, hence the separate empty test.
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size)) || bytes.empty())
        {
            error = kNoDataText;
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        error = kOutOfMemoryText;
        return false;
    }

    if (!calls)
    {
        // No library: every loop fails as at its first call, and the user
        // hears why once.
        VLog::Trace("%s, Failed because REXCreate could not convert file on path %s to REXHandle\n", "LoadViaREX",
                    path.c_str());
        REXLoader::NoteMissingLibrary();
        error = kREXFailedText;
        return false;
    }
    HandleGuard guard{*calls};
    // Both the code and the handle are tested. If a handle was given along with an error, the
    // guard still deletes it.
    if (calls->REXCreate(&guard.handle, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, nullptr) !=
            REX::kREXOK ||
        !guard.handle)
    {
        VLog::Trace("%s, Failed because REXCreate could not convert file on path %s to REXHandle\n", "LoadViaREX",
                    path.c_str());
        error = kREXFailedText;
        return false;
    }
    if (calls->REXSetOutputSampleRate(guard.handle, kOutputRate) != REX::kREXOK)
    {
        VLog::Trace("%s, Failed because REX was unable to set the output sample rate for file on path %s\n",
                    "LoadViaREX", path.c_str());
        error = kSampleRateText;
        return false;
    }
    REX::REXInfo info = {};
    const bool infoRead = calls->REXGetInfo(guard.handle, sizeof info, &info) == REX::kREXOK;
    // Nothing is sized from the record before it is checked.
    const double tempo = info.tempo * 0.001;
    // The order matters: tempo is known to be above zero before FramesForTicks divides by it. A
    // truncated loop also needs a length in ticks, because its composite is sized from it;
    // otherwise zero is accepted. Numerator and denominator are needed for the bar count below.
    const bool sane = infoRead && (info.channels == 1 || info.channels == 2) && info.tempo > 0 &&
                      info.slices >= 0 && info.slices <= kMaximumSlices && info.numerator > 0 &&
                      info.denominator > 0 && (!truncated || info.ppqLength > 0) && info.ppqLength >= 0 &&
                      (!truncated || FramesForTicks(info.ppqLength, tempo) <= kMaximumREXFrames);
    if (!sane)
    {
        VLog::Trace("%s, Failed because REX was unable to get the info about the file on path %s\n", "LoadViaREX",
                    path.c_str());
        error = kInfoText;
        return false;
    }
    std::vector<RexPosition> positions;
    const int total = RenderRexSlices(&info, guard.handle, positions);
    if (total < 0)
    {
        VLog::Trace("%s, Failed because REX was unable to extract all slices from file on path %s\n", "LoadViaREX",
                    path.c_str());
        error = GetLastError().StdString();
        return false;
    }
    // A truncated loop lasts as long as its music: four quarter notes at 120 BPM make 88200
    // frames, whatever its slices add up to. Otherwise the slices lie end to end, and four of
    // 10000 frames make 40000.
    const int64_t length = truncated ? FramesForTicks(info.ppqLength, tempo) : total;
    // Reached when the loop has no slices, or when each one was skipped as unreadable or empty.
    if (!truncated && length <= 0)
    {
        error = kSilentLoopText;
        return false;
    }
    if (length > kMaximumREXFrames)
    {
        error = kInfoText;
        return false;
    }

    auto composite = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    if (!composite->Init(VAudio::VAudioBuffer::kAudioFormatFloat, static_cast<unsigned>(info.channels),
                         static_cast<unsigned>(length), static_cast<float>(kOutputRate), 32, true, 0, true))
    {
        error = kOutOfMemoryText;
        return false;
    }
    VObjectRef<SliceAnalysis> analysis = VFoundation::MakeRef<SliceAnalysis>();
    const bool mono = info.channels == 1;
    const bool rendered = truncated ? RenderSlicesToCompositeTruncated(composite.get(), positions, analysis, mono)
                                    : RenderSlicesToCompositeNonTruncated(composite.get(), positions, analysis, mono);
    if (!rendered)
    {
        VLog::Trace("%s, Failed because we were unable to render the REX slices to the composite for file on path %s\n",
                    "LoadViaREX", path.c_str());
        error = kCompositeText;
        return false;
    }
    analysis->SortSlices();

    // Bars and beats in the loop's metre; the part beyond whole bars is kept.
    AudioFileMetaData& meta = analysis->GetMetaData();
    // A tick length of 92160 in 4/4 gives 1.5 * 4 = 6 beats, so one bar and two beats. A fraction
    // of a beat is dropped: 6.9 beats still give one bar and two.
    const double beatsInMetre = static_cast<double>(info.ppqLength) / 61440.0 * info.denominator;
    const double bars = std::floor(beatsInMetre / info.numerator);
    meta.m_bars = static_cast<float>(bars);
    meta.m_beats = static_cast<float>(std::floor(beatsInMetre) - bars * info.numerator);
    meta.m_fileTempo = meta.m_tempo = static_cast<float>(tempo);
    AudioFileMarkers whole;
    whole.Initialize(0, static_cast<uint32_t>(length));
    if (!truncated)
    {
        // Slices laid end to end need not last as long as the music, so the tempo is worked out
        // again from the composite with its bars and beats, and m_fileTempo keeps the loop's own.
        // A truncated composite was sized from the tempo and needs no correction.
        float determined = meta.m_tempo;
        AudioFileMetaData::DoDetermineTempoFromBarsAndBeats(*composite, whole, determined, meta.m_bars, meta.m_beats);
        meta.m_tempo = determined;
    }
    // Must follow the rendering: the renderers take channel pointers and steps for the layout the
    // buffer has at that time.
    composite->SetInterleaved(false);
    // The file is first touched here, so a load that failed above leaves it as it was passed in.
    // It gets the requested name, truncated extension included, which keeps the two forms of one
    // loop apart.
    file->SetFileName(requested);
    file->SetAudioBuffer(composite);
    file->SetFileMarkers(whole);
    file->SetMasterSliceAnalysis(analysis);
    file->HoldAnalysesToFile();
    file->ComputePeak();
    return true;
}

// Renders each slice into its own buffer and returns the frames of those kept, which is the length
// the end-to-end composite needs. Slices that can't be described or allocated are skipped and not
// counted; a failed render gives up the whole loop with -1 and sets the last error for the caller
// to read.
int AudioFileManager::RenderRexSlices(const REX::REXInfo* info, REX::REXHandle handle,
                                      std::vector<RexPosition>& positions)
{
    const REX::Calls* calls = REXLoader::GetCalls();
    if (!info || !calls) return -1;
    int total = 0;
    if (info->slices < 1) return 0;
    const double tempo = info->tempo * 0.001;
    const unsigned channels = static_cast<unsigned>(info->channels);
    for (int32_t i = 0; i < info->slices; ++i)
    {
        REX::REXSliceInfo slice = {};
        // After a skip, indexes in positions no longer match REX slice numbers; the warnings in
        // SliceChannels count by positions.
        if (calls->REXGetSliceInfo(handle, i, sizeof slice, &slice) != REX::kREXOK) continue;
        // A slice past the caps is as unreadable as one without information.
        if (slice.sampleLength < 0 || slice.sampleLength > kMaximumREXFrames ||
            static_cast<int64_t>(total) + slice.sampleLength > kMaximumREXFrames)
            continue;
        auto buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
        if (!buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, channels, static_cast<unsigned>(slice.sampleLength),
                          static_cast<float>(kOutputRate), 32, false, 0, true))
            continue;
        std::vector<float> left(static_cast<size_t>(slice.sampleLength));
        std::vector<float> right(channels == 2 ? static_cast<size_t>(slice.sampleLength) : 0);
        // The library gets one plain array per channel, and a null second one for a mono loop.
        float* outputs[2] = {left.data(), channels == 2 ? right.data() : nullptr};
        const REX::REXError code = calls->REXRenderSlice(handle, i, slice.sampleLength, outputs);
        if (code != REX::kREXOK)
        {
            VLog::Trace("%s, Failed to render slice at index %d with error code %d\n", "RenderRexSlices", i, code);
            char text[96];
            std::snprintf(text, sizeof text, "Rendering of slice %d ended with error code %d", i, code);
            SetLastError(text, {});
            return -1;
        }
        float* l = buffer->MutableChanDataAsFloat32s(0);
        float* r = channels == 2 ? buffer->MutableChanDataAsFloat32s(1) : nullptr;
        if (!l || (channels == 2 && !r))
        {
            VLog::Trace(channels == 2 ? "%s, Failed to get the left or right slice buffer for slice %d\n"
                                      : "%s, Failed to get the slice buffer for slice %d\n",
                        "RenderRexSlices", i);
            continue;
        }
        // Copied without a step, so slice buffers must hold each channel's samples side by side.
        std::copy(left.begin(), left.end(), l);
        if (r) std::copy(right.begin(), right.end(), r);
        RexPosition position;
        position.buffer = buffer;
        position.ppqPosition = slice.ppqPosition;
        // A late position at a very slow tempo can exceed 32 bits, so it is clamped instead of
        // wrapping. Negative positions are kept; the truncated renderer deals with them.
        position.samplePosition =
            static_cast<int32_t>(std::clamp<int64_t>(FramesForTicks(slice.ppqPosition, tempo), INT32_MIN, INT32_MAX));
        positions.push_back(std::move(position));
        total += slice.sampleLength;
    }
    return total;
}

// Packs the slices in REX order and ignores their positions in time: slices of 3000 and 5000
// frames start at 0 and 3000. Nothing overlaps, so samples are assigned, not added.
bool AudioFileManager::RenderSlicesToCompositeNonTruncated(VAudio::VAudioBuffer* composite,
                                                           const std::vector<RexPosition>& positions,
                                                           VObjectRef<SliceAnalysis>& analysis, bool mono)
{
    if (!composite || !analysis) return false;
    const Channel left = ChannelOf(*composite, 0);
    const Channel right = mono ? Channel{nullptr, 0} : ChannelOf(*composite, 1);
    if (!left.data || (!mono && !right.data))
    {
        VLog::Trace(mono ? "%s, Failed because during mono process the target buffer is NULL!\n"
                         : "%s, Failed because during stereo process the left or right target buffers are NULL!\n",
                    "RenderSlicesToCompositeNonTruncated");
        return false;
    }
    const uint64_t length = composite->GetLengthInSampleFrames();
    uint64_t position = 0;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        VAudio::VAudioBuffer* slice = positions[i].buffer.get();
        Channel sl, sr;
        // The write position does not advance for a skipped slice, so the next one follows without
        // a gap.
        if (!SliceChannels(slice, i, mono, sl, sr)) continue;
        const uint64_t frames = slice->GetLengthInSampleFrames();
        // The second test keeps a write inside the composite even if the slices were longer than
        // the length it was made with.
        for (uint64_t k = 0; k < frames && position + k < length; ++k)
        {
            left.data[(position + k) * left.step] = sl.data[k * sl.step];
            if (!mono) right.data[(position + k) * right.step] = sr.data[k * sr.step];
        }
        // Marked before position moves on, so the mark is the slice's first frame.
        analysis->AddSlice(static_cast<int>(position), true, false);
        position += frames;
    }
    analysis->SortSlices();
    return true;
}

// Places each slice at its own time in the loop. Slices that ring into the next are mixed with it,
// and whatever passes the end is cut: in 88200 frames, a slice of 12000 starting at 80000 keeps
// 8200.
bool AudioFileManager::RenderSlicesToCompositeTruncated(VAudio::VAudioBuffer* composite,
                                                        const std::vector<RexPosition>& positions,
                                                        VObjectRef<SliceAnalysis>& analysis, bool mono)
{
    if (!composite || !analysis) return false;
    const Channel left = ChannelOf(*composite, 0);
    const Channel right = mono ? Channel{nullptr, 0} : ChannelOf(*composite, 1);
    if (!left.data || (!mono && !right.data))
    {
        if (mono)
            VLog::Trace("RenderSlicesToCompositeTruncated Failed because during mono process the target buffer is "
                        "NULL!\n");
        else
            VLog::Trace("%s, Failed because during stereo process the left or right target buffers are NULL!\n",
                        "RenderSlicesToCompositeTruncated");
        return false;
    }
    // Signed, unlike in the other renderer, because a start before zero must compare as less than
    // the length.
    const int64_t length = composite->GetLengthInSampleFrames();
    for (size_t i = 0; i < positions.size(); ++i)
    {
        VAudio::VAudioBuffer* slice = positions[i].buffer.get();
        Channel sl, sr;
        if (!SliceChannels(slice, i, mono, sl, sr)) continue;
        const int64_t start = positions[i].samplePosition;
        const int64_t frames = slice->GetLengthInSampleFrames();
        for (int64_t k = 0; start + k < length && k < frames; ++k)
        {
            // With a start of -100 the first 100 frames are dropped and frame 100 lands on 0.
            if (start + k < 0) continue;
            // Added, not assigned, so overlapping tails survive. This relies on the composite
            // starting out silent.
            left.data[(start + k) * left.step] += sl.data[k * sl.step];
            if (!mono) right.data[(start + k) * right.step] += sr.data[k * sr.step];
        }
        // A slice that starts before the loop is marked at 0, where its audible part begins.
        analysis->AddSlice(std::max(positions[i].samplePosition, 0), true, false);
    }
    analysis->SortSlices();
    return true;
}
