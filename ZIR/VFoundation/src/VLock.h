#pragma once

// Binary-semaphore object. It offers no lock operation of its own; the flag and
// the semaphore are made with the object and live as long as it does.

#include "VObject.h"

#include <memory>

namespace VFoundation {

namespace Platform {
class FifoSemaphore;
}

class VLock : public VObject
{
public:
    V_DECLARE_CLASS(VLock)

    explicit VLock(VClass* cls = nullptr);
    ~VLock() override;

    VLock(const VLock&) = delete;
    VLock& operator=(const VLock&) = delete;

private:
    [[maybe_unused]] bool lockFlag;
    std::unique_ptr<Platform::FifoSemaphore> semaphore;
};

} // namespace VFoundation
