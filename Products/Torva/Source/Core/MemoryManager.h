#pragma once
// The real-time pools and the release road. The audio thread takes sample
// blocks, song tracks and pattern tracks from lock-free pools the editor tick
// refills, and hands every object it drops to the editor thread in a
// DeallocationMessage (or, when no message or queue room is free, through the
// release ring CleanMemory drains), so it never allocates or frees.

#include "Message.h"
#include "MessagePort.h"
#include "VObjectRingBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class SampleBlock;
class SongTrack;
class Track;

class MemoryManager : public VMessaging::IMessageHandler
{
public:
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    static constexpr int32_t kPatternTrackPoolSize = 70;
    static constexpr int32_t kReleaseRingSize = 2000;
    // What the rings hold at most: sample blocks fill to it while the sampler
    // is in use, and objects handed back are pooled up to it.
    static constexpr int32_t kSampleBlockPoolSize = 8000;
    static constexpr int32_t kSongTrackPoolSize = 200;
    // Refills start below these, which is all a pool is sure to hold after a
    // tick, so the pools start there and idle tops up only to there. The
    // pattern-track pool is topped up every tick.
    static constexpr int32_t kSampleBlockRefillBelow = 2000;
    static constexpr int32_t kSongTrackRefillBelow = 100;
    static constexpr int32_t kDeallocationMessagePoolSize = 256;
    static constexpr unsigned kPatternTrackSteps = 16;

    // Fills the pattern tracks and the first 2,000 sample blocks and 100 song
    // tracks. The port is not owned and may be null (then every hand-back goes
    // through the release ring). The first blocks' frames are left unbacked
    // until BackSampleBlocks: only the sampler writes them. Editor thread.
    explicit MemoryManager(Port* port);

    // Backs every page of the first 2,000 blocks' frames, keeping what they
    // hold, so that the audio thread's first recording finds them backed.
    // Whoever lets the sampler be armed calls it first; a second call does
    // nothing. Any thread but the audio thread.
    void BackSampleBlocks() noexcept;
    // Whether BackSampleBlocks has finished. Any thread.
    bool SampleBlocksBacked() const noexcept { return m_firstFramesBacked.load(std::memory_order_acquire); }

    // Zeroed memory whose pages are all backed at once, in one call rather
    // than a fault at a time as they are first touched: for blocks the audio
    // thread writes all over (it must find them backed) that are made in
    // bulk. Whole pages; bad_alloc when none are to be had. Set-up threads.
    static void* AllocateResident(std::size_t bytes);
    // What AllocateResident gave, with the same size. Any thread but the audio thread.
    static void FreeResident(void* memory, std::size_t bytes) noexcept;
    // Releases what the four rings still hold. Delete the port first: it
    // calls this handler. Editor thread.
    ~MemoryManager() override;
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // Gives the port its pool of DeallocationMessages and makes this the
    // editor-side handler of the class. Set-up, before messages flow.
    void RegisterWithPort();

    // Tops the pools up: sample blocks below 2,000 to 8,000 while the sampler
    // is armed or recording (and backs the first blocks then), else to 2,000; song tracks below 100 to 100;
    // pattern tracks always to 70; step storage always to
    // StepStorage::Promised (trimmed back when well over). Editor thread, once
    // per tick after the editor-side messages.
    void DoPoolAllocation(bool samplerInUse = false);

    // One object from its pool; empty when the pool is empty. Audio thread
    // (and the editor thread for song tracks).
    VFoundation::VObjectRef<SampleBlock> PullSampleBlock() noexcept;
    VFoundation::VObjectRef<SongTrack> PullSongTrack() noexcept;
    VFoundation::VObjectRef<Track> PullPatternTrack() noexcept;

    // Empties the block and puts it back; `block` is empty afterwards unless
    // the pool was full, when the caller keeps it. Audio thread.
    void ReturnSampleBlock(VFoundation::VObjectRef<SampleBlock>& block) noexcept;

    // The hand-back the main object's ReturnVObjectToPool is: `object` is empty
    // afterwards. It travels in a DeallocationMessage; when none is free or the
    // editor queue refuses, into the release ring; only when that is full too
    // is it released here, counted, and the result false. Audio thread (any
    // thread may call it).
    bool ReturnVObjectToPool(VFoundation::VObjectRef<VFoundation::VObject>& object) noexcept;

    // Releases (or pools) the object of a DeallocationMessage. Editor thread.
    void HandleMessage(VMessaging::Message* message) override;
    // Releases (or pools) everything in the release ring. Editor thread, at
    // the start of every tick and once at shut-down.
    void CleanMemory();

    // Counts, read without a lock. Any thread.
    int32_t GetAvailableSampleBlocks() const noexcept;
    int32_t GetAvailableSongTracks() const noexcept;
    int32_t GetAvailablePatternTracks() const noexcept;
    int32_t GetQueuedForRelease() const noexcept;
    // Objects released on the thread that handed them back (every road full).
    uint64_t GetLateReleaseCount() const noexcept { return m_lateReleases.load(std::memory_order_relaxed); }

private:
    template <class T>
    static int32_t Available(const VFoundation::VObjectRingBufferTmpl<T>& ring) noexcept
    {
        return ring.availableCount.load(std::memory_order_relaxed);
    }

    void AllocateSampleBlocks(int32_t upTo);
    void AllocateFirstSampleBlocks();
    void AllocateSongTracks();
    void AllocatePatternTracks();
    // The editor-side rule: sample blocks and song tracks go back to their
    // pools (or are released when full), everything else is released.
    void ReleaseOrPool(VFoundation::VObjectRef<VFoundation::VObject>& object);

    Port* m_port;
    // The first fill's frames: kept for BackSampleBlocks even when every
    // block that shares them has gone.
    std::shared_ptr<float> m_firstFrames;
    std::atomic<bool> m_firstFramesBacked{false};
    VFoundation::VObjectRingBufferTmpl<Track> m_patternTracks;
    VFoundation::VObjectRingBufferTmpl<VFoundation::VObject> m_releaseRing;
    VFoundation::VObjectRingBufferTmpl<SampleBlock> m_sampleBlocks;
    VFoundation::VObjectRingBufferTmpl<SongTrack> m_songTracks;
    std::atomic<uint64_t> m_lateReleases{0};
};
