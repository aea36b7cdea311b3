/*
 * Converts between an item's index and its name, for showing a parameter and for reading typed
 * text. AppendItem and ClearItems change names and values together so that both lists keep the
 * same length, while the conversions work on the index alone. The switch is a two-item list that
 * replaces both conversions with a threshold and prefix tests.
 */
#include "VDSPConvertEnum.h"

#include <cmath>
#include <strings.h>

namespace VDSP {

V_IMPLEMENT_CLASS(VConvertEnum, VDSPPortConvert)
V_IMPLEMENT_CLASS(VConvertSwitch, VConvertEnum)

VConvertEnum::VConvertEnum(VClass* cls) : VDSPPortConvert(cls ? cls : VConvertEnum::TheClass()) {}
VConvertEnum::~VConvertEnum() = default;
const char* VConvertEnum::GetTypeName() const { return "Enum"; }
const char* VConvertEnum::GetTypeDescription() const { return "(enumerated list)"; }

// The value is the index the new item is about to take, so the first gets 0.
void VConvertEnum::AppendItem(const char* name) { AppendItem(name, static_cast<float>(m_names.size())); }

void VConvertEnum::AppendItem(const char* name, float value)
{
    if (m_values.size() == m_values.capacity()) m_values.reserve(m_values.empty() ? 16 : m_values.size() * 2);
    // A null name is stored as empty text, so the item still takes up its index.
    m_names.push_back(VFoundation::VString::NewString(name ? name : ""));
    m_values.push_back(value);
}

void VConvertEnum::ClearItems()
{
    m_names.clear();
    m_values.clear();
}

const char* VConvertEnum::ItemName(int index) const
{
    // A bad index gives empty text, never null, so callers can use the result directly.
    if (index < 0 || index >= static_cast<int>(m_names.size()) || !m_names[static_cast<size_t>(index)]) return "";
    return m_names[static_cast<size_t>(index)]->CString();
}

int VConvertEnum::EnumCount() const { return static_cast<int>(m_names.size()); }

float VConvertEnum::GetSnapValue(float value) const { return static_cast<float>(RoundHalfAway(value)); }

float VConvertEnum::GetDisplayPosition(float range, float position) const
{
    // Short lists are squeezed around the centre: with range 4, positions 0 and 1 become 0.3 and
    // 0.7.
    if (range < 10.0f) return 0.5f + (position - 0.5f) * range * 0.1f;
    return position;
}

float VConvertEnum::GetMouseScale(bool) const
{
    const int n = EnumCount();
    // Fewer items move faster: 2 give 1/60, 6 give the default 1/300, 10 give 1/540.
    if (n >= 2 && n <= 10) return (5.0f / static_cast<float>(n - 1)) * (1.0f / 300.0f);
    return 1.0f / 300.0f;
}

void VConvertEnum::ConvertToText(float v, char* buffer, int size, float, ConvertType) const
{
    StringFixed<64> text;
    const int n = EnumCount();
    if (n > 0)
    {
        // NaN is replaced first because it would pass both comparisons below and reach the integer
        // conversion. With 5 items, 7.2 is held to 4 and shows the last name.
        float clamped = std::isnan(v) ? 0.0f : v;
        if (clamped < 0.0f) clamped = 0.0f;
        if (clamped > static_cast<float>(n - 1)) clamped = static_cast<float>(n - 1);
        text.Set(ItemName(static_cast<int>(RoundHalfAway(clamped))));
    }
    CopyOut(text, buffer, size);
}

float VConvertEnum::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    const int n = EnumCount();
    StringFixed<64> name;
    for (int i = 0; i < n; ++i)
    {
        CopyTextForParsing(name, ItemName(i), true);
        // Whole names are tried across the full list before partial ones, so an item called "saw
        // 2" is not taken for an earlier "saw".
        if (strcasecmp(name.CString(), text.CString()) == 0) return static_cast<float>(i);
    }
    if (!text.IsEmpty())
    {
        for (int i = 0; i < n; ++i)
        {
            CopyTextForParsing(name, ItemName(i), true);
            // The item's name must occur in the typed text, not the reverse: "saw wave" finds
            // "saw", but "sa" does not. The first such item in list order wins.
            if (name.Length() <= text.Length() && FindIgnoringCase(text, name) >= 0) return static_cast<float>(i);
        }
    }
    // Typed numbers count from 1 while indices count from 0, so 3 gives 2. The result is not
    // clamped here.
    return ConvertFromTextExpression(text) - 1.0f;
}

// --- on/off

VConvertSwitch::VConvertSwitch(VClass* cls) : VConvertEnum(cls ? cls : VConvertSwitch::TheClass())
{
    // The values equal the indices, so the inherited index-based methods suit the switch too.
    AppendItem("off", 0.0f);
    AppendItem("on", 1.0f);
}
VConvertSwitch::~VConvertSwitch() = default;
const char* VConvertSwitch::GetTypeName() const { return "Switch"; }
const char* VConvertSwitch::GetTypeDescription() const { return "(<=0.5f off,  >0.5f on)"; }

void VConvertSwitch::ConvertToText(float v, char* buffer, int size, float, ConvertType) const
{
    StringFixed<64> text(v >= 0.5f ? "on" : "off");
    CopyOut(text, buffer, size);
}

float VConvertSwitch::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    if (HasPrefixIgnoringCase(text, "on")) return 1.0f;
    if (HasPrefixIgnoringCase(text, "off")) return 0.0f;
    // No 1 is subtracted here, unlike in the enum: a typed 1 means on.
    return ConvertFromTextExpression(text);
}

} // namespace VDSP
