#pragma once
// The push button: one boolean value and an optional caption, momentary or
// toggle, announcing a change at the press or at the release. For now its
// values and skin keys only, which the button renderers draw from; the
// press, release, hover and its own drawing come with the root's input.
// Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlButton : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlButton)

    static constexpr const char kCachedDrawOnStateTitle[] = "_on";
    static constexpr const char kCachedDrawOffStateTitle[] = "_off";

    // Its fill is drawn with the style's shadow, so it invalidates that too.
    explicit CtrlButton(VClass* cls = nullptr);

    // The control's keys, then "text", "optIsMomentary" and
    // "optSendOnMouseDown", each with its default.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    using Ctrl::SetValue;
    // Stores and invalidates when it differs; tells no listener.
    virtual void SetValue(bool on);
    virtual bool BoolValue() const { return m_value; }

    virtual const VFoundation::SString& GetText() const { return m_text; }
    // A new caption drops the cached images and invalidates.
    virtual void SetText(const VFoundation::SString& text);
    // Neither redraws.
    virtual void SetIsMomentary(bool momentary) { m_momentary = momentary; }
    virtual bool IsMomentary() const { return m_momentary; }
    void SendOnMouseDown(bool send) { m_sendOnMouseDown = send; }
    bool GetSendOnMouseDown() const { return m_sendOnMouseDown; }

private:
    bool m_value = false;
    bool m_momentary = false;
    bool m_sendOnMouseDown = false;
    VFoundation::SString m_text;
};

} // namespace VCtrl
