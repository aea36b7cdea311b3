#pragma once
// A text box that holds a number: a float value kept in a range, shown as
// text by a convertor and read back through it, changed by vertical drags,
// the wheel and Increment / Decrement. Editor thread.

#include "CtrlTextBox.h"

namespace VCtrl {

class CtrlValueBox;

class ICtrlValueBoxConvertor
{
public:
    virtual ~ICtrlValueBoxConvertor() = default;
    virtual VFoundation::VString ConvertValueBoxValueToString(const CtrlValueBox* box, float min, float max,
                                                              float value) const = 0;
    virtual float ConvertValueBoxStringToValue(const CtrlValueBox* box, float min, float max,
                                               const VFoundation::VString& text) const = 0;
};

// General notation with N + 1 significant digits, trailing zeros dropped;
// text read with atof and clamped.
class CtrlValueBoxFloatConvertor : public ICtrlValueBoxConvertor
{
public:
    explicit CtrlValueBoxFloatConvertor(int digits = 2) : m_digits(digits) {}
    VFoundation::VString ConvertValueBoxValueToString(const CtrlValueBox* box, float min, float max,
                                                      float value) const override;
    float ConvertValueBoxStringToValue(const CtrlValueBox* box, float min, float max,
                                       const VFoundation::VString& text) const override;
    static CtrlValueBoxFloatConvertor ms_defaultConvertor;

private:
    int m_digits;
};

// The nearest integer, halves away from zero; text read as by the float one.
class CtrlValueBoxIntConvertor : public ICtrlValueBoxConvertor
{
public:
    VFoundation::VString ConvertValueBoxValueToString(const CtrlValueBox* box, float min, float max,
                                                      float value) const override;
    float ConvertValueBoxStringToValue(const CtrlValueBox* box, float min, float max,
                                       const VFoundation::VString& text) const override;
    static CtrlValueBoxIntConvertor ms_defaultConvertor;
};

class CtrlValueBox : public CtrlTextBox
{
public:
    V_DECLARE_CLASS(CtrlValueBox)
    explicit CtrlValueBox(VClass* cls = nullptr);

    // The text box's keys, then "optCanBeDragged" and the range (3 digits).
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // One step per event whatever its size; a delta of 0 increments.
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;
    bool Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener = nullptr) override;

    float FloatValue() const override { return m_value; }
    virtual int IntValue() const;
    // Clamped into the range; the text follows. No event.
    void SetValue(float value) override;
    virtual void SetValue(int value) { SetValue(static_cast<float>(value)); }
    // Parsed by the convertor (atof without one).
    void SetValue(const VFoundation::VString& text) override;
    // 0 for a range whose max is not above its min.
    virtual float FloatValue01() const;

    // Value changed even when the clamp left the value as it was.
    void Increment();
    void Decrement();
    // The value is not clamped again until it next changes.
    void SetMinMax(float min, float max, float step);
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    float GetStep() const { return m_step; }
    // Not owned; null leaves the text as it is.
    void SetValueConvertor(ICtrlValueBoxConvertor* convertor) { m_convertor = convertor; }
    void SetCanBeDragged(bool can) { m_canBeDragged = can; }
    bool CanBeDragged() const { return m_canBeDragged; }

    static float Clamp(float value, float min, float max);
    // Half away from zero.
    static int NearestInt(float value);

private:
    void RefreshText();
    float DragScalar(int modifiers) const;

    ICtrlValueBoxConvertor* m_convertor = &CtrlValueBoxFloatConvertor::ms_defaultConvertor;
    float m_value = 0.0f;
    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_step = 0.1f;
    TPoint<int> m_lastPoint;
    bool m_canBeDragged = true;
};

} // namespace VCtrl
