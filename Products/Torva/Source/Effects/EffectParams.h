#pragma once
// The twelve parameter rows of one effect slot, each the base value and one
// depth per modulation source: what a preset's parameters travel in when they
// are applied to a live slot.

#include "Defines.h"

struct EffectParams
{
    static constexpr int kNumberOfParameters = 12;
    static constexpr int kNumberOfColumns = Defines::kNumberOfQuellixSources;

    float rows[kNumberOfParameters][kNumberOfColumns] = {};
};
