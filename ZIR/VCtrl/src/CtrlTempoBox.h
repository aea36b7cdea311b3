#pragma once
// A tempo in beats per minute, drawn as an integer part, a point and two
// decimals, within 20 to 250. Dragging over the left half changes the
// integer part, over the right half the hundredths; option-clicks tap the
// tempo; a double click types it into a hidden text box over the control.
// Every change is value changed. Editor thread.

#include "Ctrl.h"
#include "CtrlTextBox.h"
#include "ICtrlListener.h"
#include "TapTempo.h"

namespace VCtrl {

class CtrlTempoBox : public Ctrl, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlTempoBox)
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlTempoBox(VClass* cls = nullptr);
    ~CtrlTempoBox() override;

    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // With option held, or during a tap series, another tap.
    bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers) override;
    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    // Also closes the typed entry.
    void SetRect(int x, int y, int width, int height) override;
    using Ctrl::SetRect;
    LayerStateInfo GetLayerStateInfo() const override;
    // The entry's commit and cancel.
    void HandleControlEvent(const CtrlEvent& event) override;

    // Clamped into the range; no event.
    void SetTempo(float tempo);
    float GetTempo() const { return m_tempo; }
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }

    void DrawBackground(GraphicsContext& context);
    void DrawText(GraphicsContext& context);

    CtrlTextBox& GetTextBox() const { return *m_textBox; }
    const TRect<int>& GetIntegerRect() const { return m_integerRect; }
    const TRect<int>& GetDecimalRect() const { return m_decimalRect; }

private:
    void ApplyTempo(float tempo);
    void EndTapSeries();
    float DragScalar(int modifiers) const;

    float m_tempo = 120.0f;
    VObjectRef<CtrlTextBox> m_textBox;
    TRect<int> m_integerRect;
    TRect<int> m_decimalRect;
    TPoint<int> m_lastPoint;
    bool m_pressed = false;
    bool m_inIntegerHalf = false;
    bool m_tapping = false;
    float m_normalisedTempo = 0.0f;
    float m_hundredthsDrag = 0.0f;
    float m_min = 20.0f;
    float m_max = 250.0f;
    TapTempo m_tapTempo;
};

} // namespace VCtrl
