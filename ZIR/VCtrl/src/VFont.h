#pragma once
// A typeface at a point size, optionally bold, with the platform font text is
// drawn with. Skins and style sheets define named fonts that style attributes
// refer to; a skin that redefines a named font changes it in place. A family
// the system does not have fails softly: the font keeps the name it was asked
// for and draws with what fontconfig matches for it. Editor thread.

#include "NamedObject.h"
#include "SString.h"
#include "VObject.h"

#include <atomic>

typedef struct _PangoFontDescription PangoFontDescription;

namespace VCtrl {

class VFont : public VFoundation::VObject, public VFoundation::NamedObject<VFont>
{
public:
    V_DECLARE_CLASS(VFont)

    static constexpr const char kDefaultFontName[] = "Tahoma";
    static constexpr const char kDefaultFixedWidthFontName[] = "Menlo";

    // "Tahoma", 12, not bold, loaded (also as created by class name).
    explicit VFont(VFoundation::VClass* cls = nullptr);
    VFont(const VFoundation::SString& fontName, int size, bool bold = false, VFoundation::VClass* cls = nullptr);
    // Font name, PostScript name, size and weight, with a platform font of its
    // own; never the object name.
    VFont(const VFont& other);
    VFont& operator=(const VFont& other);
    ~VFont() override;

    // The PostScript name is that of the installed font whose family, full
    // name or PostScript name equals the name, else the name itself. False
    // only when the name is not valid UTF-8 (nothing is loaded then); true
    // even when no platform font results.
    bool LoadFont(const VFoundation::SString& fontName, int size, bool bold);
    void ReleaseFont();
    // The two dynamic flags from the font manager, once matched. Any thread,
    // as the match is.
    void UpdateDynamicFontInfo();

    // Store: the object name, "fontSize", "fontName" and, when bold, "weight"
    // "bold". Restore: loads only with a "fontName" and a positive size
    // ("fontSize", or "vSize" in its place); otherwise the font stays as it was.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The name, size and weight are as loaded; what the name matches among
    // the installed fonts (the getters below that say so) is looked up the
    // first time any of them is asked, so that fonts made at start leave
    // fontconfig and the text libraries alone until text is drawn or measured.
    // Any thread may ask; the first to ask looks it up for all.
    const VFoundation::SString& GetFontName() const { return m_fontName; }
    // Matched.
    const VFoundation::SString& GetPostScriptName() const { return Matched().m_postScriptName; }
    int GetSize() const { return m_size; }
    bool IsBold() const { return m_bold; }
    // Matched.
    bool IsDynamicallyLoaded() const { return Matched().m_dynamicallyLoaded; }
    bool HasNoSmoothing() const { return Matched().m_noSmoothing; }
    // What text is drawn with: a Pango description of the matched family at the
    // size (points at 72 dpi), bold by weight. Null when none is loaded. Made
    // on first asking.
    const PangoFontDescription* GetPlatformFont() const;

    // The name as it was loaded (also the stored form).
    const VFoundation::SString& GetName() const { return m_fontName; }
    // Whether an installed font's family, full name or PostScript name is the
    // font name. Matched.
    bool IsFound() const { return Matched().m_found; }
    // The family that text in this font is drawn with. Matched.
    const VFoundation::SString& GetDrawingFamily() const { return Matched().m_drawingFamily; }

    // Whether the system has a font whose family, full name or PostScript name is name.
    static bool IsFamilyInstalled(const VFoundation::SString& name);

private:
    // A flag other threads read while UpdateDynamicFontInfo refreshes it.
    class Flag
    {
    public:
        Flag() = default;
        Flag(const Flag& other) : m_value(other) {}
        Flag& operator=(const Flag& other) { return *this = static_cast<bool>(other); }
        Flag& operator=(bool value)
        {
            m_value.store(value, std::memory_order_relaxed);
            return *this;
        }
        operator bool() const { return m_value.load(std::memory_order_relaxed); }

    private:
        std::atomic<bool> m_value{false};
    };
    // What the loaded name matches: written once per load under one lock by
    // whichever thread asks first, then only read but for the dynamic flags,
    // which UpdateDynamicFontInfo refreshes under the same lock.
    struct Match
    {
        VFoundation::SString m_postScriptName;
        bool m_found = false;
        VFoundation::SString m_drawingFamily;
        VFoundation::SString m_faceFullName;
        Flag m_dynamicallyLoaded;
        Flag m_noSmoothing;
        // Whether the loaded font has a description to make: a matched family
        // at a positive size.
        bool m_describable = false;
    };
    const Match& Matched() const;
    void MatchNow() const;
    void UpdateDynamicFontInfo(Match& match) const;

    VFoundation::SString m_fontName;
    int32_t m_size = 12;
    bool m_bold = false;
    // LoadFont refused the name (not UTF-8), or ReleaseFont ran: nothing is
    // described then, whatever the match.
    bool m_undescribed = true;
    // A PostScript name a copy keeps from its source in place of its own match's.
    VFoundation::SString m_keptPostScriptName;
    bool m_keepsPostScriptName = false;
    mutable Match m_match;
    mutable std::atomic<bool> m_matched{false};
    // Set once, by whichever thread asks first.
    mutable std::atomic<PangoFontDescription*> m_platformFont{nullptr};
};

} // namespace VCtrl
