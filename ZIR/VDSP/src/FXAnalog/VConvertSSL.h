#pragma once
// The console EQ's control feel: gain values on an arctangent law, finest
// around 0 dB, and Q values as -ln Q, so Q moves exponentially.

#include "VDSPConvertLinear.h"

namespace VDSP {

// value = atan(dB / 8) / 1.19029; "-oo" reads as -144 dB. Texts are read and
// written on the editor thread.
class VConvertSSLDecibel : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertSSLDecibel)
    // Any thread: the decibels of a port value.
    static double DecibelsOf(float value) noexcept;
};

// value = -ln(max(1e-6, Q)); editor thread.
class VConvertSSLQ : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertSSLQ)
};

} // namespace VDSP
