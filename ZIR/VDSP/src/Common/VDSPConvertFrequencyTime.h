#pragma once
// Converters of frequencies, times and note lengths on linear, logarithmic and
// cube scales. Their texts are also the stored form of control inputs.

#include "VDSPConvertLinear.h"

namespace VDSP {

class VConvertFrequency : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertFrequency)
};

class VConvertFrequencyTune : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertFrequencyTune)
};

// v = log2(f) - 1
class VConvertFrequencyLog : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertFrequencyLog)
    static VConvertFrequencyLog* Get();
};

// v = cube root of a tenth of the period
class VConvertFrequencyCube : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertFrequencyCube)
    static VConvertFrequencyCube* Get();
};

// v = log2(f / 400) - 1
class VConvertFrequencyPitch : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertFrequencyPitch)
};

class VConvertTime : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertTime)
};

// v = log2(t) + 1
class VConvertTimeLog : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertTimeLog)
    static VConvertTimeLog* Get();
    // Limited to -8..8; the ends read as a zero and an endless time.
    virtual float ConvertFromTextLimit(const char* text, float mode) const;
    virtual void ConvertToTextLimit(float value, char* buffer, int size, float mode, ConvertType kind) const;
};

// The same as VConvertTimeLog, under a name of its own for fine ranges.
class VConvertTimeLogFine : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertTimeLogFine)
    virtual float ConvertFromTextLimit(const char* text, float mode) const;
    virtual void ConvertToTextLimit(float value, char* buffer, int size, float mode, ConvertType kind) const;
};

// v = cube root of t / 10
class VConvertTimeCube : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertTimeCube)
    static VConvertTimeCube* Get();
};

// v = log2(4x) within -8..8, x the length in whole notes
class VConvertBPM : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertBPM)
    static VConvertBPM* Get();
};

// v = cube root of x / 5
class VConvertBPMCube : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertBPMCube)
    static VConvertBPMCube* Get();
};

} // namespace VDSP
