#include "VLock.h"

#include "PlatformMultiprocessing.h"

namespace VFoundation {

V_IMPLEMENT_CLASS(VLock, VObject)

VLock::VLock(VClass* cls)
    : VObject(cls ? cls : VLock::TheClass()), lockFlag(false),
      semaphore(std::make_unique<Platform::FifoSemaphore>(1, 1))
{
    // The semaphore already stands at its maximum; this signal leaves it there.
    semaphore->Signal();
}

VLock::~VLock() = default;

} // namespace VFoundation
