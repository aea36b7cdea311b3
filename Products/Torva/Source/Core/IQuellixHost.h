#pragma once
// What the modulation slots read of the main object: the sources' names as
// the editor shows them, and the sources' current values, scales and
// offsets.

#include "SString.h"

class IQuellixHost
{
public:
    virtual ~IQuellixHost() = default;
    // The short ("S 3") or long form, with " (->)" or " (<->)" after it when
    // asked; empty outside the source table. Editor thread.
    virtual VFoundation::SString GetQuellixSourceDisplayName(int source, bool shortForm, bool withPolarity) const = 0;
    // 29 floats each in source-column order: the current source values, their
    // scales (1 unipolar, 2 bipolar) and offsets (0 unipolar, 1 bipolar).
    // Audio thread; the editor reads a value only through LoadRelaxed.
    virtual const float* GetModValues() const noexcept = 0;
    virtual const float* GetModGain() const noexcept = 0;
    virtual const float* GetModSubtractor() const noexcept = 0;
};
