#pragma once
// One of an engine's 24 step patterns: up to 64 tracks, a name and a lock.
// Stand-in: slot identity, name, lock, tracks and copies; it never has
// anything to store (IsDefaulted), so engines store no patterns yet.

#include "ICopyableObject.h"
#include "LockableObject.h"
#include "Track.h"
#include "VFixedString.h"
#include "VObject.h"

class Engine;

class StepPattern : public VFoundation::VObject, public LockableObject, public ICopyableObject<StepPattern>
{
public:
    V_DECLARE_CLASS(StepPattern)

    static constexpr unsigned kMaxTracks = 64;
    static constexpr unsigned kDefaultNumberOfSteps = 16;

    StepPattern(Engine* engine = nullptr, unsigned index = 0);
    ~StepPattern() override;

    // Re-seats the pattern in a slot. Audio thread.
    void Initialize(Engine* engine, unsigned index, bool allocate) noexcept;
    unsigned GetIndex() const noexcept { return m_index; }
    Engine* GetEngine() const noexcept { return m_engine; }

    const VFoundation::VFixedString<64>& GetNameOfPattern() const noexcept { return m_name; }
    void SetNameOfPattern(const VFoundation::VFixedString<64>& name) noexcept;
    // "Pattern %d" with the slot index + 1.
    bool IsNameDefault() const noexcept;
    void SetNameOfPatternToDefault() noexcept;
    // Nothing to store.
    bool IsDefaulted() const noexcept { return true; }
    unsigned GetNumberOfSteps() const noexcept { return m_numberOfSteps; }

    // Track 0 .. 63, or empty. Audio thread.
    Track* GetTrackPtr(unsigned index) const noexcept;
    // Hands out the old track. Audio thread.
    void SetTrack(VFoundation::VObjectRef<Track>& incoming, unsigned index, VFoundation::VObjectRef<Track>& outgoing) noexcept;

    // Audio thread.
    void TurnOffAllSteps() noexcept;
    // The effect-slot graphs follow a moved effect. Audio thread.
    void UpdateGraphToReflectEffectMove(int from, const int* layout) noexcept;

    // With allocate false only existing tracks are copied into; with true
    // tracks are created and freed to match.
    void CopyFrom(const StepPattern& other, bool allocate) override;
    void SwapWith(StepPattern& other, bool allocate) override;
    void ResetState(bool allocate) override;

private:
    Engine* m_engine;
    unsigned m_index;
    unsigned m_numberOfSteps;
    VFoundation::VFixedString<64> m_name;
    VFoundation::VObjectRef<Track> m_tracks[kMaxTracks];
};
