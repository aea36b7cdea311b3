#pragma once
// The object form of a colour: reference-counted, copyable and optionally
// named. Skins and style sheets define named colours; the 47 standard colours
// are registered named colours themselves, so a skin that redefines one
// changes it in place for every holder. Editor thread.

#include "NamedObject.h"
#include "SColour.h"
#include "VObject.h"

#include <vector>

namespace VCtrl {

class VColour : public VFoundation::VCopyableObject, public VFoundation::NamedObject<VColour>, public SColour
{
public:
    V_DECLARE_CLASS(VColour)

    enum StandardColours : unsigned
    {
        kAqua, kAzure, kBlack, kBeige, kBlue, kChartreuse, kCyan, kDarkGrey, kFuchsia, kGold, kGreen, kGrey,
        kLavender, kLightBlue, kLightGrey, kLime, kMagenta, kMaroon, kMauve, kNavy, kOlive, kOrange, kPaleGreen,
        kPurple, kPink, kRed, kSilver, kSlate, kTurquoise, kTeal, kWhite, kYellow, kTransparent, kVendrasilBlue,
        kMorvellViolet, kStandardControlBackground, kStandardControlBackgroundDark, kStandardControlBorder,
        kStandardControlBorderLighter, kStandardControlBorderDarker, kStandardControlText,
        kStandardControlWebLinkText, kStandardControlDisabledText, kStandardControlHighlight,
        kStandardControlHighlightDarker, kStandardControlHighlightDarkest, kStandardControlMenuFill,
        kNumStandardColours
    };

    // Opaque black, unnamed, as created by class name.
    VColour();
    explicit VColour(const SColour& colour);
    // A null name leaves the colour unnamed.
    VColour(int red, int green, int blue, int alpha, const char* name = nullptr);
    VColour(unsigned packed, const char* name);
    // Value and name.
    VColour(const VColour& other);
    VColour& operator=(const VColour& other);
    ~VColour() override;

    // The components only; names play no part.
    bool operator==(const VColour& other) const { return SColour::operator==(other); }
    bool operator!=(const VColour& other) const { return !(*this == other); }

    // Store: the node takes the name and "colour" in the "r, g, b, a" form.
    // Restore: the name from the node; "colour" (any colour text) with an
    // optional "modifier" ("lighter=", "darker=", "alpha=", "hue="), else the
    // integers "red", "green", "blue" and "alpha".
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // A new colour of the same value and name.
    VFoundation::VObjectRef<VFoundation::VObject> Copy() const override;

    // Throws std::out_of_range outside 0 .. 46.
    static const VFoundation::SString& ToString(StandardColours index);
    static const std::vector<VFoundation::VObjectRef<VColour>>& GetStandardColours() { return ms_standardColours; }
    // The shared standard colour itself; throws std::out_of_range while the
    // table is not built.
    static VColour& GetStandardColour(StandardColours index);

    static VColour& Aqua() { return GetStandardColour(kAqua); }
    static VColour& Azure() { return GetStandardColour(kAzure); }
    static VColour& Black() { return GetStandardColour(kBlack); }
    static VColour& Beige() { return GetStandardColour(kBeige); }
    static VColour& Blue() { return GetStandardColour(kBlue); }
    static VColour& Chartreuse() { return GetStandardColour(kChartreuse); }
    static VColour& Cyan() { return GetStandardColour(kCyan); }
    static VColour& DarkGrey() { return GetStandardColour(kDarkGrey); }
    static VColour& Fuchsia() { return GetStandardColour(kFuchsia); }
    static VColour& Gold() { return GetStandardColour(kGold); }
    static VColour& Green() { return GetStandardColour(kGreen); }
    static VColour& Grey() { return GetStandardColour(kGrey); }
    static VColour& Lavender() { return GetStandardColour(kLavender); }
    static VColour& LightBlue() { return GetStandardColour(kLightBlue); }
    static VColour& LightGrey() { return GetStandardColour(kLightGrey); }
    static VColour& Lime() { return GetStandardColour(kLime); }
    static VColour& Magenta() { return GetStandardColour(kMagenta); }
    static VColour& Maroon() { return GetStandardColour(kMaroon); }
    static VColour& Mauve() { return GetStandardColour(kMauve); }
    static VColour& Navy() { return GetStandardColour(kNavy); }
    static VColour& Olive() { return GetStandardColour(kOlive); }
    static VColour& Orange() { return GetStandardColour(kOrange); }
    static VColour& PaleGreen() { return GetStandardColour(kPaleGreen); }
    static VColour& Purple() { return GetStandardColour(kPurple); }
    static VColour& Pink() { return GetStandardColour(kPink); }
    static VColour& Red() { return GetStandardColour(kRed); }
    static VColour& Silver() { return GetStandardColour(kSilver); }
    static VColour& Slate() { return GetStandardColour(kSlate); }
    static VColour& Turquoise() { return GetStandardColour(kTurquoise); }
    static VColour& Teal() { return GetStandardColour(kTeal); }
    static VColour& White() { return GetStandardColour(kWhite); }
    static VColour& Yellow() { return GetStandardColour(kYellow); }
    static VColour& Transparent() { return GetStandardColour(kTransparent); }
    static VColour& VendrasilBlue() { return GetStandardColour(kVendrasilBlue); }
    static VColour& StandardControlBackground() { return GetStandardColour(kStandardControlBackground); }
    static VColour& StandardControlBackgroundDark() { return GetStandardColour(kStandardControlBackgroundDark); }
    static VColour& StandardControlBorder() { return GetStandardColour(kStandardControlBorder); }
    static VColour& StandardControlBorderLighter() { return GetStandardColour(kStandardControlBorderLighter); }
    static VColour& StandardControlBorderDarker() { return GetStandardColour(kStandardControlBorderDarker); }
    static VColour& StandardControlText() { return GetStandardColour(kStandardControlText); }
    static VColour& StandardControlHighlight() { return GetStandardColour(kStandardControlHighlight); }
    static VColour& StandardControlHighlightDarker() { return GetStandardColour(kStandardControlHighlightDarker); }
    static VColour& StandardControlMenuFill() { return GetStandardColour(kStandardControlMenuFill); }

    // The registered colour of that exact name, or none.
    static VFoundation::VObjectRef<VColour> FindNamedColour(const VFoundation::SString& name);

private:
    static std::vector<VFoundation::VObjectRef<VColour>> ms_standardColours;
};

} // namespace VCtrl
