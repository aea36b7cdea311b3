/*
 * Formats a control's value, or a value an editor hands in, as tooltip text in percent, decibels,
 * MIDI steps, on/off or pan. The request forms look up the control first; several do this through
 * Prefix, which also builds the label. The static forms skip the lookup and trust the caller's
 * prefix as it is. The rectangle argument is left alone throughout.
 */
#include "ToolTipProviders.h"

#include "Ctrl.h"

#include <algorithm>
#include <cmath>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VString;

namespace {

// Only ToolTipDB15Provider shows this sign; the other decibel texts write "-oo".
constexpr char kInfinity[] = "\xE2\x88\x9E";
// Room for a long display name and the value.
constexpr unsigned int kTextBytes = 512;

// "<display name>: ", or false without a control.
bool Prefix(const CToolTipProviderRequest& request, VString& text, SString& prefix)
{
    const Ctrl* control = request.GetCtrl();
    if (!control)
    {
        text = VString();
        return false;
    }
    // Filled only on success. On failure the text is already cleared, so a caller just returns.
    prefix = SString::WithFormat<kTextBytes>("%s: ", control->GetDisplayName().CString());
    return true;
}

} // namespace

void ToolTipNameProvider::GetToolTipText(const CToolTipProviderRequest& request, VString& text, TRect<int>&)
{
    const Ctrl* control = request.GetCtrl();
    text = control ? VString(control->GetDisplayName()) : VString();
}

void ToolTipLongPercentageProvider::GetToolTipText(const CToolTipProviderRequest& request, VString& text,
                                                   TRect<int>&)
{
    const Ctrl* control = request.GetCtrl();
    if (!control)
    {
        text = VString();
        return;
    }
    // Truncation keeps 100 for the full value: 0.999 gives 99.9 and shows as "099%".
    text = SString::WithFormat<kTextBytes>("%s: %03d%%", control->GetDisplayName().CString(),
                               static_cast<int>(std::trunc(control->FloatValue() * 100.0f)));
}

ToolTipCustomLinearGainToDBProvider::ToolTipCustomLinearGainToDBProvider(float min, float max)
    : m_min(std::max(min, 0.0f)), m_max(max > std::max(min, 0.0f) ? max : min + 1.0f)
{
}

void ToolTipCustomLinearGainToDBProvider::GetToolTipText(const CToolTipProviderRequest& request, VString& text,
                                                         TRect<int>&)
{
    SString prefix;
    if (!Prefix(request, text, prefix)) return;
    // With a range of 0 to 2, a value of 0.5 becomes a gain of 1 and reads "0.00dB".
    const float g = request.GetCtrl()->FloatValue() * (m_max - m_min) + m_min;
    // 1e-5 is -100 dB. The negated test also sends a NaN gain here, where a plain "less than"
    // would let it through to log10.
    if (!(g >= 1e-5f))
        text = SString::WithFormat<kTextBytes>("%s-oodB", prefix.CString());
    else
        text = SString::WithFormat<kTextBytes>("%s%0.2fdB", prefix.CString(), 20.0 * std::log10(static_cast<double>(g)));
}

void ToolTipBoolProvider::GetToolTipText(const CToolTipProviderRequest& request, VString& text, TRect<int>&)
{
    const Ctrl* control = request.GetCtrl();
    if (!control)
    {
        text = VString();
        return;
    }
    text = SString::WithFormat<kTextBytes>("%s: %s", control->GetDisplayName().CString(), control->BoolValue() ? "On" : "Off");
}

void ToolTipBoolProvider::GetToolTipText(const VString& prefix, bool on, VString& out)
{
    out = SString::WithFormat<kTextBytes>("%s%s", prefix.CString(), on ? "On" : "Off");
}

void ToolTipDepthProvider::GetToolTipText(const CToolTipProviderRequest& request, VString& text, TRect<int>&)
{
    SString prefix;
    if (!Prefix(request, text, prefix)) return;
    const float v = request.GetCtrl()->FloatValue();
    // The sign counts toward the width of four: 0.25 gives -0.5, then -50, shown as "-050%".
    text = SString::WithFormat<kTextBytes>("%s%+04d%%", prefix.CString(), static_cast<int>(std::trunc((2.0f * v - 1.0f) * 100.0f)));
}

void ToolTipTextProvider::GetToolTipText(const CToolTipProviderRequest&, VString&, TRect<int>&) {}

void ToolTipMidiProvider::GetToolTipText(const CToolTipProviderRequest& request, VString& text, TRect<int>&)
{
    SString prefix;
    if (!Prefix(request, text, prefix)) return;
    // 1.0 would give 128, outside the MIDI range.
    const float scaled = std::trunc(request.GetCtrl()->FloatValue() * 128.0f);
    // The limits are applied to the float, before the cast, because converting a float outside the
    // int range is undefined. NaN fails both tests and gives 0. A value of 0.5 gives 64, shown as
    // "064".
    const int value = scaled >= 127.0f ? 127 : scaled > 0.0f ? static_cast<int>(scaled) : 0;
    text = SString::WithFormat<kTextBytes>("%s%03d", prefix.CString(), value);
}

void ToolTipDB15Provider::GetToolTipText(const CToolTipProviderRequest& request, VString& text, TRect<int>&)
{
    SString prefix;
    if (!Prefix(request, text, prefix)) return;
    const double v = request.GetCtrl()->FloatValue();
    // A value of 0.5 gives 0.25, which is -12.04 dB; 1 gives 2, which is 6.02 dB and is held at
    // 6.00 below.
    const double x = 2.0 * v * v * v;
    // Below zero (a value under 0) is silence too, never "nan".
    double level = -1000.0;
    // 1e-6 is -120 dB, so results between that and -100 dB are computed but still shown as
    // infinity by the next test.
    if (x >= 1e-6) level = std::min(20.0 * std::log10(x), 6.0);
    if (level < -100.0)
        text = SString::WithFormat<kTextBytes>("%s-%sdB", prefix.CString(), kInfinity);
    else
        text = SString::WithFormat<kTextBytes>("%s%0.2fdB", prefix.CString(), level);
}

const double ToolTipDBUnityProvider::ms_mappedLimit = std::exp(-50.0);

void ToolTipDBUnityProvider::GetToolTipText(const VString& prefix, float x, VString& out)
{
    // The limit keeps zero, negative and NaN input away from log10. The -1000 stands for silence
    // and falls under the -100 test.
    const double level = static_cast<double>(x) > ms_mappedLimit ? 20.0 * std::log10(static_cast<double>(x)) : -1000.0;
    if (level < -100.0)
        out = SString::WithFormat<kTextBytes>("%s-oodB", prefix.CString());
    else
        out = SString::WithFormat<kTextBytes>("%s%0.2fdB", prefix.CString(), level);
}

void ToolTipPanProvider::GetToolTipText(const VString& prefix, float v, VString& out)
{
    const float clamped = std::clamp(v, 0.0f, 1.0f);
    // 0.25 gives -50, shown as " 50% L". Truncation goes toward zero, so anything less than one
    // percent off centre reads "C".
    const int n = static_cast<int>(std::trunc(clamped * 200.0f - 100.0f));
    if (n == 0)
        out = SString::WithFormat<kTextBytes>("%sC", prefix.CString());
    else if (n < 0)
        out = SString::WithFormat<kTextBytes>("%s%3d%% L", prefix.CString(), -n);
    else
        out = SString::WithFormat<kTextBytes>("%s%3d%% R", prefix.CString(), n);
}

ToolTipNameProvider& SharedNameToolTip()
{
    // Built on the first call; the language makes that first construction happen once even with
    // several threads.
    static ToolTipNameProvider provider;
    return provider;
}

ToolTipBoolProvider& SharedOnOffToolTip()
{
    static ToolTipBoolProvider provider;
    return provider;
}

} // namespace VCtrl
