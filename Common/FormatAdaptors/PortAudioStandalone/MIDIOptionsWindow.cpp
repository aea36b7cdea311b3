/*
 * Fills a skinned window with two device tables and a sync button, and passes each click on to the
 * delegate. BuildControls loads the panel, connects its named controls and takes the check box
 * style, after which the two update methods build the rows. A click in a row changes the delegate
 * and raises a refresh flag, and ATC_Tick does the rebuild later, because rebuilding removes the
 * very box whose handler is still running. Rows know their device only by its index in the list
 * they were built from.
 */
#include "MIDIOptionsWindow.h"

#include "CtrlEvent.h"
#include "OptionsWindowParts.h"
#include "VendorCallRecords.h"

#include <string>
#include <vector>

using VFoundation::SString;

// No factory: the window is never made without its delegate.
V_IMPLEMENT_ABSTRACT_CLASS(MIDIOptionsWindow, VCtrl::VWindow)

MIDIOptionsWindow::MIDIOptionsWindow(IMIDIOptionsDelegate* delegate)
    : MIDIOptionsWindow(delegate, delegate ? delegate->GetMIDIResourcePath() : VendorSkinRecord {})
{
}

// Takes the record as a parameter so that width and height come from a single answer of the
// delegate.
MIDIOptionsWindow::MIDIOptionsWindow(IMIDIOptionsDelegate* delegate, const VendorSkinRecord& skin)
    : WindowBase(TheClass(), "MIDI preferences", skin.width, skin.height), m_delegate(delegate)
{
}

bool MIDIOptionsWindow::BuildControls(VCtrl::Ctrl& root)
{
    // Having no delegate or no skin counts as success: the window is created, only without
    // controls.
    if (!m_delegate) return true;
    const VendorSkinRecord record = m_delegate->GetMIDIResourcePath();
    VCtrl::CtrlPanel* loaded = LoadSkinPanel(root, record.path);
    if (!loaded) return true;
    VCtrl::CtrlPanel& panel = *loaded;
    panel.Connect(m_sync, SString("Sync"),
                  [this](const VCtrl::CtrlEvent&) {
                      if (m_delegate && m_sync) m_delegate->SetSyncStatus(m_sync->BoolValue());
                  },
                  0);
    panel.Connect(m_inputTable, SString("InputTable"), 0, nullptr);
    panel.Connect(m_outputTable, SString("OutputTable"), 0, nullptr);
    // Must precede the table updates, which give this style to every box they make.
    m_checkBoxStyle = OptionsWindowParts::TakeCheckBoxStyle(panel);
    // Laid out before the tables are filled, because the description columns take their width from
    // the table's width at that moment.
    root.LayoutChildrenUsingAutoSizing();
    if (m_sync) m_sync->SetValue(m_delegate->GetSyncStatus());
    UpdateOutputDevices();
    UpdateInputDevices();
    root.Invalidate();
    return true;
}

void MIDIOptionsWindow::ATC_Tick()
{
    if (m_inputRefresh)
    {
        // Cleared before the rebuild, so a request raised during it would survive to the next
        // tick.
        m_inputRefresh = false;
        UpdateInputDevices();
    }
    if (m_outputRefresh)
    {
        m_outputRefresh = false;
        UpdateOutputDevices();
    }
}

void MIDIOptionsWindow::OnRefresh()
{
    if (!m_delegate) return;
    // The device lists are renewed first, since the tables are rebuilt from them. The rebuild can
    // happen at once here: the button pressed is not in a table.
    m_delegate->RefreshMIDIDeviceLists();
    if (m_sync) m_sync->SetValue(m_delegate->GetSyncStatus());
    UpdateOutputDevices();
    UpdateInputDevices();
}

VCtrl::VWindow* MIDIOptionsWindow::OwnerWindow() const
{
    return m_delegate ? m_delegate->GetPluginWindow() : nullptr;
}

void MIDIOptionsWindow::UpdateOutputDevices()
{
    if (!m_outputTable || !m_delegate) return;
    const std::vector<std::string> names = m_delegate->GetMIDIOutDevices();
    const int chosen = m_delegate->GetMIDIOutDeviceIndex();
    // The columns are added on the first call only; later calls replace just their rows. The 50
    // passed below is the room the one check column takes.
    if (!m_outputEnableColumn)
    {
        m_outputEnableColumn = OptionsWindowParts::AddCheckColumn(*m_outputTable, "Enable");
        m_outputDescriptionColumn = OptionsWindowParts::AddDescriptionColumn(*m_outputTable, 50);
    }
    OptionsWindowParts::BeginRows({m_outputEnableColumn.get(), m_outputDescriptionColumn.get()});
    // With no output chosen the index is -1, which equals no row, so every box starts unchecked.
    for (int i = 0; i < int(names.size()); ++i)
    {
        OptionsWindowParts::AddTextRow(*m_outputDescriptionColumn, names[size_t(i)]);
        // Checking or unchecking alike chooses the output: there is no way
        // back to none.
        OptionsWindowParts::AddCheckBoxRow(*m_outputEnableColumn, m_checkBoxStyle, i == chosen, [this, i](bool) {
            m_delegate->SetMIDIOutDeviceIndex(i);
            m_outputRefresh = true;
        });
    }
    OptionsWindowParts::EndRows({m_outputEnableColumn.get(), m_outputDescriptionColumn.get()});
}

bool MIDIOptionsWindow::HasInput(int index) const
{
    // Asks for the current list, not the one the rows came from: once only two inputs remain, a
    // click in row 2 is dropped. Callers must have a delegate, which holds for rows because none
    // are built without one.
    return index >= 0 && index < int(m_delegate->GetMIDIInDevices().size());
}

void MIDIOptionsWindow::UpdateInputDevices()
{
    if (!m_inputTable || !m_delegate) return;
    const std::vector<std::string> names = m_delegate->GetMIDIInDevices();
    // The three columns are made together, so testing one is enough. The 100 is the width of two
    // check columns.
    if (!m_inputClockColumn)
    {
        m_inputEnableColumn = OptionsWindowParts::AddCheckColumn(*m_inputTable, "Enable");
        m_inputClockColumn = OptionsWindowParts::AddCheckColumn(*m_inputTable, "Clock");
        m_inputDescriptionColumn = OptionsWindowParts::AddDescriptionColumn(*m_inputTable, 100);
    }
    // A named initializer list keeps its array alive for the whole method, so BeginRows and
    // EndRows get the same columns.
    const auto columns = {m_inputEnableColumn.get(), m_inputClockColumn.get(), m_inputDescriptionColumn.get()};
    OptionsWindowParts::BeginRows(columns);
    for (int i = 0; i < int(names.size()); ++i)
    {
        OptionsWindowParts::AddTextRow(*m_inputDescriptionColumn, names[size_t(i)]);
        const bool enabled = m_delegate->IsMIDIInDeviceEnabled(i);
        OptionsWindowParts::AddCheckBoxRow(*m_inputEnableColumn, m_checkBoxStyle, enabled, [this, i](bool on) {
            if (!HasInput(i)) return;
            m_delegate->SetMIDIInDeviceEnabled(i, on);
            m_inputRefresh = true;
        });
        // A clock source only among the enabled inputs.
        const auto clock = OptionsWindowParts::AddCheckBoxRow(
            *m_inputClockColumn, m_checkBoxStyle, m_delegate->IsMIDIInDeviceClockSourceEnabled(i), [this, i](bool on) {
                if (!HasInput(i)) return;
                // Switching the clock on for an input that is disabled by now is passed on as off;
                // switching it off always goes through.
                m_delegate->SetMIDIInDeviceClockSourceEnabled(i, on && m_delegate->IsMIDIInDeviceEnabled(i));
                m_inputRefresh = true;
            });
        clock->SetEnabled(enabled);
    }
    OptionsWindowParts::EndRows(columns);
}
