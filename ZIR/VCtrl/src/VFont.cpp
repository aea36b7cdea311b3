#include "VFont.h"

#include "VLog.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

using VFoundation::SString;

namespace VCtrl {

V_IMPLEMENT_CLASS_RECORD(VFont, VFoundation::VObject, "VFont")
V_IMPLEMENT_CLASS_FACTORY(VFont)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(VFont)

namespace {

// fontconfig's own configuration is shared by the process; our look-ups are
// serialised so two first users never build it at once.
std::mutex& FontLookupMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool HasFontWith(const char* object, const SString& name)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name.CString()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    FcFontSet* fonts = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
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
    std::lock_guard<std::mutex> guard(FontLookupMutex());
    if (!FcInit()) return false;
    return HasFontWith(FC_FAMILY, name) || HasFontWith(FC_POSTSCRIPT_NAME, name);
}

} // namespace VCtrl
