#pragma once
// One global modulation source. Stand-in: its type (8, none, unless a test
// makes one of another type) and the names of the types.

#include "VObject.h"

class Modulator : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Modulator)

    static constexpr int32_t kTypeNone = 8;

    explicit Modulator(int32_t type = kTypeNone);
    ~Modulator() override;

    int32_t GetType() const { return m_type; }
    int32_t GetModulationType() const noexcept { return m_type; }
    // "LFO" .. "BouncingBall" for types 0 to 7; empty for any other.
    static const char* ToString(int32_t type) noexcept;
    // "LFO", "MLFO", "S&H", "AD Env", "Seq", "Maths", "Constant", "Bounce";
    // empty for any other type.
    static const char* GetShortNameForModulator(int32_t type) noexcept;

private:
    int32_t m_type;
};
