#pragma once
// The audio-input sampler. Stand-in: always idle (state 0).

#include "VObject.h"

class Torva;

class Sampler : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Sampler)

    Sampler();
    ~Sampler() override;

    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }
    // 0 idle. Any thread.
    int32_t GetState() const noexcept { return 0; }

private:
    Torva* m_torva = nullptr;
};
