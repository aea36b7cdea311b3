/*
 * Declares the control input, which keeps one setting twice: as a float in units and as a
 * normalised double tied to it by the min and max. A converter pointer and a mode pointer sit
 * beside them, so the same value can be shown or typed in different ways. The proxy at the end is
 * itself a control input with a target pointer, so code that takes a VDSPPortControlIn can be
 * handed either one. Value, range and normalised value depend on each other, so a change to one
 * has to be carried over to the others.
 */
#pragma once
// A node parameter: a value in units within min..max, a normalised value in
// 0..1, a converter for its texts and a mode read live through a pointer.

#include "VDSPPort.h"
#include "VDSPPortConvert.h"

namespace VDSP {

// The value interface of a control input, as other code sees it.
class VConvertValueToValue01 : public VConvertFloatToText, public VConvertTextToFloat
{
public:
    ~VConvertValueToValue01() override = default;
    using VConvertFloatToText::ConvertToText;
    using VConvertTextToFloat::ConvertFromText;
    virtual void SetValue(float value) = 0;
    virtual float GetValue() const = 0;
    virtual void SetValue01(float value01) = 0;
    virtual float GetValue01() const = 0;
    virtual bool IsEnum() const = 0;
    virtual int EnumCount() const = 0;
    virtual int ConvertValue01ToEnum(float value01) const = 0;
    virtual float ConvertEnumToValue01(int index) const = 0;
};

class VDSPPortControlIn : public VDSPPort, public VConvertValueToValue01
{
public:
    V_DECLARE_CLASS(VDSPPortControlIn)

    using ConvertType = VDSPPortConvert::ConvertType;

    // The class-record form: default converter, range 0..1, value 0.
    explicit VDSPPortControlIn(VClass* cls = nullptr, const char* name = nullptr);
    // Enumerated form: range 0..EnumCount - 1.
    VDSPPortControlIn(const char* name, int value, VDSPPortConvert* convert, const float* modePtr,
                      bool editableName, VClass* cls = nullptr);
    // Number form; an enumerated converter overrides the range.
    VDSPPortControlIn(const char* name, float value, float min, float max, VDSPPortConvert* convert,
                      const float* modePtr, bool editableName, VClass* cls = nullptr);
    // Text form: the three texts are read by the converter in its units.
    VDSPPortControlIn(const char* name, const char* value, const char* min, const char* max,
                      VDSPPortConvert* convert, const float* modePtr, bool editableName, VClass* cls = nullptr);
    // Copy construction is closed off; duplicates come from Copy() as a counted reference, or an
    // existing port takes over another's state through operator=.
    VDSPPortControlIn(const VDSPPortControlIn&) = delete;
    ~VDSPPortControlIn() override;

    VObjectRef<VObject> Copy() const override;
    int Type() const override;
    void Serialize(SerializationNode& node, VFoundation::ESerializationMode mode) override;

    using VDSPPort::operator=;
    // Declaring any operator= here hides those of VDSPPort, which is why the using line above
    // brings them back into view.
    virtual VDSPPortControlIn& operator=(const VDSPPortControlIn& other);
    bool IsEnum() const override;
    int EnumCount() const override;
    int ConvertValue01ToEnum(float value01) const override;
    float ConvertEnumToValue01(int index) const override;
    float ConvertFromText(const char* text) const override;
    virtual float ConvertFromText01(const char* text) const;
    // The caller picks the ConvertType here but not the mode, which the converter's own
    // three-argument form takes as a separate argument.
    virtual float ConvertFromTextExact(const char* text, ConvertType kind) const;
    void ConvertToText(float value, char* buffer, int size) const override;
    virtual void ConvertToText01(float value01, char* buffer, int size) const;
    virtual void ConvertToTextExact(float value, char* buffer, int size, ConvertType kind) const;
    virtual void ConvertToText01Exact(float value01, char* buffer, int size, ConvertType kind) const;
    virtual void Set(const char* name, float value, float min, float max, VDSPPortConvert* convert,
                     const float* modePtr, bool editableName);
    virtual void Set(const char* name, int value, VDSPPortConvert* convert, const float* modePtr,
                     bool editableName);
    void SetValue(float value) override;
    virtual void SetValueExtendMinMax(float value);
    float GetValue() const override;
    // A write through this pointer runs no setter, so the write alone brings no clipping and no
    // update of the normalised value.
    virtual float* GetValuePtr();
    void SetValue01(float value01) override;
    virtual void SetValue01NoClip(float value01);
    float GetValue01() const override;
    virtual void SetMin(float min);
    virtual float GetMin() const;
    virtual void SetMax(float max);
    virtual float GetMax() const;
    virtual float GetScale() const;
    virtual void SetValueFromValue01(float value01, float& value) const;
    // Both arguments are non-const references, so the call may alter the caller's value as well as
    // fill in value01. Pass a copy if the original number is still needed; the double and NoClip
    // forms below take the value by copy.
    virtual void SetValue01FromValue(float& value, float& value01) const;
    virtual void SetValue01FromValueDouble(float value, double& value01) const;
    virtual void SetValue01FromValueNoClip(float value, float& value01) const;
    virtual float GetSnapValue01(float value01) const;
    virtual float GetDisplayPosition01(float value01) const;
    virtual float GetMouseScale(bool fine) const;
    virtual VDSPPortConvert* GetConvert() const;
    virtual void SetConvert(VDSPPortConvert* convert);
    virtual void SetModePtr(const float* modePtr);
    virtual const float* GetModePtr() const;
    virtual float GetMode() const;
    virtual VDSPPortConvert* GetDefaultConvert() const;
    virtual const char* GetValStr() const;
    virtual const char* GetMinStr() const;
    virtual const char* GetMaxStr() const;
    virtual void SetValStr(const char* text);
    virtual void SetMinStr(const char* text);
    virtual void SetMaxStr(const char* text);

    // The shared default converter (a plain-number converter).
    static VObjectRef<VDSPPortConvert> sc_double;
    // m_modePtr starts out pointing here, so it is non-null before SetModePtr is first called.
    static const float s_zero;

protected:
    // Stores a restored range without the guard of SetMin and SetMax.
    virtual void StoreRestoredRange(bool setMin, double min, bool setMax, double max);

private:
    // Protected access through a pointer to the base type is refused even to a derived class, so
    // the proxy needs this to reach members such as StoreRestoredRange on its target.
    friend class VDSPPortControlInProxy;
    void InitializeCommon(VDSPPortConvert* convert, const float* modePtr, bool editableName);
    // Maps units to 0..1 without clamping: in a range of -12..12, 6 gives 18 / 24 = 0.75, while 18
    // gives 1.25. For an enumerated port with 5 items the range is 0..4, so item 3 also gives
    // 0.75. m_min and m_max must differ, since their difference is the divisor.
    double Normalise(double value) const { return (value - m_min) / (m_max - m_min); }
    // Static, with the slot passed in, so that one pair of helpers can serve the value, min and
    // max texts alike.
    static void SetText(VObjectRef<VFoundation::VString>& slot, const char* text);
    static const char* GetText(const VObjectRef<VFoundation::VString>& slot);

    // A plain pointer, unlike the string references below, so assigning it or destroying the port
    // changes no reference count by itself. The converter may be shared, so a change to its state,
    // such as its snap mode, shows in other ports that use it.
    VDSPPortConvert* m_convert = nullptr;
    // Points at a float owned elsewhere, which must outlive its use here. Because the address is
    // kept and not the number, a later change of mode needs no call to this port.
    const float* m_modePtr = &s_zero;
    float m_value = 0.0f;
    // Must be brought up to date when the value or either bound changes: 5 in 0..10 is 0.5, but
    // the same 5 is 0.25 once the max is 20.
    double m_value01 = 0.0;
    // The bounds are doubles, so Normalise subtracts and divides in double even when the value
    // comes from a float.
    double m_min = 0.0;
    double m_max = 1.0;
    VObjectRef<VFoundation::VString> m_valStr;
    VObjectRef<VFoundation::VString> m_minStr;
    VObjectRef<VFoundation::VString> m_maxStr;
};

// Forwards the control-input interface to another control input.
class VDSPPortControlInProxy : public VDSPPortControlIn
{
public:
    V_DECLARE_CLASS(VDSPPortControlInProxy)

    explicit VDSPPortControlInProxy(VClass* cls = nullptr);
    ~VDSPPortControlInProxy() override;

    VObjectRef<VObject> Copy() const override;
    int Type() const override;

    VDSPPortArray* GetParent() const override;
    bool IsA(int type) const override;
    bool IsPoly() const override;
    bool GetIsConnected() const override;
    void SetIsConnected(bool connected) override;
    void SetParent(VDSPPortArray* parent) override;
    // Methods of the base that are not overridden in this class, such as ConvertFromText01 and
    // GetSnapValue01, run the base body on the proxy object itself. They can reach the target only
    // through the virtual calls they make, so a new virtual in the base needs a decision here too.
    bool IsEnum() const override;
    int EnumCount() const override;
    float ConvertFromText(const char* text) const override;
    float ConvertFromTextExact(const char* text, ConvertType kind) const override;
    void ConvertToText(float value, char* buffer, int size) const override;
    void ConvertToTextExact(float value, char* buffer, int size, ConvertType kind) const override;
    void SetValue(float value) override;
    void SetValueExtendMinMax(float value) override;
    float GetValue() const override;
    float* GetValuePtr() override;
    void SetValue01(float value01) override;
    float GetValue01() const override;
    void SetMin(float min) override;
    float GetMin() const override;
    void SetMax(float max) override;
    float GetMax() const override;
    float GetScale() const override;
    void SetValue01FromValue(float& value, float& value01) const override;
    VDSPPortConvert* GetConvert() const override;
    void SetConvert(VDSPPortConvert* convert) override;
    void SetModePtr(const float* modePtr) override;
    const float* GetModePtr() const override;
    float GetMode() const override;

    using VDSPPortControlIn::operator=;
    // Chosen when the source is statically a proxy; a source typed as a plain control input goes
    // to the base overload that the using line keeps visible.
    virtual VDSPPortControlInProxy& operator=(const VDSPPortControlInProxy& other);
    virtual void SetTarget(VDSPPortControlIn* target);
    VDSPPortControlIn* GetTarget() const { return m_target; }

    static VObjectRef<VDSPPortControlIn> s_null_port;

protected:
    // Virtual in the base so that restoring a range through a base pointer arrives here when the
    // port is a proxy.
    void StoreRestoredRange(bool setMin, double min, bool setMax, double max) override;

private:
    // A plain pointer that holds no reference of its own, so the target has to stay alive for as
    // long as the proxy may use it.
    VDSPPortControlIn* m_target = nullptr;
};

} // namespace VDSP
