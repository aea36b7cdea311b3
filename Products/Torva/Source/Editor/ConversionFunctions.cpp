/*
 * Translates between control values of 0 to 1 and the text a user reads or types, using a pair of
 * functions held by each object together with a suffix and a description. GetString builds the
 * shown text; StartEdit puts it into the root's shared edit box, and CommitEdit strips the suffix,
 * converts the entry back and hands the value to the caller's finish function. The numeric pairs
 * clamp what is typed, so an entry out of range lands on the nearest limit. The factories join
 * each standard pair with its suffix.
 */
#include "ConversionFunctions.h"

#include "Convertor.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "Defines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <strings.h>

using VFoundation::SString;

namespace {

// Numbers are entered and shown the POSIX way even under a locale with a
// decimal comma: one C locale object for the process.
locale_t PosixLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The number at the start of the text, as strtod reads it; 0 when there is
// none. A NaN also reads as 0, so that no control is ever set to one.
double ReadNumber(const SString& text)
{
    // Reading stops at the first character that does not fit, so "50 abc" gives 50. strtod also
    // accepts "inf", which passes through here and is limited by the clamps of the callers.
    const double value = strtod_l(text.CString(), nullptr, PosixLocale());
    return std::isnan(value) ? 0.0 : value;
}

SString IntegerText(const char* format, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return SString(buffer);
}

// Rounds down, also below zero: -12.5 becomes -13, where a plain cast would give -12.
int FloorToInt(float value)
{
    return static_cast<int>(std::floor(value));
}

bool EqualsIgnoringCase(const SString& text, const char* word)
{
    return strcasecmp(text.CString(), word) == 0;
}

// (n + 100) / 200 of a bipolar percentage limited to -100 .. 100.
float BipolarPercentToValue(double n)
{
    return static_cast<float>((std::clamp(n, -100.0, 100.0) + 100.0) * 0.005);
}

// A fixed ASCII set, tab to carriage return and the space, independent of the locale; bytes of
// multi-byte characters do not match.
bool IsWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Drops the ending from the text when the text ends with it exactly.
void DropEnding(std::string& text, const std::string& ending)
{
    if (!ending.empty() && text.size() >= ending.size() &&
        text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
        text.erase(text.size() - ending.size());
}

void TrimWhiteSpace(std::string& text)
{
    while (!text.empty() && IsWhiteSpace(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && IsWhiteSpace(text[start])) ++start;
    text.erase(0, start);
}

} // namespace

// GetString and CommitEdit call the two conversions without a test, so neither may be empty.
ConversionFunctions::ConversionFunctions(TextToValue textToValue, ValueToText valueToText, const SString& suffix,
                                         const SString& description)
    : m_textToValue(std::move(textToValue))
    , m_valueToText(std::move(valueToText))
    , m_suffix(suffix)
    , m_description(description)
{
}

// m_suffix stays empty here; SuffixFor prefers the function, which lets the unit change with the
// value.
ConversionFunctions::ConversionFunctions(TextToValue textToValue, ValueToText valueToText, ValueToLabel getSuffix,
                                         const SString& description)
    : m_textToValue(std::move(textToValue))
    , m_valueToText(std::move(valueToText))
    , m_getSuffixFun(std::move(getSuffix))
    , m_description(description)
{
}

ConversionFunctions::ConversionFunctions(const ConversionFunctions& other)
{
    // The members start empty and the assignment fills them, so a new field has to be added in
    // operator= alone; left out there, it would be lost in every copy.
    ConversionFunctions::operator=(other);
}

ConversionFunctions::~ConversionFunctions() = default;

ConversionFunctions& ConversionFunctions::operator=(const ConversionFunctions& other)
{
    if (this == &other) return *this;
    m_textToValue = other.m_textToValue;
    m_valueToText = other.m_valueToText;
    m_getSuffixFun = other.m_getSuffixFun;
    m_getDescriptionFun = other.m_getDescriptionFun;
    m_suffix = other.m_suffix;
    m_description = other.m_description;
    return *this;
}

void ConversionFunctions::SetGetDescriptionFun(ValueToLabel getDescription)
{
    m_getDescriptionFun = std::move(getDescription);
}

VFoundation::SString ConversionFunctions::GetDescription() const
{
    // The function gets a constant 0, so a description cannot depend on the control's value.
    return m_getDescriptionFun ? m_getDescriptionFun(0.0f) : m_description;
}

SString ConversionFunctions::GetString(float value, bool withDescription) const
{
    SString text;
    if (withDescription) text = m_getDescriptionFun ? m_getDescriptionFun(0.0f) : m_description;
    // A separator is added only when the description has no colon yet: "Pan" becomes "Pan: ",
    // while "Pan:" stays as it is. An empty description adds nothing.
    if (!text.IsEmpty() && text.GetIndexOfChar(':', 0, true) < 0) text.Append(": ");
    text.Append(m_valueToText(value));
    // The space is added even for an empty suffix, so an on/off text reads "On " with a trailing
    // space; EditedText trims it again before the entry is compared.
    text.Append(" ");
    text.Append(SuffixFor(value));
    return text;
}

SString ConversionFunctions::SuffixFor(float value) const
{
    return m_getSuffixFun ? m_getSuffixFun(value) : m_suffix;
}

// The amplitude is twice the cube of the value. At 0.7937 the cube is 0.5, the amplitude 1 and the
// result 0 dB; at 1 the amplitude is 2, about 6.02 dB, cut to 6. Amplitudes under 0.000001 give
// -1000, which keeps the logarithm away from zero.
float ConversionFunctions::Value01ToDecibels(float value)
{
    const float amplitude = (2.0f * value) * (value * value);
    const float decibels = std::fabs(amplitude) < 0.000001f ? -1000.0f : 20.0f * std::log10(amplitude);
    return std::min(decibels, 6.0f);
}

// Inverts the cube law: 0.7937005 is the cube root of 0.5 and 0.038376417 is ln(10) / 60. So 0 dB
// gives 0.7937, -60 dB a tenth of that, 0.0794, and 6 dB about 0.999.
float ConversionFunctions::DecibelsToValue01(float decibels)
{
    const float d = std::clamp(decibels, -1000.0f, 6.0f);
    const float value = std::pow(2.7182817f, d * 0.038376417f) * 0.7937005f;
    return std::clamp(value, 0.0f, 1.0f);
}

// Drops ASCII letters and nothing else: "12 dB" becomes "12 " with its space, and "1e3" becomes
// "13".
SString ConversionFunctions::RemoveNonNumericChars(const SString& text)
{
    std::string out;
    for (char c : text.StdString())
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) out.push_back(c);
    return SString(std::move(out));
}

// The suffix goes before the white space, so it has to be the very end of the text to match. White
// space is then dropped everywhere, also inside, so "- 50" can be read as -50.
SString ConversionFunctions::RemoveSuffixAndWhiteSpace(const SString& text, const SString& suffix)
{
    std::string out = text.StdString();
    DropEnding(out, suffix.StdString());
    DropEnding(out, suffix.CopyWithLowerCase().StdString());
    std::erase_if(out, IsWhiteSpace);
    return SString(std::move(out));
}

SString ConversionFunctions::EditedText(const SString& text, const SString& suffix)
{
    std::string out = text.StdString();
    TrimWhiteSpace(out);
    const size_t before = out.size();
    DropEnding(out, suffix.StdString());
    // The lower-case form is tried only when the exact suffix was not found, so at most one ending
    // is dropped. Inner white space is kept, unlike in RemoveSuffixAndWhiteSpace.
    if (out.size() == before) DropEnding(out, suffix.CopyWithLowerCase().StdString());
    TrimWhiteSpace(out);
    return SString(std::move(out));
}

// ---- The edit box

void ConversionFunctions::StartEdit(VCtrl::CtrlRoot* root, VCtrl::Ctrl* control, const FinishEdit& finish) const
{
    if (!root || !control) return;
    // Taking the shared box drops what an earlier edit left on it.
    VCtrl::CtrlPopupEditBox* box = root->GetFieldEditor();
    if (!box) return;
    const bool isButton = control->IsKindOfClass(VCtrl::CtrlButton::TheClass());
    // A button counts as 1 or 0 by its state; other controls give their float value.
    const float value = isButton ? (control->BoolValue() ? 1.0f : 0.0f) : control->FloatValue();
    const SString suffix = SuffixFor(value);
    // The listener keeps plain pointers to this object, the root and the control, so all three
    // must stay alive, and this object in place, while the edit can still be committed. The suffix
    // is captured as it was for the shown value, because that is the ending the text in the box
    // carries.
    box->SetListener(VCtrl::CtrlEvent::eValueChanged,
                     [this, root, control, suffix, finish](const VCtrl::CtrlEvent& event) {
                         CommitEdit(event, *root, *control, suffix, finish);
                     });
    // The box sends focus-lost when the user drops the edit (Escape).
    box->SetListener(VCtrl::CtrlEvent::eFocusLost, [root](const VCtrl::CtrlEvent&) { root->HideFieldEditBox(); });
    const VCtrl::TRect<int> r = control->AbsRect();
    // A box of 150 by 20 centred on the control: for a control at x 100 and 40 wide, the left edge
    // is 100 + 20 - 75 = 45.
    const VCtrl::TRect<int> editRect(r.x + r.width / 2 - 75, r.y + r.height / 2 - 10, 150, 20);
    box->ShowEditBox(editRect, GetString(value, false), nullptr, nullptr, true);
}

void ConversionFunctions::CommitEdit(const VCtrl::CtrlEvent& event, VCtrl::CtrlRoot& root, VCtrl::Ctrl& control,
                                     const SString& suffix, const FinishEdit& finish) const
{
    SString text;
    event.GetUserValue().ValueAsString(text);
    const float value = m_textToValue(EditedText(text, suffix));
    // The original event is copied, so that finish sees the control as the sender and the
    // converted number, not the box and its text. An empty finish is allowed; the box is hidden
    // either way.
    VCtrl::CtrlEvent committed(event);
    committed.SetSender(&control);
    committed.SetUserValue(VFoundation::SValue(value));
    if (finish) finish(committed);
    root.HideFieldEditBox();
}

// ---- The standard functions

ConversionFunctions::TextToValue ConversionFunctions::TextToPercent()
{
    return [](const SString& text) {
        const double n = ReadNumber(RemoveSuffixAndWhiteSpace(text, SString(kPercentSuffix)));
        return static_cast<float>(std::clamp(n, 0.0, 100.0) * 0.01);
    };
}

ConversionFunctions::ValueToText ConversionFunctions::PercentToText()
{
    // Three digits with leading zeros: 0.5 gives "050" and 1 gives "100".
    return [](float value) { return IntegerText("%.3d", FloorToInt(100.0f * value)); };
}

ConversionFunctions::TextToValue ConversionFunctions::TextToOnOff()
{
    // Any text other than "On" in some letter case, "1" included, counts as off.
    return [](const SString& text) { return EqualsIgnoringCase(text, "On") ? 1.0f : 0.0f; };
}

ConversionFunctions::ValueToText ConversionFunctions::OnOffToText()
{
    return [](float value) { return SString(value >= 0.5f ? "On" : "Off"); };
}

ConversionFunctions::TextToValue ConversionFunctions::TextToDepth()
{
    return [](const SString& text) {
        return BipolarPercentToValue(ReadNumber(RemoveSuffixAndWhiteSpace(text, SString(kPercentSuffix))));
    };
}

ConversionFunctions::ValueToText ConversionFunctions::DepthToText()
{
    // The sign is part of the width of three: 0.25 gives "-50", 0.5 gives "+00" and 1 gives
    // "+100".
    return [](float value) { return IntegerText("%+03d", FloorToInt(200.0f * value - 100.0f)); };
}

ConversionFunctions::TextToValue ConversionFunctions::TextToDegrees()
{
    return [](const SString& text) {
        const double n = ReadNumber(RemoveSuffixAndWhiteSpace(text, SString(kDegreesSuffix)));
        // A full turn maps to 1, so 90 gives 0.25; 360 stays 1 and does not wrap to 0.
        return static_cast<float>(std::clamp(n, 0.0, 360.0) * (1.0 / 360.0));
    };
}

ConversionFunctions::ValueToText ConversionFunctions::DegreesToText()
{
    return [](float value) { return IntegerText("%03d", FloorToInt(360.0f * value)); };
}

ConversionFunctions::TextToValue ConversionFunctions::TextToPan()
{
    return [](const SString& text) {
        // The letters must be the whole text, so surrounding spaces have to be gone by now;
        // CommitEdit sees to that. Anything else is read as a percentage from -100 to 100: "-50"
        // gives 0.25, and text without a number gives the centre, 0.5.
        if (EqualsIgnoringCase(text, "L")) return 0.0f;
        if (EqualsIgnoringCase(text, "R")) return 1.0f;
        if (EqualsIgnoringCase(text, "C")) return 0.5f;
        return BipolarPercentToValue(ReadNumber(text));
    };
}

ConversionFunctions::ValueToText ConversionFunctions::PanToText()
{
    return [](float value) {
        // The two ends and the centre are compared with a small tolerance and shown as the letters
        // that TextToPan takes back.
        if (std::fabs(value) <= 0.000001f) return SString("L");
        if (std::fabs(value - 1.0f) <= 0.000001f) return SString("R");
        if (std::fabs(value - 0.5f) <= 0.000001f) return SString("C");
        return IntegerText("%+03d", FloorToInt(200.0f * value - 100.0f));
    };
}

ConversionFunctions::TextToValue ConversionFunctions::TextToDecibels()
{
    return [](const SString& text) {
        const SString stripped = RemoveSuffixAndWhiteSpace(text, SString(kDecibelsSuffix));
        // Tested before the number is read, so the text that DecibelsToText writes for silence
        // comes back as exactly 0, which the exponential would not reach.
        if (stripped.StdString() == kMinusInfinity) return 0.0f;
        return DecibelsToValue01(static_cast<float>(ReadNumber(stripped)));
    };
}

ConversionFunctions::ValueToText ConversionFunctions::DecibelsToText()
{
    return [](float value) {
        const float decibels = Value01ToDecibels(value);
        // Written as a negated comparison so that a NaN also takes this branch, along with
        // everything below -100 dB.
        if (!(decibels >= -100.0f)) return SString(kMinusInfinity);
        return FixedText(decibels, 2);
    };
}

ConversionFunctions::TextToValue ConversionFunctions::TextToSemitones()
{
    return [](const SString& text) {
        const double n = ReadNumber(RemoveSuffixAndWhiteSpace(text, SString(kSemitonesSuffix)));
        const double pitch = std::clamp(n, Defines::kMinPitch, Defines::kMaxPitch);
        // The lowest pitch gives 0 and the highest 1, as both differences have the same sign; with
        // limits of, say, -12 and 12, an entry of 6 would give -18 / -24 = 0.75.
        return static_cast<float>((Defines::kMinPitch - pitch) / (Defines::kMinPitch - Defines::kMaxPitch));
    };
}

ConversionFunctions::ValueToText ConversionFunctions::SemitonesToText()
{
    return [](float value) {
        // The cast drops the fraction towards zero, and the format shows a plus sign for zero too,
        // as "+0".
        return IntegerText("%+d", static_cast<int>(Convertor::ConvertNormalisedValueToPitch(value, true)));
    };
}

// ---- Factories

ConversionFunctions ConversionFunctions::PercentConversion(const SString& description)
{
    return ConversionFunctions(TextToPercent(), PercentToText(), SString(kPercentSuffix), description);
}

ConversionFunctions ConversionFunctions::DepthConversion(const SString& description)
{
    return ConversionFunctions(TextToDepth(), DepthToText(), SString(kPercentSuffix), description);
}

ConversionFunctions ConversionFunctions::OnOffConversion(const SString& description)
{
    return ConversionFunctions(TextToOnOff(), OnOffToText(), SString(""), description);
}

ConversionFunctions ConversionFunctions::DegreesConversion(const SString& description)
{
    return ConversionFunctions(TextToDegrees(), DegreesToText(), SString(kDegreesSuffix), description);
}

ConversionFunctions ConversionFunctions::PanConversion(const SString& description)
{
    return ConversionFunctions(TextToPan(), PanToText(), SString(""), description);
}

ConversionFunctions ConversionFunctions::DecibelsConversion(const SString& description)
{
    return ConversionFunctions(TextToDecibels(), DecibelsToText(), SString(kDecibelsSuffix), description);
}

ConversionFunctions ConversionFunctions::SemitonesConversion(const SString& description)
{
    return ConversionFunctions(TextToSemitones(), SemitonesToText(), SString(kSemitonesSuffix), description);
}

double ConversionFunctions::ReadNumber(const SString& text)
{
    // The leading "::" picks the file's own function; without it this method would call itself.
    return ::ReadNumber(text);
}

SString ConversionFunctions::FixedText(float value, int decimals)
{
    // "%0.Nf" in the POSIX form, whatever the locale.
    char buffer[64];
    // to_chars writes no terminator, so one byte is held back for it. If the text does not fit,
    // the returned pointer is the end of the range, which is still inside the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, decimals);
    *result.ptr = '\0';
    return SString(buffer);
}
