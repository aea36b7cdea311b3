#pragma once
// The converter base: every control input carries one, to turn its value in
// units into text and typed or stored text back into a value. One instance
// serves any number of ports; converters hold no per-port data.

#include "StringFixed.h"
#include "VDSPNumberText.h"
#include "VDSPTextConvert.h"
#include "VObject.h"

#include <cmath>
#include <vector>

namespace VDSP {

using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VObjectRef;

// A list of named items with a current index.
class EnumList
{
public:
    EnumList() = default;
    EnumList(const EnumList&) = default;
    EnumList& operator=(const EnumList& other);
    virtual ~EnumList() = default;

    virtual int GetCount() const;
    virtual int Get() const;
    virtual void Set(int index);
    virtual void ConvertFromText(int& index, const char* text) const;
    virtual void ConvertFromText(int& index, const StringFixed<64>& text) const;
    virtual void ConvertToText(char* buffer, int size) const;
    virtual void ConvertToText(char* buffer, int size, int index) const;
    virtual void ConvertToText(StringFixed<64>& out, int index) const;
    virtual int AppendItem(int index, const char* name);
    virtual int AppendItem(int index, const char* name, float value);
    virtual void UpdateItem(int index, const char* name);

    int GetValueCount() const { return static_cast<int>(m_values.size()); }
    float GetValue(int index) const { return m_values[static_cast<size_t>(index)]; }

protected:
    std::vector<StringFixed<64>> m_names;
    std::vector<float> m_values;
    int m_current = 0;
};

// The snap-mode list: the unit keeps the last mode at or above the unit start.
class EnumListUnit : public EnumList
{
public:
    EnumListUnit() = default;
    EnumListUnit(const EnumListUnit&) = default;
    EnumListUnit& operator=(const EnumListUnit& other);
    ~EnumListUnit() override = default;

    void Set(int index) override;
    virtual void SetUnitStart(int index);
    virtual int GetUnit() const;
    int GetUnitStart() const { return m_unitStart; }

protected:
    int m_unitStart = 0;
    int m_unit = 0;
};

class VDSPPortConvert : public VConvertFloatToText, public VConvertTextToFloat, public VObject
{
public:
    V_DECLARE_CLASS(VDSPPortConvert)

    enum ConvertType : int
    {
        kConvertPlain = 0,
        kConvertExact = 1,
        kConvertShort = 2,
    };

    explicit VDSPPortConvert(VClass* cls = nullptr);
    VDSPPortConvert(const VDSPPortConvert& other) = default;
    VDSPPortConvert& operator=(const VDSPPortConvert& other);
    ~VDSPPortConvert() override;

    // The plain-number forms of the text interfaces.
    using VConvertFloatToText::ConvertToText;
    using VConvertTextToFloat::ConvertFromText;

    virtual const char* GetTypeName() const = 0;
    virtual const char* GetTypeDescription() const = 0;
    virtual float ConvertFromText(const char* text, float mode, ConvertType kind) const = 0;
    virtual void ConvertToText(float value, char* buffer, int size, float mode, ConvertType kind) const = 0;
    virtual int GetSnapModeCount() const;
    virtual int GetSnapMode() const;
    virtual void SetSnapMode(int index);
    virtual int ConvertModeFromText(const char* text) const;
    virtual void ConvertModeToText(char* buffer, int size) const;
    virtual void ConvertModeToText(int index, char* buffer, int size) const;
    virtual float GetSnapValue(float value) const;
    virtual float GetDisplayPosition(float range, float position) const;
    virtual float GetMouseScale(bool fine) const;
    virtual int EnumCount() const;

    const EnumListUnit& GetSnapList() const { return m_snapList; }

protected:
    // Writes a converter text into the caller's buffer, cut and terminated.
    static void CopyOut(const StringFixed<64>& text, char* buffer, int size) { text.CopyTo(buffer, size); }

    EnumListUnit m_snapList;
};

class IConvertorList
{
public:
    virtual ~IConvertorList() = default;
    virtual int Append(VObject* object) = 0;
    virtual void RemoveAllObjects() = 0;
};

// Keeps class-wide converters made on first use alive for the process.
class CConvertorList : public IConvertorList
{
public:
    CConvertorList() = default;
    ~CConvertorList() override;
    int Append(VObject* object) override;
    void RemoveAllObjects() override;

    int GetCount() const { return m_count; }
    VObject* GetAt(int index) const { return m_entries[index]; }

private:
    VObject** m_entries = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

CConvertorList* GetConvertorList();

// Makes a class-wide instance once: retained once, listed, never released.
template <class T>
T* MakeClassWideConvertor(T*& slot)
{
    if (!slot)
    {
        T* instance = new T(T::TheClass());
        instance->Retain();
        slot = instance;
        GetConvertorList()->Append(instance);
    }
    return slot;
}

// Rounds to the nearest integer, halves away from zero.
inline double RoundHalfAway(double x) { return std::round(x); }

} // namespace VDSP
