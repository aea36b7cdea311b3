#pragma once
// One track of a step pattern: its steps, lock and mute and solo. Stand-in:
// steps and copies only.

#include "ICopyableObject.h"
#include "LockableObject.h"
#include "MixableObject.h"
#include "Step.h"
#include "VObject.h"

#include <vector>

class Track : public VFoundation::VObject, public MixableObject, public LockableObject, public ICopyableObject<Track>
{
public:
    V_DECLARE_CLASS(Track)

    explicit Track(unsigned numberOfSteps = 16);
    ~Track() override;

    unsigned GetNumberOfSteps() const noexcept { return static_cast<unsigned>(m_steps.size()); }
    // Steps 0 .. number - 1; others give null. Audio thread.
    Step* GetStep(int index) noexcept;
    // Audio thread.
    void TurnOffAllSteps() noexcept;

    // With allocate false only the steps both tracks have are copied.
    void CopyFrom(const Track& other, bool allocate) override;
    void SwapWith(Track& other, bool allocate) override;
    void ResetState(bool allocate) override;

private:
    std::vector<Step> m_steps;
};
