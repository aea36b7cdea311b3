#pragma once
// The catalogue of pattern templates in the factory content's "Pattern
// Templates" folder: found and loaded at the first request (not when the
// library starts), then handed out as step flags and preview images. A
// registered class without instances; everything is static and runs on the
// editor thread.

#include "InsertablePattern.h"
#include "VObject.h"

#include <vector>

class InsertablePatterns : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(InsertablePatterns)

    // Reads the folder unless the list exists. Files that do not load are
    // left out without notice; no folder gives an empty list.
    static void BuildPatternList();
    static unsigned GetNumberOfInsertablePatterns();
    // The template's flags; an index at or beyond the count gives the first
    // template's (nothing when there is none).
    static const std::vector<bool>& GetPatternAtIndex(unsigned index);
    // Empty for an index at or beyond the count, or before GenerateImages.
    static VFoundation::VObjectRef<VCtrl::VImage> GetImageAtIndex(unsigned index);
    // Draws every template's preview, once: drawing needs the graphics
    // system, so the track menu asks before it shows them.
    static void GenerateImages();

private:
    InsertablePatterns() = delete;
};
