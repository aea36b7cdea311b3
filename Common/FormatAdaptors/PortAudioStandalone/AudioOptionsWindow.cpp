/*
 * Fills the pop-ups and the channel table of the audio preferences from the delegate's answers and
 * sends the user's choices back to it. A pop-up change goes through OnSettingsChanged, which hands
 * over all four selections at once and then refills everything through UpdateAll. A click in the
 * channel table goes through OnChannelChanged, which only marks the table for rebuilding; ATC_Tick
 * does the work later. Controls the skin lacks stay null, so the update methods check for them.
 */
#include "AudioOptionsWindow.h"

#include "CtrlEvent.h"
#include "OptionsWindowParts.h"
#include "VendorCallRecords.h"

#include <cstdlib>
#include <string>

using VFoundation::SString;
using VFoundation::VObjectRef;

// No factory: the window is never made without its delegate.
V_IMPLEMENT_ABSTRACT_CLASS(AudioOptionsWindow, VCtrl::VWindow)

namespace {

// The label of the extra row after the delegate's own output rows. That row is recognised by its
// position, not by this text.
constexpr const char kAllOutputsRow[] = "All outputs";

// A title read as a decimal integer; 0 when it is not one.
int TitleAsNumber(const VCtrl::CtrlPopupButton* popup)
{
    // The value is an item index. An empty pop-up has a count of 0, so its value of 0 is rejected
    // here before a title is asked for.
    if (!popup || popup->IntValue() < 0 || popup->IntValue() >= int(popup->GetItemCount())) return 0;
    const std::string title = popup->GetTitleOfSelectedItem().StdString();
    char* end = nullptr;
    const long value = std::strtol(title.c_str(), &end, 10);
    // The whole title must be digits: "48000" gives 48000, while "48000 Hz" gives 0 because
    // parsing stops at the space. An empty title leaves end at the start and also gives 0.
    return end != title.c_str() && *end == '\0' ? int(value) : 0;
}

// Gives an empty string when no valid item is selected.
std::string SelectedTitle(const VCtrl::CtrlPopupButton* popup)
{
    if (!popup || popup->IntValue() < 0 || popup->IntValue() >= int(popup->GetItemCount())) return {};
    return popup->GetTitleOfSelectedItem().StdString();
}

// Fills the pop-up with the names and selects the last one equal to
// `current`, else the first.
void FillByName(VCtrl::CtrlPopupButton* popup, const std::vector<std::string>& names, const std::string& current)
{
    if (!popup) return;
    popup->RemoveAllItems();
    int selected = 0;
    for (size_t i = 0; i < names.size(); ++i)
    {
        popup->AddItem(SString(names[i].c_str()));
        if (names[i] == current) selected = int(i);
    }
    popup->SetValue(selected);
    popup->Invalidate();
}

} // namespace

// Asks the delegate for its skin record once, so width and height come from the same answer. A
// null delegate gives an empty record.
AudioOptionsWindow::AudioOptionsWindow(IAudioOptionsDelegate* delegate)
    : AudioOptionsWindow(delegate, delegate ? delegate->GetAudioResourcePath() : VendorSkinRecord {})
{
}

AudioOptionsWindow::AudioOptionsWindow(IAudioOptionsDelegate* delegate, const VendorSkinRecord& skin)
    : WindowBase(TheClass(), "Audio preferences", skin.width, skin.height), m_delegate(delegate)
{
}

const std::vector<int>& AudioOptionsWindow::BlockSizes()
{
    static const std::vector<int> sizes = {32, 64, 128, 256, 512, 1024};
    return sizes;
}

bool AudioOptionsWindow::BuildControls(VCtrl::Ctrl& root)
{
    if (!m_delegate) return true;
    const VendorSkinRecord record = m_delegate->GetAudioResourcePath();
    VCtrl::CtrlPanel* loaded = LoadSkinPanel(root, record.path);
    if (!loaded) return true;
    VCtrl::CtrlPanel& panel = *loaded;
    // One handler serves the four pop-ups, since any change sends the complete set of options.
    const auto settings = [this](const VCtrl::CtrlEvent&) { OnSettingsChanged(); };
    panel.Connect(m_ioTable, SString("IOTable"), 0, nullptr);
    panel.Connect(m_sampleRate, SString("SampleRate"), settings, 0);
    panel.Connect(m_bufferSize, SString("BufferSize"), settings, 0);
    panel.Connect(m_inDevice, SString("InDevice"), settings, 0);
    panel.Connect(m_outDevice, SString("OutDevice"), settings, 0);
    panel.Connect(m_ioGroup, SString("IOGroup"), [this](const VCtrl::CtrlEvent&) { UpdateIOTable(); }, 0);
    // A skin cannot preset a group's choice: the window opens on the outputs.
    if (m_ioGroup) m_ioGroup->SetValue(1);
    // Must come before UpdateAll, which builds the table's check boxes with this style.
    m_checkBoxStyle = OptionsWindowParts::TakeCheckBoxStyle(panel);
    root.LayoutChildrenUsingAutoSizing();
    UpdateAll();
    root.Invalidate();
    return true;
}

void AudioOptionsWindow::ATC_Tick()
{
    if (!m_tableRefresh) return;
    // Cleared before the rebuild, so a request raised while rebuilding is kept for the next tick.
    m_tableRefresh = false;
    UpdateIOTable();
}

void AudioOptionsWindow::OnRefresh()
{
    if (m_delegate) m_delegate->RefreshAudioDeviceLists();
    // The pop-ups keep their items until the next UpdateAll.
    m_tableRefresh = true;
}

VCtrl::VWindow* AudioOptionsWindow::OwnerWindow() const
{
    return m_delegate ? m_delegate->GetPluginWindow() : nullptr;
}

void AudioOptionsWindow::OnSettingsChanged()
{
    if (!m_delegate) return;
    IAudioOptionsDelegate::AudioOptions options;
    options.m_sampleRate = TitleAsNumber(m_sampleRate.get());
    options.m_blockSize = TitleAsNumber(m_bufferSize.get());
    options.m_inputDevice = SelectedTitle(m_inDevice.get());
    options.m_outputDevice = SelectedTitle(m_outDevice.get());
    m_delegate->UpdateAudioSettings(options);
    // Reads everything back, because the delegate may have settled on something other than what
    // was asked.
    UpdateAll();
}

void AudioOptionsWindow::UpdateAll()
{
    if (!m_delegate) return;
    UpdateSampleRateComboBox();
    UpdateBlocksizeComboBox();
    UpdateInputDeviceComboBox();
    UpdateOutputDeviceComboBox();
    const bool hasInputs = m_delegate->GetNumberOfInputs() > 0;
    if (m_inDevice)
    {
        m_inDevice->SetEnabled(hasInputs);
        // Moves the switch off the inputs before UpdateIOTable reads it below, so the table lists
        // outputs when there is no input to show.
        if (!hasInputs && m_ioGroup) m_ioGroup->SetValue(1);
    }
    UpdateIOTable();
    if (m_ioGroup) m_ioGroup->SetUserEnableState(hasInputs);
}

void AudioOptionsWindow::UpdateSampleRateComboBox()
{
    if (!m_sampleRate || !m_delegate) return;
    std::vector<std::string> titles;
    for (const int rate : m_delegate->GetSupportedSampleRates()) titles.push_back(std::to_string(rate));
    FillByName(m_sampleRate.get(), titles, std::to_string(m_delegate->GetSampleRate()));
}

void AudioOptionsWindow::UpdateBlocksizeComboBox()
{
    if (!m_bufferSize || !m_delegate) return;
    m_bufferSize->RemoveAllItems();
    const std::vector<int>& sizes = BlockSizes();
    int selected = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        m_bufferSize->AddItem(SString(std::to_string(sizes[i]).c_str()));
        // Any size not in the list shows the first item.
        if (sizes[i] == m_delegate->GetBlockSize()) selected = int(i);
    }
    m_bufferSize->SetValue(selected);
    m_bufferSize->Invalidate();
}

void AudioOptionsWindow::UpdateInputDeviceComboBox()
{
    if (m_delegate) FillByName(m_inDevice.get(), m_delegate->GetInputDevices(), m_delegate->GetInputDeviceName());
}

void AudioOptionsWindow::UpdateOutputDeviceComboBox()
{
    if (m_delegate) FillByName(m_outDevice.get(), m_delegate->GetOutputDevices(), m_delegate->GetOutputDeviceName());
}

void AudioOptionsWindow::UpdateIOTable()
{
    if (!m_ioTable || !m_delegate) return;
    // A skin without the switch shows the outputs.
    const bool outputs = !m_ioGroup || m_ioGroup->IntValue() != kIOInputs;
    std::vector<std::string> rows;
    // Matches no row, so nothing is checked unless the delegate names a channel.
    int checked = -1;
    if (outputs)
    {
        rows = m_delegate->GetOutputDeviceChannels();
        rows.push_back(kAllOutputsRow);
        checked = m_delegate->GetOutputDeviceChannelIndex();
        // With 4 output rows from the delegate, the extra one makes 5, and kAllOutputs checks row
        // 4.
        if (checked == IAudioOptionsDelegate::kAllOutputs) checked = int(rows.size()) - 1;
    }
    else
    {
        rows = m_delegate->GetInputDeviceChannels();
        checked = m_delegate->GetInputDeviceChannelIndex();
    }
    // Both columns are made together, so testing one is enough; later calls replace only the rows.
    if (!m_enabledColumn)
    {
        m_enabledColumn = OptionsWindowParts::AddCheckColumn(*m_ioTable, "Enabled");
        m_descriptionColumn = OptionsWindowParts::AddDescriptionColumn(*m_ioTable, 50);
    }
    OptionsWindowParts::BeginRows({m_enabledColumn.get(), m_descriptionColumn.get()});
    const int count = int(rows.size());
    for (int i = 0; i < count; ++i)
    {
        OptionsWindowParts::AddTextRow(*m_descriptionColumn, rows[size_t(i)]);
        // The row, count and side are captured by value, so a click is read against the list it
        // was drawn from, even if the switch has moved since. The box's new state is ignored: a
        // click picks its row either way.
        OptionsWindowParts::AddCheckBoxRow(*m_enabledColumn, m_checkBoxStyle, i == checked,
                                           [this, i, count, outputs](bool) { OnChannelChanged(i, count, outputs); });
    }
    OptionsWindowParts::EndRows({m_enabledColumn.get(), m_descriptionColumn.get()});
}

// Called from a check box inside the table, so the rebuild is left to ATC_Tick instead of
// replacing the rows during that box's own callback.
void AudioOptionsWindow::OnChannelChanged(int row, int rows, bool outputs)
{
    if (m_delegate)
    {
        // Reverses the mapping in UpdateIOTable: of 5 output rows, row 4 sends kAllOutputs and row
        // 2 sends 2. Inputs have no extra row, so their index passes unchanged.
        if (outputs)
            m_delegate->UpdateAudioChannelSettings(row == rows - 1 ? IAudioOptionsDelegate::kAllOutputs : row, false);
        else
            m_delegate->UpdateAudioChannelSettings(row, true);
    }
    // The next tick shows exactly the delegate's choice.
    m_tableRefresh = true;
}
