#pragma once
// Fonts the toolkit loads from font files of its own, by PostScript name.
// Least form: no font files are loaded yet, so no name is found.

#include "SString.h"

namespace VCtrl {

class VFontManager
{
public:
    class DynamicallyLoadedFont
    {
    public:
        explicit DynamicallyLoadedFont(unsigned flags = 0) : m_flags(flags) {}
        // Bit 0: text in this font is drawn and measured without smoothing.
        unsigned GetFlags() const { return m_flags; }

    private:
        unsigned m_flags;
    };

    // The record of the font loaded under that PostScript name, or null.
    static const DynamicallyLoadedFont* GetDynamicallyLoadedFont(const VFoundation::SString& postScriptName);
};

} // namespace VCtrl
