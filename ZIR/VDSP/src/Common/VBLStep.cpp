#include "VBLStep.h"

namespace VDSP {

// Written by the build from VBLStepFill.h.
float VBLStep::ms_step[kTableSize] = {
#include "VBLStepTable-step.inc"
};
float VBLStep::ms_ramp[kTableSize] = {
#include "VBLStepTable-ramp.inc"
};
float VBLStep::ms_sinc[kTableSize] = {
#include "VBLStepTable-sinc.inc"
};

} // namespace VDSP
