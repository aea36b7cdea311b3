// The preference windows: each made once with the shell as its delegate and
// kept, shown modally over the instrument's window at every opening.
#include "CPAStandalone.h"

#include "AudioOptionsWindow.h"
#include "MIDIOptionsWindow.h"

namespace {

// Makes the native window on the first showing; false without a display.
template <class Window>
bool ShowOver(Window& window, VCtrl::VWindow* parent)
{
    if (!window.InitialiseWindow(window.Attributes(), false)) return false;
    return window.ShowModalVWindow(parent);
}

} // namespace

void CPAStandalone::ShowAudioPreferencesWindow()
{
    if (!m_audioOptionsWindow) m_audioOptionsWindow = VFoundation::MakeRef<AudioOptionsWindow>(this);
    SubmitUsageHit("ui.open-audio-preferences", "-", -1);
    // Held across the showing: a failed start inside it may ask again.
    const VFoundation::VObjectRef<AudioOptionsWindow> window = m_audioOptionsWindow;
    ShowOver(*window, GetPluginWindow());
}

void CPAStandalone::HideAudioPreferencesWindow()
{
    if (!m_audioOptionsWindow) return;
    m_audioOptionsWindow->HideModalVWindow(GetPluginWindow());
    m_audioOptionsWindow = nullptr;
}

void CPAStandalone::ShowMIDIPreferencesWindow()
{
    if (!m_midiOptionsWindow) m_midiOptionsWindow = VFoundation::MakeRef<MIDIOptionsWindow>(this);
    SubmitUsageHit("ui.open-midi-preferences", "-", -1);
    const VFoundation::VObjectRef<MIDIOptionsWindow> window = m_midiOptionsWindow;
    ShowOver(*window, GetPluginWindow());
}

void CPAStandalone::HideMIDIPreferencesWindow()
{
    if (!m_midiOptionsWindow) return;
    m_midiOptionsWindow->HideModalVWindow(GetPluginWindow());
    m_midiOptionsWindow = nullptr;
}
