#include "VFont.h"

#include "SerializationNode.h"
#include "PlatformText.h"
#include "VFontManager.h"

#include <fontconfig/fontconfig.h>
#include <pango/pango-font.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace VCtrl {

V_IMPLEMENT_CLASS_RECORD(VFont, VFoundation::VObject, "VFont")
V_IMPLEMENT_CLASS_FACTORY(VFont)

namespace {

bool Text(FcPattern* pattern, const char* object, int index, std::string& text)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) return false;
    text = reinterpret_cast<const char*>(value);
    return true;
}

bool HasValue(FcPattern* pattern, const char* object, const char* name)
{
    std::string text;
    for (int i = 0; Text(pattern, object, i, text); ++i)
        if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(text.c_str()),
                               reinterpret_cast<const FcChar8*>(name)) == 0)
            return true;
    return false;
}

struct Resolved
{
    bool found = false;
    std::string postScriptName;
    std::string drawingFamily;
    // The matched face's full name (what a loaded font file is known by).
    std::string fullName;
};

// The answers for the names asked since the configuration last changed:
// every instance's styles load the same fonts, and a match through the
// configuration costs far more than the rest of a font's load.
struct ResolvedNames
{
    uint64_t generation = 0;
    std::unordered_map<std::string, Resolved> names;
};

// Under the configuration lock.
ResolvedNames& KeptAnswers()
{
    static ResolvedNames kept;
    return kept;
}

// Names are the skins' few fonts; past this the answers start over.
constexpr size_t kMaximumKeptAnswers = 256;

// The installed face for a name: by family through a match (its regular
// face), else by full name or PostScript name through a listing. The drawing
// family is the match's, which is the fallback for a name not installed.
Resolved ResolveThrough(FcConfig* config, const char* name);

Resolved Resolve(const char* name)
{
    // The text layer's configuration: it also holds the font files the
    // product loaded, as the one Pango draws from does.
    VFoundation::Platform::FontConfigurationLock lock;
    FcConfig* config = lock.Config();
    if (!config) return {};
    ResolvedNames& kept = KeptAnswers();
    if (kept.generation != lock.Generation() || kept.names.size() >= kMaximumKeptAnswers)
    {
        kept.names.clear();
        kept.generation = lock.Generation();
    }
    const auto found = kept.names.find(name);
    if (found != kept.names.end()) return found->second;
    Resolved result = ResolveThrough(config, name);
    kept.names.emplace(name, result);
    return result;
}

Resolved ResolveThrough(FcConfig* config, const char* name)
{
    Resolved result;

    if (FcPattern* pattern = FcPatternCreate())
    {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult status = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &status))
        {
            Text(match, FC_FAMILY, 0, result.drawingFamily);
            Text(match, FC_FULLNAME, 0, result.fullName);
            if (HasValue(match, FC_FAMILY, name))
            {
                result.found = Text(match, FC_POSTSCRIPT_NAME, 0, result.postScriptName);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    for (const char* object : {FC_FULLNAME, FC_POSTSCRIPT_NAME})
    {
        if (result.found) break;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) break;
        FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FULLNAME, nullptr);
        FcFontSet* fonts = objects ? FcFontList(config, pattern, objects) : nullptr;
        if (fonts && fonts->nfont > 0)
        {
            result.found = Text(fonts->fonts[0], FC_POSTSCRIPT_NAME, 0, result.postScriptName);
            if (result.found)
            {
                Text(fonts->fonts[0], FC_FAMILY, 0, result.drawingFamily);
                Text(fonts->fonts[0], FC_FULLNAME, 0, result.fullName);
            }
        }
        if (fonts) FcFontSetDestroy(fonts);
        if (objects) FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    return result;
}

// The default families of our skins that Linux lacks, drawn with the DejaVu
// faces Debian ships. Kept in our lookup: a rule in the process-wide
// fontconfig setup would change every other font user of the host too.
const char* Substitute(const char* name)
{
    static const struct
    {
        const char* family;
        const char* substitute;
    } kSubstitutes[] = {
        {VFont::kDefaultFontName, "DejaVu Sans"},
        {VFont::kDefaultFixedWidthFontName, "DejaVu Sans Mono"},
    };
    for (const auto& row : kSubstitutes)
        if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(name),
                               reinterpret_cast<const FcChar8*>(row.family)) == 0)
            return row.substitute;
    return nullptr;
}

// Resolve, with a missing default family drawn in its substitute's face; the
// name itself still counts as not installed.
Resolved ResolveWithSubstitute(const char* name)
{
    Resolved result = Resolve(name);
    if (result.found) return result;
    if (const char* substitute = Substitute(name))
    {
        const Resolved replacement = Resolve(substitute);
        if (replacement.found)
        {
            result.drawingFamily = replacement.drawingFamily;
            result.fullName = replacement.fullName;
        }
    }
    return result;
}

// A list "A, B" names a family and those that draw what it lacks, in order:
// the first family answers for the font, and Pango draws from the drawing
// family of each (so a text family can be followed by an icon font).
Resolved ResolveList(const char* names)
{
    if (!std::strchr(names, ',')) return ResolveWithSubstitute(names);
    Resolved first;
    std::string families;
    bool any = false;
    std::string text(names);
    for (size_t start = 0; start <= text.size();)
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        start = end + 1;
        if (name.empty()) continue;
        const Resolved part = ResolveWithSubstitute(name.c_str());
        if (!any) first = part;
        any = true;
        if (part.drawingFamily.empty()) continue;
        if (!families.empty()) families += ",";
        families += part.drawingFamily;
    }
    first.drawingFamily = families;
    return first;
}

// One lock for every font's match: fonts are few and each is matched once a
// load. Taken before the configuration's and the font manager's locks.
std::mutex& MatchingMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool IsUTF8(const SString& text)
{
    int characters = 0, width = 0;
    const auto* bytes = reinterpret_cast<const FcChar8*>(text.CString());
    return FcUtf8Len(bytes, static_cast<int>(std::strlen(text.CString())), &characters, &width) != 0;
}

} // namespace

void VFont::InitializeClass() {}

void VFont::UninitializeClass()
{
    DestroyRegistry();
    VFoundation::Platform::ReleaseFontConfiguration();
}

VFont::VFont(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass())
{
    LoadFont(SString(kDefaultFontName), 12, false);
}

VFont::VFont(const SString& fontName, int size, bool bold, VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass())
{
    LoadFont(fontName, size, bold);
}

VFont::VFont(const VFont& other) : VObject(other), NamedObject<VFont>()
{
    *this = other;
}

VFont& VFont::operator=(const VFont& other)
{
    if (this != &other)
    {
        LoadFont(other.m_fontName, other.m_size, other.m_bold);
        // The source's PostScript name when it has one already; else both
        // match the same name alike.
        if (other.m_matched.load(std::memory_order_acquire))
        {
            m_keptPostScriptName = other.m_match.m_postScriptName;
            m_keepsPostScriptName = true;
        }
        else if (other.m_keepsPostScriptName)
        {
            m_keptPostScriptName = other.m_keptPostScriptName;
            m_keepsPostScriptName = true;
        }
    }
    return *this;
}

VFont::~VFont()
{
    ReleaseFont();
}

bool VFont::LoadFont(const SString& fontName, int size, bool bold)
{
    ReleaseFont();
    m_fontName = fontName;
    m_size = size;
    m_bold = bold;
    m_keepsPostScriptName = false;
    m_keptPostScriptName = SString();
    m_match = Match();
    m_matched.store(false, std::memory_order_release);
    // A name fontconfig matches is UTF-8 already: whether a name loads is
    // whether it is, and the match can wait.
    if (!IsUTF8(fontName)) return false;
    m_undescribed = false;
    return true;
}

const VFont::Match& VFont::Matched() const
{
    if (!m_matched.load(std::memory_order_acquire)) MatchNow();
    return m_match;
}

void VFont::MatchNow() const
{
    const std::lock_guard<std::mutex> guard(MatchingMutex());
    if (m_matched.load(std::memory_order_relaxed)) return;
    const Resolved resolved = ResolveList(m_fontName.CString());
    Match match;
    match.m_postScriptName = m_keepsPostScriptName ? m_keptPostScriptName
                             : resolved.found      ? SString(resolved.postScriptName.c_str())
                                                   : m_fontName;
    match.m_found = resolved.found;
    match.m_drawingFamily = SString(resolved.drawingFamily.c_str());
    match.m_faceFullName = SString(resolved.fullName.c_str());
    if (!m_undescribed)
    {
        match.m_describable = !resolved.drawingFamily.empty() && m_size > 0;
        UpdateDynamicFontInfo(match);
    }
    m_match = match;
    m_matched.store(true, std::memory_order_release);
}

const PangoFontDescription* VFont::GetPlatformFont() const
{
    if (PangoFontDescription* made = m_platformFont.load(std::memory_order_acquire)) return made;
    const Match& match = Matched();
    if (!match.m_describable || m_undescribed) return nullptr;
    PangoFontDescription* made = pango_font_description_new();
    if (!made) return nullptr;
    pango_font_description_set_family(made, match.m_drawingFamily.CString());
    // Points at 72 dpi are pixels.
    pango_font_description_set_absolute_size(made, static_cast<double>(m_size) * PANGO_SCALE);
    pango_font_description_set_weight(made, m_bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    PangoFontDescription* expected = nullptr;
    if (m_platformFont.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    pango_font_description_free(made);
    return expected;
}

void VFont::ReleaseFont()
{
    m_undescribed = true;
    if (PangoFontDescription* made = m_platformFont.exchange(nullptr, std::memory_order_acq_rel))
        pango_font_description_free(made);
}

void VFont::UpdateDynamicFontInfo()
{
    // The match's own lock, taken before the font manager's as the match does.
    const std::lock_guard<std::mutex> guard(MatchingMutex());
    // Not matched yet: the match reads the flags when it is made.
    if (m_matched.load(std::memory_order_relaxed)) UpdateDynamicFontInfo(m_match);
}

void VFont::UpdateDynamicFontInfo(Match& match) const
{
    // A loaded file is known by the full name it declares: the name asked
    // for when it names that face, else the full name of the face it matched.
    std::optional<VFontManager::LoadedFont> loaded = VFontManager::GetDynamicallyLoadedFont(m_fontName);
    if (!loaded && match.m_found && !match.m_faceFullName.IsEmpty())
        loaded = VFontManager::GetDynamicallyLoadedFont(match.m_faceFullName);
    match.m_dynamicallyLoaded = loaded.has_value();
    match.m_noSmoothing = loaded && (loaded->GetFlags() & 1) != 0;
}

void VFont::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        if (!GetObjectName().IsEmpty()) node.SetInstanceName(GetObjectName());
        node.SetAttribute(SString("fontSize"), m_size, std::numeric_limits<int32_t>::max());
        node.SetAttribute(SString("fontName"), m_fontName);
        if (m_bold) node.SetAttribute(SString("weight"), "bold");
        return;
    }
    SetObjectName(node.GetInstanceName());
    SString fontName("NotLoaded");
    node.GetAttributeAsStringIfExists(SString("fontName"), fontName);
    int size = node.HasAttributeNamed("fontSize") ? node.GetAttribute<int>("fontSize") : -1;
    if (node.HasAttributeNamed("vSize")) size = node.GetAttribute<int>("vSize");
    SString weight;
    node.GetAttributeAsStringIfExists(SString("weight"), weight);
    if (size > 0 && fontName != SString("NotLoaded")) LoadFont(fontName, size, weight == SString("bold"));
}

bool VFont::IsFamilyInstalled(const SString& name)
{
    if (name.IsEmpty()) return false;
    return Resolve(name.CString()).found;
}

} // namespace VCtrl
