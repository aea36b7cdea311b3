/*
 * Holds drawing attributes by index and lets a style leave out what its parents already say. A
 * lookup tries the style's own entry and then walks the parents, which usually end at the
 * application style with a value for each base attribute. The base table ties an index to its
 * stored key and declared type, and both directions of serialization are driven by it. The static
 * helpers answer a control's questions from its effective style. InitializeClass fills the class
 * table before class styles can be told apart, and UninitializeClass drops the shared styles
 * again.
 */
#include "CtrlStyle.h"

#include "Ctrl.h"
#include "CtrlAnchorPanel.h"
#include "CtrlAutoSizeBox.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButtonGroup.h"
#include "CtrlDisclosureButton.h"
#include "CtrlKnob.h"
#include "CtrlLabel.h"
#include "CtrlLabeller.h"
#include "CtrlLayoutBox.h"
#include "CtrlLevelStrip.h"
#include "CtrlListBox.h"
#include "CtrlMatrix.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlPlot.h"
#include "CtrlPopupButton.h"
#include "CtrlPopupButtonStepper.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlSplitterPanel.h"
#include "CtrlScrollView.h"
#include "CtrlSlider.h"
#include "CtrlSplitFader.h"
#include "CtrlSearchBox.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanel.h"
#include "CtrlTempoBox.h"
#include "CtrlTextBox.h"
#include "CtrlTreeView.h"
#include "CtrlValueStepper.h"
#include "GraphicsContext.h"
#include "SerializationNode.h"
#include "ShadowMap.h"
#include "VColour.h"
#include "VImage.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace VCtrl {

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VString;

V_IMPLEMENT_CLASS_WITH_HOOKS(CtrlStyle, VFoundation::VObject)

// Every component below 0 reads as 0: the colour no style set.
const TRect<int> CtrlStyle::ms_nullRect(-1, -1, -1, -1);
const TPoint<int> CtrlStyle::ms_nullPoint(-1, -1);
const SColour CtrlStyle::ms_nullColour(-255, -255, -255, -255);

// The two shared styles are made on first request and again after UninitializeClass. The class
// table is a pointer because null has a meaning: classes are not registered yet, and GetClassStyle
// answers with the application style.
CtrlStyle::StyleRef CtrlStyle::ms_applicationStyle;
CtrlStyle::StyleRef CtrlStyle::ms_invisibleStyle;
std::map<const VClass*, CtrlStyle::StyleRef>* CtrlStyle::ms_classStyles = nullptr;

namespace {

constexpr unsigned kGrowth = 32;

struct BaseEntry
{
    const char* key;
    CtrlStyleAttribute::ECtrlStyleAttributeType type;
};

// The attribute index is the position in this table, so the rows must stand in the order of the
// enumerators. The array size is fixed by the enum: a row too few still compiles and leaves a null
// key at the end. The keys are what stored styles are read by, so renaming one loses the values
// saved under it.
constexpr BaseEntry kBaseTable[CtrlStyle::kNumBaseAttributes] = {
    {"optDrawShadow", CtrlStyleAttribute::kBool},
    {"optDrawBorder", CtrlStyleAttribute::kBool},
    {"optDrawText", CtrlStyleAttribute::kBool},
    {"optRoundTopLeft", CtrlStyleAttribute::kBool},
    {"optRoundTopRight", CtrlStyleAttribute::kBool},
    {"optRoundBottomLeft", CtrlStyleAttribute::kBool},
    {"optRoundBottomRight", CtrlStyleAttribute::kBool},
    {"colBorder", CtrlStyleAttribute::kColour},
    {"colAltBorder", CtrlStyleAttribute::kColour},
    {"colFill", CtrlStyleAttribute::kColour},
    {"colAltFill", CtrlStyleAttribute::kColour},
    {"colFillHighlight", CtrlStyleAttribute::kColour},
    {"colText", CtrlStyleAttribute::kColour},
    {"colAltText", CtrlStyleAttribute::kColour},
    {"colDisabledOverlay", CtrlStyleAttribute::kColour},
    {"realDisabledAlpha", CtrlStyleAttribute::kReal},
    {"realCornerRounding", CtrlStyleAttribute::kReal},
    {"realBorderWidth", CtrlStyleAttribute::kReal},
    {"realTextOffset", CtrlStyleAttribute::kReal},
    {"realShadowOpacity", CtrlStyleAttribute::kReal},
    {"realShadowAngle", CtrlStyleAttribute::kReal},
    {"realShadowSize", CtrlStyleAttribute::kReal},
    {"realShadowDistance", CtrlStyleAttribute::kReal},
    {"realShadowBlur", CtrlStyleAttribute::kReal},
    // The two spellings differ, and stored styles carry them as they are.
    {"realMacroValueScalar", CtrlStyleAttribute::kReal},
    {"realMicroValueScaler", CtrlStyleAttribute::kReal},
    {"font", CtrlStyleAttribute::kFont},
    {"enumDisabledDrawMode", CtrlStyleAttribute::kEnum},
    {"enumTextHorizontalAlign", CtrlStyleAttribute::kEnum},
    {"enumTextVerticalAlign", CtrlStyleAttribute::kEnum},
    {"enumTextShortenAlgorithm", CtrlStyleAttribute::kEnum},
    {"enumShadowStyle", CtrlStyleAttribute::kEnum},
};

// The defaults name the toolkit's shared colours; a style asked before the
// toolkit started still gets them.
const SColour& StandardColour(VColour& (*colour)())
{
    // The colour comes in as a function, not as a value, so that it is fetched only after the
    // standard colours exist.
    if (VColour::GetStandardColours().empty()) VColour::InitializeClass();
    return colour();
}

void SetBaseDefault(unsigned index, CtrlStyleAttribute& value)
{
    switch (index)
    {
    case CtrlStyle::optDrawShadow: value.SetAttribute(false); break;
    case CtrlStyle::optDrawBorder:
    case CtrlStyle::optDrawText:
    case CtrlStyle::optRoundTopLeft:
    case CtrlStyle::optRoundTopRight:
    case CtrlStyle::optRoundBottomLeft:
    case CtrlStyle::optRoundBottomRight: value.SetAttribute(true); break;
    case CtrlStyle::colBorder: value.SetAttribute(StandardColour(&VColour::StandardControlBorder)); break;
    case CtrlStyle::colAltBorder: value.SetAttribute(StandardColour(&VColour::StandardControlBorderDarker)); break;
    case CtrlStyle::colFill: value.SetAttribute(StandardColour(&VColour::StandardControlBackground)); break;
    case CtrlStyle::colAltFill: value.SetAttribute(StandardColour(&VColour::StandardControlHighlight)); break;
    case CtrlStyle::colFillHighlight:
        value.SetAttribute(StandardColour(&VColour::StandardControlHighlightDarker));
        break;
    case CtrlStyle::colText:
    case CtrlStyle::colAltText: value.SetAttribute(StandardColour(&VColour::StandardControlText)); break;
    case CtrlStyle::colDisabledOverlay:
        value.SetAttribute(StandardColour(&VColour::StandardControlBackground).GetAlphaCopy(0.5f));
        break;
    case CtrlStyle::realDisabledAlpha: value.SetAttribute(0.7f); break;
    case CtrlStyle::realCornerRounding: value.SetAttribute(0.0f); break;
    case CtrlStyle::realBorderWidth: value.SetAttribute(1.0f); break;
    case CtrlStyle::realTextOffset: value.SetAttribute(0.0f); break;
    case CtrlStyle::realShadowOpacity: value.SetAttribute(1.0f); break;
    case CtrlStyle::realShadowAngle: value.SetAttribute(135.0f); break;
    case CtrlStyle::realShadowSize: value.SetAttribute(3.0f); break;
    case CtrlStyle::realShadowDistance: value.SetAttribute(3.0f); break;
    case CtrlStyle::realShadowBlur: value.SetAttribute(0.25f); break;
    case CtrlStyle::realMacroValueScalar: value.SetAttribute(200.0f); break;
    case CtrlStyle::realMicroValueScaler: value.SetAttribute(2000.0f); break;
    case CtrlStyle::font:
        value.SetAttribute(VFoundation::MakeRef<VFont>(SString(VFont::kDefaultFontName), 12, false));
        break;
    case CtrlStyle::enumDisabledDrawMode:
    case CtrlStyle::enumTextHorizontalAlign:
    case CtrlStyle::enumTextVerticalAlign: value.SetAttribute(static_cast<unsigned char>(1)); break;
    case CtrlStyle::enumTextShortenAlgorithm:
    case CtrlStyle::enumShadowStyle: value.SetAttribute(static_cast<unsigned char>(0)); break;
    default: break;
    }
}

// The texts of an enumerated base attribute, value 0 first; empty for any
// other index.
std::vector<SString> EnumTexts(unsigned index)
{
    // A text's position is its stored value, so new texts belong at the end: one put in front
    // would change what the later values mean. The loop over the drawing modes needs their
    // enumerators to be consecutive.
    std::vector<SString> texts;
    switch (index)
    {
    case CtrlStyle::enumDisabledDrawMode:
        for (int mode = Ctrl::NormalDrawing; mode <= Ctrl::ColourOverlay; ++mode)
            texts.push_back(Ctrl::ToString(static_cast<Ctrl::DisabledDrawMode>(mode)));
        break;
    case CtrlStyle::enumTextHorizontalAlign: texts = {SString("left"), SString("center"), SString("right")}; break;
    case CtrlStyle::enumTextVerticalAlign: texts = {SString("top"), SString("center"), SString("bottom")}; break;
    case CtrlStyle::enumTextShortenAlgorithm:
        texts = {SString("none"), SString("lessUsed"), SString("middle"), SString("end")};
        break;
    case CtrlStyle::enumShadowStyle:
        texts = {ShadowMap::ToString(ShadowMap::Blurred), ShadowMap::ToString(ShadowMap::Solid)};
        break;
    default: break;
    }
    return texts;
}

// A value of one type read as another, as the stored form writes a value by
// its declared type.
void CopyAs(CtrlStyleAttribute::ECtrlStyleAttributeType type, const CtrlStyleAttribute& from,
            CtrlStyleAttribute& to)
{
    // The getter of the wanted type does the conversion, and the overload it selects gives the
    // target that type. SerializeToData uses this for a value set with another type than declared,
    // such as an int 1 for optDrawBorder.
    switch (type)
    {
    case CtrlStyleAttribute::kInt: to.SetAttribute(from.GetIntAttribute()); break;
    case CtrlStyleAttribute::kReal: to.SetAttribute(from.GetFloatAttribute()); break;
    case CtrlStyleAttribute::kBool: to.SetAttribute(from.GetBoolAttribute()); break;
    case CtrlStyleAttribute::kRect: to.SetAttribute(from.GetRectAttribute()); break;
    case CtrlStyleAttribute::kPoint: to.SetAttribute(from.GetPointAttribute()); break;
    case CtrlStyleAttribute::kColour: to.SetAttribute(from.GetColourAttribute()); break;
    case CtrlStyleAttribute::kImage: to.SetAttribute(from.GetImageAttribute()); break;
    case CtrlStyleAttribute::kFont: to.SetAttribute(from.GetFontAttribute()); break;
    case CtrlStyleAttribute::kObject: to.SetAttribute(from.GetObjectAttribute()); break;
    case CtrlStyleAttribute::kEnum: to.SetAttribute(from.GetEnumAttribute()); break;
    }
}

SString ParentKey(size_t k)
{
    return SString(("parentStyle" + std::to_string(k)).c_str());
}

// Whether the font is the registered named font of its own name, so that a
// reference to the name finds it again.
bool IsRegisteredNamedFont(const VFont& font)
{
    const SString& name = font.GetObjectName();
    if (name.IsEmpty() || !VFont::ms_namedObjects) return false;
    const auto found = VFont::ms_namedObjects->find(name);
    // The address is compared, not just the name: if another font were registered under it, a
    // stored reference would bring back that one.
    return found != VFont::ms_namedObjects->end() && found->second.get() == &font;
}

// A colour's text names a registered colour or holds a value: a name of no
// colour leaves the attribute to the parents instead of reading as black.
bool IsReadableColourText(const SerializationNode& node, const SString& key)
{
    SString text;
    // Without a text there is nothing to reject here, and Restore decides about the key.
    if (!node.GetAttributeAsStringIfExists(key, text)) return true;
    if (VColour::FindNamedColour(text)) return true;
    const std::string& t = text.StdString();
    const size_t start = t.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    // The prefix needs its own test, as #ABCDEF holds no decimal digit. Text such as 12, 40, 200
    // passes by its digits, while an unregistered name without digits fails.
    if (t[start] == '#' || t.compare(start, 2, "0x") == 0 || t.compare(start, 2, "0X") == 0) return true;
    return t.find_first_of("0123456789") != std::string::npos;
}

// The style a control draws with, if any.
CtrlStyle::StyleRef StyleOf(const Ctrl* control)
{
    return control ? control->GetEffectiveStyle() : CtrlStyle::StyleRef();
}

} // namespace

CtrlStyle::CtrlStyle(VClass* cls) : VObject(cls ? cls : TheClass()) {}

CtrlStyle::~CtrlStyle() = default;

CtrlStyle& CtrlStyle::operator=(const CtrlStyle& other)
{
    if (&other == this) return *this;
    // The copies of the parents come first: ours may be what keeps the
    // other's alive.
    const std::vector<StyleRef> parents = other.m_parentStyles;
    m_parentStyles.clear();
    // Goes through AddParentStyle for its loop check: a parent that is this style, or descends
    // from it, is left out of the copy.
    for (const StyleRef& parent : parents) AddParentStyle(parent);
    SetObjectName(other.GetObjectName());
    size_t count = other.m_attributes.size();
    // Past the base range an index belongs to the class that defines it, so between different
    // classes only the base attributes are carried over.
    if (Class() != other.Class()) count = std::min<size_t>(count, kNumBaseAttributes);
    ClearAllAttributes();
    for (size_t i = 0; i < count; ++i)
        if (other.m_attributes[i]) SetAttribute(static_cast<unsigned>(i), *other.m_attributes[i]);
    return *this;
}

// ---------------------------------------------------------------------------
// The class's table

const char* CtrlStyle::GetAttributeInformation(unsigned index, Type* type, CtrlStyleAttribute* defaultValue) const
{
    // Null marks an index without a table row, and both outputs are then untouched. Either output
    // may be null when the caller does not need it.
    if (index >= kNumBaseAttributes) return nullptr;
    if (type) *type = kBaseTable[index].type;
    if (defaultValue) SetBaseDefault(index, *defaultValue);
    return kBaseTable[index].key;
}

void CtrlStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = 0;
    end = kNumBaseAttributes;
}

// Does three jobs: with countOnly it returns the number of texts, otherwise it converts in the
// direction asked and returns 0 whether or not a match was found. For enumTextHorizontalAlign, 2
// gives "right" and "right" gives 2. The comparison is exact, so "Right" matches nothing and the
// value stays as it was; callers have to preset it.
unsigned CtrlStyle::GetEnumAndStringMapping(unsigned index, unsigned char& value, VString& text, bool valueToText,
                                            bool countOnly)
{
    const std::vector<SString> texts = EnumTexts(index);
    if (countOnly) return static_cast<unsigned>(texts.size());
    if (texts.empty()) return 0;
    if (valueToText)
    {
        // Past the list there is no text to give: the text stays.
        if (value < texts.size()) static_cast<SString&>(text) = texts[value];
        return 0;
    }
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].StdString() == text.StdString())
        {
            value = static_cast<unsigned char>(i);
            break;
        }
    return 0;
}

// ---------------------------------------------------------------------------
// Lookup

const CtrlStyleAttribute* CtrlStyle::FindAttribute(unsigned index) const
{
    // The search goes depth first: the first parent's whole ancestry is asked before the second
    // parent. The application style sets each base attribute when it is made, so a parent listed
    // after it is not reached for those; it belongs last. The recursion has no guard of its own
    // and ends because AddParentStyle refuses loops. The result points into the style that holds
    // the entry and is good only while that entry is.
    if (const CtrlStyleAttribute* own = GetOwnAttribute(index)) return own;
    for (const StyleRef& parent : m_parentStyles)
        if (parent)
            if (const CtrlStyleAttribute* found = parent->FindAttribute(index)) return found;
    return nullptr;
}

bool CtrlStyle::HasAttribute(unsigned index) const
{
    return FindAttribute(index) != nullptr;
}

bool CtrlStyle::SetsAttribute(unsigned index) const
{
    const CtrlStyleAttribute* found = FindAttribute(index);
    // Tells a choice from a default by the entry's address, not by its value: a style that repeats
    // the application style's colour still counts as setting it. Before the application style
    // exists, any entry found counts.
    return found && !(ms_applicationStyle && found == ms_applicationStyle->GetOwnAttribute(index));
}

// The getters differ only in the member function handed to Lookup, which names the type the value
// is read as.
int CtrlStyle::GetIntAttribute(unsigned index) const { return Lookup(index, &CtrlStyleAttribute::GetIntAttribute); }
unsigned char CtrlStyle::GetEnumAttribute(unsigned index) const
{
    return Lookup(index, &CtrlStyleAttribute::GetEnumAttribute);
}
bool CtrlStyle::GetBoolAttribute(unsigned index) const { return Lookup(index, &CtrlStyleAttribute::GetBoolAttribute); }
float CtrlStyle::GetFloatAttribute(unsigned index) const
{
    return Lookup(index, &CtrlStyleAttribute::GetFloatAttribute);
}
TRect<int> CtrlStyle::GetRectAttribute(unsigned index) const
{
    return Lookup(index, &CtrlStyleAttribute::GetRectAttribute);
}
TPoint<int> CtrlStyle::GetPointAttribute(unsigned index) const
{
    return Lookup(index, &CtrlStyleAttribute::GetPointAttribute);
}
SColour CtrlStyle::GetColourAttribute(unsigned index) const
{
    return Lookup(index, &CtrlStyleAttribute::GetColourAttribute);
}
VObjectRef<VImage> CtrlStyle::GetImageAttribute(unsigned index) const
{
    return Lookup(index, &CtrlStyleAttribute::GetImageAttribute);
}
VObjectRef<VFont> CtrlStyle::GetFontAttribute(unsigned index) const
{
    return Lookup(index, &CtrlStyleAttribute::GetFontAttribute);
}

// ---------------------------------------------------------------------------
// Setting

CtrlStyleAttribute& CtrlStyle::AttributeForSetting(unsigned index)
{
    const size_t size = m_attributes.size();
    // Grows in whole steps of 32, enough to take in the index. From size 0, index 5 gives 32; from
    // size 32, index 70 gives 32 + 32 * (38 / 32 + 1) = 96. The new slots stay null, which is how
    // an unset attribute is told from a set one. Entries live on the heap, so growth does not move
    // those already handed out.
    if (index >= size) m_attributes.resize(size + kGrowth * ((index - size) / kGrowth + 1));
    std::unique_ptr<CtrlStyleAttribute>& entry = m_attributes[index];
    if (!entry) entry = std::make_unique<CtrlStyleAttribute>();
    return *entry;
}

// The overload decides the type the entry is kept as, whatever the table declares. A literal needs
// care: 0 is kept as an int, 0.0f as a real.
void CtrlStyle::SetAttribute(unsigned index, int value) { AttributeForSetting(index).SetAttribute(value); }
void CtrlStyle::SetAttribute(unsigned index, unsigned char value) { AttributeForSetting(index).SetAttribute(value); }
void CtrlStyle::SetAttribute(unsigned index, bool value) { AttributeForSetting(index).SetAttribute(value); }
void CtrlStyle::SetAttribute(unsigned index, float value) { AttributeForSetting(index).SetAttribute(value); }
void CtrlStyle::SetAttribute(unsigned index, const TRect<int>& value)
{
    AttributeForSetting(index).SetAttribute(value);
}
void CtrlStyle::SetAttribute(unsigned index, const TPoint<int>& value)
{
    AttributeForSetting(index).SetAttribute(value);
}
void CtrlStyle::SetAttribute(unsigned index, const SColour& value) { AttributeForSetting(index).SetAttribute(value); }
void CtrlStyle::SetAttribute(unsigned index, const VObjectRef<VImage>& value)
{
    AttributeForSetting(index).SetAttribute(value);
}
void CtrlStyle::SetAttribute(unsigned index, const VObjectRef<VFont>& value)
{
    AttributeForSetting(index).SetAttribute(value);
}
void CtrlStyle::SetAttribute(unsigned index, const VObjectRef<VObject>& value)
{
    AttributeForSetting(index).SetAttribute(value);
}

void CtrlStyle::SetAttribute(unsigned index, const CtrlStyleAttribute& value)
{
    // Dispatches on the type the value holds, so that a copied entry keeps it.
    switch (value.GetType())
    {
    case CtrlStyleAttribute::kInt: SetAttribute(index, value.GetIntAttribute()); break;
    case CtrlStyleAttribute::kReal: SetAttribute(index, value.GetFloatAttribute()); break;
    case CtrlStyleAttribute::kBool: SetAttribute(index, value.GetBoolAttribute()); break;
    case CtrlStyleAttribute::kRect: SetAttribute(index, value.GetRectAttribute()); break;
    case CtrlStyleAttribute::kPoint: SetAttribute(index, value.GetPointAttribute()); break;
    case CtrlStyleAttribute::kColour: SetAttribute(index, value.GetColourAttribute()); break;
    case CtrlStyleAttribute::kImage: SetAttribute(index, value.GetImageAttribute()); break;
    case CtrlStyleAttribute::kFont: SetAttribute(index, value.GetFontAttribute()); break;
    case CtrlStyleAttribute::kObject: SetAttribute(index, value.GetObjectAttribute()); break;
    case CtrlStyleAttribute::kEnum: SetAttribute(index, value.GetEnumAttribute()); break;
    }
}

void CtrlStyle::ClearAttribute(unsigned index)
{
    // An emptied slot makes the lookup go on to the parents; it does not bring back the class
    // default as such.
    if (index < m_attributes.size()) m_attributes[index].reset();
}

void CtrlStyle::ClearAllAttributes()
{
    // The parents stay, so afterwards each value is inherited.
    m_attributes.clear();
}

void CtrlStyle::AppendAttributesFromStyle(const StyleRef& other)
{
    // Only entries the other style holds itself are copied, and they replace ours; what it
    // inherits is not, and neither list of parents changes.
    if (!other || other.get() == this) return;
    for (size_t i = 0; i < other->m_attributes.size(); ++i)
        if (other->m_attributes[i]) SetAttribute(static_cast<unsigned>(i), *other->m_attributes[i]);
}

// ---------------------------------------------------------------------------
// Parents

bool CtrlStyle::HasAncestor(const CtrlStyle* style) const
{
    for (const StyleRef& parent : m_parentStyles)
        if (parent && (parent.get() == style || parent->HasAncestor(style))) return true;
    return false;
}

bool CtrlStyle::AddParentStyle(const StyleRef& parent)
{
    // Keeps the parent graph free of loops, on which FindAttribute and HasAncestor rely to end. If
    // B already has A as parent, adding B to A is refused, since B has A as ancestor. A null
    // parent is accepted and stays in the list, where the lookups pass over it. Duplicates are not
    // checked.
    if (parent && (parent.get() == this || parent->HasAncestor(this))) return false;
    m_parentStyles.push_back(parent);
    return true;
}

// ---------------------------------------------------------------------------
// Stored form

void CtrlStyle::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        if (!GetObjectName().IsEmpty()) node.SetInstanceName(GetObjectName());
        SerializeToData(node);
        return;
    }
    // The name has to be set before the attributes are read: SerializeFromData tests it so that
    // the application style is not given a parent of its own name.
    SetObjectName(node.GetInstanceName());
    SerializeFromData(node);
}

void CtrlStyle::SerializeToData(SerializationNode& node)
{
    unsigned first = 0;
    unsigned end = 0;
    GetAttributeRange(first, end);
    // Numbered without gaps: reading stops at the first missing number, so a
    // null parent must not hide the ones after it.
    size_t k = 0;
    for (const StyleRef& parent : m_parentStyles)
        if (parent) node.SetAttribute(ParentKey(k++), parent->GetObjectName());

    // Entries past the class's range have no key to be stored under.
    const size_t count = std::min<size_t>(m_attributes.size(), end);
    for (size_t i = 0; i < count; ++i)
    {
        const CtrlStyleAttribute* held = m_attributes[i].get();
        if (!held) continue;
        const unsigned index = static_cast<unsigned>(i);
        Type type = CtrlStyleAttribute::kInt;
        CtrlStyleAttribute defaultValue;
        const char* key = GetAttributeInformation(index, &type, &defaultValue);
        // A node holds only what differs from the class default, compared before any conversion to
        // the declared type.
        if (!key || *held == defaultValue) continue;

        CtrlStyleAttribute asDeclared;
        if (held->GetType() != type) CopyAs(type, *held, asDeclared);
        // Reading goes by the declared type, so the node must be written by it too. The reference
        // saves a copy when the types agree, and asDeclared has to outlive it when they do not.
        const CtrlStyleAttribute& value = held->GetType() == type ? *held : asDeclared;
        if (type == CtrlStyleAttribute::kFont && value.GetFontAttribute())
        {
            const VFont& fontValue = *value.GetFontAttribute();
            if (IsRegisteredNamedFont(fontValue))
            {
                // The reader finds a named font by this one reference.
                if (SString(key) == SString(CtrlStyleAttribute::kNamedFontKey))
                {
                    node.SetAttribute(SString(CtrlStyleAttribute::kNamedFontKey), fontValue.GetObjectName());
                    continue;
                }
                // Elsewhere the font's name would replace the key the reader
                // looks for: an unnamed copy keeps it.
                VFont copy(fontValue);
                node.AddChildNode(SString(key), copy);
                continue;
            }
        }
        value.Store(node, SString(key), index, this);
    }
}

void CtrlStyle::SerializeFromData(SerializationNode& node)
{
    unsigned first = 0;
    unsigned end = 0;
    GetAttributeRange(first, end);
    ClearAllAttributes();
    m_parentStyles.clear();

    SString parentName;
    // Counts from parentStyle0 up to the first missing number, keeping the order because it
    // decides which parent is asked first. The names are looked up among the registered styles, so
    // a parent has to be registered before the styles that refer to it are read.
    for (size_t k = 0; node.GetAttributeAsStringIfExists(ParentKey(k), parentName); ++k)
        AddParentStyle(FindStyleWithName(parentName));
    // The default parent is for a node that names none; the application style itself is the end of
    // the chain.
    if (m_parentStyles.empty() && GetObjectName() != SString(kApplicationStyleName))
        AddParentStyle(FindStyleWithName(SString(kApplicationStyleName)));

    for (unsigned i = 0; i < end; ++i)
    {
        Type type = CtrlStyleAttribute::kInt;
        const char* key = GetAttributeInformation(i, &type, nullptr);
        if (!key) continue;
        if (type == CtrlStyleAttribute::kColour && !IsReadableColourText(node, SString(key))) continue;
        CtrlStyleAttribute value;
        // What cannot be restored stays unset, so the parents supply it. The value is made anew
        // for each key, so nothing carries over from the one before.
        if (value.Restore(node, SString(key), type, i, this)) SetAttribute(i, value);
    }
}

// ---------------------------------------------------------------------------
// What controls draw with

SColour CtrlStyle::GetColour(const Ctrl* control, unsigned index, const SColour& fallback)
{
    // The fallback counts only when neither the style nor an ancestor holds the attribute. A style
    // under the application style finds the base colours there, so it is mostly for styles built
    // without that parent.
    const StyleRef style = StyleOf(control);
    if (!style) return fallback;
    const CtrlStyleAttribute* found = style->FindAttribute(index);
    return found ? found->GetColourAttribute() : fallback;
}

VObjectRef<VFont> CtrlStyle::GetFont(const Ctrl* control, unsigned index)
{
    // An entry that holds a null font is treated like a missing one, so drawing falls back to the
    // font class's singleton.
    if (const StyleRef style = StyleOf(control))
        if (const CtrlStyleAttribute* found = style->FindAttribute(index))
            if (found->GetFontAttribute()) return found->GetFontAttribute();
    return VObjectRef<VFont>(static_cast<VFont*>(VClass::Singleton(VFont::TheClass())));
}

float CtrlStyle::GetRounding(const Ctrl* control, float fallback)
{
    if (const StyleRef style = StyleOf(control))
        if (const CtrlStyleAttribute* found = style->FindAttribute(realCornerRounding))
            return found->GetFloatAttribute();
    // Only the caller's fallback is held at 0 or above: -1 gives 0, while a value from a style is
    // returned as it is.
    return fallback < 0.0f ? 0.0f : fallback;
}

void CtrlStyle::GetRoundingOptions(const Ctrl* control, bool out[4])
{
    // The order of the results is top left, top right, bottom left, bottom right, and the caller's
    // array must have room for all four. A corner that no style mentions counts as round.
    static constexpr unsigned corners[4] = {optRoundTopLeft, optRoundTopRight, optRoundBottomLeft,
                                            optRoundBottomRight};
    const StyleRef style = StyleOf(control);
    for (int i = 0; i < 4; ++i)
    {
        out[i] = true;
        if (!style) continue;
        if (const CtrlStyleAttribute* found = style->FindAttribute(corners[i])) out[i] = found->GetBoolAttribute();
    }
}

float CtrlStyle::GetBorderWidth(const Ctrl* control, float)
{
    if (const StyleRef style = StyleOf(control))
        if (const CtrlStyleAttribute* found = style->FindAttribute(realBorderWidth)) return found->GetFloatAttribute();
    return 1.0f;
}

int CtrlStyle::GetHorizontalTextAlignment(const Ctrl* control, int fallback)
{
    if (const StyleRef style = StyleOf(control))
        if (const CtrlStyleAttribute* found = style->FindAttribute(enumTextHorizontalAlign))
            return found->GetEnumAttribute();
    return fallback;
}

int CtrlStyle::GetVerticalTextAlignment(const Ctrl* control, int fallback)
{
    if (const StyleRef style = StyleOf(control))
        if (const CtrlStyleAttribute* found = style->FindAttribute(enumTextVerticalAlign))
            return found->GetEnumAttribute();
    return fallback;
}

GraphicsRect CtrlStyle::ComputeTextRect(const Ctrl* control, const GraphicsRect& rect)
{
    const StyleRef style = StyleOf(control);
    const CtrlStyleAttribute* offset = style ? style->FindAttribute(realTextOffset) : nullptr;
    // Without an offset the rectangle passes through untouched. With an offset of 4, a
    // left-aligned or centred rectangle at x 10 and 100 wide becomes x 14 and 96 wide; an offset
    // larger than the width leaves a width of 0. An alignment outside the three gives an empty
    // rectangle.
    if (!offset) return rect;
    const float d = offset->GetFloatAttribute();
    const float width = std::max(0.0f, rect.width - d);
    // The style's value is compared directly with the context's constants, so these have to keep
    // the order of the texts in EnumTexts.
    switch (GetHorizontalTextAlignment(control, GraphicsContext::kAlignHCenter))
    {
    case GraphicsContext::kAlignLeft:
    case GraphicsContext::kAlignHCenter: return GraphicsRect(rect.x + d, rect.y, width, rect.height);
    case GraphicsContext::kAlignRight: return GraphicsRect(rect.x - d, rect.y, width, rect.height);
    default: return GraphicsRect(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

SString CtrlStyle::ShortenStringUsingTextAttributes(const Ctrl* control, const SString& text,
                                                    GraphicsContext& context, float width)
{
    const StyleRef style = StyleOf(control);
    const CtrlStyleAttribute* algorithm = style ? style->FindAttribute(enumTextShortenAlgorithm) : nullptr;
    // Nothing is shortened unless a style names an algorithm, a font is there to measure with and
    // the algorithm is not the none value; in the other cases the text comes back whole.
    if (!algorithm) return text;
    const VObjectRef<VFont> textFont = GetFont(control, font);
    if (!textFont) return text;
    // A negative width asks for the control's own. The control cannot be null here, since a null
    // one has no style and left above.
    if (width < 0.0f) width = static_cast<float>(control->Width());
    const unsigned char chosen = algorithm->GetEnumAttribute();
    if (chosen == GraphicsContext::kReductionNone) return text;
    return context.ReduceStringToFillTextArea(width, text, *textFont,
                                              static_cast<GraphicsContext::eStringReductionAlgorithm>(chosen));
}

// ---------------------------------------------------------------------------
// The process's styles

CtrlStyle::StyleRef CtrlStyle::GetApplicationStyle()
{
    if (ms_applicationStyle) return ms_applicationStyle;
    StyleRef style = VFoundation::MakeRef<CtrlStyle>();
    style->SetObjectName(SString(kApplicationStyleName));
    // Writes each base default out as an entry of its own, because lookups ask for entries and do
    // not consult the class table. This is what lets a style that sets nothing still draw when it
    // has this one as an ancestor.
    for (unsigned i = 0; i < kNumBaseAttributes; ++i)
    {
        CtrlStyleAttribute value;
        style->GetAttributeInformation(i, nullptr, &value);
        style->SetAttribute(i, value);
    }
    ms_applicationStyle = style;
    // Registered by name so that FindStyleWithName, and with it the parent references of stored
    // styles, can reach it.
    RegisterObject(style, kNameClashReplace);
    return style;
}

CtrlStyle::StyleRef CtrlStyle::GetInvisibleStyle()
{
    if (ms_invisibleStyle) return ms_invisibleStyle;
    StyleRef style = VFoundation::MakeRef<CtrlStyle>();
    style->SetObjectName(SString(kInvisibleStyleName));
    style->SetAttribute(colAltFill, StandardColour(&VColour::Transparent));
    style->SetAttribute(colFill, StandardColour(&VColour::Transparent));
    style->SetAttribute(optDrawBorder, false);
    style->SetAttribute(optDrawText, false);
    // The style's own entries are found first, so the transparent fills and the switched-off
    // border and text win over the parent, which supplies the rest.
    style->AddParentStyle(GetApplicationStyle());
    ms_invisibleStyle = style;
    RegisterObject(style, kNameClashReplace);
    return style;
}

void CtrlStyle::RegisterClassStyle(const VClass* cls, const StyleRef& style, bool addApplicationParent)
{
    if (!style) return;
    // Appended after the parents the style brings along, so those are asked first. This happens
    // even when there is no class table yet.
    if (addApplicationParent) style->AddParentStyle(GetApplicationStyle());
    if (!cls || !ms_classStyles) return;
    // The first style registered for a class stays: emplace does nothing when the key is already
    // there.
    ms_classStyles->emplace(cls, style);
}

CtrlStyle::StyleRef CtrlStyle::GetClassStyle(const VClass* cls)
{
    StyleRef application = GetApplicationStyle();
    GetInvisibleStyle();
    if (!ms_classStyles) return application;
    const VClass* ctrlClass = Ctrl::TheClass();
    // Takes the nearest registered class: one derived from CtrlPanel without a row of its own gets
    // CtrlPanel's style. The test for Ctrl comes after the step upwards, so the walk does not go
    // on to Ctrl or its bases, though a class passed in is always looked up itself. A null class
    // gets the application style.
    for (const VClass* c = cls; c;)
    {
        const auto found = ms_classStyles->find(c);
        if (found != ms_classStyles->end()) return found->second;
        c = c->Parent();
        if (c == ctrlClass) break;
    }
    return application;
}

CtrlStyle::StyleRef CtrlStyle::GetMutableClassStyle(const VClass* cls)
{
    StyleRef application = GetApplicationStyle();
    GetInvisibleStyle();
    if (ms_classStyles)
    {
        // Looks up the exact class and does not walk to its base, so changing the result cannot
        // alter a base class's style by surprise. An unregistered class gets the application
        // style, where a change reaches all the styles that inherit from it.
        const auto found = ms_classStyles->find(cls);
        if (found != ms_classStyles->end()) return found->second;
    }
    return application;
}

CtrlStyle::StyleRef CtrlStyle::FindStyleWithName(const SString& name)
{
    // An empty name, an unknown one and a registry not yet made all give null, which callers have
    // to expect.
    if (name.IsEmpty() || !ms_namedObjects) return {};
    const auto found = ms_namedObjects->find(name);
    return found != ms_namedObjects->end() ? found->second : StyleRef();
}

void CtrlStyle::InitializeClass()
{
    // An existing table means the work is done, so a second call changes nothing. The table is
    // made before the rows are registered, because RegisterClassStyle drops a class while it is
    // null.
    if (ms_classStyles) return;
    ms_classStyles = new std::map<const VClass*, StyleRef>();
    GetApplicationStyle();
    GetInvisibleStyle();

    // The one style the container classes share.
    const StyleRef shared = CtrlContainer::GetClassStyle();
    int count = 0;
    const ClassStyleRow* rows = ClassStyleTable(count);
    for (int i = 0; i < count; ++i)
    {
        const ClassStyleRow& row = rows[i];
        if (!row.theClass) continue;
        VClass* cls = row.theClass();
        if (!cls) continue;
        // Rows without a style function are given the same object, not copies, so a change to one
        // of these classes' styles shows in the others.
        RegisterClassStyle(cls, row.classStyle ? row.classStyle() : shared, true);
    }
}

void CtrlStyle::UninitializeClass()
{
    // Controls that still hold a reference keep their style alive, but it can no longer be found
    // by name. With the table null again, InitializeClass can run afresh.
    DestroyRegistry();
    delete ms_classStyles;
    ms_classStyles = nullptr;
    // Made again at the next start: the fonts they hold go before the font
    // system closes.
    ms_invisibleStyle = nullptr;
    ms_applicationStyle = nullptr;
}

const CtrlStyle::ClassStyleRow* CtrlStyle::ClassStyleTable(int& count)
{
    // In registration order. Each control kind fills its row when it is built.
    static const ClassStyleRow rows[] = {
        {"CtrlAnchorPanel", &CtrlAnchorPanel::TheClass, &CtrlAnchorPanel::GetClassStyle},
        {"CtrlAutoSizeBox", &CtrlAutoSizeBox::TheClass, nullptr}, // the shared container style
        {"CtrlAutoStackBox", &CtrlAutoStackBox::TheClass, nullptr}, // the shared container style
        {"CtrlButtonGroup", &CtrlButtonGroup::TheClass, &CtrlButtonGroup::GetClassStyle},
        {"CtrlCellNode<VString>", &CtrlCellNode<VFoundation::VString>::TheClass,
         &CtrlCellNode<VFoundation::VString>::GetClassStyle},
        {"CtrlContainer", &CtrlContainer::TheClass, nullptr}, // the shared container style
        {"CtrlDisclosureButton", &CtrlDisclosureButton::TheClass, &CtrlDisclosureButton::GetClassStyle},
        {"CtrlKnob", &CtrlKnob::TheClass, &CtrlKnob::GetClassStyle},
        {"CtrlLabel", &CtrlLabel::TheClass, &CtrlLabel::GetClassStyle},
        {"CtrlLabeller", &CtrlLabeller::TheClass, nullptr}, // the shared container style
        {"CtrlLayoutBox", &CtrlLayoutBox::TheClass, nullptr}, // a second container style of its own
        {"CtrlLevelStrip", &CtrlLevelStrip::TheClass, &CtrlLevelStrip::GetClassStyle},
        {"CtrlListBox", &CtrlListBox::TheClass, &CtrlListBox::GetClassStyle},
        {"CtrlMatrix", &CtrlMatrix::TheClass, nullptr}, // the shared container style
        {"CtrlMultiChannelDBMeter", &CtrlMultiChannelDBMeter::TheClass, &CtrlMultiChannelDBMeter::GetClassStyle},
        {"CtrlMultiLineLabel", &CtrlMultiLineLabel::TheClass, &CtrlMultiLineLabel::GetClassStyle},
        {"CtrlOptionMenu", &CtrlOptionMenu::TheClass, &CtrlOptionMenu::GetClassStyle},
        {"CtrlOptionMenuItem", &CtrlOptionMenuItem::TheClass, &CtrlOptionMenuItem::GetClassStyle},
        {"CtrlPanel", &CtrlPanel::TheClass, &CtrlPanel::GetClassStyle},
        {"CtrlPlot", &CtrlPlot::TheClass, &CtrlPlot::GetClassStyle},
        {"CtrlPopupButton", &CtrlPopupButton::TheClass, &CtrlPopupButton::GetClassStyle},
        {"CtrlPopupButtonStepper", &CtrlPopupButtonStepper::TheClass, &CtrlPopupButtonStepper::GetClassStyle},
        {"CtrlScrollContainer", &CtrlScrollContainer::TheClass, &CtrlScrollContainer::GetClassStyle},
        {"CtrlScrollView", &CtrlScrollView::TheClass, &CtrlScrollView::GetClassStyle},
        {"CtrlScrollBar", &CtrlScrollBar::TheClass, &CtrlScrollBar::GetClassStyle},
        {"CtrlSearchBox", &CtrlSearchBox::TheClass, &CtrlSearchBox::GetClassStyle},
        {"CtrlSlider", &CtrlSlider::TheClass, &CtrlSlider::GetClassStyle},
        {"CtrlSplitterPanel", &CtrlSplitterPanel::TheClass, &CtrlSplitterPanel::GetClassStyle},
        {"CtrlSplitFader", &CtrlSplitFader::TheClass, &CtrlSplitFader::GetClassStyle},
        {"CtrlTableView", &CtrlTableView::TheClass, &CtrlScrollContainer::GetClassStyle}, // a style of the scroll container's
        {"CtrlTableViewPanel", &CtrlTableViewPanel::TheClass, &CtrlTableViewPanel::GetClassStyle},
        {"CtrlTempoBox", &CtrlTempoBox::TheClass, &CtrlTempoBox::GetClassStyle},
        {"CtrlTextBox", &CtrlTextBox::TheClass, &CtrlTextBox::GetClassStyle},
        {"CtrlQuellixKnob", &CtrlQuellixKnob::TheClass, &CtrlQuellixKnob::GetClassStyle},
        {"CtrlQuellixSlider", &CtrlQuellixSlider::TheClass, &CtrlQuellixSlider::GetClassStyle},
        {"CtrlValueStepper", &CtrlValueStepper::TheClass, &CtrlValueStepper::GetClassStyle},
    };
    // Taken from the array itself, so a new row needs no other change. A control class without a
    // row gets its nearest registered ancestor's style from GetClassStyle.
    count = static_cast<int>(sizeof(rows) / sizeof(rows[0]));
    return rows;
}

} // namespace VCtrl
