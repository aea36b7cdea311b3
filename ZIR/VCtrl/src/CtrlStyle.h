#pragma once
// A control's look: a small table of typed attributes by index, with parent
// styles asked in order for what the style does not hold itself and the
// class's defaults behind them. The process keeps the application style (the
// root of all defaults), the invisible style, one style per control class and
// the named styles of skins and style sheets. Editor thread only; nothing
// here locks.

#include "CtrlStyleAttribute.h"
#include "GraphicsRect.h"
#include "NamedObject.h"
#include "SColour.h"
#include "SString.h"
#include "TRect.h"
#include "VObject.h"

#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace VCtrl {

class Ctrl;
class GraphicsContext;

class CtrlStyle : public VFoundation::VObject,
                  public VFoundation::NamedObject<CtrlStyle>,
                  public ICtrlStyleEnumMapping
{
public:
    V_DECLARE_CLASS(CtrlStyle)

    using Type = CtrlStyleAttribute::ECtrlStyleAttributeType;
    using StyleRef = VFoundation::VObjectRef<CtrlStyle>;

    // The base attributes; subclasses number theirs from kNumBaseAttributes on.
    enum StyleAttributes : unsigned
    {
        optDrawShadow = 0,
        optDrawBorder,
        optDrawText,
        optRoundTopLeft,
        optRoundTopRight,
        optRoundBottomLeft,
        optRoundBottomRight,
        colBorder,
        colAltBorder,
        colFill,
        colAltFill,
        colFillHighlight,
        colText,
        colAltText,
        colDisabledOverlay,
        realDisabledAlpha,
        realCornerRounding,
        realBorderWidth,
        realTextOffset,
        realShadowOpacity,
        realShadowAngle,
        realShadowSize,
        realShadowDistance,
        realShadowBlur,
        realMacroValueScalar,
        realMicroValueScaler,
        font,
        enumDisabledDrawMode,
        enumTextHorizontalAlign,
        enumTextVerticalAlign,
        enumTextShortenAlgorithm,
        enumShadowStyle,
        kNumBaseAttributes
    };

    static constexpr const char kApplicationStyleName[] = "ApplicationStyle";
    static constexpr const char kInvisibleStyleName[] = "InvisibleStyle";

    // Empty: no parents, no attributes. cls: a subclass's record (null: ours).
    explicit CtrlStyle(VFoundation::VClass* cls = nullptr);
    CtrlStyle(const CtrlStyle&) = delete;
    ~CtrlStyle() override;

    // Takes the other's parents (except one that would make this style its
    // own ancestor), its name and its attributes; between styles of two
    // classes only the base attributes cross.
    CtrlStyle& operator=(const CtrlStyle& other);

    // --- The attribute table of the class
    // The key of the index, or null when the class has none there; the type
    // and the default go into the out-arguments that are given. The default
    // font is a new font object on every call.
    virtual const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                                CtrlStyleAttribute* defaultValue = nullptr) const;
    // The indices the class itself adds: 0 to 32 here.
    virtual void GetAttributeRange(unsigned& first, unsigned& end) const;
    // countOnly: the number of texts of the enumeration (0 when the index is
    // none). valueToText: text becomes the value's text (unchanged past the
    // list). Otherwise value becomes the position of the first text equal to
    // text, byte for byte (unchanged when none is). 0 but in count mode.
    unsigned GetEnumAndStringMapping(unsigned index, unsigned char& value, VFoundation::VString& text,
                                     bool valueToText, bool countOnly) override;

    // --- Values. A getter answers the style's own value, else the first
    // parent's that holds it (recursively, null parents skipped), else the
    // class default of this style. No getter checks the type it finds.
    bool HasAttribute(unsigned index) const;
    // Whether the style or a parent sets the index: the application style's
    // defaults, which every sheet style inherits, do not count.
    bool SetsAttribute(unsigned index) const;
    int GetIntAttribute(unsigned index) const;
    unsigned char GetEnumAttribute(unsigned index) const;
    bool GetBoolAttribute(unsigned index) const;
    float GetFloatAttribute(unsigned index) const;
    TRect<int> GetRectAttribute(unsigned index) const;
    TPoint<int> GetPointAttribute(unsigned index) const;
    SColour GetColourAttribute(unsigned index) const;
    VFoundation::VObjectRef<VImage> GetImageAttribute(unsigned index) const;
    VFoundation::VObjectRef<VFont> GetFontAttribute(unsigned index) const;

    // The table grows in steps of 32 entries to take the index.
    void SetAttribute(unsigned index, int value);
    void SetAttribute(unsigned index, unsigned char value);
    void SetAttribute(unsigned index, bool value);
    void SetAttribute(unsigned index, float value);
    void SetAttribute(unsigned index, const TRect<int>& value);
    void SetAttribute(unsigned index, const TPoint<int>& value);
    void SetAttribute(unsigned index, const SColour& value);
    void SetAttribute(unsigned index, const VFoundation::VObjectRef<VImage>& value);
    void SetAttribute(unsigned index, const VFoundation::VObjectRef<VFont>& value);
    void SetAttribute(unsigned index, const VFoundation::VObjectRef<VFoundation::VObject>& value);
    // The setter of the attribute's type with its value.
    void SetAttribute(unsigned index, const CtrlStyleAttribute& value);
    // The table keeps its size; lookups go to the parents again.
    void ClearAttribute(unsigned index);
    // Every value the other holds itself overwrites ours; its parents are not
    // asked. A null style does nothing.
    void AppendAttributesFromStyle(const StyleRef& other);

    // The own value, or null. Inline: shadow maps walk the parents with it
    // on every draw.
    const CtrlStyleAttribute* GetOwnAttribute(unsigned index) const
    {
        return index < m_attributes.size() ? m_attributes[index].get() : nullptr;
    }
    size_t GetAttributeTableSize() const { return m_attributes.size(); }

    // Appends a parent (null too). Refuses, answering false, a parent that is
    // this style or has it as an ancestor: every lookup would loop.
    bool AddParentStyle(const StyleRef& parent);
    std::vector<StyleRef>& GetParentStyles() { return m_parentStyles; }
    const std::vector<StyleRef>& GetParentStyles() const { return m_parentStyles; }
    // Whether style is reached through this style's parents.
    bool HasAncestor(const CtrlStyle* style) const;

    // --- Stored form: one element, a "parentStyle%d" attribute per parent and
    // one attribute (a child element for fonts and objects) per held value
    // that differs from its default, below the class's range end.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void SerializeToData(VFoundation::SerializationNode& node) override;
    void SerializeFromData(VFoundation::SerializationNode& node) override;

    // --- What a control draws with. A control without a style gets the fallback.
    // The colour held at the index (itself or through parents), else the
    // fallback: the class default plays no part.
    static SColour GetColour(const Ctrl* control, unsigned index, const SColour& fallback);
    // The font held at the index, else the default font.
    static VFoundation::VObjectRef<VFont> GetFont(const Ctrl* control, unsigned index);
    // "realCornerRounding", else the fallback (0 for a negative one).
    static float GetRounding(const Ctrl* control, float fallback);
    // Top left, top right, bottom left, bottom right: true unless held false.
    static void GetRoundingOptions(const Ctrl* control, bool out[4]);
    // "realBorderWidth", else 1; the argument is not consulted.
    static float GetBorderWidth(const Ctrl* control, float ignored);
    static int GetHorizontalTextAlignment(const Ctrl* control, int fallback);
    static int GetVerticalTextAlignment(const Ctrl* control, int fallback);
    // The rect moved in by "realTextOffset": right-aligned text moves left by
    // it, so it ends twice the offset inside the right edge (skins rely on it).
    static GraphicsRect ComputeTextRect(const Ctrl* control, const GraphicsRect& rect);
    // The text shortened to the width (negative: the control's) by the
    // style's shortening algorithm and font.
    static VFoundation::SString ShortenStringUsingTextAttributes(const Ctrl* control,
                                                                 const VFoundation::SString& text,
                                                                 GraphicsContext& context, float width);

    // --- The process's styles
    // Made on first use: the application style holds every base attribute at
    // its default and has no parent; the invisible style draws nothing.
    static StyleRef GetApplicationStyle();
    static StyleRef GetInvisibleStyle();
    // Adds the application style as the style's parent when asked (every
    // time), then enters it for the class unless the class has one already.
    static void RegisterClassStyle(const VFoundation::VClass* cls, const StyleRef& style, bool addApplicationParent);
    // The style of the class, else of its nearest base that has one (the walk
    // stops before Ctrl's record), else the application style.
    static StyleRef GetClassStyle(const VFoundation::VClass* cls);
    // The entry of exactly that class, else the application style.
    static StyleRef GetMutableClassStyle(const VFoundation::VClass* cls);
    // The named style of exactly that name, or null.
    // Reads a sheet of styles, colours and fonts into the named registries,
    // changing styles of known names in place; image names resolve beside
    // the sheet. False, with nothing changed, when the file cannot be read.
    static bool LoadStyleSheet(const VFoundation::VString& path);
    static StyleRef FindStyleWithName(const VFoundation::SString& name);

    // One row of the class styles registered at start-up, in their order.
    // theClass is null while the class is not built; classStyle null marks
    // the container style shared by several classes.
    struct ClassStyleRow
    {
        const char* className;
        VFoundation::VClass* (*theClass)();
        StyleRef (*classStyle)();
    };
    static const ClassStyleRow* ClassStyleTable(int& count);

    static const TRect<int> ms_nullRect;
    static const TPoint<int> ms_nullPoint;
    static const SColour ms_nullColour;

private:
    // The own value or the first ancestor's; null when none holds it.
    const CtrlStyleAttribute* FindAttribute(unsigned index) const;
    // The held value read by the getter, else the class default of this
    // style (a virtual call, so a subclass answers for its own indices).
    template <class Getter>
    auto Lookup(unsigned index, Getter getter) const
    {
        using Value = std::decay_t<decltype((std::declval<const CtrlStyleAttribute&>().*getter)())>;
        if (const CtrlStyleAttribute* found = FindAttribute(index)) return Value((found->*getter)());
        CtrlStyleAttribute fallback;
        GetAttributeInformation(index, nullptr, &fallback);
        return Value((fallback.*getter)());
    }
    CtrlStyleAttribute& AttributeForSetting(unsigned index);
    void ClearAllAttributes();

    std::vector<StyleRef> m_parentStyles;
    std::vector<std::unique_ptr<CtrlStyleAttribute>> m_attributes;

    static StyleRef ms_applicationStyle;
    static StyleRef ms_invisibleStyle;
    static std::map<const VFoundation::VClass*, StyleRef>* ms_classStyles;
};

} // namespace VCtrl
