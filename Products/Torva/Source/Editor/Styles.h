#pragma once
// The editor's style sheets. Only the default sheet's name so far.

#include "SString.h"

class Styles
{
public:
    // "Torva2". Any thread.
    static VFoundation::SString GetDefaultStyleSheetName();
};
