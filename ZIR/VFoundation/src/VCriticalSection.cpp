#include "VCriticalSection.h"

#include "PlatformMultiprocessing.h"

#include <chrono>

namespace VFoundation {

V_IMPLEMENT_CLASS(VCriticalSection, VObject)

std::atomic<void*> VCriticalSection::ms_forbiddenObjectCreationThreadID{nullptr};

// Only the record is needed here: the registry builds its own lock through this
// constructor before it exists.
VCriticalSection::VCriticalSection(VClass* cls)
    : VObject(cls ? cls : VCriticalSection::TheClass()), region(std::make_unique<Platform::RecursiveTimedMutex>())
{
}

VCriticalSection::~VCriticalSection() = default;

void VCriticalSection::Enter() const
{
    region->Lock();
}

bool VCriticalSection::TryEnter(int ms) const
{
    return region->TryLockFor(ms);
}

void VCriticalSection::Leave() const
{
    region->Unlock();
}

void VCriticalSection::SetForbiddenObjectCreationThreadID(void* threadID)
{
    ms_forbiddenObjectCreationThreadID.store(threadID, std::memory_order_relaxed);
}

void* VCriticalSection::GetForbiddenObjectCreationThreadID()
{
    return ms_forbiddenObjectCreationThreadID.load(std::memory_order_relaxed);
}

} // namespace VFoundation
