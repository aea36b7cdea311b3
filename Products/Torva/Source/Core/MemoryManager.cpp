#include "MemoryManager.h"

#include "DeallocationMessage.h"
#include "IMemoryManagerDelegate.h"
#include "Layer.h"
#include "SampleBlock.h"
#include "SongTrack.h"
#include "StepStorage.h"
#include "Track.h"

#include <sys/mman.h>
#include <unistd.h>

// The leak checker scans the heap, not pages mapped here: the objects kept in
// them hold heap buffers, so it is told to look inside.
#if defined(__SANITIZE_ADDRESS__)
#define TORVA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVA_LEAK_CHECKED 1
#endif
#endif
#ifdef TORVA_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include <memory>
#include <new>

using VFoundation::MakeRef;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VObjectRefCast;

void IMemoryManagerDelegate::DeleteLayer(VObjectRef<Layer>& layer) noexcept
{
    if (layer) ReturnObjectToPool(layer);
    layer.reset();
}

namespace {

std::size_t PageSize() noexcept
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t WholePages(std::size_t bytes) noexcept
{
    const std::size_t page = PageSize();
    return (bytes + page - 1) / page * page;
}

// Zeroed whole pages, backed at once or as they are first written.
void* MapZeroed(std::size_t bytes, bool backed)
{
    const std::size_t size = WholePages(bytes == 0 ? 1 : bytes);
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (backed ? MAP_POPULATE : 0);
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
#ifdef TORVA_LEAK_CHECKED
    __lsan_register_root_region(memory, size);
#endif
    return memory;
}

constexpr size_t kFirstBlockFloats = size_t{SampleBlock::kDefaultFrames} * SampleBlock::kDefaultChannels;
constexpr size_t kFirstFramesBytes = kFirstBlockFloats * sizeof(float) * MemoryManager::kSampleBlockRefillBelow;

} // namespace

void* MemoryManager::AllocateResident(std::size_t bytes)
{
    return MapZeroed(bytes, true);
}

void MemoryManager::FreeResident(void* memory, std::size_t bytes) noexcept
{
    if (!memory) return;
    const std::size_t size = WholePages(bytes == 0 ? 1 : bytes);
#ifdef TORVA_LEAK_CHECKED
    __lsan_unregister_root_region(memory, size);
#endif
    ::munmap(memory, size);
}

MemoryManager::MemoryManager(Port* port) : m_port(port)
{
    m_patternTracks.SetCapacity(kPatternTrackPoolSize);
    m_releaseRing.SetCapacity(kReleaseRingSize);
    // The audio thread pushes its releases here: backed now, not on its first lap.
    m_releaseRing.MakeResident();
    m_sampleBlocks.SetCapacity(kSampleBlockPoolSize);
    m_songTracks.SetCapacity(kSongTrackPoolSize);
    AllocateFirstSampleBlocks();
    AllocateSongTracks();
    AllocatePatternTracks();
}

// The first fill's frames come in one slab, unbacked until the sampler can
// be armed (an instance that never records never pays for them); later
// refills make their own.
void MemoryManager::AllocateFirstSampleBlocks()
{
    m_firstFrames = std::shared_ptr<float>(static_cast<float*>(MapZeroed(kFirstFramesBytes, false)),
                                           [](float* memory) { FreeResident(memory, kFirstFramesBytes); });
    for (size_t i = 0; i < size_t{kSampleBlockRefillBelow}; ++i)
    {
        VObjectRef<SampleBlock> block =
            MakeRef<SampleBlock>(SampleBlock::kDefaultFrames, SampleBlock::kDefaultChannels,
                                 std::shared_ptr<float>(m_firstFrames, m_firstFrames.get() + i * kFirstBlockFloats));
        if (!m_sampleBlocks.PushObject(block)) return;
    }
}

void MemoryManager::BackSampleBlocks() noexcept
{
    if (SampleBlocksBacked() || !m_firstFrames) return;
    auto* const start = reinterpret_cast<unsigned char*>(m_firstFrames.get());
    const std::size_t size = WholePages(kFirstFramesBytes);
    // The kernel backs them as if written, leaving what they hold; before it
    // could, an atomic add of nothing to each page does the same.
    if (::madvise(start, size, MADV_POPULATE_WRITE) != 0)
        for (std::size_t at = 0; at < size; at += PageSize())
            __atomic_fetch_add(reinterpret_cast<int*>(start + at), 0, __ATOMIC_RELAXED);
    m_firstFramesBacked.store(true, std::memory_order_release);
}

// The rings release what they hold as they go.
MemoryManager::~MemoryManager() = default;

void MemoryManager::RegisterWithPort()
{
    if (!m_port) return;
    m_port->RegisterMessageOfType(DeallocationMessage::TheClass(), kDeallocationMessagePoolSize);
    m_port->RegisterHandler(DeallocationMessage::TheClass(), this, m_port->EditorHandlers());
}

void MemoryManager::DoPoolAllocation(bool samplerInUse)
{
    // The roads that arm the sampler back them first; a tick that finds it
    // in use makes sure.
    if (samplerInUse) BackSampleBlocks();
    AllocateSampleBlocks(samplerInUse ? kSampleBlockPoolSize : kSampleBlockRefillBelow);
    AllocateSongTracks();
    AllocatePatternTracks();
    StepStorage::Refill();
}

// Each refill ends at the first push the ring refuses: the ring claims a free
// slot before it stores, so a pool never passes its capacity, and the refused
// object is released here.
void MemoryManager::AllocateSampleBlocks(int32_t upTo)
{
    if (Available(m_sampleBlocks) >= kSampleBlockRefillBelow) return;
    while (Available(m_sampleBlocks) < upTo)
    {
        VObjectRef<SampleBlock> block = MakeRef<SampleBlock>(SampleBlock::kDefaultFrames, SampleBlock::kDefaultChannels);
        if (!m_sampleBlocks.PushObject(block)) return;
    }
}

void MemoryManager::AllocateSongTracks()
{
    if (Available(m_songTracks) >= kSongTrackRefillBelow) return;
    while (Available(m_songTracks) < kSongTrackRefillBelow)
    {
        VObjectRef<SongTrack> track = SongTrack::NewTyped();
        if (!track || !m_songTracks.PushObject(track)) return;
    }
}

void MemoryManager::AllocatePatternTracks()
{
    while (Available(m_patternTracks) < kPatternTrackPoolSize)
    {
        VObjectRef<Track> track = MakeRef<Track>(kPatternTrackSteps);
        if (!m_patternTracks.PushObject(track)) return;
    }
}

VObjectRef<SampleBlock> MemoryManager::PullSampleBlock() noexcept
{
    VObjectRef<SampleBlock> block;
    m_sampleBlocks.PopObject(block);
    return block;
}

VObjectRef<SongTrack> MemoryManager::PullSongTrack() noexcept
{
    VObjectRef<SongTrack> track;
    m_songTracks.PopObject(track);
    return track;
}

VObjectRef<Track> MemoryManager::PullPatternTrack() noexcept
{
    VObjectRef<Track> track;
    m_patternTracks.PopObject(track);
    return track;
}

void MemoryManager::ReturnSampleBlock(VObjectRef<SampleBlock>& block) noexcept
{
    if (!block) return;
    block->Reset();
    m_sampleBlocks.PushObject(block);
}

bool MemoryManager::ReturnVObjectToPool(VObjectRef<VObject>& object) noexcept
{
    if (!object) return true;
    VObjectRef<VMessaging::Message> message;
    if (m_port && m_port->editorMessagingEnabled) message = m_port->GetMessage(DeallocationMessage::TheClass());
    if (message)
    {
        auto* carrier = static_cast<DeallocationMessage*>(message.get());
        carrier->SetObject(std::move(object));
        // Pushed onto the queue directly: a refused post would empty the
        // message, and with it free the object, on this thread.
        if (m_port->EditorQueue().PushObject(message)) return true;
        object = carrier->TakeObject();
        m_port->DisposeOfMessage(message);
    }
    if (m_releaseRing.PushObject(object)) return true;
    m_lateReleases.fetch_add(1, std::memory_order_relaxed);
    object.reset();
    return false;
}

void MemoryManager::HandleMessage(VMessaging::Message* message)
{
    if (!message || !message->IsKindOfClass(DeallocationMessage::TheClass())) return;
    VObjectRef<VObject> object = static_cast<DeallocationMessage*>(message)->TakeObject();
    ReleaseOrPool(object);
}

void MemoryManager::CleanMemory()
{
    // Bounded: what the audio thread adds meanwhile waits for the next tick.
    VObjectRef<VObject> object;
    for (int32_t i = 0; i < kReleaseRingSize && m_releaseRing.PopObject(object); ++i) ReleaseOrPool(object);
}

void MemoryManager::ReleaseOrPool(VObjectRef<VObject>& object)
{
    if (!object) return;
    if (object->IsKindOfClass(SampleBlock::TheClass()))
    {
        VObjectRef<SampleBlock> block = VObjectRefCast<SampleBlock>(object);
        object.reset();
        block->Reset();
        m_sampleBlocks.PushObject(block); // a full pool leaves it to be released here
        return;
    }
    if (object->IsKindOfClass(SongTrack::TheClass()))
    {
        VObjectRef<SongTrack> track = VObjectRefCast<SongTrack>(object);
        object.reset();
        track->Clear();
        m_songTracks.PushObject(track);
        return;
    }
    object.reset();
}

int32_t MemoryManager::GetAvailableSampleBlocks() const noexcept { return Available(m_sampleBlocks); }
int32_t MemoryManager::GetAvailableSongTracks() const noexcept { return Available(m_songTracks); }
int32_t MemoryManager::GetAvailablePatternTracks() const noexcept { return Available(m_patternTracks); }
int32_t MemoryManager::GetQueuedForRelease() const noexcept { return Available(m_releaseRing); }
