#pragma once
// The look of the song page's scrolling content: the rubber band, the song
// position, the insert and draw markers and the three loop colours, pink
// until a style sheet sets them. Editor thread.

#include "CtrlStyle.h"

class SongPanelStyle : public VCtrl::CtrlStyle
{
public:
    V_DECLARE_CLASS(SongPanelStyle)

    enum Attributes : unsigned
    {
        colRubberBand = kNumBaseAttributes,
        colPosition,
        colInsertMarker,
        colDrawMarker,
        colLoopHost,
        colLoopInternal,
        colLoopExternal,
        kEnd
    };

    explicit SongPanelStyle(VFoundation::VClass* cls = nullptr);

    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 39.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};
