/*
 * Turns typed text into a normalised value and a value back into text by asking the bound core for
 * its law and display. With no core bound, parsing returns the plain number and the display stays
 * empty.
 */
#include "VDSPTransientDesignerConvertParam.h"

#include "TransientDesigner.h"

#include <cstdlib>

V_IMPLEMENT_CLASS(VDSPTransientDesignerConvertParam, VDSPPortConvert)

VDSPTransientDesignerConvertParam::VDSPTransientDesignerConvertParam(VFoundation::VClass* cls)
    : VDSPPortConvert(cls ? cls : TheClass())
{
}

VDSPTransientDesignerConvertParam::~VDSPTransientDesignerConvertParam() = default;

float VDSPTransientDesignerConvertParam::ConvertFromText(const char* text, float, ConvertType) const
{
    float value = text ? std::strtof(text, nullptr) : 0.0f;
    // Parameter 0 is typed as a percentage: "50" becomes 50 / 100 = 0.5 before the core converts
    // it.
    if (m_index == 0) value /= 100.0f;
    return m_core ? m_core->ConvertParameterValueToParameter01(m_index, value) : value;
}

void VDSPTransientDesignerConvertParam::ConvertToText(float value, char* buffer, int size, float, ConvertType) const
{
    if (!buffer || size <= 0) return;
    buffer[0] = '\0';
    if (m_core) m_core->GetParameterDisplayForValue(m_index, value, buffer, size);
}
