#include "VFont.h"

#include "VLog.h"

#include <fontconfig/fontconfig.h>

using VFoundation::SString;

namespace VCtrl {

V_IMPLEMENT_CLASS_RECORD(VFont, VFoundation::VObject, "VFont")
V_IMPLEMENT_CLASS_FACTORY(VFont)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(VFont)

namespace {

bool HasFontWith(FcConfig* config, const char* object, const SString& name)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name.CString()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    FcFontSet* fonts = objects ? FcFontList(config, pattern, objects) : nullptr;
    const bool found = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

VFont::VFont() : VObject(TheClass()), m_size(0), m_found(false) {}

VFont::VFont(const char* name, int size)
    : VObject(TheClass()), m_name(name ? name : ""), m_fallback(kFallbackFontName), m_size(size), m_found(false)
{
    m_found = IsFamilyInstalled(m_name);
    if (!m_found && !m_name.IsEmpty())
        VFoundation::VLog::Trace("VFont: no font named \"%s\"; drawing with %s\n", m_name.CString(), kFallbackFontName);
}

VFont::~VFont() = default;

bool VFont::IsFamilyInstalled(const SString& name)
{
    if (name.IsEmpty()) return false;
    // A configuration of our own per look-up (a few milliseconds): the host's
    // process-wide one is left alone, and nothing of ours outlives the call.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;
    const bool found = HasFontWith(config, FC_FAMILY, name) || HasFontWith(config, FC_POSTSCRIPT_NAME, name);
    FcConfigDestroy(config);
    return found;
}

} // namespace VCtrl
