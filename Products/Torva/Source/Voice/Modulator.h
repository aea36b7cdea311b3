#pragma once
// One global modulation source. Stand-in: the type only (8, none).

#include "VObject.h"

class Modulator : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Modulator)

    static constexpr int32_t kTypeNone = 8;

    Modulator();
    ~Modulator() override;

    int32_t GetType() const { return kTypeNone; }
};
