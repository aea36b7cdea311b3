// The header bar's options menu: the follow options, the pre-roll length, the
// three recording switches and the metronome's volume and output. Each entry
// stores its setting and, where the audio side keeps a copy, posts it.
#include "HeaderBar.h"

#include "AudioOutputs.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuSliderItem.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Metronome.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Preroll.h"
#include "TimeInfo.h"

#include <tuple>
#include <utility>

using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;

namespace {

using InstrumentMessage = VMessaging::TMessage<6, 3>;

// Locations 1 to 32; the last sub output is heard as Master, so it is not offered.
constexpr int kOfferedOutputLocations = 32;
constexpr float kTrackInset = 0.3f;

// A key must be read with the same fallback wherever it is used. The pad option falls back to true
// both when its row is ticked and when the pair is posted, so an unset key gives the same answer
// on the menu and in the message.
bool ReadOption(const char* key, bool fallback)
{
    return Options::ReadBoolean(SString(key), fallback);
}

} // namespace

// The checks made here are the precondition of the four Add methods: they use m_delegate, and in
// two cases its time info, without testing them again while the menu is built. The click handlers
// run later and do their own tests.
void HeaderBar::ShowOptionsMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_optionsButton || !m_delegate || !m_delegate->GetTimeInfo()) return;
    VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    AddFollowEntries(*menu);
    menu->AddDivider();
    AddPrerollEntries(*menu);
    menu->AddDivider();
    AddRecordingEntries(*menu);
    menu->AddDivider();
    AddMetronomeEntries(*menu);
    // The point is relative to the options button, which is passed as the anchor: a button 24 high
    // puts the menu at (0, 24), directly under it.
    menu->Appear(VCtrl::TPoint<int>(0, m_optionsButton->Height()), m_optionsButton, 0);
}

void HeaderBar::AddFollowEntries(CtrlOptionMenu& menu)
{
    // The value read now is the one toggled: the menu shows what a choice flips.
    const bool cursor = ReadOption(OptionKeys::kOptionKeyPatternEditorFollow, false);
    // The message to the editor carries no value, so the option is written before the post; by
    // then the new state can be read from Options.
    menu.AddCheckItem(
        cursor, SString("Follow playback cursor"),
        [this, cursor](const CtrlEvent&) {
            Options::WriteBoolean(SString(OptionKeys::kOptionKeyPatternEditorFollow), !cursor);
            // The handler runs after this method has returned, so the delegate is tested afresh.
            // Without a port the option is still stored and just the notice is skipped.
            if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
                port->PostGlobalMessageToEditor(MessageType::e_updateFollowStateChanged, {});
        },
        true);
    // The tuples live only as long as the loop. The handler therefore takes its own copy of the
    // key pointer and of the value read, and holds nothing that refers to the loop's list.
    for (const auto& [text, key, fallback] :
         {std::tuple{"Pad selection follows MIDI", OptionKeys::kOptionKeyPadSelectionFollowsNotes, true},
          std::tuple{"Engine selection follows MIDI", OptionKeys::kOptionKeyEngineSelectionFollowsNotes, false}})
    {
        const bool on = ReadOption(key, fallback);
        menu.AddCheckItem(
            on, SString(text),
            [this, key = key, on](const CtrlEvent&) {
                Options::WriteBoolean(SString(key), !on);
                // Has to follow the write, because PostFollowSettings reads both options back from
                // the store. With pad on and engine off, choosing the engine row writes true and
                // then posts {true, true}.
                PostFollowSettings();
            },
            true);
    }
}

// The order of the two values is part of the message: pad selection first, engine selection
// second.
void HeaderBar::PostFollowSettings()
{
    // Both travel together, as stored: the audio side replaces its pair.
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->PostGlobalMessageToSynth(
            MessageType::e_registryFollowOptionsChanged,
            {VValue(ReadOption(OptionKeys::kOptionKeyPadSelectionFollowsNotes, true)),
             VValue(ReadOption(OptionKeys::kOptionKeyEngineSelectionFollowsNotes, false))});
}

// Needs a delegate with time info, which ShowOptionsMenu has checked. The tick comes from the live
// TimeInfo and not from the stored option.
void HeaderBar::AddPrerollEntries(CtrlOptionMenu& menu)
{
    const Defines::Preroll current = m_delegate->GetTimeInfo()->GetPreroll();
    const std::pair<Defines::Preroll, const char*> entries[] = {{Defines::PrerollOff, "No pre-roll"},
                                                                {Defines::Preroll1Bar, "1 bar"},
                                                                {Defines::Preroll2Bars, "2 bars"},
                                                                {Defines::Preroll4Bars, "4 bars"}};
    // A row is ticked when its mode equals the current one; a mode outside the table would leave
    // the four rows unticked.
    for (const auto& [mode, text] : entries)
        menu.AddCheckItem(
            mode == current, SString(text),
            [this, mode = mode](const CtrlEvent&) {
                // The setting is stored as the text from ToString, while the message below carries
                // the same mode as a 32-bit integer. A new mode needs both forms as well as a row
                // in the table.
                Options::WriteString(SString(OptionKeys::kOptionKeyPrerollTime), SString(Defines::ToString(mode)));
                if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
                    port->PostGlobalMessageToSynth(MessageType::e_setPrerollMode, {VValue(static_cast<int32_t>(mode))});
            },
            true);
}

void HeaderBar::AddRecordingEntries(CtrlOptionMenu& menu)
{
    // Ties together what one switch needs: its text, the option it is stored under, the TimeInfo
    // getter that tells its live state and the message that changes it on the audio side. Adding a
    // switch means adding a row.
    struct Entry
    {
        const char* text;
        const char* key;
        // A pointer to a const getter, called on whichever TimeInfo is at hand: once for the tick,
        // and again when the row is chosen.
        bool (TimeInfo::*flag)() const noexcept;
        uint32_t message;
    };
    // Static because the handlers below keep a reference to their entry and run after this method
    // has returned; an ordinary local array would be gone by then.
    static constexpr Entry entries[] = {
        {"Only pre-roll when recording", OptionKeys::kOptionKeyPrerollOnlyWhenRecording,
         &TimeInfo::IsPrerollOnlyWhenRecording, MessageType::e_setPrerollOnlyOnRec},
        {"Metronome only when recording", OptionKeys::kOptionKeyMetroOnWhenRecording,
         &TimeInfo::IsMetronomeOnlyWhenRecording, MessageType::e_setMetroOnlyDuringRec},
        {"Wait for MIDI input when recording", OptionKeys::kOptionKeyRecordingWaitsForMIDI,
         &TimeInfo::DoesRecordingWaitForMIDI, MessageType::e_setRecWaitsForMIDI},
    };
    // Used for the ticks only while the menu is built. The handlers do not capture it and fetch
    // the time info again.
    const TimeInfo& time = *m_delegate->GetTimeInfo();
    for (const Entry& entry : entries)
        menu.AddCheckItem(
            (time.*entry.flag)(), SString(entry.text),
            [this, &entry](const CtrlEvent&) {
                // The live flag at the moment of the choice: the audio side
                // may have changed it while the menu was open.
                const TimeInfo* now = m_delegate ? m_delegate->GetTimeInfo() : nullptr;
                if (!now) return;
                // If the row was drawn unticked and the flag has become true since, the choice
                // stores and posts false, where flipping the drawn state would have sent true.
                const bool value = !(now->*entry.flag)();
                Options::WriteBoolean(SString(entry.key), value);
                if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
                    port->PostGlobalMessageToSynth(entry.message, {VValue(value)});
            },
            true);
}

// Neither the volume nor the output is written to Options here. Both go to the synth as messages,
// and the values shown come from the delegate's Metronome.
void HeaderBar::AddMetronomeEntries(CtrlOptionMenu& menu)
{
    Metronome& metronome = m_delegate->GetMetronome();
    auto volume = VFoundation::MakeRef<VCtrl::CtrlOptionMenuSliderItem>(
        SString("Metronome volume"), VCtrl::TSize<int>(120, 30),
        [this](const CtrlEvent& event) {
            // The value is taken from the control that sent the event. A sender that is not a
            // slider casts to null, and nothing is posted.
            auto* slider = dynamic_cast<VCtrl::CtrlSlider*>(event.GetSender());
            IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
            if (!slider || !port) return;
            // Allocatable: a drag must not be lost to an empty pool.
            port->PostAllocatableMessageToSynth(MessageType::e_setMetronomeLevel, {-1, -1, -1, -1, -1, -1},
                                                {VValue(slider->FloatValue())}, InstrumentMessage::TheClass());
        },
        nullptr, nullptr, metronome.GetGain());
    // An item without a slider is still added to the menu below; it just goes without the style,
    // the inset and the double-click reset.
    if (VObjectRef<VCtrl::CtrlSlider> slider = volume->GetSlider())
    {
        slider->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("SliderStyle")));
        slider->SetTrackInset(kTrackInset);
        // Always a reset here, whatever "DoubleClickResets" says: the menu
        // has no entry box.
        VCtrl::CtrlSlider* raw = slider.get();
        // The handler belongs to the slider it changes, so it captures a plain pointer. A counted
        // reference would make the slider hold itself alive.
        slider->SetListener(CtrlEvent::eMouseLButtonDblClick, [this, raw](const CtrlEvent&) {
            if (!m_delegate) return;
            const SValue zero(0);
            m_delegate->SendMessageToSynth(MessageType::e_setMetronomeLevel, -1, -1, -1, -1, -1, -1,
                                           SValue(kUnityGain), zero, zero);
            // The message changes the level on the audio side; the slider is set too, so that its
            // position agrees with the gain just sent.
            raw->SetValue(kUnityGain);
        });
    }
    menu.AddItem(volume);

    auto outputs = VFoundation::MakeRef<CtrlOptionMenu>(&menu, nullptr);
    const AudioOutputs::EAudioOutputs current = metronome.GetOutputLocation();
    // The upper bound is included, so location 32 gets a row.
    for (int location = AudioOutputs::kMaster; location <= kOfferedOutputLocations; ++location)
    {
        const auto where = static_cast<AudioOutputs::EAudioOutputs>(location);
        // If the metronome plays to a location beyond the offered range, no row is ticked.
        outputs->AddCheckItem(
            where == current, AudioOutputs::GetNameOfOutputLocation(where, false),
            [this, location](const CtrlEvent&) {
                if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
                    port->PostGlobalMessageToSynth(MessageType::e_setMetronomeOutputLocation,
                                                   {VValue(static_cast<int32_t>(location))});
            },
            true);
    }
    menu.AddSubMenu(SString("Metronome output... "), outputs, true, nullptr);
}
