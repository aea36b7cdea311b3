#pragma once
// The main object's face as the modulation slots see it, as plain arrays the
// tests set: source values, scales and offsets, every column unipolar at 0
// (column 0 at 1).

#include "IQuellixHost.h"
#include "Modulator.h"

namespace ModulatorTest {

class FakeQuellixHost : public IQuellixHost
{
public:
    FakeQuellixHost()
    {
        for (int c = 0; c < Modulator::kColumns; ++c)
        {
            values[c] = 0.0f;
            scales[c] = 1.0f;
            offsets[c] = 0.0f;
        }
        values[0] = 1.0f;
    }
    VFoundation::SString GetQuellixSourceDisplayName(int, bool, bool) const override { return VFoundation::SString(); }
    const float* GetModValues() const noexcept override { return values; }
    const float* GetModGain() const noexcept override { return scales; }
    const float* GetModSubtractor() const noexcept override { return offsets; }
    void SetBipolar(int column)
    {
        scales[column] = 2.0f;
        offsets[column] = 1.0f;
    }

    float values[Modulator::kColumns];
    float scales[Modulator::kColumns];
    float offsets[Modulator::kColumns];
};

} // namespace ModulatorTest
