#pragma once
// Number-to-text and text-to-number interfaces shared by converters, control
// inputs and control outputs.

namespace VDSP {

template <typename T>
class VConvertToTextTmpl
{
public:
    virtual ~VConvertToTextTmpl() = default;
    // Writes a terminated text of at most size - 1 characters; size >= 1.
    virtual void ConvertToText(T value, char* buffer, int size) const = 0;
};

template <typename T>
class VConvertFromTextTmpl
{
public:
    virtual ~VConvertFromTextTmpl() = default;
    virtual T ConvertFromText(const char* text) const = 0;
};

class VConvertFloatToText : public VConvertToTextTmpl<float>
{
public:
    VConvertFloatToText() = default;
    VConvertFloatToText(const VConvertFloatToText&) = default;
    VConvertFloatToText& operator=(const VConvertFloatToText&) = default;
    ~VConvertFloatToText() override = default;
    void ConvertToText(float value, char* buffer, int size) const override;

    int GetPrecision() const { return m_precision; }

protected:
    int m_precision = 6;
};

class VConvertDoubleToText : public VConvertToTextTmpl<double>
{
public:
    VConvertDoubleToText() = default;
    VConvertDoubleToText(const VConvertDoubleToText&) = default;
    VConvertDoubleToText& operator=(const VConvertDoubleToText&) = default;
    ~VConvertDoubleToText() override = default;
    void ConvertToText(double value, char* buffer, int size) const override;

    int GetPrecision() const { return m_precision; }

protected:
    int m_precision = 6;
};

class VConvertTextToFloat : public VConvertFromTextTmpl<float>
{
public:
    ~VConvertTextToFloat() override = default;
    float ConvertFromText(const char* text) const override;
};

class VConvertTextToDouble : public VConvertFromTextTmpl<double>
{
public:
    ~VConvertTextToDouble() override = default;
    double ConvertFromText(const char* text) const override;
};

// General number text ("%g" with the given significant digits, C locale).
void FormatGeneralNumber(double value, int precision, char* buffer, int size);
// The leading number of a text as atof reads it, in the C locale whatever the
// process locale is; sets *end to the first unread character when given.
double ParseLeadingNumber(const char* text, const char** end = nullptr);
// A number, optionally divided by the number after the first "/".
double ParseNumberWithDivisor(const char* text);

} // namespace VDSP
