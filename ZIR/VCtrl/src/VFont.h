#pragma once
// A font asked for by family name and point size. A family the system does not
// have fails softly: the font still exists, says it was not found and draws
// with the fallback family.

#include "SString.h"
#include "VObject.h"

namespace VCtrl {

class VFont : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(VFont)

    static constexpr const char kDefaultFontName[] = "Tahoma";
    // What text is drawn with when the named family is missing.
    static constexpr const char kFallbackFontName[] = "DejaVu Sans";

    // An empty font (no name, size 0), as created by class name.
    VFont();
    // Looks the family up once (a few milliseconds). Editor thread.
    VFont(const char* name, int size);
    ~VFont() override;

    const VFoundation::SString& GetName() const { return m_name; }
    int GetSize() const { return m_size; }
    // Whether a font of exactly this family name is installed.
    bool IsFound() const { return m_found; }
    // The family that text in this font is drawn with.
    const VFoundation::SString& GetDrawingFamily() const { return m_found ? m_name : m_fallback; }

    // Whether the system has a font whose family or PostScript name is name
    // (case as fontconfig compares it). False for an empty name.
    static bool IsFamilyInstalled(const VFoundation::SString& name);

private:
    VFoundation::SString m_name;
    VFoundation::SString m_fallback;
    int m_size;
    bool m_found;
};

} // namespace VCtrl
