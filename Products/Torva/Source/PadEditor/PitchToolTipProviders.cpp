/*
 * Turns a knob's normalised value into text through Convertor, then formats it in a local string
 * that replaces the caller's text in one assignment.
 */
#include "PitchToolTipProviders.h"

#include "Convertor.h"

using VFoundation::SString;
using VFoundation::VString;

namespace {

constexpr unsigned kTextBytes = 4096;

} // namespace

void ToolTipCoarsePitchProvider::GetToolTipText(const VString& prefix, float value, const VString& suffix, VString& text)
{
    SString formatted;
    formatted.Format<kTextBytes>("%s%+0.02f%s", prefix.CString(), Convertor::ConvertNormalisedValueToPitch(value, false),
                                 suffix.CString());
    text = formatted;
}

void ToolTipFinePitchProvider::GetToolTipText(const VString& prefix, float value, const VString& suffix, VString& text)
{
    SString formatted;
    // The cast drops the fraction towards zero, and the format pads to a sign and two digits: 0.25
    // gives "-50", 0.5 gives "+00".
    formatted.Format<kTextBytes>("%s%+03d%s", prefix.CString(),
                                 static_cast<int>(100.0 * Convertor::ConvertNormalisedValueToPitchInCents(value)),
                                 suffix.CString());
    text = formatted;
}
