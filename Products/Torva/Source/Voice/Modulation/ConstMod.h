#pragma once
// The generator of the constant slot type: no state, the given value.

#include "SampleRateUser.h"

class ConstMod : public VDSP::SampleRateUser
{
public:
    // Audio thread.
    static void Process(float* block, int length, float value) noexcept
    {
        for (int i = 0; i < length; ++i) block[i] = value;
    }
};
