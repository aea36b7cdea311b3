/*
 * Rebuilds a converter's list from the waveshaper's name table, so both share one index order.
 */
#include "DistortionModeConverter.h"

#include "MultiModeDistortion.h"

namespace VDSP {

void AppendDistortionModes(VConvertEnum& convert)
{
    convert.ClearItems();
    for (int i = 0; i < StereoMultiModeDistortion::kCurveCount; ++i)
        convert.AppendItem(StereoMultiModeDistortion::kCurveNames[i], static_cast<float>(i));
}

} // namespace VDSP
