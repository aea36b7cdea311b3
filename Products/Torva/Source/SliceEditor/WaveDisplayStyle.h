#pragma once
// The look of a waveform display and of its lanes, rulers and markers:
// sixteen attributes on top of the control style, every colour pink until a
// style sheet sets it, so a missing entry shows at once. Editor thread.

#include "CtrlStyle.h"

class WaveDisplayStyle : public VCtrl::CtrlStyle
{
public:
    V_DECLARE_CLASS(WaveDisplayStyle)

    enum Attributes : unsigned
    {
        colLine = kNumBaseAttributes, // the waveform band
        colLineDisabled,              // the band outside the start and end markers
        colLineLooping,               // the band inside the loop
        colTimelineBackground,
        colTimelineText,
        colTimelineMarkers,
        fontTimeline,
        colStartMarker,
        colEndMarker,
        colLoopStartMarker,
        colLoopEndMarker,
        colPlaybackMarker,
        colCenterLine,
        colEnvelopeBack,
        colEnvelopeLine,
        colEnvelopeGrab,
        kEnd
    };

    static constexpr int kTimelineFontSize = 8;

    explicit WaveDisplayStyle(VFoundation::VClass* cls = nullptr);

    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 48.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};
