#pragma once

// Re-entrant mutex object and its scope guard. The class registry makes one of
// these while it is being built, so this header stays free of the rest of the
// library.

#include "VObject.h"

#include <atomic>
#include <memory>

namespace VFoundation {

namespace Platform {
class RecursiveTimedMutex;
}

class VCriticalSection : public VObject
{
public:
    V_DECLARE_CLASS(VCriticalSection)

    explicit VCriticalSection(VClass* cls = nullptr);
    ~VCriticalSection() override;

    VCriticalSection(const VCriticalSection&) = delete;
    VCriticalSection& operator=(const VCriticalSection&) = delete;

    // Waits without limit. The holder may enter again; each Enter needs a Leave.
    void Enter() const;
    // Waits at most ms milliseconds (0 or less: no wait); true when now held.
    bool TryEnter(int ms) const;
    void Leave() const;

    // The thread on which objects must not be created (null: none). Only stored here.
    static void SetForbiddenObjectCreationThreadID(void* threadID);
    static void* GetForbiddenObjectCreationThreadID();

private:
    const std::unique_ptr<Platform::RecursiveTimedMutex> region;

    static std::atomic<void*> ms_forbiddenObjectCreationThreadID;
};

// Holds a critical section entered for the length of a scope; an empty reference
// enters nothing.
template <class T>
class VCriticalSectionScopeTmpl
{
public:
    explicit VCriticalSectionScopeTmpl(const VObjectRef<T>& criticalSection)
        : section(criticalSection), entered(false)
    {
        if (section) section->Enter();
        entered = true;
    }

    ~VCriticalSectionScopeTmpl()
    {
        if (section && entered) section->Leave();
        entered = false;
        section.reset();
    }

    VCriticalSectionScopeTmpl(const VCriticalSectionScopeTmpl&) = delete;
    VCriticalSectionScopeTmpl& operator=(const VCriticalSectionScopeTmpl&) = delete;

private:
    VObjectRef<T> section;
    bool entered;
};

} // namespace VFoundation
