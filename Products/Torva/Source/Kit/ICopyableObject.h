#pragma once
// The copy interface of model objects (engines, pads, layers, patterns,
// tracks, steps, effects and chains). The allocate flag is handed on unchanged
// to everything reached: with false, pattern tracks copy into the storage they
// have; with true they may be created, resized and freed.

template <class T>
class ICopyableObject
{
public:
    virtual ~ICopyableObject() = default;

    virtual void CopyFrom(const T& other, bool allocate) = 0;
    virtual void SwapWith(T& other, bool allocate) = 0;
    // Takes other's content, then resets other.
    virtual void MoveFrom(T& other, bool allocate)
    {
        CopyFrom(other, allocate);
        other.ResetState(allocate);
    }
    virtual void ResetState(bool allocate) = 0;
};
