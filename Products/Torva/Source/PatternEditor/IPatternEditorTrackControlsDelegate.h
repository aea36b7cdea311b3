#pragma once
// What the step editor offers the pieces beside its track headers (the
// automation controls): showing another lane of a track, adding one and
// taking one away. The headers themselves never call it; they speak to the
// step editor through their value-changed event. Never deleted through
// this interface. Editor thread.

namespace VCtrl {
class Ctrl;
}

class IPatternEditorTrackControlsDelegate
{
public:
    virtual void DoChangeVisibleTrackAutomation(VCtrl::Ctrl* sender, unsigned track, unsigned item) = 0;
    virtual void DoAddTrack(VCtrl::Ctrl* sender, unsigned track, unsigned item) = 0;
    virtual void DoRemoveTrack(VCtrl::Ctrl* sender, unsigned track, unsigned item) = 0;

protected:
    virtual ~IPatternEditorTrackControlsDelegate() = default;
};
