#pragma once
// The slicer page's settings that the loading hub keeps for it between runs.
// The page itself comes with the slicer editor.

class ISliceAnalyzerController
{
public:
    enum ESliceMode : int
    {
        kSliceModeTransients = 0,
        kSliceModeChops = 1,
    };
    // What committing a slicing run places.
    enum EExtractionMode : int
    {
        kExtractSlicesAndPattern = 0,
        kExtractSlicesOnly = 1,
        kExtractPatternOnly = 2,
    };

    virtual ~ISliceAnalyzerController() = default;
};
