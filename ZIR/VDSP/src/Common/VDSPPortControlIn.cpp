/*
 * Implements the adjustable input of a node: a value in real units, the same value as a position
 * from 0 to 1, the range that links them, and the converter that turns values into text and back.
 * Setting either form updates the other, and changing a bound keeps the value and moves its
 * position. Text conversion also depends on a mode number read through a pointer, often another
 * input's value, so restored texts are kept and converted later. The proxy class at the end holds
 * no value of its own to work with but passes calls to a target port, or to a shared null port
 * when it has none.
 */
#include "VDSPPortControlIn.h"

#include "FloatingPointRounding.h"
#include "SerializationNode.h"
#include "VDSPConvertLinear.h"

#include <cmath>

namespace VDSP {

using VFoundation::VString;

// Default converter for ports that are given none, made by the class hook and shared between them.
VObjectRef<VDSPPortConvert> VDSPPortControlIn::sc_double;
// Mode of a port without a mode source. Pointing here instead of to null lets GetMode read the
// pointer without a test.
const float VDSPPortControlIn::s_zero = 0.0f;
VObjectRef<VDSPPortControlIn> VDSPPortControlInProxy::s_null_port;

V_IMPLEMENT_CLASS_WITH_HOOKS(VDSPPortControlIn, VDSPPort)

void VDSPPortControlIn::InitializeClass()
{
    if (!sc_double) sc_double = VFoundation::VObjectRefCast<VDSPPortConvert>(VConvertFloat::New());
}

void VDSPPortControlIn::UninitializeClass() { sc_double.reset(); }

namespace {

float Clamp01(float n)
{
    if (!(n > 0.0f)) return 0.0f; // NaN from outside reads as 0
    return n < 1.0f ? n : 1.0f;
}

} // namespace

// --- construction

void VDSPPortControlIn::InitializeCommon(VDSPPortConvert* convert, const float* modePtr, bool editableName)
{
    // Has to run before the rest of a constructor, which asks m_convert for its entry count and
    // may read the mode.
    m_convert = convert ? convert : GetDefaultConvert();
    m_modePtr = modePtr ? modePtr : &s_zero;
    m_bEditableName = editableName;
}

VDSPPortControlIn::VDSPPortControlIn(VClass* cls, const char* name)
    : VDSPPort(cls ? cls : VDSPPortControlIn::TheClass())
{
    InitializeCommon(nullptr, nullptr, false);
    m_min = 0.0;
    // An enumerating converter gives the range 0 to count - 1; otherwise the range is 0 to 1.
    m_max = m_convert->EnumCount() > 0 ? m_convert->EnumCount() - 1 : 1.0;
    // Comes after the bounds because the position is worked out from them.
    VDSPPortControlIn::SetValue(0.0f);
    SetName(name);
}

VDSPPortControlIn::VDSPPortControlIn(const char* name, int value, VDSPPortConvert* convert, const float* modePtr,
                                     bool editableName, VClass* cls)
    : VDSPPort(cls ? cls : VDSPPortControlIn::TheClass())
{
    InitializeCommon(convert, modePtr, editableName);
    m_min = 0.0;
    // The value is an entry index here, so four entries give the range 0 to 3.
    m_max = m_convert->EnumCount() - 1;
    VDSPPortControlIn::SetValue(static_cast<float>(value));
    SetName(name);
}

VDSPPortControlIn::VDSPPortControlIn(const char* name, float value, float min, float max, VDSPPortConvert* convert,
                                     const float* modePtr, bool editableName, VClass* cls)
    : VDSPPort(cls ? cls : VDSPPortControlIn::TheClass())
{
    InitializeCommon(convert, modePtr, editableName);
    // With an enumerating converter, the min and max arguments are ignored in favour of the entry
    // range.
    if (m_convert->EnumCount() > 0)
    {
        m_min = 0.0;
        m_max = m_convert->EnumCount() - 1;
    }
    else
    {
        m_min = min;
        m_max = max;
    }
    VDSPPortControlIn::SetValue(value);
    SetName(name);
}

VDSPPortControlIn::VDSPPortControlIn(const char* name, const char* value, const char* min, const char* max,
                                     VDSPPortConvert* convert, const float* modePtr, bool editableName, VClass* cls)
    : VDSPPort(cls ? cls : VDSPPortControlIn::TheClass())
{
    InitializeCommon(convert, modePtr, editableName);
    // Lives until the constructor returns, so it covers the three conversions and the Set call
    // below.
    const ScopedRoundingDownward downward;
    // Read once, so that value, min and max are interpreted in the same mode.
    const float mode = *m_modePtr;
    const float v = m_convert->ConvertFromText(value, mode, VDSPPortConvert::kConvertPlain);
    const float lo = m_convert->ConvertFromText(min, mode, VDSPPortConvert::kConvertPlain);
    const float hi = m_convert->ConvertFromText(max, mode, VDSPPortConvert::kConvertPlain);
    VDSPPortControlIn::Set(name, v, lo, hi, m_convert, m_modePtr, editableName);
}

VDSPPortControlIn::~VDSPPortControlIn() = default;

VObjectRef<VObject> VDSPPortControlIn::Copy() const
{
    // The copy shares the converter and mode pointer with this port and has no parent.
    VObjectRef<VObject> object = VDSPPortControlIn::New();
    auto* copy = static_cast<VDSPPortControlIn*>(object.get());
    *copy = *this;
    return object;
}

int VDSPPortControlIn::Type() const { return kPortControlIn; }

// Reads the other port through its getters, so the bounds pass through float. Unit texts still
// waiting for conversion are not carried over; run UpdateValuesFromStrings before copying.
VDSPPortControlIn& VDSPPortControlIn::operator=(const VDSPPortControlIn& other)
{
    if (this == &other) return *this;
    VDSPPort::operator=(other);
    m_min = other.GetMin();
    m_max = other.GetMax();
    // Needs the new bounds in place, as it derives the position from them.
    VDSPPortControlIn::SetValue(other.GetValue());
    m_convert = other.GetConvert();
    // Still the source's mode address. A collection that copies its ports has to link the mode
    // again to its own input.
    m_modePtr = other.GetModePtr();
    m_bEditableName = other.GetHasEditableName();
    return *this;
}

// --- re-initialisation

void VDSPPortControlIn::Set(const char* name, float value, float min, float max, VDSPPortConvert* convert,
                            const float* modePtr, bool editableName)
{
    m_bEditableName = editableName;
    m_convert = convert ? convert : GetDefaultConvert();
    // Drops texts left from a restore; otherwise a later UpdateValuesFromStrings would overwrite
    // what is set here.
    m_valStr.reset();
    m_minStr.reset();
    m_maxStr.reset();
    SetModePtr(modePtr);
    // IsEnum asks the converter, so m_convert must already be the new one.
    if (IsEnum())
    {
        m_min = 0.0;
        m_max = EnumCount() - 1;
    }
    else
    {
        m_min = min;
        m_max = max;
    }
    SetValue(value);
    SetName(name);
}

void VDSPPortControlIn::Set(const char* name, int value, VDSPPortConvert* convert, const float* modePtr,
                            bool editableName)
{
    m_bEditableName = editableName;
    m_convert = convert ? convert : GetDefaultConvert();
    m_valStr.reset();
    m_minStr.reset();
    m_maxStr.reset();
    SetModePtr(modePtr);
    m_min = 0.0;
    m_max = EnumCount() - 1;
    SetValue(static_cast<float>(value));
    SetName(name);
}

// --- value and normalised value

void VDSPPortControlIn::SetValue(float value)
{
    // The value is stored as given, even outside the range; only the position is clamped. In a
    // range of 0 to 200, SetValue(250) leaves GetValue() at 250 while the position is worked out
    // from 200.
    m_value = value;
    double n = 0.0;
    VDSPPortControlIn::SetValue01FromValueDouble(value, n);
    m_value01 = n;
}

void VDSPPortControlIn::SetValueExtendMinMax(float v)
{
    // Sets a value and, if it lies outside, moves the nearer bound to it instead of clamping: in a
    // range of 0 to 10, a value of 12 makes the range 0 to 12. Stored first because SetMin and
    // SetMax work out the position again from m_value.
    m_value = v;
    if (m_max > m_min)
    {
        if (v > m_max)
            VDSPPortControlIn::SetMax(v);
        else if (v < m_min)
            VDSPPortControlIn::SetMin(v);
    }
    else
    {
        // Reversed range, where max is the lower end: with min 10 and max 0, a value of -2 moves
        // max to -2.
        if (v < m_max)
            VDSPPortControlIn::SetMax(v);
        else if (v > m_min)
            VDSPPortControlIn::SetMin(v);
    }
    m_value = v;
    // Needs no clamping, as the range now contains the value.
    m_value01 = Normalise(v);
}

float VDSPPortControlIn::GetValue() const { return m_value; }

// Gives direct access to the stored value. Mode links read through it; writing through it would
// leave m_value01 unchanged.
float* VDSPPortControlIn::GetValuePtr() { return &m_value; }

void VDSPPortControlIn::SetValue01(float value01)
{
    // Out-of-range positions are clamped before either form is stored, so both agree. With min -12
    // and max 12, a position of 0.75 gives -12 + 24 * 0.75 = 6.
    const float n = Clamp01(value01);
    m_value01 = n;
    m_value = static_cast<float>(m_min + (m_max - m_min) * n);
}

void VDSPPortControlIn::SetValue01NoClip(float value01)
{
    // Lets the value leave the range: in a range of 0 to 10, a position of 1.5 gives 15.
    m_value01 = value01;
    m_value = static_cast<float>(m_min + (m_max - m_min) * value01);
}

float VDSPPortControlIn::GetValue01() const { return static_cast<float>(m_value01); }

// --- range

void VDSPPortControlIn::SetMin(float m)
{
    const float d = static_cast<float>(std::fabs(static_cast<double>(m) - m_max));
    if (d < 1e-8f) m_max = m_min + static_cast<double>(1e-8f);
    m_min = m;
    // Passing the unchanged value back in only renews m_value01 for the new bound; SetMax does the
    // same.
    VDSPPortControlIn::SetValue(m_value);
}

void VDSPPortControlIn::SetMax(float m)
{
    const float d = static_cast<float>(std::fabs(m_min - static_cast<double>(m)));
    if (d < 1e-8f) m_min = m_max - static_cast<double>(1e-8f);
    m_max = m;
    VDSPPortControlIn::SetValue(m_value);
}

float VDSPPortControlIn::GetMin() const { return static_cast<float>(m_min); }

float VDSPPortControlIn::GetMax() const { return static_cast<float>(m_max); }

// Negative for a reversed range.
float VDSPPortControlIn::GetScale() const { return GetMax() - GetMin(); }

void VDSPPortControlIn::StoreRestoredRange(bool setMin, double min, bool setMax, double max)
{
    // Writes only the flagged bounds and leaves the position alone, so a restore can set the
    // bounds one at a time. The position is renewed by the next SetValue, SetMin or SetMax.
    if (setMin) m_min = min;
    if (setMax) m_max = max;
}

// --- mapping

void VDSPPortControlIn::SetValueFromValue01(float value01, float& value) const
{
    // Pure mapping that leaves the port unchanged and does not clamp. Min and offset are rounded
    // to float separately: for 20 to 220, a position of 0.25 gives 20 + 50 = 70.
    value = static_cast<float>(m_min) + static_cast<float>((m_max - m_min) * value01);
}

namespace {

// Clamps into the range (either direction) and normalises, in double.
double ClampIntoRange(double v, double min, double max)
{
    // A reversed range swaps the roles of the ends: with min 10 and max 0, 12 becomes 10 and -1
    // becomes 0. Equal bounds take the second branch, which returns that single value for any
    // number above or below it.
    if (max > min)
    {
        if (v > max) return max;
        if (v < min) return min;
    }
    else
    {
        if (v < max) return max;
        if (v > min) return min;
    }
    return v;
}

// Takes up small rounding errors that would put a position just outside 0 to 1.
double ClampNormalised(double n)
{
    if (n < 0.0) return 0.0;
    if (n > 1.0) return 1.0;
    return n;
}

} // namespace

void VDSPPortControlIn::SetValue01FromValue(float& value, float& value01) const
{
    // Changes both arguments: the caller's value comes back clamped into the range, along with its
    // position.
    const double clamped = ClampIntoRange(value, m_min, m_max);
    value = static_cast<float>(clamped);
    value01 = static_cast<float>(ClampNormalised(Normalise(static_cast<float>(clamped))));
}

void VDSPPortControlIn::SetValue01FromValueDouble(float value, double& value01) const
{
    // Unlike the float version, this leaves the caller's value alone and keeps the position in
    // double, which is what SetValue stores.
    const double clamped = ClampIntoRange(value, m_min, m_max);
    value01 = ClampNormalised(Normalise(static_cast<float>(clamped)));
}

void VDSPPortControlIn::SetValue01FromValueNoClip(float value, float& value01) const
{
    value01 = static_cast<float>(Normalise(value));
}

// --- enumeration

bool VDSPPortControlIn::IsEnum() const { return m_convert && m_convert->EnumCount() > 0; }

int VDSPPortControlIn::EnumCount() const { return m_convert ? m_convert->EnumCount() : 0; }

int VDSPPortControlIn::ConvertValue01ToEnum(float value01) const
{
    // Rounds to the nearest entry, since the cast alone would cut off the fraction. With four
    // entries, 0.5 gives 1.5, then 2.0 after adding the half, so entry 2. Negative positions
    // subtract the half to round the same way.
    const float t = static_cast<float>(EnumCount() - 1) * value01;
    return static_cast<int>(t >= 0.0f ? t + 0.5f : t - 0.5f);
}

float VDSPPortControlIn::ConvertEnumToValue01(int index) const
{
    // Inverse of ConvertValue01ToEnum for an enumerating port: with the range 0 to 3, entry 1
    // gives 0.333, which converts back to 1.
    return static_cast<float>((index - m_min) / (m_max - m_min));
}

// --- texts

float VDSPPortControlIn::ConvertFromText(const char* text) const
{
    // The mode is read on each call, so the same text can give another value after the mode source
    // has changed.
    return m_convert->ConvertFromText(text, GetMode(), VDSPPortConvert::kConvertPlain);
}

float VDSPPortControlIn::ConvertFromText01(const char* text) const
{
    // Not clamped here, so a typed value outside the range is not pulled back to an end.
    return static_cast<float>(Normalise(ConvertFromText(text)));
}

float VDSPPortControlIn::ConvertFromTextExact(const char* text, ConvertType kind) const
{
    return m_convert->ConvertFromText(text, GetMode(), kind);
}

void VDSPPortControlIn::ConvertToText(float value, char* buffer, int size) const
{
    m_convert->ConvertToText(value, buffer, size, GetMode(), VDSPPortConvert::kConvertPlain);
}

void VDSPPortControlIn::ConvertToText01(float value01, char* buffer, int size) const
{
    // The position is mapped through the range first, because the converter works on values in
    // real units.
    ConvertToText(static_cast<float>(m_min + (m_max - m_min) * value01), buffer, size);
}

void VDSPPortControlIn::ConvertToTextExact(float value, char* buffer, int size, ConvertType kind) const
{
    m_convert->ConvertToText(value, buffer, size, GetMode(), kind);
}

void VDSPPortControlIn::ConvertToText01Exact(float value01, char* buffer, int size, ConvertType kind) const
{
    ConvertToTextExact(static_cast<float>(m_min + (m_max - m_min) * value01), buffer, size, kind);
}

// --- display

float VDSPPortControlIn::GetSnapValue01(float value01) const
{
    // The converter snaps values, not positions, so the position is turned into a value and back.
    // In a range of 0 to 10, 0.26 becomes 2.6; if the converter snaps that to 3, the result is
    // 0.3. Clamping covers a snapped value beyond an end.
    const float v = static_cast<float>(m_min + (m_max - m_min) * value01);
    const float s = m_convert->GetSnapValue(v);
    return static_cast<float>(ClampNormalised(static_cast<float>((s - m_min) / (m_max - m_min))));
}

float VDSPPortControlIn::GetDisplayPosition01(float value01) const
{
    // The converter gets the signed width of the range and the position, but not the bounds
    // themselves; its answer is clamped to 0 to 1.
    return static_cast<float>(ClampNormalised(m_convert->GetDisplayPosition(static_cast<float>(m_max - m_min), value01)));
}

float VDSPPortControlIn::GetMouseScale(bool fine) const { return m_convert->GetMouseScale(fine); }

// --- converter and mode

VDSPPortConvert* VDSPPortControlIn::GetConvert() const { return m_convert; }

void VDSPPortControlIn::SetConvert(VDSPPortConvert* convert) { m_convert = convert ? convert : GetDefaultConvert(); }

// Null selects the constant zero mode. The address is kept, not the number, so the source has to
// live as long as the link.
void VDSPPortControlIn::SetModePtr(const float* modePtr) { m_modePtr = modePtr ? modePtr : &s_zero; }

const float* VDSPPortControlIn::GetModePtr() const { return m_modePtr; }

// Relies on the pointer not being null, which InitializeCommon and SetModePtr ensure by
// substituting s_zero.
float VDSPPortControlIn::GetMode() const { return *m_modePtr; }

VDSPPortConvert* VDSPPortControlIn::GetDefaultConvert() const
{
    VDSPPortControlIn::TheClass(); // its initialise hook makes the default converter
    return sc_double.get();
}

// --- unit texts kept between a restore and their application

void VDSPPortControlIn::SetText(VObjectRef<VString>& slot, const char* text)
{
    // Null and empty text both mean "nothing waiting" and free the slot.
    if (!text || !*text)
    {
        slot.reset();
        return;
    }
    if (slot)
        *slot = text;
    else
        slot = VString::NewString(text);
}

const char* VDSPPortControlIn::GetText(const VObjectRef<VString>& slot)
{
    // Answers null for a missing or empty text, so a caller needs one test to learn whether a text
    // is waiting.
    return (slot && !slot->IsEmpty()) ? slot->CString() : nullptr;
}

const char* VDSPPortControlIn::GetValStr() const { return GetText(m_valStr); }
const char* VDSPPortControlIn::GetMinStr() const { return GetText(m_minStr); }
const char* VDSPPortControlIn::GetMaxStr() const { return GetText(m_maxStr); }
void VDSPPortControlIn::SetValStr(const char* text) { SetText(m_valStr, text); }
void VDSPPortControlIn::SetMinStr(const char* text) { SetText(m_minStr, text); }
void VDSPPortControlIn::SetMaxStr(const char* text) { SetText(m_maxStr, text); }

// --- persistence: min, max and value as the converter's unit texts

void VDSPPortControlIn::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VDSPPort::Serialize(node, mode);
    if (VFoundation::IsStoring(mode))
    {
        // Read once, so the three texts are written in the same mode.
        const float m = GetMode();
        VDSPPortConvert* convert = m_convert ? m_convert : GetDefaultConvert();
        node.SetAttribute("convert", convert->ClassName());
        char text[63];
        // One buffer serves all three texts, so each is handed to the node before the next
        // conversion overwrites it.
        convert->ConvertToText(static_cast<float>(m_min), text, sizeof text, m, VDSPPortConvert::kConvertPlain);
        node.SetAttribute("umin", static_cast<const char*>(text));
        convert->ConvertToText(static_cast<float>(m_max), text, sizeof text, m, VDSPPortConvert::kConvertPlain);
        node.SetAttribute("umax", static_cast<const char*>(text));
        convert->ConvertToText(GetValue(), text, sizeof text, m, VDSPPortConvert::kConvertPlain);
        node.SetAttribute("uval", static_cast<const char*>(text));
        return;
    }
    VFoundation::SString text;
    // Unit texts are only kept at this point: converting them needs the mode, which may be the
    // value of another input not yet restored. Plain numbers under "min" and "max" need no
    // converter and are stored at once, through StoreRestoredRange.
    if (!IsEnum())
    {
        if (node.GetAttributeAsStringIfExists("umin", text))
            SetMinStr(text.CString());
        else
            StoreRestoredRange(true, node.GetAttribute<double>("min"), false, 0.0);
        if (node.GetAttributeAsStringIfExists("umax", text))
            SetMaxStr(text.CString());
        else
            StoreRestoredRange(false, 0.0, true, node.GetAttribute<double>("max"));
    }
    else
    {
        // The range of an enumeration follows from its converter, so stored bounds are not read.
        SetMin(0.0f);
        SetMax(static_cast<float>(EnumCount() - 1));
    }
    // A unit text takes precedence over the plain number in "val". With neither, the port keeps
    // its value.
    if (node.GetAttributeAsStringIfExists("uval", text))
        SetValStr(text.CString());
    else if (node.HasAttributeNamed("val"))
        SetValue(node.GetAttribute<float>("val"));
}

// ---------------------------------------------------------------------------
// Proxy

V_IMPLEMENT_CLASS_RECORD(VDSPPortControlInProxy, VDSPPort, "VDSPPortControlInProxy")
V_IMPLEMENT_CLASS_FACTORY(VDSPPortControlInProxy)

void VDSPPortControlInProxy::InitializeClass()
{
    // A plain control input, not a proxy, so forwarded calls end there.
    if (!s_null_port) s_null_port = VFoundation::MakeRef<VDSPPortControlIn>(nullptr, "");
}

void VDSPPortControlInProxy::UninitializeClass() { s_null_port.reset(); }

VDSPPortControlInProxy::VDSPPortControlInProxy(VClass* cls)
    : VDSPPortControlIn(cls ? cls : VDSPPortControlInProxy::TheClass())
{
    // Gives the proxy a target from the start, which the forwarding methods rely on when they use
    // m_target without a test.
    SetTarget(nullptr);
}

VDSPPortControlInProxy::~VDSPPortControlInProxy() = default;

VObjectRef<VObject> VDSPPortControlInProxy::Copy() const
{
    VObjectRef<VObject> object = VDSPPortControlInProxy::New();
    // The copy refers to the same target as this proxy, so both read and change one value.
    auto* copy = static_cast<VDSPPortControlInProxy*>(object.get());
    *copy = *this;
    return object;
}

int VDSPPortControlInProxy::Type() const { return kPortControlIn; }

VDSPPortControlInProxy& VDSPPortControlInProxy::operator=(const VDSPPortControlInProxy& other)
{
    if (this == &other) return *this;
    // Skips the control input's own assignment, as value, range and converter belong to the
    // target; only name, identifier and target are taken over.
    VDSPPort::operator=(other);
    m_target = other.m_target;
    return *this;
}

// Null selects the shared null port. Proxies without a target therefore work on one common value:
// what is written through one is read through the others.
void VDSPPortControlInProxy::SetTarget(VDSPPortControlIn* target)
{
    if (target)
        m_target = target;
    else
    {
        VDSPPortControlInProxy::TheClass(); // its initialise hook makes the null port
        m_target = s_null_port.get();
    }
}

// Answers with the target's collection, which may differ from the one holding the proxy.
VDSPPortArray* VDSPPortControlInProxy::GetParent() const { return m_target->GetParent(); }
bool VDSPPortControlInProxy::IsA(int type) const { return m_target->IsA(type); }
bool VDSPPortControlInProxy::IsPoly() const { return m_target->IsPoly(); }
bool VDSPPortControlInProxy::GetIsConnected() const { return m_target->GetIsConnected(); }
void VDSPPortControlInProxy::SetIsConnected(bool connected) { m_target->SetIsConnected(connected); }
// Does nothing on purpose of ownership: adding a proxy to a collection, or setting parents after a
// copy, must not take the target away from its own collection.
void VDSPPortControlInProxy::SetParent(VDSPPortArray*) {}
bool VDSPPortControlInProxy::IsEnum() const { return m_target->IsEnum(); }
int VDSPPortControlInProxy::EnumCount() const { return m_target->EnumCount(); }
float VDSPPortControlInProxy::ConvertFromText(const char* text) const { return m_target->ConvertFromText(text); }
float VDSPPortControlInProxy::ConvertFromTextExact(const char* text, ConvertType kind) const
{
    return m_target->ConvertFromTextExact(text, kind);
}
void VDSPPortControlInProxy::ConvertToText(float value, char* buffer, int size) const
{
    m_target->ConvertToText(value, buffer, size);
}
void VDSPPortControlInProxy::ConvertToTextExact(float value, char* buffer, int size, ConvertType kind) const
{
    m_target->ConvertToTextExact(value, buffer, size, kind);
}
// Writing through the proxy changes the target itself, so other users of that port see the new
// value.
void VDSPPortControlInProxy::SetValue(float value) { m_target->SetValue(value); }
void VDSPPortControlInProxy::SetValueExtendMinMax(float value) { m_target->SetValueExtendMinMax(value); }
float VDSPPortControlInProxy::GetValue() const { return m_target->GetValue(); }
// The address lies in the current target. After SetTarget, a mode link made earlier still reads
// the old target until it is made again.
float* VDSPPortControlInProxy::GetValuePtr() { return m_target->GetValuePtr(); }
void VDSPPortControlInProxy::SetValue01(float value01) { m_target->SetValue01(value01); }
float VDSPPortControlInProxy::GetValue01() const { return m_target->GetValue01(); }
void VDSPPortControlInProxy::SetMin(float min) { m_target->SetMin(min); }
float VDSPPortControlInProxy::GetMin() const { return m_target->GetMin(); }
void VDSPPortControlInProxy::SetMax(float max) { m_target->SetMax(max); }
float VDSPPortControlInProxy::GetMax() const { return m_target->GetMax(); }
float VDSPPortControlInProxy::GetScale() const { return m_target->GetScale(); }
void VDSPPortControlInProxy::SetValue01FromValue(float& value, float& value01) const
{
    m_target->SetValue01FromValue(value, value01);
}
VDSPPortConvert* VDSPPortControlInProxy::GetConvert() const { return m_target->GetConvert(); }
// Replaces the target's converter, and so affects every user of that port, not just this proxy.
void VDSPPortControlInProxy::SetConvert(VDSPPortConvert* convert) { m_target->SetConvert(convert); }
void VDSPPortControlInProxy::SetModePtr(const float* modePtr) { m_target->SetModePtr(modePtr); }
const float* VDSPPortControlInProxy::GetModePtr() const { return m_target->GetModePtr(); }
float VDSPPortControlInProxy::GetMode() const { return m_target->GetMode(); }

void VDSPPortControlInProxy::StoreRestoredRange(bool setMin, double min, bool setMax, double max)
{
    // The flags are passed on unchanged, so an unflagged bound of the target keeps its value.
    m_target->StoreRestoredRange(setMin, min, setMax, max);
}

} // namespace VDSP
