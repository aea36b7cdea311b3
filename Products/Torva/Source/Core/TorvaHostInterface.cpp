// The instrument's answers to the host beyond audio and chunks: identity,
// pins, host parameters, key names, the window, the modified state and the
// private calls of the maker's standalone shell.
#include "Torva.h"

#include "AnalyticsHelper.h"
#include "AudioOutputs.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "Engine.h"
#include "Layer.h"
#include "MessageType.h"
#include "Options.h"
#include "Pad.h"
#include "Paths.h"
#include "RootControl.h"
#include "StepPattern.h"
#include "SynthEditorBase.h"
#include "VAppMenuRequestor.h"
#include "VURL.h"
#include "VendorCallRecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Answers the host's queries by filling the buffers it passes, and turns its parameter and window
// calls into changes on the binding map and the editor. Parameter values live in the binding map;
// setParameter also leaves an accepted value with a changed bit for another reader to collect.
// Changes of the modified state only raise a pending notice, which a later call sends. Private
// calls go both ways under one vendor index with four-character codes, the incoming ones passing
// through vendorSpecific to HandleVendorCall. The editor and the binding map may be absent, so
// both are tested before use.
const char kEffectName[] = "Torva2";
const char kVendor[] = "Vendrasil";
// The product manual; a setting so it can move without a release.
const char kManualURLKey[] = "ManualURL";
const char kManualURLDefault[] = "https://www.vendrasil.com/torva2/manual";

const char* const kCanDo[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "sendVstEvents",        "sendVstMidiEvent",
    "midiProgramNames", "bypass",              "sizeWindow",         "conformsToWindowRules",
};

// Ordered by command number less one: command 3 reads index 2, "Repeat", and
// ProcessMIDINoteOnImmediate switches repeat on for the same number. The two have to stay in step
// or keys show the wrong names.
const char* const kCommandNames[] = {"Undo", "Redo", "Repeat", "Erase", "Retro", "Play", "Record", "Song Erase"};

void FillPin(VstPinProperties* properties, const char* label, const char* shortLabel)
{
    // Clearing first leaves zero in the fields not set below, whatever the host's record held.
    std::memset(properties, 0, sizeof *properties);
    AudioEffectX::CopyText(properties->label, label, static_cast<int>(sizeof properties->label));
    // Seven characters and the NUL.
    AudioEffectX::CopyText(properties->shortLabel, shortLabel, static_cast<int>(sizeof properties->shortLabel));
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    properties->arrangementType = 1; // stereo
}

void SetKeyName(MidiKeyName* keyName, const char* text)
{
    // At most 63 characters and the NUL.
    AudioEffectX::CopyText(keyName->keyName, text ? text : "", static_cast<int>(sizeof keyName->keyName));
}

} // namespace

bool Torva::getEffectName(char* text)
{
    if (!text) return false;
    CopyText(text, kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool Torva::getProductString(char* text)
{
    if (!text) return false;
    CopyText(text, kEffectName, kVstMaxProductStrLen);
    return true;
}

bool Torva::getVendorString(char* text)
{
    if (!text) return false;
    CopyText(text, kVendor, kVstMaxVendorStrLen);
    return true;
}

intptr_t Torva::canDo(char* text)
{
    if (!text) return 0;
    for (const char* capability : kCanDo)
        if (std::strcmp(text, capability) == 0) return 1;
    // The question itself identifies the host, so the editor, when there is one, is told; the
    // answer does not depend on it.
    if (std::strcmp(text, "hasCockosViewAsConfig") == 0)
    {
        if (SynthEditorBase* editor = GetSynthEditor()) editor->SetViewAsConfigHost(true);
        return static_cast<intptr_t>(0xbeef0000);
    }
    return 0;
}

// The text is the same for each index: "Torva2 In" as the label and its first seven characters,
// "Torva2 ", as the short one.
bool Torva::getInputProperties(int32_t index, VstPinProperties* properties)
{
    if (!properties || index < 0 || index >= kNumInputs) return false;
    char label[64];
    std::snprintf(label, sizeof label, "%s In", kEffectName);
    FillPin(properties, label, label);
    return true;
}

bool Torva::getOutputProperties(int32_t index, VstPinProperties* properties)
{
    if (!properties || index < 0 || index >= kNumOutputs) return false;
    // Both names stay in locals because FillPin reads them through bare character pointers, which
    // are good only while the strings live.
    const VFoundation::SString name = AudioOutputs::GetNameOfOutputPair(static_cast<unsigned>(index), false);
    const VFoundation::SString shortName = AudioOutputs::GetNameOfOutputPair(static_cast<unsigned>(index), true);
    FillPin(properties, name.CString(), shortName.CString());
    return true;
}

bool Torva::canParameterBeAutomated(int32_t index)
{
    return index >= 0 && index < kNumParameters;
}

// No extended properties are offered. The record is still cleared, so a host that ignores the
// false answer reads zeros instead of leftovers.
bool Torva::getParameterProperties(int32_t, VstParameterProperties* properties)
{
    if (properties) std::memset(properties, 0, sizeof *properties);
    return false;
}

void Torva::getParameterLabel(int32_t, char* text)
{
    if (text) text[0] = '\0';
}

// Shows the value as three digits, cut and not rounded: 0.5 gives "050" and 0.999 gives "099". An
// index out of range shows "000", since getParameter returns 0 for it.
void Torva::getParameterDisplay(int32_t index, char* text)
{
    if (!text) return;
    std::snprintf(text, kVstMaxParamStrLen, "%03d", static_cast<int>(getParameter(index) * 100.0f));
}

void Torva::getParameterName(int32_t index, char* text)
{
    if (!text) return;
    // Set before the lookup so that a bad index or a missing binding map leaves an empty name and
    // not the host's old bytes.
    text[0] = '\0';
    if (m_bindingMap && index >= 0 && index < kNumParameters)
        m_bindingMap->GetHostParameterName(static_cast<unsigned>(index), text); // at most kVstMaxParamStrLen bytes
}

float Torva::getParameter(int32_t index) noexcept
{
    if (!m_bindingMap || index < 0 || index >= kNumParameters) return 0.0f;
    return m_bindingMap->GetVSTParameter(static_cast<unsigned>(index));
}

// Takes a host value into the binding map and flags it for whoever collects changes. A parameter
// being dragged in the editor is left alone, and a value within 0.000001 of the one held sets no
// changed bit.
void Torva::setParameter(int32_t index, float value) noexcept
{
    if (index < 0 || index >= kNumParameters) return;
    if (Editor* editor = GetEditor())
        if (RootControl* root = editor->GetRoot())
            if (root->GetDraggedHostParameter() == index) return; // the host echoes our own automation
    if (!m_bindingMap) return;
    if (std::fabs(m_bindingMap->GetVSTParameter(static_cast<unsigned>(index)) - value) < 1e-6f) return;
    m_bindingMap->SetVSTParameter(static_cast<unsigned>(index), value);
    // The value must be stored before its bit: the release on the bit lets a reader that acquires
    // it also see the value. Index 70 lands in word 1, bit 6.
    m_hostParameterValues[index].store(value, std::memory_order_relaxed);
    m_hostParameterChanged[index / 64].fetch_or(uint64_t{1} << (index % 64), std::memory_order_release);
}

// True means the question was understood, even when an unmapped key leaves the name empty. False
// is kept for a null record, a command outside 1 to 8 and an unknown item type.
bool Torva::getMidiKeyName(int32_t channel, MidiKeyName* keyName)
{
    if (!keyName) return false;
    keyName->keyName[0] = '\0';
    const MIDIMapItem* item =
        channel >= 0 && keyName->thisKeyNumber >= 0
            ? m_midiMap.GetMidiMapItem(static_cast<unsigned>(channel), static_cast<unsigned>(keyName->thisKeyNumber))
            : nullptr;
    if (!item) return true;
    int engineIndex = item->Engine;
    if (engineIndex == MIDIMapItem::kNoEngine || engineIndex == MIDIMapItem::kCurrentEngine)
        engineIndex = GetCurrentEngine();
    Engine* engine = GetEngine(engineIndex);
    if (!engine) return true;
    switch (item->Type)
    {
    case MIDIMapItem::kNone:
        return true;
    case MIDIMapItem::kPad:
        if (item->Pad >= 0 && item->Pad < static_cast<int>(Engine::kNumberOfPads))
            if (const auto& pad = engine->GetPad(static_cast<unsigned>(item->Pad)))
                SetKeyName(keyName, pad->GetName().CString());
        return true;
    case MIDIMapItem::kPattern:
        if (item->Pattern >= 0 && item->Pattern < static_cast<int>(Engine::kNumberOfPatterns))
            if (const auto& pattern = engine->GetPattern(static_cast<unsigned>(item->Pattern)))
                SetKeyName(keyName, pattern->GetNameOfPattern().CString());
        return true;
    case MIDIMapItem::kScene:
        // Scenes count from 0 inside and from 1 on screen: 0 shows "Scene 1" and 96, the last
        // accepted, shows "Scene 97".
        if (item->Scene >= 0 && item->Scene < 97)
        {
            char name[32];
            std::snprintf(name, sizeof name, "Scene %d", item->Scene + 1);
            SetKeyName(keyName, name);
        }
        return true;
    case MIDIMapItem::kCommand:
        if (item->Command < 1 || item->Command > 8) return false;
        SetKeyName(keyName, kCommandNames[item->Command - 1]);
        return true;
    default:
        return false;
    }
}

// The host is asked first and its answer is returned, but the root takes the new size whatever
// that answer was. In the standalone shell the root is left alone.
bool Torva::sizeWindow(int32_t width, int32_t height)
{
    const bool answer = AudioEffectX::sizeWindow(width, height);
    if (Editor* editor = GetEditor())
        if (RootControl* root = editor->GetRoot())
            if (!root->IsInStandalone()) root->SetRectAndResizeParent(root->X(), root->Y(), width, height);
    return answer;
}

// --- the modified state

void Torva::SetNeedsSave(bool needsSave) noexcept
{
    // An unchanged state raises no notice. Nothing is sent from here; the flag waits for
    // SendSaveNotification, which keeps the host call out of this noexcept method.
    if (needsSave == m_modified) return;
    m_modified = needsSave;
    m_saveNoticePending = true;
}

void Torva::DidSave()
{
    if (!m_modified) return;
    m_modified = false;
    m_saveNoticePending = true;
}

// Sends the state as it is now, not as it was when the notice was raised: a change followed by a
// save before this call gives one notice, "pnsv".
void Torva::SendSaveNotification()
{
    if (!m_saveNoticePending) return;
    // Cleared before the call, so a change made while the host handles the notice raises a new
    // one.
    m_saveNoticePending = false;
    CallHostVendorSpecific(m_modified ? FourCC("pwsv") : FourCC("pnsv"), nullptr);
}

// --- private calls to the host

intptr_t Torva::CallHostVendorSpecific(int32_t value, void* ptr)
{
    if (!getAudioMaster()) return 0;
    return hostVendorSpecific(kVendorIndex, value, ptr, 0.0f);
}

intptr_t Torva::SendHostQuit()
{
    return CallHostVendorSpecific(FourCC("pmdq"), nullptr);
}

intptr_t Torva::SendHostTitle(const VFoundation::SString& title)
{
    return CallHostVendorSpecific(FourCC("pstl"), const_cast<char*>(title.CString()));
}

intptr_t Torva::SendMinWindowSizeChangedNotification(int32_t width, int32_t height)
{
    // The record lives on this stack frame, so the host has to read it before the call returns.
    VendorWindowSize size{width, height};
    return CallHostVendorSpecific(FourCC("pwsm"), &size);
}

// --- private calls from the host

intptr_t Torva::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    // The sequencer option has an index of its own and is read afresh for each question. Vendor
    // codes are narrowed further down to the 32 bits that four characters fill.
    if (index == kRetardationIndex) return Options::ReadBoolean("SequencerRetardation", false) ? 1 : 0;
    if (index != kVendorIndex) return SynthBase::vendorSpecific(index, value, ptr, opt);
    return HandleVendorCall(static_cast<int32_t>(value), ptr, opt);
}

// Dispatches on a four-character code that also decides what ptr points to. The window size cast
// at the top is made for every code, but only "pwms", "pwmx" and "pwsc" look through it.
intptr_t Torva::HandleVendorCall(int32_t value, void* ptr, float opt)
{
    Editor* editor = GetEditor();
    auto* size = static_cast<VendorWindowSize*>(ptr);
    switch (value)
    {
    case FourCC("pgao"):
    case FourCC("pgmo"):
        if (auto* record = static_cast<VendorSkinRecord*>(ptr))
        {
            const bool audio = value == FourCC("pgao");
            std::string path = Paths::GetResourcePath().CString();
            if (!path.empty() && path.back() != '/') path += '/';
            path += audio ? "AudioOptions.skin" : "MIDIOptions.skin";
            CopyText(record->path, path.c_str(), static_cast<int>(sizeof record->path));
            record->width = audio ? 320 : 600;
            record->height = audio ? 600 : 400;
        }
        return 0;
    case FourCC("pmcq"):
        return 1;
    case FourCC("pmns"):
        return m_modified ? 1 : 0;
    case FourCC("pmqs"):
        if (HeaderBar* header = editor ? editor->GetHeaderBar() : nullptr) return header->SavePreset(false) ? 1 : 0;
        return 0;
    case FourCC("pnew"):
        return 1;
    case FourCC("pmgr"):
        // The shell's list of menus, filled from the key-command table.
        if (auto* menus = static_cast<VCtrl::VAppMenuRequestorList*>(ptr)) m_keyboardAccelerator.Initialize(*menus, this);
        return 0;
    case FourCC("pmpm"):
        if (auto* command = static_cast<VendorMenuCommand*>(ptr)) m_keyboardAccelerator.AcceleratorTriggered(command->id);
        return 0;
    case FourCC("pmrv"):
        m_keyboardAccelerator.SetSaveMenusEnableState(true);
        return 0;
    case FourCC("pmsa"):
        PostNoticeToEditor(MessageType::e_updateOpenAbout, {}, {});
        return 0;
    case FourCC("pmsh"):
    {
        const VFoundation::SString address = Options::ReadString(kManualURLKey, kManualURLDefault);
        VInternet::VURL::OpenURL(address);
        AnalyticsHelper::SubmitHit("ui.open-manual", "-", -1);
        return 0;
    }
    case FourCC("pwms"):
        if (editor && size)
        {
            const VCtrl::TSize<int> minimum = editor->GetMinimumWindowSize();
            size->width = minimum.width;
            size->height = minimum.height;
        }
        return 0;
    case FourCC("pwmx"):
        if (size)
        {
            // Ends the suspension that "pwmz" starts, then keeps the final size as text such as
            // "1200,800". Two ints at their longest need 23 characters and the NUL, so 32 is
            // enough.
            if (editor) editor->GetRootControl()->SetSuspendAutoResize(false);
            char text[32];
            std::snprintf(text, sizeof text, "%d,%d", size->width, size->height);
            Options::WriteString("LastEditorSize", text);
        }
        return 0;
    case FourCC("pwmz"):
        if (editor) editor->GetRootControl()->SetSuspendAutoResize(true);
        return 0;
    case FourCC("pwos"):
        if (editor) editor->SetHasResizableWindow(true);
        return 0;
    case FourCC("pwsc"):
        if (editor && size) editor->HostWindowWasResized(size->width, size->height);
        return 0;
    default:
        return SynthBase::vendorSpecific(kVendorIndex, value, ptr, opt);
    }
}
