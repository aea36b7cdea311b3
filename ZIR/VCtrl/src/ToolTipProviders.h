#pragma once
// The stock tooltip providers: small stateless objects that format the
// control's value in the common ways, and the text functions editors call
// with their own prefix and value. Each gives an empty text for a request
// without a control; the value forms begin with "<display name>: ".
// Editor thread.

#include "ICtrlToolTipProvider.h"

namespace VCtrl {

// The display name alone.
class ToolTipNameProvider : public ICtrlToolTipProvider
{
public:
    void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) override;
};

// 0.5 gives "Gain: 050%".
class ToolTipLongPercentageProvider : public ICtrlToolTipProvider
{
public:
    void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) override;
};

// The value mapped linearly onto min..max as a gain, shown in dB.
class ToolTipCustomLinearGainToDBProvider : public ICtrlToolTipProvider
{
public:
    // min below 0 becomes 0; a max not above that becomes the given min + 1.
    ToolTipCustomLinearGainToDBProvider(float min, float max);
    void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) override;
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }

private:
    float m_min;
    float m_max;
};

// "On" or "Off" from the control's BoolValue().
class ToolTipBoolProvider : public ICtrlToolTipProvider
{
public:
    void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) override;
    static void GetToolTipText(const VFoundation::VString& prefix, bool on, VFoundation::VString& out);
};

// One instance of each for every editor: the two keep no state, and a
// control holds its provider by pointer for the editor's life.
ToolTipNameProvider& SharedNameToolTip();
ToolTipBoolProvider& SharedOnOffToolTip();

// A bipolar depth: 0.5 gives "+000%", 0 "-100%".
class ToolTipDepthProvider : public ICtrlToolTipProvider
{
public:
    void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) override;
};

// Leaves the text as given: the root passes it empty, so none shows.
class ToolTipTextProvider : public ICtrlToolTipProvider
{
public:
    void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) override;
};

// 0..1 as a MIDI value, 0 to 127.
class ToolTipMidiProvider : public ICtrlToolTipProvider
{
public:
    void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) override;
};

// A cubic fader law with +6 dB at the top, held at +6 dB.
class ToolTipDB15Provider : public ICtrlToolTipProvider
{
public:
    void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) override;
};

// A linear gain (1 unity) in decibels, 20 log10(x): 2 reads 6.02dB. At or
// below e^-50, and anything under -100 dB, shows as "-oo".
class ToolTipDBUnityProvider
{
public:
    static const double ms_mappedLimit;
    static void GetToolTipText(const VFoundation::VString& prefix, float x, VFoundation::VString& out);
};

// 0..1 as a pan position: "C", or " 50% L" and "100% R".
class ToolTipPanProvider
{
public:
    static void GetToolTipText(const VFoundation::VString& prefix, float v, VFoundation::VString& out);
};

} // namespace VCtrl
