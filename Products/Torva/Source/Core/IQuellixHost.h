#pragma once
// Names of the global modulation sources, as the editor shows them.

#include "SString.h"

class IQuellixHost
{
public:
    virtual ~IQuellixHost() = default;
    // The short ("S 3") or long form, with " (->)" or " (<->)" after it when
    // asked; empty outside the source table. Editor thread.
    virtual VFoundation::SString GetQuellixSourceDisplayName(int source, bool shortForm, bool withPolarity) const = 0;
};
