#pragma once
// Converters of plain numbers, percentages, mix and pan positions, angles,
// resistances and levels.

#include "VDSPPortConvert.h"

namespace VDSP {

#define VDSP_DECLARE_CONVERTER(X)                                                           \
    V_DECLARE_CLASS(X)                                                                      \
    explicit X(VClass* cls = nullptr);                                                      \
    X(const X&) = default;                                                                  \
    X& operator=(const X&) = default;                                                       \
    ~X() override;                                                                          \
    using VDSPPortConvert::ConvertFromText;                                                 \
    using VDSPPortConvert::ConvertToText;                                                   \
    const char* GetTypeName() const override;                                               \
    const char* GetTypeDescription() const override;                                        \
    float ConvertFromText(const char* text, float mode, ConvertType kind) const override;   \
    void ConvertToText(float value, char* buffer, int size, float mode, ConvertType kind) const override;

class VConvertFloat : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertFloat)
    virtual const char* GetName() const;
};

class VConvertInt : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertInt)
    float GetSnapValue(float value) const override;
};

class VConvertCube : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertCube)
};

class VConvertDoubleLog : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertDoubleLog)
};

// Port values 0..1 stand for min..max, shown with a unit; nodes hold these as
// members and set their range.
class VConvertDoubleScaled : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertDoubleScaled)
    void SetMinMax(float min, float max, const char* unit, int decimals);

    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    int GetDecimals() const { return m_decimals; }
    const char* GetUnit() const { return m_unit.CString(); }

private:
    float m_span = 1.0f;
    float m_min = 0.0f;
    float m_max = 1.0f;
    int m_decimals = 2;
    StringFixed<64> m_unit;
};

class VConvertResistance : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertResistance)
};

class VConvertResistanceLog : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertResistanceLog)
};

class VConvertPercentage : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertPercentage)
};

class VConvertMix : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertMix)
};

class VConvertPan : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertPan)
};

class VConvertAngle : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertAngle)
};

class VConvertDecibel : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertDecibel)
};

class VConvertAmp : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertAmp)
};

class VConvertAmpLog : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertAmpLog)
};

class VConvertGain18dB : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertGain18dB)
};

// Shared by the converter files.
namespace ConvertDetail {
// "SI" text: the number scaled by M, k or m, a blank, and the letter. With the
// zero rule, returns false (writing nothing) when the scaled magnitude is
// below 1e-24.
bool AppendSIText(StringFixed<64>& text, double x, int decimals, bool zeroRule = true);
void AppendNumber(StringFixed<64>& text, double value, int decimals, bool plus = false);
// Cuts the text at the first "dB" (any case) when it has two characters or more.
bool CutAtDecibel(StringFixed<64>& text);
bool IsMinusInfinityWord(const char* text);
bool ContainsMinusInfinityWord(const char* text);
} // namespace ConvertDetail

} // namespace VDSP
