// The preference windows: each made once with the shell as its delegate and
// kept, shown modally over the instrument's window at every opening.
#include "CPAStandalone.h"

#include "AudioOptionsWindow.h"
#include "MIDIOptionsWindow.h"
#include "StandaloneScreen.h"

namespace {

// Made on the first call and kept; every opening sends its usage hit and
// shows the window modally over the instrument's (its native window made
// the first time; nothing shows without a display).
template <class Window>
void Show(CPAStandalone& shell, VFoundation::VObjectRef<Window>& held, const char* hit)
{
    if (!held) held = VFoundation::MakeRef<Window>(&shell);
    shell.SubmitUsageHit(hit, "-", -1);
    // Held across the showing: a failed start inside it may ask again.
    const VFoundation::VObjectRef<Window> window = held;
    // Centred over the instrument's window at every opening: the window was
    // made at the screen's corner, and the user may have moved either since.
    VCtrl::VWindowAttributes attributes = window->Attributes();
    const VCtrl::TPoint<int> at = CPAStandalone::CentreOver(shell.PluginWindowFrame(), attributes.m_rect.width,
                                                            attributes.m_rect.height, StandaloneScreen::VisibleFrame());
    attributes.m_rect.x = at.x;
    attributes.m_rect.y = at.y;
    const bool made = window->IsCreated();
    if (!window->InitialiseWindow(attributes, false)) return;
    if (made) window->SetOrigin(at.x, at.y);
    window->ShowModalVWindow(shell.GetPluginWindow());
}

template <class Window>
void Hide(CPAStandalone& shell, VFoundation::VObjectRef<Window>& held)
{
    if (!held) return;
    held->HideModalVWindow(shell.GetPluginWindow());
    held = nullptr;
}

} // namespace

void CPAStandalone::ShowAudioPreferencesWindow()
{
    Show(*this, m_audioOptionsWindow, "ui.open-audio-preferences");
}

void CPAStandalone::HideAudioPreferencesWindow()
{
    Hide(*this, m_audioOptionsWindow);
}

void CPAStandalone::ShowMIDIPreferencesWindow()
{
    Show(*this, m_midiOptionsWindow, "ui.open-midi-preferences");
}

void CPAStandalone::HideMIDIPreferencesWindow()
{
    Hide(*this, m_midiOptionsWindow);
}
