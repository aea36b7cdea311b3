#pragma once
// Converters of note numbers and of pitch offsets in octaves.

#include "VDSPConvertLinear.h"

namespace VDSP {

class VConvertPitch : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertPitch)
};

class VConvertMidiKey : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertMidiKey)
};

// Snaps offsets to equal-tempered semitones, whole-number ratios or just
// intervals; the last mode other than "Off" also picks semitone or ratio texts.
class VConvertPitchRelative : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertPitchRelative)
    float GetSnapValue(float value) const override;
    float GetMouseScale(bool fine) const override;

    enum SnapMode
    {
        kSnapOff = 0,
        kSnapJust = 1,
        kSnapHarmonic = 2,
        kSnapEqual = 3,
    };
};

class VConvertPitchRelativeInteger : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertPitchRelativeInteger)
    float GetSnapValue(float value) const override;
};

class VConvertPitchCube : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertPitchCube)
};

extern const double justtable[13];

} // namespace VDSP
