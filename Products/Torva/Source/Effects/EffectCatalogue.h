#pragma once
// The slot-side tables of each effect type: which control inputs its
// parameters drive and the fixed values its other inputs get. The names and
// options are behind Effect's static functions.

#include "Effect.h"

namespace EffectCatalogue {

struct FixedSetting
{
    int input;
    float value01;
};

// The type's fixed settings in the order they are given; none (count 0) for
// a type without any or outside 1 .. 47. Any thread.
const FixedSetting* GetFixedSettings(Effect::EEffectType type, int& count) noexcept;

} // namespace EffectCatalogue
