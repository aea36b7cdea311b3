#pragma once
// The look of the song parts: existing, being recorded, retro-recorded,
// selected and empty fills, pink until a style sheet sets them so that a
// missing entry shows at once. Editor thread.

#include "CtrlStyle.h"

class SongPartStyle : public VCtrl::CtrlStyle
{
public:
    V_DECLARE_CLASS(SongPartStyle)

    enum Attributes : unsigned
    {
        colPart = kNumBaseAttributes,
        colRecording,
        colRetro,
        colSelected,
        colEmpty,
        kEnd
    };

    explicit SongPartStyle(VFoundation::VClass* cls = nullptr);

    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 37.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};
