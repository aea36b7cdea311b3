#pragma once
// One effect slot's effect. Stand-in: no processing; only what chains and
// their copies need of it.

#include "ICopyableObject.h"
#include "VObject.h"

class Effect : public VFoundation::VObject, public ICopyableObject<Effect>
{
public:
    V_DECLARE_CLASS(Effect)

    Effect();
    ~Effect() override;

    // Audio thread for swap and reset; copies run off it.
    void CopyFrom(const Effect& other, bool allocate) override;
    void SwapWith(Effect& other, bool allocate) override;
    void ResetState(bool allocate) override;

    bool IsActive() const noexcept { return m_isActive; }
    void SetActive(bool active) noexcept { m_isActive = active; }

private:
    bool m_isActive;
};
