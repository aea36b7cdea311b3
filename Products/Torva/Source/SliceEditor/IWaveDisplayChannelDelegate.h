#pragma once
// What a waveform lane asks of the display that stacks it: the time each
// pixel column stands for and where the markers are drawn, so one lane
// serves zoomed views and whole-file overviews alike. Editor thread.

class IWaveDisplayChannelDelegate
{
public:
    virtual ~IWaveDisplayChannelDelegate() = default;

    // The time in seconds at the left edge of the column.
    virtual double ConvertXToTime(int x) const = 0;
    // The column of a time in seconds, truncated toward zero.
    virtual int ConvertTimeToX(double seconds) const = 0;
    // The marker columns; true while the start and end markers are shown.
    // loopShown tells whether the loop columns mean anything (they stay 0
    // when it is false).
    virtual bool GetStartAndEndPositions(int& start, int& end, int& loopStart, int& loopEnd, bool& loopShown) = 0;
};
