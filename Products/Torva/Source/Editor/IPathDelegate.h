#pragma once
// Told by the loading hub about every finished load, so the names shown for
// the preset, the engines and the kits follow the files. Editor thread.

#include "VString.h"

class IPathDelegate
{
public:
    virtual ~IPathDelegate() = default;
    // The loaded file's path and the engine it went to (-1 for none).
    virtual void UpdatePath(const VFoundation::VString& path, int engine) = 0;
};
