#pragma once
// What a waveform display reports to its owner: a marker the user asks to
// move, mouse presses by zone and the start of a drag in the wave area. The
// display never moves a marker itself; the owner changes its model and calls
// the display's marker setters. Frames are always frames of the display's
// file; modifiers are the toolkit's bits (1 shift, 2 control, 4 option, 8
// command). Editor thread.

#include "TRect.h"
#include "WaveDisplay.h"

class IWaveDisplayListener
{
public:
    virtual ~IWaveDisplayListener() = default;

    // The owner moves the marker, or leaves it where it is. The answer is the
    // deriving listeners' own (whether they took the move); the display does
    // not read it.
    virtual bool OnDraggableElementChanged(WaveDisplay::EDraggableElements element, unsigned int frame) = 0;
    virtual void OnZoneMouseButtonLeftDown(const VCtrl::TPoint<int>&, WaveDisplay::EZone, unsigned int, int) {}
    virtual void OnZoneMouseButtonLeftUp(const VCtrl::TPoint<int>&, WaveDisplay::EZone, unsigned int, int) {}
    virtual void OnZoneMouseButtonRightDown(const VCtrl::TPoint<int>&, WaveDisplay::EZone, unsigned int, int) {}
    // The display itself never sends this one.
    virtual void OnZoneMouseButtonRightUp(const VCtrl::TPoint<int>&, WaveDisplay::EZone, unsigned int, int) {}
    // Once per press in the wave area, with the frame under the press.
    virtual void OnZoneDragStarted(unsigned int, int) {}
};
