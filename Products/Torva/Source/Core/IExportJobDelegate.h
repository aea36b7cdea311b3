#pragma once
// What an offline export asks of the main object around its render.

#include "VValue.h"

#include <cstdint>

class IExportJobDelegate
{
public:
    virtual ~IExportJobDelegate() = default;
    // Engine 8 gates every engine. The export's thread, with the synth side
    // locked out.
    virtual void PreExportSaveState(bool songMode, int engine) = 0;
    virtual void PostExportRestoreState() = 0;
    // Builds the message on the caller's stack and hands it to the synth-side
    // handler before returning. Audio thread.
    virtual void PostMessageToSynthImmediate(uint32_t type, int32_t index0, int32_t index1, int32_t index2,
                                             int32_t index3, int32_t index4, int32_t index5,
                                             const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                                             const VFoundation::SValue& value2) noexcept = 0;
};
