#pragma once
// A value box on the left four fifths and two momentary buttons stacked on
// the right fifth, the upper stepping up and the lower down. Every value
// operation goes to the box; every change of the box is reported as the
// stepper's own value changed. Editor thread.

#include "CtrlPanel.h"
#include "CtrlValueBox.h"

namespace VCtrl {

class CtrlButton;

class CtrlValueStepper : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlValueStepper)
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlValueStepper(VClass* cls = nullptr);
    ~CtrlValueStepper() override;

    // The parts follow their resize modes from the first size on.
    void SetRect(int x, int y, int width, int height) override;
    using Ctrl::SetRect;

    float FloatValue() const override { return m_valueBox->FloatValue(); }
    virtual int IntValue() const { return m_valueBox->IntValue(); }
    // No event.
    void SetValue(float value) override { m_valueBox->SetValue(value); }
    virtual void SetValue(int value) { m_valueBox->SetValue(value); }
    virtual float FloatValue01() const { return m_valueBox->FloatValue01(); }
    virtual void SetValue(const VFoundation::VString& text) { m_valueBox->SetValue(text); }
    void SetValueConvertor(ICtrlValueBoxConvertor* convertor) { m_valueBox->SetValueConvertor(convertor); }
    void SetMinMax(float min, float max, float step) { m_valueBox->SetMinMax(min, max, step); }
    void SetCanBeDragged(bool can) { m_valueBox->SetCanBeDragged(can); }

    // The box draws the number in the toolkit's default ink unless told
    // otherwise: this gives it the stepper's own text colours and font, as
    // its style holds them now (after the skin set it).
    void TakeTextLookFromStyle();

    CtrlValueBox& GetValueBox() const { return *m_valueBox; }
    CtrlButton& GetUpperButton() const { return *m_upperButton; }
    CtrlButton& GetLowerButton() const { return *m_lowerButton; }

private:
    VObjectRef<CtrlValueBox> m_valueBox;
    VObjectRef<CtrlButton> m_upperButton;
    VObjectRef<CtrlButton> m_lowerButton;
};

} // namespace VCtrl
