// The take side of the sampler page: the editor's copy of every take the
// sampler records, its start marker and fade, the display of the current
// take, saving on "Sampler server" and the follow action that turns a saved
// take into a layer.

#include "EditorSamplerPanel.h"

#include "AllocationManager.h"
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "AudioFileMarkers.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "IMemoryManagerDelegate.h"
#include "ISamplerEditorDelegate.h"
#include "Layer.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "Paths.h"
#include "SampleBlock.h"
#include "Sampler.h"
#include "SamplerFileNames.h"
#include "Torva.h"
#include "UndoAllocator.h"
#include "VAudioBuffer.h"
#include "VDate.h"
#include "VSound.h"
#include "VLog.h"
#include "WaveDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace MT = MessageType;
namespace OK = OptionKeys;
namespace fs = std::filesystem;
using VAudio::VAudioBuffer;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VRange;
using VFoundation::VString;

namespace {

using MainMessage = VMessaging::TMessage<6, 3>;

int64_t NowMs() { return VFoundation::VDate::CurrentEpochTimeInMs(); }

// Region and buffer sizes are widened to 64 bits, so start + length cannot wrap. With 100 frames,
// start 40 and length 60 fit and length 61 does not; an empty region at frame 100 still fits.
bool RegionFits(int64_t start, int64_t length, int64_t frames) { return start >= 0 && length >= 0 && start + length <= frames; }

} // namespace

// --- recording

void EditorSamplerPanel::StartTake(unsigned)
{
    if (!m_sampler) return;
    // A growth still running belongs to the take that m_currentTake names now. It has to be
    // settled before the index moves on, because SettleGrowth looks up the take to update through
    // that index.
    SettleGrowth();
    // The index is set before the buffer is known to exist. If Init fails, it points one past the
    // end of the list, and the bounds checks in the recording methods then turn blocks away
    // instead of adding them to the previous take.
    m_currentTake = static_cast<int>(m_takes.size());
    VObjectRef<VAudioBuffer> buffer = VFoundation::MakeRef<VAudioBuffer>();
    const unsigned channels = m_sampler->GetChannelMode() == ISamplerEditorDelegate::kChannelStereo ? 2 : 1;
    if (!buffer->Init(VAudioBuffer::kAudioFormatFloat, channels, kGrowthFrames, m_sampler->GetSampleRate(), 32, false, 0,
                      true))
        return;
    m_takes.push_back({buffer, VRange(0, 0)});
    // m_capacity and m_framesRecorded describe the current take alone, so both start again with
    // each new one. The capacity is the room allocated, the buffer's length is how much of it is
    // in use, and m_framesRecorded is how much of that holds recorded audio.
    m_capacity = kGrowthFrames;
    m_framesRecorded = 0;
    m_lengthCapped = false;
    ShowSelectedTake();
}

// Moves the start of the current take's region to a zero crossing near the newest recorded frame.
// Only the location changes here; the length is worked out again from it when the next block is
// appended or the take is stopped.
void EditorSamplerPanel::RecordStartMarkerForCurrentTake()
{
    if (m_currentTake < 0 || static_cast<size_t>(m_currentTake) >= m_takes.size())
    {
        VFoundation::VLog::Trace("Error: take list not long enough in %s\n", "RecordStartMarkerForCurrentTake");
        return;
    }
    EditorTake& take = m_takes[static_cast<size_t>(m_currentTake)];
    if (!take.buffer)
    {
        VFoundation::VLog::Trace("Error: null buffer in %s\n", "RecordStartMarkerForCurrentTake");
        return;
    }
    take.region.location = FindStartCrossing(*take.buffer, m_framesRecorded);
}

// Walks backwards from the last recorded frame until one of the first two channels touches or
// crosses zero, and returns whichever of the two neighbouring frames is nearer to zero. Returns 0
// when nothing is recorded or no crossing is found.
unsigned EditorSamplerPanel::FindStartCrossing(const VAudioBuffer& buffer, unsigned recorded)
{
    if (recorded == 0) return 0;
    // The buffer's length normally runs ahead of the recorded frames, so the search starts at the
    // last recorded frame and not in the unused tail. The smaller of the two values keeps the
    // index inside the buffer.
    const int p = static_cast<int>(std::min(recorded, buffer.GetLengthInSampleFrames())) - 1;
    if (p < 0) return 0;
    const unsigned n = std::min(buffer.GetChannelCount(), 2u);
    double previous[2] = {0.0, 0.0};
    // Seeded with the starting frame itself, so the first pass compares that frame with its own
    // value and can match only if the sample is exactly zero.
    for (unsigned c = 0; c < n; ++c) previous[c] = buffer.GetNormalizedSample(static_cast<int>(c), p);
    for (int f = p; f >= 0; --f)
        for (unsigned c = 0; c < n; ++c)
        {
            const double s = buffer.GetNormalizedSample(static_cast<int>(c), f);
            const double v = previous[c];
            // Here s is frame f and v is frame f + 1. With s = -0.3 and v = 0.1 the later frame is
            // nearer to zero and f + 1 is returned; with v = 0.4 it is f. A tie goes to the
            // earlier frame.
            if ((s <= 0.0 && v >= 0.0) || (s >= 0.0 && v <= 0.0))
                return std::fabs(v) >= std::fabs(s) ? static_cast<unsigned>(f) : static_cast<unsigned>(f + 1);
            previous[c] = s;
        }
    return 0;
}

// Appends one block to the current take, in this order: take up a finished growth, separate the
// take from a save that is reading it, enforce the length limit, make room, copy, then update
// region and markers. A block that finds no room is skipped whole and m_framesRecorded stays as it
// was.
void EditorSamplerPanel::RecordDataToCurrentTake(const SampleBlock* block)
{
    if (!block) return;
    if (m_currentTake < 0 || static_cast<size_t>(m_currentTake) >= m_takes.size())
    {
        VFoundation::VLog::Trace("Error: take list not long enough\n");
        return;
    }
    // A finished growth is taken up at once: the next can start, the old room goes.
    if (m_growth && m_growth->done.load(std::memory_order_acquire)) SettleGrowth();
    EditorTake& take = m_takes[static_cast<size_t>(m_currentTake)];
    if (!take.buffer || m_lengthCapped) return;
    // Late frames after a stop land inside the saved range only when the stop
    // left the take longer than what was recorded.
    if (take.readers && m_framesRecorded < take.buffer->GetLengthInSampleFrames()) DetachSavedTake(take);
    const unsigned used = block->Used();
    // A take with no stop threshold would grow without end: an hour at the
    // sampler's rate is where the page stops it.
    const double limit = kMaxTakeSeconds * static_cast<double>(take.buffer->GetSampleRate());
    // The limit is tested before anything is written, so the block that would cross it is dropped
    // whole. At 48000 Hz an hour is 172800000 frames.
    if (static_cast<double>(m_framesRecorded) + used > limit)
    {
        // Set before the message and the alert: any block handled from now on returns at the check
        // above, so the toggle is sent once per take. StartTake clears it.
        m_lengthCapped = true;
        Send(MT::e_samplerToggleRecord);
        VCtrl::FileDialog::AlertBox(this, kTakeTooLongText);
        return;
    }
    // The length is raised past what this block needs by kGrowthFrames, so the blocks that follow
    // usually find it long enough already. The room must be there first, since a length within
    // m_capacity can be raised without moving the samples a growth or a save may be reading.
    if (m_framesRecorded + used > take.buffer->GetLengthInSampleFrames() &&
        EnsureTakeRoom(take, m_framesRecorded + used + kGrowthFrames))
        take.buffer->SetLengthInSampleFrames(m_framesRecorded + used + kGrowthFrames, true);
    if (take.buffer->GetLengthInSampleFrames() >= m_framesRecorded + used)
    {
        // Copies the channels that block and take have in common. A mono block in a stereo take
        // leaves the second channel's frames as they are.
        for (unsigned c = 0; c < block->Channels() && c < take.buffer->GetChannelCount(); ++c)
            if (const float* from = block->ChannelData(c))
                std::memcpy(take.buffer->MutableChanDataAsFloat32s(c) + m_framesRecorded, from, used * sizeof(float));
        m_framesRecorded += used;
        // Measured from the start marker to the last recorded frame, not to the end of the buffer,
        // whose length includes the unused tail. With the marker at 400 and 2400 frames recorded
        // the region is 2000 long.
        const int64_t length = static_cast<int64_t>(m_framesRecorded) - take.region.location;
        if (RegionFits(take.region.location, length, take.buffer->GetLengthInSampleFrames()))
            take.region.length = length;
        AudioFileMarkers markers;
        markers.Initialize(static_cast<uint32_t>(take.region.location),
                           static_cast<uint32_t>(take.region.location + take.region.length));
        m_displayFile->SetFileMarkers(markers);
        // The next room is made while this one still has a third free, so
        // the worker is done long before the appends reach its end.
        if (!m_growth && m_framesRecorded >= m_backgroundGrowthFrames && m_framesRecorded >= m_capacity / 3 * 2)
            if (const unsigned next = NextCapacity(m_framesRecorded, take.buffer->GetSampleRate()); next > m_capacity)
                StartGrowth(take, next, true);
    }
    // The time is noted for the first block that is not yet on screen and left alone by later
    // ones. Restarting it with every block would push the redraw in RefreshGrowingTake back for as
    // long as audio keeps coming.
    if (!m_refreshPending)
    {
        m_refreshPending = true;
        m_refreshSince = NowMs();
    }
}

// With a capacity of 1000000 and 700000 frames asked for, the answer is 1500000. Near the limit
// the answer stops rising above m_capacity, which is how RecordDataToCurrentTake knows not to
// start another background growth.
unsigned EditorSamplerPanel::NextCapacity(unsigned frames, float rate) const
{
    // Half as much again, never past the hour (and its growth frames).
    const uint64_t most = static_cast<uint64_t>(kMaxTakeSeconds * static_cast<double>(rate)) + 2ull * kGrowthFrames;
    // Summed in 64 bits because one and a half times a large capacity can exceed 32.
    const uint64_t wanted = std::max<uint64_t>(frames, uint64_t(m_capacity) + m_capacity / 2);
    // The frames asked for win over the limit, so a caller is not handed less than it needs unless
    // the number does not fit in 32 bits.
    return static_cast<unsigned>(std::min<uint64_t>(std::max<uint64_t>(std::min(wanted, most), frames), UINT32_MAX));
}

// Makes sure the current take has room for this many frames, waiting if it must. A growth already
// under way is finished first, as it may bring enough; otherwise a new one is filled on the
// calling thread. The result is read back from m_capacity, which is left unchanged when a growth
// fails.
bool EditorSamplerPanel::EnsureTakeRoom(EditorTake& take, unsigned frames)
{
    if (frames <= m_capacity) return true;
    if (m_growth)
    {
        SettleGrowth();
        if (frames <= m_capacity) return true;
    }
    StartGrowth(take, NextCapacity(frames, take.buffer->GetSampleRate()), false);
    return frames <= m_capacity;
}

// Prepares a larger buffer for the take and has it filled, on a worker thread when background is
// set and otherwise before returning. One growth exists at a time. The take keeps its old buffer
// until SettleGrowth puts the new one in place.
void EditorSamplerPanel::StartGrowth(EditorTake& take, unsigned capacity, bool background)
{
    // The copy works on plain runs of 32-bit floats, one per channel, so a buffer with another
    // layout is left alone.
    if (m_growth || !take.buffer || take.buffer->IsInterleaved() ||
        take.buffer->GetFormat() != VAudioBuffer::kAudioFormatFloat || take.buffer->GetBitDepth() != 32)
        return;
    auto growth = std::make_unique<Growth>();
    growth->source = take.buffer;
    // Fixed now: the worker copies the frames below this number while recording goes on writing at
    // or above it, so the two do not touch the same samples. SettleGrowth copies what was added in
    // between.
    growth->frames = std::min(m_framesRecorded, take.buffer->GetLengthInSampleFrames());
    growth->capacity = capacity;
    // The channel pointers are read here, on the calling thread, so the worker does not have to
    // ask the take's buffer for anything. They stay valid because growth->source holds a reference
    // to that buffer.
    for (unsigned c = 0; c < take.buffer->GetChannelCount(); ++c) growth->from.push_back(take.buffer->ChanDataAsFloat32s(c));
    growth->target = VFoundation::MakeRef<VAudioBuffer>();
    if (!growth->target->Init(VAudioBuffer::kAudioFormatFloat, take.buffer->GetChannelCount(), 0,
                              take.buffer->GetSampleRate(), 32, false, 0, true))
        return;
    // Empty now, so setting it judges nothing here; filled on the worker.
    growth->stage = VFoundation::MakeRef<AudioFile>();
    growth->stage->SetAudioBuffer(growth->target);
    m_growth = std::move(growth);
    if (!background)
    {
        m_growth->ok = FillGrowth(*m_growth);
        SettleGrowth();
        return;
    }
    // The thread gets a plain pointer to the heap object. It outlives the thread because
    // SettleGrowth joins the worker before it takes the object out of m_growth.
    Growth* running = m_growth.get();
    try
    {
        running->worker = std::thread([running] {
            running->ok = FillGrowth(*running);
            // The release store comes after ok is written and pairs with the acquire load in
            // RecordDataToCurrentTake, so whoever sees done as true also sees the finished copy
            // and its result.
            running->done.store(true, std::memory_order_release);
        });
    }
    catch (const std::system_error&)
    {
        // No thread could be started, so the copy is made here. The worker was never set, and
        // SettleGrowth therefore finds nothing to join.
        running->ok = FillGrowth(*running);
        SettleGrowth();
        return;
    }
    ++m_backgroundGrowths;
}

// Allocates the target and copies the old frames into it, touching nothing of the panel because it
// may run on the worker. An exception leaving a thread's function would end the program, so a
// failed allocation becomes a false result and the take simply keeps its old room.
bool EditorSamplerPanel::FillGrowth(Growth& growth)
{
    try
    {
        // Allocated at its full room, not cleared, then cut back: the runs
        // stay spaced by the room, so appends up to it copy nothing, and each
        // frame of the room is cleared as a growth of the length reaches it.
        VAudioBuffer& target = *growth.target;
        if (!target.Init(VAudioBuffer::kAudioFormatFloat, static_cast<unsigned>(growth.from.size()), growth.capacity,
                         target.GetSampleRate(), 32, false, 0, false) ||
            !target.SetLengthInSampleFrames(growth.frames, true))
            return false;
        for (unsigned c = 0; c < growth.from.size(); ++c)
            if (float* to = growth.target->MutableChanDataAsFloat32s(c); to && growth.from[c] && growth.frames)
                std::memcpy(to, growth.from[c], size_t(growth.frames) * sizeof(float));
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Ends the growth, waiting for its worker if necessary, and moves the current take over to the new
// buffer. If the copy failed or the take has changed its buffer since, the new buffer is dropped.
// Does nothing without a growth, so it can be called before any step that rewrites frames.
void EditorSamplerPanel::SettleGrowth()
{
    if (!m_growth) return;
    // The join comes before ok and the target are read, since both belong to the worker until it
    // has ended.
    if (m_growth->worker.joinable()) m_growth->worker.join();
    // m_growth is empty from here on, so another growth can be started. The local owner hands the
    // growth to Release on every way out of the function.
    std::unique_ptr<Growth> growth = std::move(m_growth);
    // The old room goes on the server's thread: handing back hundreds of
    // megabytes takes the system tens of milliseconds.
    struct Release
    {
        EditorSamplerPanel& page;
        std::unique_ptr<Growth>& growth;
        ~Release()
        {
            if (!growth) return;
            // After a swap the stage holds the display file's former contents. growth->source
            // still refers to the old buffer at this point, so letting the stage go does not free
            // the large block on this thread.
            growth->stage.reset();
            page.StartServer();
            using Retired = std::shared_ptr<Growth>;
            auto job = VFoundation::MakeRef<VFoundation::VLambdaJob<Retired>>(
                nullptr, [](Retired& retired, std::atomic<float>&, std::atomic<bool>&) {
                    retired.reset();
                    return true;
                });
            job->data = Retired(std::move(growth));
            // If the server does not take the job, the growth is freed right here: slower, but the
            // memory is not kept.
            if (!page.m_jobServer || !page.m_jobServer->AddJobBlocking(job, true)) job->data.reset();
        }
    } release{*this, growth};
    if (!growth->ok || m_currentTake < 0 || static_cast<size_t>(m_currentTake) >= m_takes.size()) return;
    EditorTake& take = m_takes[static_cast<size_t>(m_currentTake)];
    // DetachSavedTake can give the take another buffer while the worker is still copying the old
    // one. The finished copy then belongs to a buffer the take no longer uses and is dropped.
    if (take.buffer.get() != growth->source.get()) return;
    VAudioBuffer& from = *growth->source;
    VAudioBuffer& to = *growth->target;
    const unsigned length = from.GetLengthInSampleFrames();
    // The take's length may have been raised since the growth began. The new buffer is brought to
    // the same length, so code that checks against the length sees no difference after the
    // exchange.
    if (length > growth->capacity || !to.SetLengthInSampleFrames(length, true)) return;
    // What was appended while the worker copied.
    const unsigned recorded = std::min(m_framesRecorded, length);
    // If the worker copied 1000000 frames and 1004096 are recorded by now, the last 4096 are
    // copied here, starting at frame 1000000.
    if (recorded > growth->frames)
        for (unsigned c = 0; c < from.GetChannelCount(); ++c)
            if (float* into = to.MutableChanDataAsFloat32s(c))
                std::memcpy(into + growth->frames, from.ChanDataAsFloat32s(c) + growth->frames,
                            size_t(recorded - growth->frames) * sizeof(float));
    take.buffer = growth->target;
    take.readers = 0; // jobs read the old room, which they keep alive
    m_capacity = growth->capacity;
    // Swapped, not set: setting would judge every frame of the take again.
    if (m_displayFile && m_displayFile->GetAudioBuffer().get() == growth->source.get())
    {
        // Swap exchanges the whole contents of the two files, so the stage first needs the markers
        // and region now on display. m_displayFile remains the same object, the one
        // ShowSelectedTake gave to the wave display.
        growth->stage->SetFileMarkers(m_displayFile->GetFileMarkers());
        growth->stage->GetRegion() = m_displayFile->GetRegion();
        m_displayFile->Swap(*growth->stage);
    }
}

// Gives the take a buffer of its own before frames are changed that a running save may be reading.
// The job keeps its reference to the old buffer and saves what was there when it was queued. With
// no readers nothing is copied.
void EditorSamplerPanel::DetachSavedTake(EditorTake& take)
{
    if (!take.readers || !take.buffer) return;
    const VAudioBuffer& from = *take.buffer;
    const bool current = m_currentTake >= 0 && &take == &m_takes[static_cast<size_t>(m_currentTake)];
    const unsigned length = from.GetLengthInSampleFrames();
    // The take being recorded keeps its spare room, so later appends still fit; a finished one
    // gets just its length. With a capacity of 3000000 and a length of 1200000 the copy has room
    // for 3000000 frames or for 1200000.
    const unsigned room = current ? std::max(m_capacity, length) : length;
    // Empty while the display file takes it, then filled: setting a full
    // buffer would judge every frame again.
    VObjectRef<VAudioBuffer> copy = VFoundation::MakeRef<VAudioBuffer>();
    if (!copy->Init(VAudioBuffer::kAudioFormatFloat, from.GetChannelCount(), 0, from.GetSampleRate(), 32, false, 0, true))
        return;
    VObjectRef<AudioFile> stage = VFoundation::MakeRef<AudioFile>();
    stage->SetAudioBuffer(copy);
    // Allocated at full room and then cut back to the length, as in FillGrowth, so that raising
    // the length later does not move the samples.
    if (!copy->Init(VAudioBuffer::kAudioFormatFloat, from.GetChannelCount(), room, from.GetSampleRate(), 32, false, 0,
                    false) ||
        !copy->SetLengthInSampleFrames(length, true))
        return;
    for (unsigned c = 0; c < from.GetChannelCount(); ++c)
        if (const float* run = from.ChanDataAsFloat32s(c); run && length)
            std::memcpy(copy->MutableChanDataAsFloat32s(c), run, size_t(length) * sizeof(float));
    if (m_displayFile && m_displayFile->GetAudioBuffer().get() == take.buffer.get())
    {
        stage->SetFileMarkers(m_displayFile->GetFileMarkers());
        stage->GetRegion() = m_displayFile->GetRegion();
        m_displayFile->Swap(*stage);
    }
    take.buffer = copy;
    // The count belongs to the buffer, not to the take. Nobody reads the new one yet, and
    // HandleFinishedJobs leaves the count alone for jobs that read the old one.
    take.readers = 0;
    if (current) m_capacity = room;
}

// Receives a block in slot 1 of a message, appends it and gives it back to the pool. Objects of
// another class are ignored.
void EditorSamplerPanel::TakeRecordedBlock(VMessaging::Message& message)
{
    VFoundation::VObject* object = message.GetMessageValue(1).ValueAsMutableObject();
    if (!object || !object->IsKindOfClass(SampleBlock::TheClass())) return;
    // This reference has to exist before the message's slot is cleared, or the block could be
    // freed before its samples are copied.
    VObjectRef<SampleBlock> block(static_cast<SampleBlock*>(object));
    // The message lets go of it: once copied the pool holds the only reference.
    message.SetMessageValue(1, VFoundation::VValue(0));
    RecordDataToCurrentTake(block.get());
    if (m_memory) m_memory->ReturnObjectToPool(block);
}

// Ends the current take at endFrame, with a fade if more was recorded, and sends it to be saved.
// An endFrame of 0 means that the same take starts over and nothing is saved.
void EditorSamplerPanel::StopTake(unsigned index, unsigned endFrame)
{
    if (index >= m_takes.size() || m_currentTake < 0 || static_cast<size_t>(m_currentTake) >= m_takes.size()) return;
    // The fade and a restart at frame 0 write frames a growth may be reading.
    SettleGrowth();
    EditorTake& take = m_takes[static_cast<size_t>(m_currentTake)];
    if (!take.buffer) return;
    // The fade and the new length change the buffer, so a save still reading it must be separated
    // first. A restart needs no copy here: the next block finds 0 recorded frames in a longer
    // buffer, and RecordDataToCurrentTake detaches the take then.
    if (endFrame > 0) DetachSavedTake(take);
    if (endFrame == 0)
    {
        // The buffer and its old samples stay; the next blocks overwrite them from the first
        // frame.
        m_framesRecorded = 0;
        UpdateWaveDisplay(true, true);
        return;
    }
    unsigned length = endFrame;
    if (m_framesRecorded > endFrame)
    {
        // The fade lies after endFrame and is limited to frames that were recorded. With 10000
        // recorded and a stop at 9000, a fade of 256 gives a length of 9256, and a fade of 2000 is
        // cut to 1000 and gives 10000.
        const unsigned fade =
            std::min(m_sampler ? m_sampler->GetNumFadeOutFrames() : 0u, m_framesRecorded - endFrame);
        if (fade > 0) take.buffer->FadeOutSampleFramesSCurve(VRange(endFrame, fade));
        length = endFrame + fade;
    }
    take.buffer->SetLengthInSampleFrames(length, true);
    // Read back from the buffer, so markers and region follow the length it has and not the one
    // asked for.
    const int64_t frames = take.buffer->GetLengthInSampleFrames();
    AudioFileMarkers markers;
    markers.Initialize(static_cast<uint32_t>(std::min<int64_t>(take.region.location, frames)), static_cast<uint32_t>(frames));
    m_displayFile->SetFileMarkers(markers);
    if (RegionFits(take.region.location, frames - take.region.location, frames))
        take.region.length = frames - take.region.location;
    // Queued after fade, length and region are settled, because the job takes its range and its
    // sample pointers from the take at this moment.
    DoSendTakeToPadAutoExport(m_currentTake);
    UpdateWaveDisplay(true, true);
}

// --- the display

void EditorSamplerPanel::ShowSelectedTake()
{
    if (m_takes.empty()) return;
    // The newest take is the one shown. StartTake calls this right after adding it.
    const EditorTake& take = m_takes.back();
    // Setting a buffer examines its frames, which costs little here because a new take has just
    // kGrowthFrames of them. Later exchanges of a long buffer go through Swap.
    m_displayFile->SetAudioBuffer(take.buffer);
    AudioFileMarkers markers;
    markers.Initialize(static_cast<uint32_t>(take.region.location),
                       static_cast<uint32_t>(take.region.location + take.region.length));
    m_displayFile->SetFileMarkers(markers);
    if (m_waveDisplay)
    {
        m_waveDisplay->SetAudioFile(m_displayFile);
        m_waveDisplay->SetSamplingMode(true);
    }
    UpdateWaveDisplay(true, true);
}

void EditorSamplerPanel::UpdateWaveDisplay(bool buildZeroCrossings, bool)
{
    // A full update shows everything a pending refresh would have shown, so the pending one is
    // dropped.
    m_refreshPending = false;
    if (!m_waveDisplay) return;
    if (m_displayFile)
    {
        const AudioFileMarkers& markers = m_displayFile->GetFileMarkers();
        m_waveDisplay->SetStartMarkerPosition(markers.GetStartSample(), true);
        m_waveDisplay->SetEndMarkerPosition(markers.GetEndSample(), true);
        m_waveDisplay->ShowStartAndEndMarkers(true);
        // The search map depends on the samples, so it is rebuilt when a take starts or stops.
        // RefreshGrowingTake leaves it out and redraws without that work.
        if (buildZeroCrossings) m_waveDisplay->BuildZeroCrossingSearchMap();
    }
    else
        m_waveDisplay->ShowStartAndEndMarkers(false);
    m_waveDisplay->UpdateDisplay(static_cast<bool>(m_displayFile));
}

// Redraws a take while it is being recorded, once more than kRefreshMs have passed since the first
// block not yet shown. Many blocks arriving within that time therefore cost one redraw, and
// without new audio there is none.
void EditorSamplerPanel::RefreshGrowingTake()
{
    if (!m_waveDisplay || !m_refreshPending || NowMs() - m_refreshSince <= kRefreshMs) return;
    const AudioFileMarkers& markers = m_displayFile->GetFileMarkers();
    m_waveDisplay->SetStartMarkerPosition(markers.GetStartSample(), true);
    m_waveDisplay->SetEndMarkerPosition(markers.GetEndSample(), true);
    m_waveDisplay->ShowStartAndEndMarkers(true);
    m_refreshPending = false;
    m_waveDisplay->UpdateDisplay(true);
    m_waveDisplay->DoResetZoom();
    ++m_displayRefreshes;
}

// --- saving

SString EditorSamplerPanel::GetRecordPath()
{
    // The folder is looked up once and then kept: first the stored option, then the temporary
    // samples folder. The fallback is not written to the options.
    if (m_recordPath.IsEmpty())
    {
        m_recordPath = VString(Options::ReadString(SString(OK::kOptionKeySamplerRecordPath), SString()));
        if (m_recordPath.IsEmpty()) m_recordPath = VString(Paths::GetTempSamplesPath());
    }
    return SString(m_recordPath);
}

void EditorSamplerPanel::UpdateRecordPath(const SString& path)
{
    std::error_code error;
    // Accepts a folder or a file in it: an existing folder is used as it is, anything else gives
    // its parent, so /audio/Take 1.wav becomes /audio. A folder that does not exist yet also
    // counts as a file and gives its parent. The error_code form of is_directory reports trouble
    // as false instead of throwing.
    const std::string folder =
        fs::is_directory(path.StdString(), error) ? path.StdString() : fs::path(path.StdString()).parent_path().string();
    Options::WriteString(SString(OK::kOptionKeySamplerRecordPath), SString(folder.c_str()));
    m_recordPath = VString(SString(folder.c_str()));
}

// Copies a range of a take into a new buffer. A planar 32-bit float take without padding is copied
// channel by channel from the range alone; other layouts are copied whole and then cropped. On
// failure out is left empty.
bool EditorSamplerPanel::CreateCopyOfTake(VObjectRef<VAudioBuffer>& out, unsigned index, const VRange& range,
                                          bool interleaved) const
{
    out.reset();
    if (index >= m_takes.size() || !m_takes[index].buffer) return false;
    const VAudioBuffer& take = *m_takes[index].buffer;
    VObjectRef<VAudioBuffer> copy = VFoundation::MakeRef<VAudioBuffer>();
    if (!take.IsInterleaved() && take.GetFormat() == VAudioBuffer::kAudioFormatFloat && take.GetBitDepth() == 32 &&
        take.GetPaddingFrames() == 0)
    {
        // Only the range, read in place: packing the take first would copy
        // all of it, and would move the block a growth may be reading.
        if (range.location < 0 || range.length <= 0 ||
            int64_t(range.location) + range.length > int64_t(take.GetLengthInSampleFrames()))
            return false;
        if (!copy->Init(VAudioBuffer::kAudioFormatFloat, take.GetChannelCount(), static_cast<unsigned>(range.length),
                        take.GetSampleRate(), 32, false, 0, false))
            return false;
        for (unsigned c = 0; c < take.GetChannelCount(); ++c)
        {
            const float* from = take.ChanDataAsFloat32s(c);
            float* to = copy->MutableChanDataAsFloat32s(c);
            if (!from || !to) return false;
            std::memcpy(to, from + range.location, size_t(range.length) * sizeof(float));
        }
        // Done after the copy, which needs each channel as one continuous run.
        if (interleaved) copy->SetInterleaved(true);
        out = copy;
        return true;
    }
    if (!copy->Init(VAudioBuffer::kAudioFormatFloat, take.GetChannelCount(), take.GetLengthInSampleFrames(),
                    take.GetSampleRate(), 32, false, 0, true))
        return false;
    *copy = take;
    if (!copy->CropSampleFramesToRange(range)) return false;
    if (interleaved) copy->SetInterleaved(true);
    out = copy;
    return true;
}

// Writes the samples as a 24-bit integer file and describes any failure in error. It shows no
// dialog, because SaveBody calls it on the job's thread.
bool EditorSamplerPanel::WriteTakeFile(const VObjectRef<VAudioBuffer>& samples, const SString& path, SString& error)
{
    if (path.IsEmpty())
    {
        error = SString(kEmptyPathText);
        return false;
    }
    // Also catches an empty reference: a take that could not be copied for the automatic save
    // arrives here without samples and ends with this text.
    if (!samples || samples->GetLengthInSampleFrames() == 0)
    {
        error = SString(kEmptyTakeText);
        return false;
    }
    VObjectRef<VAudio::VSound> sound = VFoundation::MakeRef<VAudio::VSound>();
    sound->SetAudioBuffer(samples);
    if (!sound->SaveToFile(path, VAudioBuffer::kAudioFormatInt, 24))
    {
        error = SString(("Failed to write take file " + path.StdString()).c_str());
        return false;
    }
    return true;
}

// Saves one take on the calling thread, either its region or the whole buffer. With reload the
// file is read back into file; without it file stays empty even on success. Failures go to
// errorText, to an alert, or to both, as the caller asks.
bool EditorSamplerPanel::SaveTakeToRecordPath(unsigned index, bool crop, const SString& path, bool reload,
                                              VObjectRef<AudioFile>& file, SString* errorText, bool showAlerts)
{
    file.reset();
    const auto fail = [&](const SString& text) {
        if (errorText) *errorText = text;
        if (showAlerts) VCtrl::FileDialog::AlertBox(this, text.CString());
        return false;
    };
    if (path.IsEmpty()) return fail(SString(kEmptyPathText));
    if (index >= m_takes.size() || !m_takes[index].buffer) return fail(SString(kEmptyTakeText));
    AudioFileManager* manager = m_delegate ? m_delegate->GetAudioFileManager() : nullptr;
    if (!manager) return fail(SString("Program error: no audio file manager"));
    const EditorTake& take = m_takes[index];
    VObjectRef<VAudioBuffer> copy;
    const VRange whole(0, static_cast<int32_t>(take.buffer->GetLengthInSampleFrames()));
    if (!CreateCopyOfTake(copy, index, crop ? take.region : whole, true))
        return fail(SString("Program error: null buffer after creating copy"));
    // The folder is remembered before the write, so the next dialog opens there even if writing
    // fails.
    UpdateRecordPath(path);
    SString error;
    if (!WriteTakeFile(copy, path, error)) return fail(error);
    if (!reload) return true;
    manager->ResetModificationDateForFile(path);
    file = manager->LoadSampleReplacing(path);
    if (!file) return fail(SString("Failed to reload sample after save"));
    return true;
}

void EditorSamplerPanel::StartServer()
{
    // Started on first use, by an automatic save or by a growth handing back its memory, and used
    // for both from then on.
    if (m_jobServer) return;
    m_jobServer = VFoundation::MakeRef<VFoundation::VJobServer>(kServerName, kServerQueue, 1);
    m_jobServer->SetPriority(static_cast<VFoundation::VThread::ePriority>(2));
    m_jobServer->StartServer();
}

// Queues the automatic save of a take. Range, target, name and folder are gathered here on the
// editor's thread; SaveBody does the slow work on the server's thread, and HandleFinishedJobs
// later runs onCompleted or onFailed back on the editor's side.
void EditorSamplerPanel::DoSendTakeToPadAutoExport(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_takes.size() || !m_takes[static_cast<size_t>(index)].buffer)
        return;
    const EditorTake& take = m_takes[static_cast<size_t>(index)];
    // Everything the job needs, fixed now: the editor goes on appending to and
    // drawing the takes while the job runs.
    AutoSaveData data;
    data.takeIndex = index;
    data.crop = Options::ReadBoolean(SString(OK::kOptionKeySamplerLastAutoCrop), true);
    const VRange whole(0, static_cast<int32_t>(take.buffer->GetLengthInSampleFrames()));
    data.savedRange = data.crop ? take.region : whole;
    const VAudioBuffer& buffer = *take.buffer;
    const VRange& saved = data.savedRange;
    if (!buffer.IsInterleaved() && buffer.GetFormat() == VAudioBuffer::kAudioFormatFloat && buffer.GetBitDepth() == 32 &&
        buffer.GetPaddingFrames() == 0 && saved.location >= 0 && saved.length > 0 &&
        int64_t(saved.location) + saved.length <= int64_t(buffer.GetLengthInSampleFrames()))
    {
        // Read in place on the job's thread: copying minutes of audio here
        // would stall the tick. The take stays as it is until the completion.
        data.source = take.buffer;
        for (unsigned c = 0; c < buffer.GetChannelCount(); ++c) data.from.push_back(buffer.ChanDataAsFloat32s(c));
        data.rate = buffer.GetSampleRate();
        // Marks the buffer as being read. While the count is above zero, code that would rewrite
        // its frames calls DetachSavedTake first; the count is taken back in HandleFinishedJobs.
        ++m_takes[static_cast<size_t>(index)].readers;
    }
    else if (!CreateCopyOfTake(data.samples, static_cast<unsigned>(index), data.savedRange, false))
        data.samples.reset();
    // Expressed in frames of the saved file. For a take region at 400 with length 2000, a cropped
    // file starts at the region, giving (0, 2000), and an uncropped one keeps (400, 2000).
    data.region = data.crop ? VRange(0, take.region.length) : take.region;
    // The target is read now, so the take goes to the place that was set when it ended, even if
    // the setting changes before the save is done.
    if (Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr; torva && torva->GetSamplerDelegate())
        data.target = torva->GetSamplerDelegate()->GetAutoSamplerTarget();
    else if (m_sampler)
        data.target = m_sampler->GetAutoSamplerTarget();
    std::string padName;
    if (m_delegate)
        if (VObjectRef<Pad> pad = m_delegate->GetPad(static_cast<int>(data.target.engine), static_cast<int>(data.target.pad)))
            padName = pad->GetName().CString();
    data.name = SamplerFileNames::TakeName(padName, static_cast<int>(data.target.pad), index + 1,
                                           VFoundation::VDate::NowAsString("%H-%M-%S").StdString());
    data.folder = (fs::path(Paths::GetUserLocalDocumentsPath().StdString()) / kCapturesFolder /
                   VFoundation::VDate::NowAsString("%Y-%m-%d").StdString())
                      .string();
    data.onCompleted = [this](AutoSaveData& done) { FollowAction(done); };
    data.onFailed = [this](AutoSaveData& failed) {
        // An empty text means there is nothing to report. It is cleared after the alert, so the
        // same failure is not shown twice.
        if (failed.error.IsEmpty()) return;
        VCtrl::FileDialog::AlertBox(
            this, ("Failed to save sampler take\nThe reason for the failure was:\n" + failed.error.StdString()).c_str());
        failed.error = SString();
    };
    // Remembered so that the completion can check that the decoded file comes from the manager it
    // is about to be put into.
    data.reader = m_delegate ? m_delegate->GetAudioFileManager() : nullptr;
    auto job = VFoundation::MakeRef<SaveJob>(this, [](AutoSaveData& d, std::atomic<float>& p, std::atomic<bool>& a) {
        return SaveBody(d, p, a);
    });
    job->data = std::move(data);
    StartServer();
    // data has been moved into the job, so the source is looked up there. A job the server refused
    // does not come back through HandleFinishedJobs, and its mark on the buffer has to be removed
    // here.
    if (!m_jobServer->AddJobBlocking(job, true) && job->data.source)
    {
        EditorTake& pinned = m_takes[static_cast<size_t>(index)];
        if (pinned.buffer.get() == job->data.source.get() && pinned.readers) --pinned.readers;
    }
}

bool EditorSamplerPanel::CopyReadFrames(AutoSaveData& data)
{
    // Without a source the samples were already copied on the editor's thread, or that copy failed
    // and WriteTakeFile will report it.
    if (!data.source || data.from.empty()) return true;
    const VRange& range = data.savedRange;
    try
    {
        VObjectRef<VAudioBuffer> copy = VFoundation::MakeRef<VAudioBuffer>();
        if (!copy->Init(VAudioBuffer::kAudioFormatFloat, static_cast<unsigned>(data.from.size()),
                        static_cast<unsigned>(range.length), data.rate, 32, false, 0, false))
            return false;
        for (unsigned c = 0; c < data.from.size(); ++c)
        {
            float* to = copy->MutableChanDataAsFloat32s(c);
            if (!to || !data.from[c]) return false;
            // Both runs hold one channel, so the range's location is an offset in frames. A range
            // of (400, 2000) copies frames 400 to 2399 to the start of the new buffer.
            std::memcpy(to, data.from[c] + range.location, size_t(range.length) * sizeof(float));
        }
        data.samples = copy;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// The whole save, run on the server's thread: copy the frames, create the folder, pick a free
// name, bring the level down if needed, write, and decode the file again. It works on data alone
// and leaves panel and cache to HandleFinishedJobs.
bool EditorSamplerPanel::SaveBody(AutoSaveData& data, std::atomic<float>& progress, std::atomic<bool>& abort)
{
    if (!CopyReadFrames(data))
    {
        data.error = SString("Program error: null buffer after creating copy");
        return false;
    }
    if (!Paths::ConstructFolderAsRequired(SString(data.folder.c_str())))
    {
        data.error = SString(("Failed to create the folder " + data.folder).c_str());
        return false;
    }
    data.path = SamplerFileNames::FindFreeSampleFilename(SString(data.folder.c_str()), SString(data.name.c_str()));
    // The file name is made from the pad's name among other things, so the finished path must
    // still lie directly in the chosen folder before anything is written. An empty path is passed
    // on to WriteTakeFile, which has a text for it.
    if (!data.path.IsEmpty() && !SamplerFileNames::LiesDirectlyIn(data.path.StdString(), data.folder))
    {
        data.error = SString("Program error: the take's path leaves its folder");
        return false;
    }
    if (data.samples)
    {
        const float peak = data.samples->GetPeakSample();
        // An integer file cannot hold samples beyond full scale. A peak of 1.25 gives a scale of
        // 0.998 / 1.25 = 0.7984 and brings that peak to 0.998; a take that peaks at 1.0 or below
        // is left alone. The factor is kept so that the take in the editor can be scaled to match.
        if (peak > 1.0f)
        {
            data.scale = 0.998 / peak;
            data.samples->ScaleSampleFramesInRange(VRange(0, static_cast<int32_t>(data.samples->GetLengthInSampleFrames())),
                                                   data.scale);
        }
        data.samples->SetInterleaved(true);
    }
    if (!WriteTakeFile(data.samples, data.path, data.error)) return false;
    // Let go here, not with the job on the editor thread: handing back
    // hundreds of megabytes takes the system tens of milliseconds.
    data.samples.reset();
    // Decoding minutes of 24-bit audio would stall the tick that hands the
    // save on. A failed read leaves `read` empty: the completion says so.
    if (data.reader)
    {
        std::string ignored;
        data.read = data.reader->ReadSample(data.path, progress, abort, ignored);
    }
    return true;
}

void EditorSamplerPanel::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    StoreFinishedJob(job);
}

// Aborted jobs are stored as well, because the take's reader count and the reference to its buffer
// are given back in HandleFinishedJobs.
void EditorSamplerPanel::JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    StoreFinishedJob(job);
}

void EditorSamplerPanel::StoreFinishedJob(VFoundation::VJob* job)
{
    // Jobs of any other type are passed over; only saves have something to finish in the editor.
    auto* save = dynamic_cast<SaveJob*>(job);
    if (!save) return;
    std::lock_guard<std::mutex> hold(m_jobLock);
    // The stored reference keeps the job and its data alive until the editor gets to it.
    m_finishedJobs.emplace_back(save);
}

// Finishes the saves the server is done with: releases each take, applies the level change, puts
// the decoded file into the cache and runs the follow action or the failure message.
void EditorSamplerPanel::HandleFinishedJobs()
{
    std::vector<VObjectRef<SaveJob>> finished;
    {
        std::lock_guard<std::mutex> hold(m_jobLock);
        // The list is swapped out under the lock and worked through without it, so the server can
        // store further jobs while a callback loads a file or shows an alert.
        finished.swap(m_finishedJobs);
    }
    for (const VObjectRef<SaveJob>& job : finished)
    {
        AutoSaveData& data = job->data;
        // The job has read what it read: the take is the editor's again.
        if (data.source && data.takeIndex >= 0 && static_cast<size_t>(data.takeIndex) < m_takes.size())
        {
            EditorTake& read = m_takes[static_cast<size_t>(data.takeIndex)];
            // The count drops only if the take still has the buffer this job read. Suppose the
            // take got a new buffer and a second save is reading that one: its count of 1 must
            // survive the end of the first job.
            if (read.buffer.get() == data.source.get() && read.readers) --read.readers;
        }
        data.source.reset();
        // These point into the buffer whose reference was just given up, so they must not be used
        // after it.
        data.from.clear();
        if (job->WasCompletedSuccessfully())
        {
            // The take keeps the scaled samples, as the file does.
            if (data.scale != 1.0 && static_cast<size_t>(data.takeIndex) < m_takes.size())
            {
                // Scaling writes every frame: a growth reading them ends first.
                if (m_growth && m_growth->source.get() == m_takes[static_cast<size_t>(data.takeIndex)].buffer.get()) SettleGrowth();
                // Another save may still be reading this take, and scaling in place would change
                // the audio under it. The buffer is looked up again below because detaching
                // replaces it.
                DetachSavedTake(m_takes[static_cast<size_t>(data.takeIndex)]);
                if (const auto& buffer = m_takes[static_cast<size_t>(data.takeIndex)].buffer)
                    buffer->ScaleSampleFramesInRange(VRange(0, static_cast<int32_t>(buffer->GetLengthInSampleFrames())),
                                                     data.scale);
            }
            UpdateRecordPath(data.path);
            // Read on the job's thread; the cache is the editor thread's to
            // change, so the file enters it here.
            AudioFileManager* manager = m_delegate ? m_delegate->GetAudioFileManager() : nullptr;
            if (manager && data.read && manager == data.reader)
            {
                manager->ResetModificationDateForFile(data.path);
                data.file = manager->LoadSampleReplacing(data.read);
            }
            data.read.reset();
            // Reached when the file could not be decoded, when the manager is not the one that
            // read it, or when the cache did not take it. The file is written all the same, but
            // without a loaded sample there is nothing to assign.
            if (!data.file)
            {
                data.error = SString("Failed to reload sample after save");
                if (data.onFailed) data.onFailed(data);
                continue;
            }
            if (data.onCompleted) data.onCompleted(data);
        }
        else if (data.onFailed)
            data.onFailed(data);
    }
}

void EditorSamplerPanel::PostToSynth(uint32_t type)
{
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->PostAllocatableMessageToSynth(type, {}, {}, MainMessage::TheClass());
}

// Decides what happens to a saved take by the sampler's mode: nothing more, hand it to slicing, or
// put it on a layer. In the last case the target then moves on and the sampler is armed again if
// there is a next place.
void EditorSamplerPanel::FollowAction(AutoSaveData& data)
{
    if (!m_delegate || !m_sampler) return;
    const ISamplerEditorDelegate::AutoSamplerMode mode = m_sampler->GetAutoSamplerMode();
    const int engine = static_cast<int>(data.target.engine);
    const int pad = static_cast<int>(data.target.pad);
    int layer = static_cast<int>(data.target.layer);
    if (mode == ISamplerEditorDelegate::NoAutoAllocation)
    {
        if (m_waveDisplay)
        {
            m_waveDisplay->SetAudioFile(VObjectRef<AudioFile>());
            m_waveDisplay->UpdateDisplay(true);
            m_waveDisplay->DoZoomToStartAndEndMarkers();
        }
        return;
    }
    AllocationManager* allocation = m_allocation ? m_allocation : m_delegate->GetAllocationManager();
    if (mode == ISamplerEditorDelegate::Slice)
    {
        // Slicing loads the saved file by its path and sets no further target, so the sampler is
        // disarmed and the function ends here.
        PostToSynth(MT::e_samplerSetNotArmed);
        if (allocation)
            allocation->DoLoadFile(VString(data.path), engine, pad, layer,
                                   m_delegate->GetCurrentPatternOfCurrentEngineIndex(), false, true, false, false);
        m_delegate->GetMessagePort()->PostGlobalMessageToEditor(MT::e_updateBrowserRefresh, {});
        return;
    }
    if (mode == ISamplerEditorDelegate::Single)
    {
        const int e = m_delegate->GetCurrentEngineIndex();
        layer = m_delegate->GetLayerSelections(e, m_delegate->GetCurrentPadOfCurrentEngineIndex()).anchor;
    }
    else if (mode == ISamplerEditorDelegate::NextPad)
    {
        // Takes the first layer of the pad without a valid waveform. If all of them are filled,
        // layer 0 stays chosen and receives the take.
        layer = 0;
        for (int l = 0; l < kLayersPerPad; ++l)
        {
            VObjectRef<Layer> existing = m_delegate->GetLayer(engine, pad, l);
            if (!existing || !existing->IsWaveformValid())
            {
                layer = l;
                break;
            }
        }
    }
    if (data.file && allocation)
    {
        // The undo entry is made before the assignment, while the layer still holds its former
        // contents.
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreateLayerUndo(SString("Loaded take from sampler"), engine, pad, layer);
        AudioFileMarkers markers;
        markers.Initialize(static_cast<uint32_t>(data.region.location),
                           static_cast<uint32_t>(data.region.location + data.region.length));
        // The page's own entry above is the gesture's one: the allocation
        // manager records none of its own, so one undo takes the take back.
        allocation->DoAllocateAudioFile(data.file, markers, engine, pad, layer, false, false, false, true);
    }
    bool next = false;
    ISamplerEditorDelegate::Target target{data.target.engine, static_cast<uint32_t>(pad), static_cast<uint32_t>(layer)};
    switch (mode)
    {
    case ISamplerEditorDelegate::NextLayer:
        // On the last layer next is false and the target is not sent, so the index one past the
        // end does not reach the sampler.
        next = layer + 1 < kLayersPerPad;
        target.layer = static_cast<uint32_t>(layer + 1);
        break;
    case ISamplerEditorDelegate::NextPad:
        next = pad + 1 < kPads;
        target.pad = static_cast<uint32_t>(pad + 1);
        break;
    case ISamplerEditorDelegate::NextLayerAndPad:
        // Fills a pad's layers before going on. If kLayersPerPad were 8, layer 6 of pad 3 would
        // lead to layer 7, and layer 7 to layer 0 of pad 4. After the last layer of the last pad
        // the sequence ends.
        if (layer + 1 < kLayersPerPad)
        {
            next = true;
            target.layer = static_cast<uint32_t>(layer + 1);
        }
        else
        {
            next = pad + 1 < kPads;
            target.pad = static_cast<uint32_t>(pad + 1);
            target.layer = 0;
        }
        break;
    default: break;
    }
    // The new target is set before arming, because the save of the next take asks the sampler for
    // it. A manual stop ends the sequence even if another place is free.
    if (next && !m_manualStop)
    {
        m_sampler->SetAutoSamplerTarget(target);
        PostToSynth(MT::e_samplerSetArmed);
    }
    else
        PostToSynth(MT::e_samplerSetNotArmed);
    m_delegate->GetMessagePort()->PostGlobalMessageToEditor(MT::e_updateBrowserRefresh, {});
}

// --- bulk export and assign

void EditorSamplerPanel::DoSaveAllTakes() { StartBulk(Bulk::kSave); }
void EditorSamplerPanel::DoSendAllTakesToFreePads() { StartBulk(Bulk::kFreePads); }
void EditorSamplerPanel::DoSendAllTakesToFreeLayersOnCurrentPad() { StartBulk(Bulk::kFreeLayersOnCurrentPad); }
void EditorSamplerPanel::DoSendAllTakesToFreeLayersOnFreePads() { StartBulk(Bulk::kFreeLayersOnFreePads); }

bool EditorSamplerPanel::IsUsablePad(int engine, int pad) const
{
    VObjectRef<Pad> found = m_delegate ? m_delegate->GetPad(engine, pad) : VObjectRef<Pad>();
    // Bulk assignment to free pads takes only pads that exist, are empty and are not locked.
    return found && found->IsPadEmpty() && !found->IsObjectLocked();
}

namespace {

// A slot no layer was made for yet is free too: the assignment makes one
// there, and a question that left them out would promise fewer takes than
// are then assigned (none on a fresh pad).
bool IsFreeLayer(const VObjectRef<Layer>& layer) { return !layer || (!layer->IsObjectLocked() && !layer->IsWaveformValid()); }

} // namespace

// Counts how many takes the chosen operation can place. It must follow the same rules as RunBulk
// and AllocateTakesToFreeLayersOnPad, or the number shown in the question would differ from what
// is then assigned.
int EditorSamplerPanel::CountFreePlaces(Bulk operation) const
{
    if (!m_delegate) return 0;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const auto freeLayers = [&](int pad) {
        int count = 0;
        for (int l = 0; l < kLayersPerPad; ++l) count += IsFreeLayer(m_delegate->GetLayer(engine, pad, l)) ? 1 : 0;
        return count;
    };
    int places = 0;
    switch (operation)
    {
    case Bulk::kSave: return 0;
    case Bulk::kFreePads:
        for (int p = 0; p < kPads; ++p) places += IsUsablePad(engine, p) ? 1 : 0;
        return places;
    case Bulk::kFreeLayersOnCurrentPad:
    {
        const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
        VObjectRef<Pad> current = m_delegate->GetPad(engine, pad);
        // The current pad may already hold layers; it only must not be locked. The other two
        // operations want pads that are wholly empty.
        return current && !current->IsObjectLocked() ? freeLayers(pad) : 0;
    }
    case Bulk::kFreeLayersOnFreePads:
        for (int p = 0; p < kPads; ++p) places += IsUsablePad(engine, p) ? freeLayers(p) : 0;
        return places;
    }
    return 0;
}

// First step of a bulk operation, which goes from here to ChooseBulkFolder and then RunBulk, each
// called from the previous dialog's answer. A plain save has no question, since it needs no
// places.
void EditorSamplerPanel::StartBulk(Bulk operation)
{
    // Nothing to export: no dialogs for nothing.
    if (!m_delegate || m_takes.empty()) return;
    const char* question = operation == Bulk::kFreePads               ? kTooFewPadsText
                           : operation == Bulk::kFreeLayersOnCurrentPad ? kTooFewLayersText
                           : operation == Bulk::kFreeLayersOnFreePads   ? kTooFewLayersOrPadsText
                                                                        : nullptr;
    if (question)
    {
        const int places = CountFreePlaces(operation);
        // With 10 takes and 6 places the user is asked whether to go on. After a yes the first 6
        // are assigned and the other 4 are still exported as files.
        if (places < static_cast<int>(m_takes.size()))
        {
            VCtrl::FileDialog::DialogYesNo(this, SString::WithFormat<512>(question, places).CString(),
                                           [this, operation](int answer) {
                                               if (answer == VCtrl::FileDialog::kYes) ChooseBulkFolder(operation);
                                           });
            return;
        }
    }
    ChooseBulkFolder(operation);
}

void EditorSamplerPanel::ChooseBulkFolder(Bulk operation)
{
    VCtrl::FileDialog::RunChooseDirectoryDialog(this, SString(kExportFolderTitle), GetRecordPath(),
                                                SString(kExportFolderMessage), SString(), true,
                                                [this, operation](bool confirmed, const SString& folder) {
                                                    if (confirmed && !folder.IsEmpty()) RunBulk(operation, folder);
                                                });
}

// Exports every take to the folder and, depending on the operation, assigns as many as find a
// place. The first failure ends the run, after the method that failed has shown its message; files
// and assignments made before it remain.
void EditorSamplerPanel::RunBulk(Bulk operation, const SString& folder)
{
    if (!m_delegate) return;
    UpdateRecordPath(folder);
    const int engine = m_delegate->GetCurrentEngineIndex();
    // One entry for the whole gesture, taken before anything changes: the
    // assignments below record none of their own.
    if (operation != Bulk::kSave)
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreateEngineUndo(SString(kBulkUndoText), engine);
    // Index of the first take not yet dealt with. The branches below advance it as they assign,
    // and the last loop goes on from wherever they stopped.
    unsigned next = 0;
    switch (operation)
    {
    case Bulk::kSave: break;
    case Bulk::kFreePads:
    {
        // The model shows an assignment only once the audio side took it:
        // the scan goes on after the last pad used.
        int pad = 0;
        for (; next < m_takes.size(); ++next)
        {
            while (pad < kPads && !IsUsablePad(engine, pad)) ++pad;
            if (pad >= kPads) break;
            const bool crop = Options::ReadBoolean(SString(OK::kOptionKeySamplerLastAutoCrop), true);
            SString path;
            if (!ExportTake(next, folder, crop, path) || !AssignExportedTake(next, path, crop, pad, 0)) return;
            // Moves past the pad just used, because IsUsablePad may still report it as empty. With
            // pads 0 and 2 free, take 0 goes to pad 0 and take 1 to pad 2.
            ++pad;
        }
        break;
    }
    case Bulk::kFreeLayersOnCurrentPad:
        if (!AllocateTakesToFreeLayersOnPad(next, static_cast<unsigned>(m_delegate->GetCurrentPadOfCurrentEngineIndex()),
                                            folder))
            return;
        break;
    case Bulk::kFreeLayersOnFreePads:
        for (int pad = 0; pad < kPads && next < m_takes.size(); ++pad)
            if (IsUsablePad(engine, pad) && !AllocateTakesToFreeLayersOnPad(next, static_cast<unsigned>(pad), folder))
                return;
        break;
    }
    // Takes without a place are exported all the same. For a plain save next is still 0, so this
    // loop handles the whole list.
    for (; next < m_takes.size(); ++next)
    {
        SString path;
        if (!ExportTake(next, folder, Options::ReadBoolean(SString(OK::kOptionKeySamplerLastAutoCrop), true), path))
            return;
    }
}

// Fills the pad's free layers with takes from nextTake on, and advances it for the caller after
// each one placed. False means the whole run must stop; a locked pad returns true, so the caller
// can go on.
bool EditorSamplerPanel::AllocateTakesToFreeLayersOnPad(unsigned& nextTake, unsigned pad, const SString& folder)
{
    if (!m_delegate) return false;
    const int engine = m_delegate->GetCurrentEngineIndex();
    VObjectRef<Pad> found = m_delegate->GetPad(engine, static_cast<int>(pad));
    if (!found || !m_delegate->GetAudioFileManager() || !(m_allocation ? m_allocation : m_delegate->GetAllocationManager()))
        return false;
    if (found->IsObjectLocked()) return true;
    for (int l = 0; l < kLayersPerPad && nextTake < m_takes.size(); ++l)
    {
        VObjectRef<Layer> layer = m_delegate->GetLayer(engine, static_cast<int>(pad), l);
        // The same rule as IsFreeLayer: a slot without a layer counts as free.
        if (layer && (layer->IsObjectLocked() || layer->IsWaveformValid())) continue;
        const bool crop = Options::ReadBoolean(SString(OK::kOptionKeySamplerLastAutoCrop), true);
        SString path;
        if (!ExportTake(nextTake, folder, crop, path) ||
            !AssignExportedTake(nextTake, path, crop, static_cast<int>(pad), l))
            return false;
        ++nextTake;
    }
    return true;
}

// Writes one take under a free name counted from 1, so index 0 becomes Take 1, and returns the
// path for AssignExportedTake. The save's own alert is turned off because the message here also
// names the take.
bool EditorSamplerPanel::ExportTake(unsigned index, const SString& folder, bool crop, SString& path)
{
    path = SamplerFileNames::FindFreeSampleFilename(folder, SString(("Take " + std::to_string(index + 1)).c_str()));
    VObjectRef<AudioFile> none;
    SString error;
    if (SaveTakeToRecordPath(index, crop, path, false, none, &error, false)) return true;
    VCtrl::FileDialog::AlertBox(
        this, SString::WithFormat<2048>(kExportFailedText, static_cast<int>(index + 1), error.CString()).CString());
    return false;
}

bool EditorSamplerPanel::AssignExportedTake(unsigned index, const SString& path, bool crop, int pad, int layer)
{
    AudioFileManager* manager = m_delegate ? m_delegate->GetAudioFileManager() : nullptr;
    AllocationManager* allocation = m_allocation ? m_allocation : m_delegate ? m_delegate->GetAllocationManager() : nullptr;
    // A loader that has been set takes the place of the audio file manager.
    VObjectRef<AudioFile> file = m_exportLoader ? m_exportLoader(path)
                                 : manager      ? manager->LoadSample(path)
                                                : VObjectRef<AudioFile>();
    if (!file || !allocation || index >= m_takes.size())
    {
        VCtrl::FileDialog::AlertBox(this, kExportReloadFailedText);
        return false;
    }
    const VRange region = m_takes[index].region;
    AudioFileMarkers markers;
    // The markers count frames of the exported file, so crop must be the value the export used. A
    // region at 400 with length 2000 becomes 0 to 2000 in a cropped file and 400 to 2400 in a full
    // one.
    if (crop)
        markers.Initialize(0, static_cast<uint32_t>(region.length));
    else
        markers.Initialize(static_cast<uint32_t>(region.location), static_cast<uint32_t>(region.location + region.length));
    allocation->DoAllocateAudioFile(file, markers, m_delegate->GetCurrentEngineIndex(), pad, layer, false, false, false,
                                    true);
    return true;
}
