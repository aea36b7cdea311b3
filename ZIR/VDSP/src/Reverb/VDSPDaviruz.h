#pragma once
// The four classic reverb nodes: thin stereo nodes over one reverb-kit
// instance of their model each. Port i's value is kit parameter i; changed
// values reach the kit once per block, and the kit's display texts become the
// port texts.

#include "ReverbKit.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

// The kit calls the nodes make, so that tests can put a recording fake in
// place of the kit.
struct DaviruzKitCalls
{
    DaviruzZOQ_Handle (*create)(int model) noexcept;
    void (*destroy)(DaviruzZOQ_Handle reverb) noexcept;
    int (*getParameterCount)(DaviruzZOQ_Handle reverb) noexcept;
    void (*setParameter)(DaviruzZOQ_Handle reverb, int index, float value) noexcept;
    void (*changeWaveInfo)(DaviruzZOQ_Handle reverb, float sampleRate, int inputs, int outputs) noexcept;
    void (*process)(DaviruzZOQ_Handle reverb, float* const* outputs, const float* const* inputs, int count) noexcept;
    void (*getParameterDisplay)(DaviruzZOQ_Handle reverb, int index, char* text, int length) noexcept;
    void (*getParameterDisplayForValue)(DaviruzZOQ_Handle reverb, int index, float value, char* text,
                                        int length) noexcept;
    float (*getParameterValueForDisplay)(DaviruzZOQ_Handle reverb, int index, double number) noexcept;
};

// The table of the kit itself.
const DaviruzKitCalls& DaviruzKit();
// Set-up only: the table that nodes made from now on call; null restores the
// kit. A node keeps the table it was made with.
void SetDaviruzKitCalls(const DaviruzKitCalls* calls);

// The text converter of kit parameter i: shows the kit's own display of the
// value it is asked about (not the kit's current one, which moves only while
// audio runs) and reads such a text back through the kit's law.
class VDaviruzConvertParam : public VDSPPortConvert
{
public:
    V_DECLARE_CLASS(VDaviruzConvertParam)

    explicit VDaviruzConvertParam(VClass* cls = nullptr);
    VDaviruzConvertParam(const VDaviruzConvertParam&) = default;
    VDaviruzConvertParam& operator=(const VDaviruzConvertParam&) = default;
    ~VDaviruzConvertParam() override;

    using VDSPPortConvert::ConvertFromText;
    using VDSPPortConvert::ConvertToText;

    // Set-up only.
    void Bind(const DaviruzKitCalls* kit, DaviruzZOQ_Handle handle, int index);
    int GetIndex() const { return m_index; }

    const char* GetTypeName() const override;
    const char* GetTypeDescription() const override;
    // Editor thread. The leading number of a text as shown below (seconds,
    // kHz for the tones) as the kit's value; 0 without a number or a kit
    // instance.
    float ConvertFromText(const char* text, float mode, ConvertType kind) const override;
    // Editor thread. Seconds get " s"; the low tone is shown in kHz (a kit
    // number above 6 is read as Hz), the high tone's Hz in kHz; a kit text
    // that is not a number is passed on unchanged; no kit instance, no text.
    void ConvertToText(float value, char* buffer, int size, float mode, ConvertType kind) const override;

private:
    const DaviruzKitCalls* m_kit = nullptr;
    DaviruzZOQ_Handle m_handle = nullptr;
    int m_index = -1;
};

class VDSPDaviruzBase : public VDSPNodeTmpl<VDSPDaviruzBase>
{
public:
    V_DECLARE_CLASS(VDSPDaviruzBase)

    enum Port : int
    {
        kMix = 0,
        kTime = 1,
        kPredelay = 2,
        kDiffusion = 3,
        kLow = 4,
        kHigh = 5,
        kSize = 6,
        kSpread = 7,
        kShape = 8,
        kPortCount = 9,
    };

    // The class-record form has no model and no kit instance.
    explicit VDSPDaviruzBase(VClass* cls = nullptr);
    // Set-up only: makes the kit instance of the model and binds the converters.
    VDSPDaviruzBase(int model, VClass* cls);
    ~VDSPDaviruzBase() override;
    // Copies ports and names; each node keeps its own kit instance.
    VDSPDaviruzBase& operator=(const VDSPDaviruzBase& other);

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Overloud/FX/A-Daviruz-Base"; }

    int GetModel() const { return m_model; }
    DaviruzZOQ_Handle GetKitHandle() const { return m_handle; }
    const DaviruzKitCalls* GetKitCalls() const { return m_kit; }
    const VDaviruzConvertParam& GetConverter(int index) const { return *m_converters[index]; }

    class Voice : public VDSPVoiceTmpl<VDSPDaviruzBase>
    {
    public:
        // Set-up only: the placeholders below the kit's count, then the rate.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: forwards moved values, then one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;
        // The kit's tail is not cleared: Reset is the framework's empty one.

        const DaviruzKitCalls* m_kit = nullptr;
        DaviruzZOQ_Handle m_handle = nullptr;
        int m_count = 0;
        float m_values[kPortCount] = {};
    };

protected:
    // A new node of class T with this node's ports, for the subclasses' Copy.
    template <class T>
    VObjectRef<VObject> CopyAs() const
    {
        VObjectRef<T> copy = VFoundation::MakeRef<T>();
        *copy = static_cast<const T&>(*this);
        return VFoundation::VObjectRefCast<VObject>(copy);
    }

private:
    const DaviruzKitCalls* m_kit = nullptr;
    DaviruzZOQ_Handle m_handle = nullptr;
    int m_model = -1;
    VObjectRef<VDaviruzConvertParam> m_converters[kPortCount];
};

#define VDSP_DECLARE_DAVIRUZ_MODEL(X, Model, Descriptor)                               \
    class X : public VDSPDaviruzBase                                                   \
    {                                                                                  \
    public:                                                                            \
        V_DECLARE_CLASS(X)                                                             \
        explicit X(VClass* cls = nullptr) : VDSPDaviruzBase(Model, cls ? cls : X::TheClass()) {} \
        VObjectRef<VObject> Copy() const override { return CopyAs<X>(); }              \
        const char* GetDescriptorString() const override { return Descriptor; }        \
    };

VDSP_DECLARE_DAVIRUZ_MODEL(VDSPDaviruzHall, eDaviruzZOQ_Hall, "Vavidadu/FX/A-Daviruz-Hall")
VDSP_DECLARE_DAVIRUZ_MODEL(VDSPDaviruzPlate, eDaviruzZOQ_Plate, "Vavidadu/FX/A-Daviruz-Plate")
VDSP_DECLARE_DAVIRUZ_MODEL(VDSPDaviruzRoom, eDaviruzZOQ_Room, "Vavidadu/FX/A-Daviruz-Room")
VDSP_DECLARE_DAVIRUZ_MODEL(VDSPDaviruzInverse, eDaviruzZOQ_Inverse, "Vavidadu/FX/A-Daviruz-Inverse")

#undef VDSP_DECLARE_DAVIRUZ_MODEL

} // namespace VDSP
