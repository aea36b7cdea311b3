// What an AAX host learns of the plug-in at load time, asked of a temporary
// VST 2 instance.
#include "VST2AAX.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace AAXPort;

namespace {

// Null until an entry is set; until then GetEffectDescriptions answers kNullObject and leaves the
// collection untouched.
std::atomic<VSTPluginMainProc> s_entry{nullptr};

// Asks the plug-in for a text through a 256-byte buffer, so the plug-in must write no more than
// that. The buffer starts zeroed: an opcode the plug-in ignores gives an empty string. The last
// byte is cleared afterwards, so a reply that fills the buffer still ends, at 255 characters.
std::string DispatchText(AEffect* effect, int32_t opcode, int32_t index = 0)
{
    char buffer[256] = {};
    effect->dispatcher(effect, opcode, index, 0, buffer, 0.0f);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

// Only the answer 1 counts as yes; 0 and negative replies both read as no.
bool CanDo(AEffect* effect, const char* what)
{
    return effect->dispatcher(effect, effCanDo, 0, 0, const_cast<char*>(what), 0.0f) == 1;
}

// One field index per row of the algorithm context.
enum Field : int32_t
{
    kFieldInputs = 0,
    kFieldOutputs = 1,
    kFieldBufferLength = 2,
    kFieldSampleRate = 3,
    kFieldClock = 4,
    kFieldMIDI = 5,
    kFieldTransport = 6,
    kFieldPrivate = 7,
};

// Names the outputs after the main pair, from pin 2 on. The numbers of stereo and other pins
// decide the stems, not their positions: stereo pairs come first, then single pins. Both counts
// include pins 0 and 1.
void AddAuxiliaryStems(ComponentDescriptor* component, AEffect* effect, int32_t auxiliaryCount)
{
    // Pins past the last output are never asked for, however the flags fall.
    const int32_t pins = std::min(auxiliaryCount + 2, effect->numOutputs);
    std::vector<VstPinProperties> properties(static_cast<size_t>(std::max(pins, 0)));
    int32_t stereo = 0;
    int32_t notStereo = 0;
    for (int32_t pin = 0; pin < pins; ++pin)
    {
        VstPinProperties& p = properties[static_cast<size_t>(pin)];
        std::memset(&p, 0, sizeof p);
        // A pin the plug-in doesn't describe keeps its zeroed record, so it counts as not stereo
        // and has an empty label.
        effect->dispatcher(effect, effGetOutputProperties, pin, 0, &p, 0.0f);
        p.label[sizeof p.label - 1] = '\0';
        if (p.flags & kVstPinIsStereo) ++stereo;
        else ++notStereo;
    }
    int32_t next = 2;
    // Two of the stereo pins are taken to be the main pair, so an auxiliary pair needs at least
    // four. With four stereo pins followed by two mono ones, (4 - 2) / 2 = 1 pair is added at pin
    // 2, and the mono stems follow at pins 4 and 5.
    if (stereo >= 4)
        for (int32_t s = 0; s < (stereo - 2) / 2 && next < pins; ++s, next += 2)
            component->AddAuxOutputStem(kFieldOutputs, kStemFormatStereo, properties[static_cast<size_t>(next)].label);
    // The bound on next matters when the main pins are unflagged too: eight such pins give
    // notStereo = 8, but only pins 2 to 7 are left to add.
    for (int32_t m = 0; m < notStereo && next < pins; ++m, ++next)
        component->AddAuxOutputStem(kFieldOutputs, kStemFormatMono, properties[static_cast<size_t>(next)].label);
}

} // namespace

// The release store pairs with the acquire load in the getter, so whatever was written before the
// entry was set is visible to a thread that reads it.
void VST2AAX_SetPlugInEntry(VSTPluginMainProc entry) { s_entry.store(entry, std::memory_order_release); }

VSTPluginMainProc VST2AAX_GetPlugInEntry() { return s_entry.load(std::memory_order_acquire); }

Result GetEffectDescriptions(EffectCollection* collection)
{
    if (!collection) return kNullObject;
    const VSTPluginMainProc entry = VST2AAX_GetPlugInEntry();
    AEffect* effect = entry ? entry(&audioMaster) : nullptr;
    if (!effect) return kNullObject;

    const std::string product = DispatchText(effect, effGetProductString);
    const std::string vendor = DispatchText(effect, effGetVendorString);
    // Large enough for the longest names: two texts of 255 characters, 13 fixed characters and the
    // terminator make 524 bytes.
    char identifier[600];
    std::snprintf(identifier, sizeof identifier, "com.%s.%s.vst2aax", vendor.c_str(), product.c_str());

    Result result = kNullObject;
    if (EffectDescriptor* descriptor = collection->NewDescriptor())
    {
        // The effect is registered only if its description succeeds; the manufacturer, package
        // name and version are set either way.
        result = VST2AAX_GetPlugInDescription(descriptor, effect);
        if (result == kSuccess) collection->AddEffect(identifier, descriptor);
    }
    collection->SetManufacturerName(vendor);
    collection->AddPackageName(product);
    collection->SetPackageVersion(
        static_cast<uint32_t>(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f)));
    // Must stay the last use of the instance: the version above is still read from it, and a VST 2
    // plug-in may free itself on effClose.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    return result;
}

// Can fail after the name and category have been added, so a descriptor that comes back with an
// error is only partly filled.
Result VST2AAX_GetPlugInDescription(EffectDescriptor* descriptor, AEffect* effect)
{
    if (!descriptor || !effect) return kNullObject;
    ComponentDescriptor* component = descriptor->NewComponentDescriptor();
    if (!component) return kNullObject;
    descriptor->AddName(DispatchText(effect, effGetProductString));
    descriptor->AddCategory((effect->flags & effFlagsIsSynth) ? kCategorySoftwareGenerator : kCategoryNone);
    PropertyMap* properties = descriptor->NewPropertyMap();
    if (!properties) return kNullObject;
    descriptor->SetProperties(properties);

    // The can-mono flag says the plug-in accepts a mono input, not that it
    // is mono: only a plug-in with one output is described as mono, so a
    // stereo plug-in with the flag keeps its second channel and its
    // auxiliary outputs.
    uint32_t stemFormat = kStemFormatStereo;
    int32_t auxiliaryCount = 0;
    // One output gives mono and eight give stereo with 6 auxiliaries; two outputs, or none, give
    // plain stereo.
    if (effect->numOutputs == 1)
        stemFormat = kStemFormatMono;
    else if (effect->numOutputs > 2)
        auxiliaryCount = effect->numOutputs - 2;

    // One flag decides both property 151 and whether the GUI factory is registered, which keeps
    // the two in step.
    const bool lacksEditor = (effect->flags & effFlagsHasEditor) == 0;
    component->Clear();
    DescribeAlgComponent(stemFormat, component, effect, lacksEditor, auxiliaryCount);
    descriptor->AddComponent(component);
    descriptor->AddProcPtr(reinterpret_cast<FactoryProc>(&VST2AAX_Parameters::Create), kProcPtrEffectParameters);
    if (!lacksEditor) descriptor->AddProcPtr(reinterpret_cast<FactoryProc>(&VST2AAX_GUI::Create), kProcPtrEffectGUI);
    return kSuccess;
}

void DescribeAlgComponent(uint32_t stemFormat, ComponentDescriptor* component, AEffect* effect, bool lacksEditor,
                          int32_t auxiliaryCount)
{
    if (!component || !effect) return;
    component->AddAudioIn(kFieldInputs);
    component->AddAudioOut(kFieldOutputs);
    // The auxiliary stems go on the same field as the main output, not on fields of their own.
    if (auxiliaryCount > 0) AddAuxiliaryStems(component, effect, auxiliaryCount);
    component->AddAudioBufferLength(kFieldBufferLength);
    component->AddSampleRate(kFieldSampleRate);
    component->AddClock(kFieldClock);
    // Field 5 is filled in both cases, but it is a MIDI node only if the plug-in says it receives
    // events; otherwise it is 4 bytes of private data.
    if (CanDo(effect, "receiveVstEvents"))
        component->AddMIDINode(kFieldMIDI, kMIDINodeLocalInput, DispatchText(effect, effGetProductString) + " MIDI In",
                               0xffff);
    else
        component->AddPrivateData(kFieldMIDI, 4);
    component->AddMIDINode(kFieldTransport, kMIDINodeTransport, "Transport", 0xffff);
    // Room for a pointer to the parameters object, not for the object itself.
    component->AddPrivateData(kFieldPrivate, sizeof(VST2AAX_Parameters*));

    PropertyMap* properties = component->NewPropertyMap();
    if (!properties) return;
    properties->AddProperty(kPropertyManufacturerID, FourCharCode("VstP"));
    // The manufacturer ID is the same for every adapted plug-in, so this ID is what tells them
    // apart.
    properties->AddProperty(kPropertyProductID, effect->uniqueID);
    // Input and output share one format, which comes from the output count; the plug-in's number
    // of inputs is not consulted.
    properties->AddProperty(kPropertyInputStemFormat, stemFormat);
    properties->AddProperty(kPropertyOutputStemFormat, stemFormat);
    properties->AddProperty(60, 1);
    properties->AddProperty(308, 1);
    if (lacksEditor) properties->AddProperty(151, 1);
    properties->AddProperty(306, 1);
    properties->AddProperty(kPropertyNativePlugInID,
                            FourCharCode(stemFormat == kStemFormatStereo ? "RTST" : "RTMN"));
    component->AddProcessProc(&VST2AAX_AlgorithmProcessFunction, properties);
}
