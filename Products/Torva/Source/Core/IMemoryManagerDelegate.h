#pragma once
// How audio-thread code hands back an object it drops: the reference goes to
// the editor thread, which releases it (or returns it to its pool), so the
// audio thread never frees.

#include "VObject.h"

#include <utility>

class Layer;
class MemoryManager;

class IMemoryManagerDelegate
{
public:
    virtual ~IMemoryManagerDelegate() = default;

    // Null before the managers are built and after they are gone. Any thread.
    virtual MemoryManager* GetMemoryManager() const = 0;

    // Takes the object out of `object` (empty afterwards) towards the editor
    // thread. False only when no road was free and the object was released on
    // the calling thread. Audio thread (any thread may call it).
    virtual bool ReturnVObjectToPool(VFoundation::VObjectRef<VFoundation::VObject>& object) noexcept = 0;

    // The typed form: `ref` is empty afterwards, whatever happens. Audio thread.
    template <class T>
    bool ReturnObjectToPool(VFoundation::VObjectRef<T>& ref) noexcept
    {
        VFoundation::VObjectRef<VFoundation::VObject> object(std::move(ref));
        ref.reset();
        return ReturnVObjectToPool(object);
    }

    // A layer a stolen voice still held: handed back when there is one; `layer`
    // is empty afterwards. Audio thread.
    void DeleteLayer(VFoundation::VObjectRef<Layer>& layer) noexcept;
};
