/*
 * Implements the item lists, the default behaviour shared by converters, and the process-wide list
 * that holds class-wide converter instances. A converter passes its snap-mode calls to its own
 * EnumListUnit, whose first item is added in the constructor, so derived classes append after it.
 * Lookups by text report a miss as -1, and writing a text for an invalid index gives a dash, so
 * the two can be chained without a range check in between.
 */
#include "VDSPPortConvert.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace VDSP {

// ---------------------------------------------------------------------------
// Item lists

EnumList& EnumList::operator=(const EnumList& other)
{
    if (this != &other)
    {
        m_names = other.m_names;
        m_values = other.m_values;
        m_current = other.m_current;
    }
    return *this;
}

int EnumList::GetCount() const { return static_cast<int>(m_names.size()); }

int EnumList::Get() const { return m_current; }

void EnumList::Set(int index)
{
    // Out-of-range indices are clamped: with 4 items, 9 becomes 3 and -2 becomes 0. On an empty
    // list Set(0) stores -1, which ConvertToText shows as a dash.
    const int count = GetCount();
    if (index < 0)
        m_current = 0;
    else if (index >= count)
        m_current = count - 1;
    else
        m_current = index;
}

void EnumList::ConvertFromText(int& index, const char* text) const
{
    // Set before the search so that a miss leaves -1. A null text is searched for as an empty one.
    index = -1;
    const char* t = text ? text : "";
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        // Case is ignored, and the first match wins if two items share a name.
        if (strcasecmp(m_names[i].CString(), t) == 0)
        {
            index = static_cast<int>(i);
            return;
        }
    }
}

void EnumList::ConvertFromText(int& index, const StringFixed<64>& text) const { ConvertFromText(index, text.CString()); }

void EnumList::ConvertToText(char* buffer, int size) const { ConvertToText(buffer, size, m_current); }

void EnumList::ConvertToText(char* buffer, int size, int index) const
{
    // With no room even for a terminator, the buffer is left untouched.
    if (!buffer || size < 1) return;
    StringFixed<64> text;
    ConvertToText(text, index);
    text.CopyTo(buffer, size);
}

void EnumList::ConvertToText(StringFixed<64>& out, int index) const
{
    if (index < 0 || index >= GetCount())
        out.Set("-");
    else
        out = m_names[static_cast<size_t>(index)];
}

int EnumList::AppendItem(int index, const char* name)
{
    // The index is a check on order, not a position to insert at: it must equal the current count,
    // otherwise nothing is added and -1 comes back.
    if (index != GetCount()) return -1;
    if (m_names.size() == m_names.capacity()) m_names.reserve(m_names.empty() ? 16 : m_names.size() * 2);
    m_names.emplace_back(name ? name : "");
    return index;
}

int EnumList::AppendItem(int index, const char* name, float value)
{
    // Here the index counts values, not names. If the list already holds one item without a value,
    // the first valued item is appended with index 0 but its name lands at position 1.
    if (index != static_cast<int>(m_values.size())) return -1;
    if (m_values.size() == m_values.capacity()) m_values.reserve(m_values.empty() ? 16 : m_values.size() * 2);
    if (m_names.size() == m_names.capacity()) m_names.reserve(m_names.empty() ? 16 : m_names.size() * 2);
    m_names.emplace_back(name ? name : "");
    m_values.push_back(value);
    return index;
}

void EnumList::UpdateItem(int index, const char* name)
{
    // Renames an existing item and leaves its value and the current index alone; it cannot extend
    // the list.
    if (!name || index < 0 || index >= GetCount()) return;
    m_names[static_cast<size_t>(index)].Set(name);
}

EnumListUnit& EnumListUnit::operator=(const EnumListUnit& other)
{
    if (this != &other)
    {
        EnumList::operator=(other);
        m_unitStart = other.m_unitStart;
        m_unit = other.m_unit;
    }
    return *this;
}

void EnumListUnit::Set(int index)
{
    EnumList::Set(index);
    // Tests the clamped index, not the argument. With 6 items and a unit start of 3, Set(5) makes
    // the unit 5, and a following Set(1) moves the current item but leaves the unit at 5.
    if (m_current >= m_unitStart) m_unit = m_current;
}

// Does not re-evaluate the unit; the new start takes effect at the next Set.
void EnumListUnit::SetUnitStart(int index) { m_unitStart = index; }

int EnumListUnit::GetUnit() const { return m_unit; }

// ---------------------------------------------------------------------------
// Converter base

V_IMPLEMENT_ABSTRACT_CLASS(VDSPPortConvert, VObject)

VDSPPortConvert::VDSPPortConvert(VClass* cls)
    : VObject(cls ? cls : VDSPPortConvert::TheClass())
{
    // Gives each converter a valid mode 0, so a derived class must append its own modes from index
    // 1.
    m_snapList.AppendItem(0, "Off");
}

VDSPPortConvert& VDSPPortConvert::operator=(const VDSPPortConvert& other)
{
    if (this != &other)
    {
        // VObject's assignment is not called, so whatever that base holds stays this object's own.
        VConvertFloatToText::operator=(other);
        m_snapList = other.m_snapList;
    }
    return *this;
}

VDSPPortConvert::~VDSPPortConvert() = default;

int VDSPPortConvert::GetSnapModeCount() const { return m_snapList.GetCount(); }

int VDSPPortConvert::GetSnapMode() const { return m_snapList.Get(); }

void VDSPPortConvert::SetSnapMode(int index) { m_snapList.Set(index); }

int VDSPPortConvert::ConvertModeFromText(const char* text) const
{
    // Stays -1 for an unknown name. Check for that before passing the result on, because
    // SetSnapMode clamps -1 to mode 0.
    int index = -1;
    m_snapList.ConvertFromText(index, text);
    return index;
}

void VDSPPortConvert::ConvertModeToText(char* buffer, int size) const
{
    ConvertModeToText(m_snapList.Get(), buffer, size);
}

void VDSPPortConvert::ConvertModeToText(int index, char* buffer, int size) const
{
    m_snapList.ConvertToText(buffer, size, index);
}

// The base does no snapping, whatever mode is selected; a converter that offers modes has to
// override this.
float VDSPPortConvert::GetSnapValue(float value) const { return value; }

float VDSPPortConvert::GetDisplayPosition(float /*range*/, float position) const { return position; }

float VDSPPortConvert::GetMouseScale(bool /*fine*/) const { return 1.0f / 300.0f; }

// An enumerated converter must override this, since the enumerated range of a control input ends
// at EnumCount() - 1.
int VDSPPortConvert::EnumCount() const { return 0; }

// ---------------------------------------------------------------------------
// Converter list

CConvertorList::~CConvertorList() { std::free(m_entries); }

// Returns the new count, not the index, so 0 can mean failure. No reference is taken here: the
// caller retains the object first, as MakeClassWideConvertor does.
int CConvertorList::Append(VObject* object)
{
    if (m_count == m_capacity)
    {
        // Capacity goes 16, 32, 64 and so on.
        const int capacity = m_capacity + (m_capacity == 0 ? 16 : m_capacity);
        auto* grown = static_cast<VObject**>(std::malloc(sizeof(VObject*) * static_cast<size_t>(capacity)));
        // Leaving before m_entries is touched keeps the existing list intact when memory runs out.
        if (!grown) return 0;
        if (m_count > 0) std::memcpy(grown, m_entries, sizeof(VObject*) * static_cast<size_t>(m_count));
        std::free(m_entries);
        m_entries = grown;
        m_capacity = capacity;
    }
    m_entries[m_count++] = object;
    return m_count;
}

void CConvertorList::RemoveAllObjects()
{
    for (int i = 0; i < m_count; ++i)
    {
        if (m_entries[i])
        {
            // Gives back the reference the caller took before Append. The entry is then nulled, so
            // a second call skips it; m_count stays as it is, and later objects go after the
            // emptied entries.
            m_entries[i]->Release();
            m_entries[i] = nullptr;
        }
    }
}

CConvertorList* GetConvertorList()
{
    // Never destroyed: the instances it keeps live until the process ends.
    static CConvertorList* s_liConvertors = new CConvertorList();
    // Built on the first call, so converters made during static initialisation in other source
    // files find the list ready.
    return s_liConvertors;
}

} // namespace VDSP
