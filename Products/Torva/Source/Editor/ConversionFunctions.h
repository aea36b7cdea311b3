#pragma once
// The converter of one control: turns its normalised value 0 .. 1 into the
// text the user reads (tooltip, edit box) and an entered text back into a
// normalised value. Factories give the common units. Numbers are read and
// written the same way whatever the process's locale. Editor thread.

#include "SString.h"

#include <functional>

namespace VCtrl {
class Ctrl;
class CtrlEvent;
class CtrlRoot;
} // namespace VCtrl

class ConversionFunctions
{
public:
    using TextToValue = std::function<float(const VFoundation::SString&)>;
    using ValueToText = std::function<VFoundation::SString(float)>;
    using ValueToLabel = std::function<VFoundation::SString(float)>;
    using FinishEdit = std::function<void(const VCtrl::CtrlEvent&)>;

    // Both functions are required: a converter without one fails with the
    // empty function's error as soon as it is used.
    ConversionFunctions(TextToValue textToValue, ValueToText valueToText, const VFoundation::SString& suffix,
                        const VFoundation::SString& description);
    // The suffix follows the value (units that change with it).
    ConversionFunctions(TextToValue textToValue, ValueToText valueToText, ValueToLabel getSuffix,
                        const VFoundation::SString& description);
    ConversionFunctions(const ConversionFunctions& other);
    virtual ~ConversionFunctions();
    virtual ConversionFunctions& operator=(const ConversionFunctions& other);

    // Replaces the fixed description (panels put context in front of it).
    void SetGetDescriptionFun(ValueToLabel getDescription);
    // The description GetString puts in front (the replaced one when set).
    VFoundation::SString GetDescription() const;

    // [description ": "] value " " suffix. A description that holds ':'
    // already gets no second separator; an empty one gets none at all.
    VFoundation::SString GetString(float value, bool withDescription) const;
    // The entered text's value.
    float ConvertTextToValue(const VFoundation::SString& text) const { return m_textToValue(text); }

    // Opens the root's shared edit box (150 x 20, centred on the control)
    // with the control's value as text, dropping the listeners of an earlier
    // edit. Return, Tab or leaving the box commits: the finish callback gets
    // the event with the control as sender and the converted value as a
    // float. Escape drops the edit without a call. This converter is held by
    // reference until the edit ends. Editor thread.
    void StartEdit(VCtrl::CtrlRoot* root, VCtrl::Ctrl* control, const FinishEdit& finish) const;
    // The box's text with the unit it was opened with and the blanks round
    // it removed, the case kept: the box opens with "On " or "-3.00 dB", and
    // the letter forms of the parsers match only without them.
    static VFoundation::SString EditedText(const VFoundation::SString& text, const VFoundation::SString& suffix);

    // 20 log10(2 v^3), -1000 below an amplitude of 1e-6, at most 6 dB.
    static float Value01ToDecibels(float value);
    // The inverse, with decibels limited to -1000 .. 6 and the value to 0 .. 1.
    static float DecibelsToValue01(float decibels);

    // The number at the start of the text, read the POSIX way; 0 when there
    // is none or it is a NaN.
    static double ReadNumber(const VFoundation::SString& text);
    // The value with `decimals` digits after the point, the POSIX way.
    static VFoundation::SString FixedText(float value, int decimals);

    // The text without ASCII letters.
    static VFoundation::SString RemoveNonNumericChars(const VFoundation::SString& text);
    // The suffix (then its lower-case form) dropped from the very end, then
    // every white-space character dropped.
    static VFoundation::SString RemoveSuffixAndWhiteSpace(const VFoundation::SString& text,
                                                          const VFoundation::SString& suffix);

    static ConversionFunctions PercentConversion(const VFoundation::SString& description);
    static ConversionFunctions DepthConversion(const VFoundation::SString& description);
    static ConversionFunctions OnOffConversion(const VFoundation::SString& description);
    static ConversionFunctions DegreesConversion(const VFoundation::SString& description);
    static ConversionFunctions PanConversion(const VFoundation::SString& description);
    static ConversionFunctions DecibelsConversion(const VFoundation::SString& description);
    static ConversionFunctions SemitonesConversion(const VFoundation::SString& description);

    static TextToValue TextToPercent();
    static ValueToText PercentToText();
    static TextToValue TextToOnOff();
    static ValueToText OnOffToText();
    static TextToValue TextToDepth();
    static ValueToText DepthToText();
    static TextToValue TextToDegrees();
    static ValueToText DegreesToText();
    static TextToValue TextToPan();
    static ValueToText PanToText();
    static TextToValue TextToDecibels();
    static ValueToText DecibelsToText();
    static TextToValue TextToSemitones();
    static ValueToText SemitonesToText();

    static constexpr const char kPercentSuffix[] = "%";
    static constexpr const char kDegreesSuffix[] = "\xC2\xB0";
    static constexpr const char kDecibelsSuffix[] = "dB";
    static constexpr const char kSemitonesSuffix[] = "semitones";
    static constexpr const char kMinusInfinity[] = "-\xE2\x88\x9E";

private:
    void CommitEdit(const VCtrl::CtrlEvent& event, VCtrl::CtrlRoot& root, VCtrl::Ctrl& control,
                    const VFoundation::SString& suffix, const FinishEdit& finish) const;
    VFoundation::SString SuffixFor(float value) const;

    TextToValue m_textToValue;
    ValueToText m_valueToText;
    ValueToLabel m_getSuffixFun;
    ValueToLabel m_getDescriptionFun;
    VFoundation::SString m_suffix;
    VFoundation::SString m_description;
};
