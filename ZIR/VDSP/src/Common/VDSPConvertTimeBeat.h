#pragma once
// Tempo-synced converters: a port value reads as a time (or rate) or as a
// note length according to the mode, usually the node's "Sync" input.

#include "VDSPConvertEnum.h"
#include "VDSPConvertFrequencyTime.h"

namespace VDSP {

#define VDSP_DECLARE_CONVERT_MODE(Owner)                                                    \
    class ConvertMode : public VConvertEnum                                                 \
    {                                                                                       \
    public:                                                                                 \
        V_DECLARE_CLASS(ConvertMode)                                                        \
        explicit ConvertMode(VClass* cls = nullptr);                                        \
        ConvertMode(const ConvertMode&) = default;                                          \
        ConvertMode& operator=(const ConvertMode&) = default;                               \
        ~ConvertMode() override;                                                            \
        static ConvertMode* GetConvertor();                                                 \
        static ConvertMode* s_ConvertMode;                                                  \
    };

class VConvertTimeBeat : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertTimeBeat)
    VDSP_DECLARE_CONVERT_MODE(VConvertTimeBeat)

    // The length in seconds of a port value; beat is the seconds per beat.
    // Allocates nothing once the shared mode instance exists.
    static float ConvertToUnits(float value, float mode, float beat);
};

class VConvertTimeBeatCube : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertTimeBeatCube)
    VDSP_DECLARE_CONVERT_MODE(VConvertTimeBeatCube)
};

class VConvertFrequencyBeat : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertFrequencyBeat)
    VDSP_DECLARE_CONVERT_MODE(VConvertFrequencyBeat)
};

class VConvertFrequencyBeatCube : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertFrequencyBeatCube)
    VDSP_DECLARE_CONVERT_MODE(VConvertFrequencyBeatCube)
};

// The display mode index of a mode value for a list of n items.
int ConvertModeIndex(float mode, int count);

} // namespace VDSP
