#pragma once
// A port converter that shows and parses a value through the transient
// designer's own parameter texts and laws. The text is that of the value
// asked about, not of the core's current one, so a knob shows what it holds
// whether or not audio has run.

#include "VDSPPortConvert.h"

class TransientDesigner;

class VDSPTransientDesignerConvertParam : public VDSP::VDSPPortConvert
{
public:
    V_DECLARE_CLASS(VDSPTransientDesignerConvertParam)

    explicit VDSPTransientDesignerConvertParam(VFoundation::VClass* cls = nullptr);
    VDSPTransientDesignerConvertParam(const VDSPTransientDesignerConvertParam&) = default;
    VDSPTransientDesignerConvertParam& operator=(const VDSPTransientDesignerConvertParam&) = default;
    ~VDSPTransientDesignerConvertParam() override;

    using VDSPPortConvert::ConvertFromText;
    using VDSPPortConvert::ConvertToText;
    const char* GetTypeName() const override { return "VST Param"; }
    const char* GetTypeDescription() const override { return "(units)"; }
    // The leading number (a percentage for WetMix) as a normalised value;
    // 0 before conversion when there is none.
    float ConvertFromText(const char* text, float mode, ConvertType kind) const override;
    // Editor thread: the core's display text of the value handed in; no text
    // before the converter is bound.
    void ConvertToText(float value, char* buffer, int size, float mode, ConvertType kind) const override;

    void Bind(int index, TransientDesigner* core)
    {
        m_index = index;
        m_core = core;
    }
    int Index() const { return m_index; }
    TransientDesigner* Core() const { return m_core; }

private:
    int m_index = -1;
    TransientDesigner* m_core = nullptr;
};
