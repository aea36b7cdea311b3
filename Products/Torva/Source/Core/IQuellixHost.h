#pragma once
// Names of the global modulation sources, as the editor shows them.

#include "SString.h"

class IQuellixHost
{
public:
    virtual ~IQuellixHost() = default;
    // Empty outside the source table. Editor thread.
    virtual VFoundation::SString GetQuellixSourceDisplayName(int source) const = 0;
};
