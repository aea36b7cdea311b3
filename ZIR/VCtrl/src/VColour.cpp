/*
 * Builds the standard colours from a string of names and an array of values that run in step, and
 * puts each one in both the table and the registry of named colours. The class hook fills the two
 * and the shut-down hook empties them, so a lookup by number or by name depends on the hook having
 * run. Serialize writes a colour as one text attribute; on restore it also accepts separate
 * components, or a modifier that adjusts the colour read from the text.
 */
#include "VColour.h"

#include "SerializationNode.h"

#include <cstdlib>
#include <map>
#include <stdexcept>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace VCtrl {

V_IMPLEMENT_CLASS_RECORD(VColour, VFoundation::VObject, "VColour")
V_IMPLEMENT_CLASS_FACTORY(VColour)

std::vector<VObjectRef<VColour>> VColour::ms_standardColours;

namespace {

// Position alone ties a name to its enumerator and its value row, so a name inserted here alone
// would shift every name after it.
const char kStandardColourNames[] =
    "Aqua, Azure, Black, Beige, Blue, Chartreuse, Cyan, DarkGrey, Fuchsia, Gold, Green, Grey, Lavender, "
    "LightBlue, LightGrey, Lime, Magenta, Maroon, Mauve, Navy, Olive, Orange, PaleGreen, Purple, Pink, Red, "
    "Silver, Slate, Turquoise, Teal, White, Yellow, Transparent, VendrasilBlue, MorvellViolet, "
    "StandardControlBackground, StandardControlBackgroundDark, StandardControlBorder, "
    "StandardControlBorderLighter, StandardControlBorderDarker, StandardControlText, StandardControlWebLinkText, "
    "StandardControlDisabledText, StandardControlHighlight, StandardControlHighlightDarker, "
    "StandardControlHighlightDarkest, StandardControlMenuFill";

// One row of red, green, blue and alpha per enumerator: row 4, {22, 101, 220, 255}, is kBlue. The
// bound is the enum's count, so a surplus row does not compile, but a forgotten one is filled with
// zeros and gives a transparent black.
constexpr int kStandardColourValues[VColour::kNumStandardColours][4] = {
    {0, 255, 255, 255},   {240, 255, 255, 255}, {0, 0, 0, 255},       {245, 245, 220, 255}, {22, 101, 220, 255},
    {127, 255, 0, 255},   {0, 255, 255, 255},   {64, 64, 64, 255},    {255, 0, 255, 255},   {255, 215, 0, 255},
    {82, 202, 82, 255},   {128, 128, 128, 255}, {200, 200, 250, 255}, {128, 128, 255, 255}, {192, 192, 192, 255},
    {0, 255, 0, 255},     {255, 0, 255, 255},   {128, 0, 0, 255},     {200, 192, 200, 255}, {0, 0, 128, 255},
    {128, 128, 0, 255},   {255, 128, 0, 255},   {200, 255, 200, 255}, {128, 0, 128, 255},   {255, 200, 200, 255},
    {220, 22, 22, 255},   {192, 192, 192, 255}, {112, 128, 144, 255}, {72, 209, 204, 255},  {0, 128, 128, 255},
    {255, 255, 255, 255}, {255, 255, 0, 255},   {0, 0, 0, 0},         {37, 112, 226, 255},  {109, 1, 175, 255},
    {255, 255, 255, 255}, {195, 195, 195, 255}, {100, 100, 100, 255}, {200, 200, 200, 255}, {80, 80, 80, 255},
    {0, 0, 0, 255},       {57, 62, 219, 255},   {180, 180, 180, 255}, {0, 228, 161, 255},   {18, 180, 132, 255},
    {21, 135, 102, 255},  {252, 252, 252, 255},
};

const std::map<unsigned, SString>& StandardColourNames()
{
    // Split once, on the first call; later calls share the map, which is why ToString can return a
    // reference into it.
    static const std::map<unsigned, SString> names = [] {
        std::map<unsigned, SString> built;
        std::string current;
        unsigned index = 0;
        for (const char* p = kStandardColourNames;; ++p)
        {
            // The terminator closes a name as a comma does, or the last one would be lost. "Aqua,
            // Azure" gives 0 for Aqua and 1 for Azure, with the blank dropped below.
            if (*p == ',' || *p == '\0')
            {
                built.emplace(index++, SString(current.c_str()));
                current.clear();
                if (*p == '\0') break;
            }
            else if (*p != ' ' && *p != '\t' && *p != '\n')
            {
                current += *p;
            }
        }
        return built;
    }();
    return names;
}

float Clamped(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

void VColour::InitializeClass()
{
    // Making the record runs this hook first; inside the hook the record exists.
    TheClass();
    // On a first start the nested run has filled the table by now, and a second fill would make
    // new objects beside those already handed out. After UninitializeClass the record still
    // exists, so this call does the filling itself.
    if (!ms_standardColours.empty()) return;
    ms_standardColours.reserve(kNumStandardColours);
    for (unsigned i = 0; i < kNumStandardColours; ++i)
    {
        const int* v = kStandardColourValues[i];
        auto colour = VFoundation::MakeRef<VColour>(v[0], v[1], v[2], v[3],
                                                    ToString(static_cast<StandardColours>(i)).CString());
        // Pushed in enumerator order, because GetStandardColour uses the enumerator as the index.
        ms_standardColours.push_back(colour);
        RegisterObject(colour, kNameClashReplace);
    }
}

// Drops the class's own references; a colour still held elsewhere lives on by its count. The
// emptied table is what lets InitializeClass fill it again.
void VColour::UninitializeClass()
{
    DestroyRegistry();
    ms_standardColours.clear();
    ms_standardColours.shrink_to_fit();
}

VColour::VColour() : VCopyableObject(TheClass()), SColour() {}

VColour::VColour(const SColour& colour) : VCopyableObject(TheClass()), SColour(colour) {}

VColour::VColour(int red, int green, int blue, int alpha, const char* name)
    : VCopyableObject(TheClass()), SColour(red, green, blue, alpha)
{
    if (name) SetObjectName(SString(name));
}

VColour::VColour(unsigned packed, const char* name) : VCopyableObject(TheClass()), SColour(packed)
{
    if (name) SetObjectName(SString(name));
}

VColour::VColour(const VColour& other)
    : VCopyableObject(other), NamedObject<VColour>(other), SColour(other)
{
}

// Takes over name and components; the VCopyableObject base is not assigned.
VColour& VColour::operator=(const VColour& other)
{
    NamedObject<VColour>::operator=(other);
    SColour::operator=(other);
    return *this;
}

VColour::~VColour() = default;

VObjectRef<VFoundation::VObject> VColour::Copy() const
{
    return VFoundation::VObjectRefCast<VFoundation::VObject>(VFoundation::MakeRef<VColour>(*this));
}

void VColour::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        if (!GetObjectName().IsEmpty()) node.SetInstanceName(GetObjectName());
        node.SetAttribute(SString("colour"), GetAsString(true));
        return;
    }
    SetObjectName(node.GetInstanceName());
    SString text;
    if (!node.GetAttributeAsStringIfExists(SString("colour"), text))
    {
        // Each missing component has its own default: red=200 alone gives 200, 0, 0, 255, and a
        // node with none of them gives opaque black. This form returns before any modifier is
        // read.
        const int red = node.HasAttributeNamed("red") ? node.GetAttribute<int>("red") : 0;
        const int green = node.HasAttributeNamed("green") ? node.GetAttribute<int>("green") : 0;
        const int blue = node.HasAttributeNamed("blue") ? node.GetAttribute<int>("blue") : 0;
        const int alpha = node.HasAttributeNamed("alpha") ? node.GetAttribute<int>("alpha") : 255;
        iSetRGBA(red, green, blue, alpha);
        return;
    }
    // Must come before the modifier, which adjusts the value set here. A later store writes the
    // adjusted colour, not the modifier.
    SetWithString(text);
    SString modifier;
    if (!node.GetAttributeAsStringIfExists(SString("modifier"), modifier)) return;
    const std::string& m = modifier.StdString();
    // The argument is the length of the prefix to skip, 8 for "lighter=". Text that is not a
    // number reads as 0.
    auto amount = [&m](size_t prefix) { return static_cast<float>(std::atof(m.c_str() + prefix)); };
    // The prefix must stand at the very start, and one branch at most runs. "lighter=0.25"
    // lightens by 0.25, "darker=3" is held to 1 and "hue=400" to 360; an unknown modifier leaves
    // the colour as read.
    if (m.rfind("lighter=", 0) == 0)
        Lighten(Clamped(amount(8), 0.0f, 1.0f));
    else if (m.rfind("darker=", 0) == 0)
        Darken(Clamped(amount(7), 0.0f, 1.0f));
    else if (m.rfind("alpha=", 0) == 0)
        fSetAlpha(Clamped(amount(6), 0.0f, 1.0f));
    else if (m.rfind("hue=", 0) == 0)
        HueShift(Clamped(amount(4), 0.0f, 360.0f));
}

const SString& VColour::ToString(StandardColours index)
{
    return StandardColourNames().at(static_cast<unsigned>(index));
}

VColour& VColour::GetStandardColour(StandardColours index)
{
    TheClass(); // the first use builds the table
    return *ms_standardColours.at(static_cast<size_t>(index));
}

// Does not start the class: while there is no registry the answer is an empty reference, even for
// a standard name.
VObjectRef<VColour> VColour::FindNamedColour(const SString& name)
{
    if (name.IsEmpty() || !ms_namedObjects) return {};
    const auto found = ms_namedObjects->find(name);
    return found == ms_namedObjects->end() ? VObjectRef<VColour>() : found->second;
}

} // namespace VCtrl
