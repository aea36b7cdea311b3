/*
 * Shows the host a VST instrument that opens an editor and plays silence. The constructor sets the
 * attributes first and then creates the editor, which is handed this object. Both audio calls run
 * the base's processing and clear the outputs afterwards, events are accepted and dropped, and the
 * host's questions are answered from fixed texts.
 */
#include "PlaceholderSynth.h"

#include "SynthEditorBase.h"

#include <cstring>

int PlaceholderSynth::ms_destroyed = 0;

namespace {

const char kEffectName[] = "Torva2";
const char kVendor[] = "Vendrasil";
// Stand-in size of the editor window until the editor builds its own.
constexpr int kEditorWidth = 640;
constexpr int kEditorHeight = 400;

const char* const kCanDo[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "sendVstEvents",        "sendVstMidiEvent",
    "midiProgramNames", "bypass",              "sizeWindow",         "conformsToWindowRules",
};

} // namespace

PlaceholderSynth::PlaceholderSynth(audioMasterCallback audioMaster) : SynthBase(audioMaster, 0, kNumParameters)
{
    SetModuleName("Torva2");
    SetupVSTAttributes();
    StartEditor();
}

PlaceholderSynth::~PlaceholderSynth()
{
    ++ms_destroyed;
}

void PlaceholderSynth::SetupVSTAttributes()
{
    setNumInputs(kNumInputs);
    setNumOutputs(kNumOutputs);
    canProcessReplacing();
    programsAreChunks();
    setUniqueID(kUniqueID);
    isSynth();
}

void PlaceholderSynth::StartEditor()
{
    VFoundation::VObjectRef<VCtrl::CtrlRoot> root(new VCtrl::CtrlRoot(nullptr, {0, 0, kEditorWidth, kEditorHeight},
                                                                      nullptr));
    auto* editor = new SynthEditorBase(this, nullptr, std::move(root));
    editor->Retain(); // released by the plug-in base
}

void PlaceholderSynth::ZeroOutputs(float** outputs, int32_t sampleFrames) noexcept
{
    // A negative count would turn into a huge size in the cast below, and a count of 0 leaves
    // nothing to clear.
    if (!outputs || sampleFrames <= 0) return;
    for (int32_t channel = 0; channel < kNumOutputs; ++channel)
        if (outputs[channel]) std::memset(outputs[channel], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
}

void PlaceholderSynth::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept
{
    // The base runs first; cleared last, the outputs are silent whatever it wrote to them.
    SynthBase::processReplacing(inputs, outputs, sampleFrames);
    ZeroOutputs(outputs, sampleFrames);
}

void PlaceholderSynth::process(float** inputs, float** outputs, int32_t sampleFrames) noexcept
{
    SynthBase::process(inputs, outputs, sampleFrames);
    ZeroOutputs(outputs, sampleFrames);
}

int32_t PlaceholderSynth::processEvents(VstEvents*) noexcept
{
    // Reports the events as taken without looking at them.
    return 1;
}

bool PlaceholderSynth::getEffectName(char* text)
{
    if (!text) return false;
    CopyText(text, kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool PlaceholderSynth::getProductString(char* text)
{
    if (!text) return false;
    CopyText(text, kEffectName, kVstMaxProductStrLen);
    return true;
}

bool PlaceholderSynth::getVendorString(char* text)
{
    if (!text) return false;
    CopyText(text, kVendor, kVstMaxVendorStrLen);
    return true;
}

intptr_t PlaceholderSynth::canDo(char* text)
{
    if (!text) return 0;
    // The match is exact and case-sensitive: "bypass" gives 1, "Bypass" falls through to 0.
    for (const char* capability : kCanDo)
        if (std::strcmp(text, capability) == 0) return 1;
    // Asking has an effect here: the editor, when there is one, is told about this host before the
    // answer; without an editor the answer is the same.
    if (std::strcmp(text, "hasCockosViewAsConfig") == 0)
    {
        if (SynthEditorBase* editor = GetSynthEditor()) editor->SetViewAsConfigHost(true);
        return static_cast<intptr_t>(0xbeef0000);
    }
    return 0;
}
