/*
 * Edits named colours through a table whose rows follow the scheme's name list, with the VColour
 * registry as the state shared by buttons, picker and style sheet. A button press opens the picker
 * for its row; a picked value goes into the registry, the button is repainted from there, and with
 * a styled root set the whole scheme is written as a sheet and loaded back through Styles. Save
 * works from that written folder, not from the registry. Reset goes the other way, from the loaded
 * styles to a refilled table.
 */
#include "ColoursPanel.h"

#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlColourPicker.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "FileDialog.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "Styles.h"
#include "VColour.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VXMLFile.h"

#include <cstdio>
#include <filesystem>

using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VCtrl::VColour;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS_RECORD(ColoursPanel, VCtrl::CtrlPanel, "ColoursPanel")
V_IMPLEMENT_CLASS_FACTORY(ColoursPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(ColoursPanel)

namespace {

namespace fs = std::filesystem;

constexpr int kNameWidth = 200;
constexpr unsigned char kRightAligned = 2;
constexpr float kNameTextOffset = 2.0f;
// Written beside the sheet and renamed over it, so a load never reads half
// a file.
constexpr const char kPartialSuffix[] = ".part";

SString Joined(const SString& folder, const char* name)
{
    SString path(folder);
    path.AppendPathComponent(name);
    return path;
}

// Sets the normal and the alternate attribute to the same colour, so the swatch does not change
// with the one the button draws. OpenPicker reads colFill back as the picker's starting colour, so
// the fill has to stay the exact colour of the row.
void PaintButton(CtrlButton& button, const VCtrl::SColour& colour)
{
    button.SetStyleAttribute(CtrlStyle::colFill, colour);
    button.SetStyleAttribute(CtrlStyle::colAltFill, colour);
    const VCtrl::SColour border(VColour::DarkGrey());
    button.SetStyleAttribute(CtrlStyle::colBorder, border);
    button.SetStyleAttribute(CtrlStyle::colAltBorder, border);
}

// The working folder as a private folder of its own: a link or a file in its
// place goes first (a link could send our writes elsewhere), and the folder
// is owner-only whatever made it.
bool PrepareWorkingFolder(const SString& folder)
{
    std::error_code error;
    const fs::path path(folder.StdString());
    // symlink_status does not follow links, so a link to a folder counts as a link here and is
    // removed itself, not its target.
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::exists(status) && !fs::is_directory(status)) fs::remove(path, error);
    // The status is read again because the remove above may have changed it; a real folder that
    // was already there is kept with its contents.
    if (!fs::is_directory(fs::symlink_status(path, error)) &&
        !VFoundation::VFileManager::CreateDirectoryAtPathWithAttributes(folder, 0700))
        return false;
    // A folder that existed before may have wider permissions, so they are replaced and not added
    // to. Each call overwrites the error code, so the result depends on this last one; a "not
    // found" from the first look does not count.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
    return !error;
}

// Regular files and real folders only: links, and anything else that is no
// plain file, stay behind.
bool CopyRegularFiles(const fs::path& from, const fs::path& to)
{
    // An existing destination is no error, so a second copy goes into the same folder. Nothing is
    // deleted from it here: files that the source no longer has remain.
    std::error_code error;
    fs::create_directories(to, error);
    if (error) return false;
    bool copied = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error))
    {
        // The entry's own status is used, so a link to a folder is neither branch below and the
        // recursion cannot run in circles through links.
        const fs::file_status status = entry.symlink_status(error);
        const fs::path destination = to / entry.path().filename();
        // The copy stands to the left of "&& copied" so that it is still tried after an earlier
        // failure; the other way round, the first failure would skip all later entries.
        if (fs::is_directory(status))
            copied = CopyRegularFiles(entry.path(), destination) && copied;
        else if (fs::is_regular_file(status))
            copied = VFoundation::VFileManager::CopyPath1ToPath2(SString(entry.path().c_str()),
                                                                 SString(destination.c_str())) &&
                     copied;
    }
    return copied && !error;
}

} // namespace

// The position in this list is the row number used by the table, the listeners and ColourPicked,
// and the text is both the registry key and the node name in the sheet. The list is built once, so
// the reference stays valid.
const std::vector<SString>& ColoursPanel::GetSchemeColourNames()
{
    static const std::vector<SString> names = {
        SString("PanelGradientStart"), SString("PanelGradientEnd"), SString("PanelDarkest"),
        SString("PanelDark"),          SString("PanelMedium"),      SString("PanelAltMedium"),
        SString("PanelBright"),        SString("PanelBrightest"),   SString("PanelSpark"),
        SString("PanelAltSpark"),      SString("EditorDarkest"),    SString("EditorMedium"),
        SString("EditorBrightest"),    SString("EditorAltDarkest"), SString("EditorAltBrightest"),
    };
    return names;
}

// Each entry gives the written name, the source name and the alpha: PanelDarkAlpha09 is PanelDark
// at alpha 0.9, while kNoAlpha keeps the alpha of the source. "Yellow" and "Orange" are not scheme
// names and must be registered elsewhere to be written. kDerivedColourCount has to match the
// entries, since a shortage would leave null names at the end.
const std::array<ColoursPanel::DerivedColour, ColoursPanel::kDerivedColourCount>& ColoursPanel::GetDerivedColourTable()
{
    static constexpr std::array<DerivedColour, kDerivedColourCount> table = {{
        {"PanelDarkestAlpha075", "PanelDarkest", 0.75f},
        {"PanelDarkAlpha09", "PanelDark", 0.9f},
        {"PanelMediumAlpha05", "PanelMedium", 0.5f},
        {"PanelMediumAlpha03", "PanelMedium", 0.3f},
        {"PanelSparkAlpha05", "PanelSpark", 0.5f},
        {"EditorAltBrightestAlpha05", "EditorAltBrightest", 0.5f},
        {"EditorDarkestAlpha03", "EditorDarkest", 0.3f},
        {"EditorBrightestAlpha02", "EditorBrightest", 0.2f},
        {"EQBand1Colour", "EditorBrightest", kNoAlpha},
        {"EQBand2Colour", "PanelSpark", kNoAlpha},
        {"EQBand3Colour", "PanelBrightest", kNoAlpha},
        {"EQBand4Colour", "EditorAltBrightest", kNoAlpha},
        {"ToolTipPanelColour", "PanelBrightest", kNoAlpha},
        {"ToolTipBorderColour", "PanelDark", kNoAlpha},
        {"ToolTipTextColour", "PanelDarkest", kNoAlpha},
        {"LearnOverlayColour", "Yellow", kNoAlpha},
        {"LearnTargetColour", "Orange", kNoAlpha},
        {"LearnTextColour", "PanelDarkest", kNoAlpha},
    }};
    return table;
}

ColoursPanel::ColoursPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    const SString resources = Paths::GetResourcePath();
    if (!resources.IsEmpty())
        InitializeSkinFromXMLDefinitionFileNamed(Joined(resources, kSkinName), true, true, false, false);
    SetBoundsResizeMode(3);
    if (Connect(&m_table, SString("ColourTable"), 0, nullptr))
    {
        m_table->SetBoundsResizeMode(3);
        m_table->SetAllowsRowSelection(false);
        m_table->SetAllowsMultiRowSelection(false);
        m_table->SetAllowsColumnSelection(false);
        m_table->SetAllowsMultiColumnSelection(false);
        // The columns must exist before FillTable runs, which looks them up by position: names at
        // 0, colours at 1. GetColourButton relies on the same order.
        m_table->AddColumn(SString("Name"), kNameWidth, kNameWidth, kNameWidth);
        m_table->AddColumn(SString("Colour"), kButtonWidth, kButtonWidth, kButtonWidth);
    }
    FillTable();
    CtrlButton* save = nullptr;
    Connect(&save, SString("Save"), [this](const CtrlEvent&) { Save(); }, 0);
    CtrlButton* reset = nullptr;
    Connect(&reset, SString("Reset"), [this](const CtrlEvent&) { Reset(); }, 0);
}

ColoursPanel::~ColoursPanel()
{
    if (m_colourPicker)
    {
        // Both listeners hold a pointer to this panel. They go before Disappear, so that no event
        // sent while the picker closes, or later if something else still holds it, reaches a
        // destroyed panel.
        m_colourPicker->RemoveListener(CtrlEvent::eValueChanged);
        m_colourPicker->RemoveListener(CtrlEvent::eFocusLost);
        m_colourPicker->Disappear();
    }
}

SString ColoursPanel::GetWorkingStylePath()
{
    return Joined(Paths::GetTempPath(), kWorkingStyleName);
}

SString ColoursPanel::GetSavedStylePath()
{
    return Joined(Paths::GetGlobalStylesPath(true), kSavedStyleName);
}

// Goes from the cell to its host and on to the hosted button; a dynamic_cast of null gives null,
// so a missing cell needs no test of its own. The pointer is not owned and goes stale when
// FillTable rebuilds the rows.
CtrlButton* ColoursPanel::GetColourButton(unsigned row) const
{
    if (!m_table) return nullptr;
    const VObjectRef<VCtrl::CtrlCell> cell = m_table->GetCellAt(1, row);
    auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(cell.get());
    return host ? dynamic_cast<CtrlButton*>(host->GetHostedControl()) : nullptr;
}

void ColoursPanel::FillTable()
{
    if (!m_table) return;
    const VObjectRef<VCtrl::CtrlTableColumn> names = m_table->GetColumnAt(0);
    const VObjectRef<VCtrl::CtrlTableColumn> colours = m_table->GetColumnAt(1);
    if (!names || !colours) return;
    for (VCtrl::CtrlTableColumn* column : {names.get(), colours.get()})
    {
        // The row numbers are gathered first, up to the first missing cell, and removed in one
        // call, so no number shifts during the count. Without this step Reset would add a second
        // set of fifteen rows.
        std::vector<unsigned> rows;
        for (unsigned row = 0; column->GetCellAt(row); ++row) rows.push_back(row);
        column->RemoveCells(rows);
    }
    const std::vector<SString>& scheme = GetSchemeColourNames();
    for (unsigned row = 0; row < scheme.size(); ++row)
    {
        const VObjectRef<VCtrl::CtrlCell> name = names->AddCell(scheme[row]);
        name->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, kRightAligned);
        name->SetStyleAttribute(CtrlStyle::realTextOffset, kNameTextOffset);

        const VObjectRef<VCtrl::CtrlCellHost> host = VCtrl::CtrlCellHost::NewTyped();
        colours->AddChild(host.get());
        const VObjectRef<CtrlButton> button = CtrlButton::NewTyped();
        button->SetIsMomentary(true);
        host->SetHostedControl(button.get());
        button->SetRect(0, 0, kButtonWidth, kButtonHeight);
        PaintButton(*button, Styles::GetNamedColour(scheme[row]));
        // The row is captured by value, as the loop variable is gone by the time the button is
        // pressed.
        button->SetListener(CtrlEvent::eValueChanged, [this, row](const CtrlEvent&) { OpenPicker(row); });
    }
    Invalidate();
}

void ColoursPanel::OpenPicker(unsigned row)
{
    CtrlButton* button = GetColourButton(row);
    if (!button) return;
    // One picker is made at the first press and reused. If it still has a parent it is open for
    // some row, so it is hidden first and the root redrawn.
    if (!m_colourPicker)
        m_colourPicker = VCtrl::CtrlColourPicker::NewTyped();
    else if (m_colourPicker->GetParent())
    {
        HidePicker();
        if (VCtrl::CtrlRoot* root = RootCtrlInterface()) root->Invalidate();
    }
    // The pointer aims at the middle of the pressed button.
    const VCtrl::TRect<int> at = button->AbsoluteRect();
    // The button's middle relative to the picker's top: with the panel at y 100 and a 20 high
    // button at y 200, 200 - 100 + 10 - 20 gives 90.
    const int anchor = at.y - AbsoluteRect().y + at.height / 2 - kPickerY;
    const auto size = VCtrl::CtrlColourPicker::kColourPickerSize;
    m_colourPicker->Appear({kPickerX, kPickerY, size.width, size.height}, this, anchor, Ctrl::Left, kAnchorSize);
    m_colourPicker->SetColour(button->GetStyle()->GetColourAttribute(CtrlStyle::colFill), false);
    // Set at each opening because the handler carries the row; a handler left from an earlier
    // opening would colour the earlier row.
    m_colourPicker->SetListener(CtrlEvent::eValueChanged, [this, row](const CtrlEvent&) { ColourPicked(row); });
    m_colourPicker->SetListener(CtrlEvent::eFocusLost, [this](const CtrlEvent&) { HidePicker(); });
    Invalidate();
}

void ColoursPanel::HidePicker()
{
    if (m_colourPicker) m_colourPicker->Disappear();
}

void ColoursPanel::ColourPicked(unsigned row)
{
    const std::vector<SString>& scheme = GetSchemeColourNames();
    if (!m_colourPicker || row >= scheme.size()) return;
    const VObjectRef<VColour> colour = VFoundation::MakeRef<VColour>(m_colourPicker->GetColour());
    colour->SetObjectName(scheme[row]);
    // Copies into a colour already registered under the name, so every
    // style holding it draws the new value.
    VColour::RegisterObject(colour, VColour::kNameClashCopyContents);
    if (CtrlButton* button = GetColourButton(row))
    {
        // Painted from the registry, not from the picker, so the button shows what the styles will
        // draw.
        PaintButton(*button, Styles::GetNamedColour(scheme[row]));
        button->Invalidate();
    }
    Invalidate();
    if (m_styledRoot) WriteWorkingStyle();
}

// Needs m_styledRoot to be set: it is used below without a test, and ColourPicked checks it before
// the call.
void ColoursPanel::WriteWorkingStyle()
{
    const SString folder = GetWorkingStylePath();
    if (!PrepareWorkingFolder(folder))
    {
        VFoundation::VLog::Trace("ColoursPanel: cannot make the working style %s\n", folder.CString());
        return;
    }
    VFoundation::SerializationNode root(SString("root"), SString(), 1);
    for (const SString& name : GetSchemeColourNames())
        if (const VObjectRef<VColour> colour = VColour::FindNamedColour(name)) root.AddChildNode(name, colour.get());
    for (const DerivedColour& derived : GetDerivedColourTable())
    {
        const VObjectRef<VColour> source = VColour::FindNamedColour(SString(derived.sourceName));
        if (!source) continue;
        // A separate object made from the colour value alone, so the new name and alpha do not
        // touch the registered source.
        const VObjectRef<VColour> copy = VFoundation::MakeRef<VColour>(static_cast<const VCtrl::SColour&>(*source));
        copy->SetObjectName(SString(derived.writtenName));
        if (derived.alpha > 0.0f) copy->fSetAlpha(derived.alpha);
        root.AddChildNode(SString(derived.writtenName), copy.get());
    }
    const SString sheet = Joined(folder, Styles::kColoursFileName);
    SString partial(sheet);
    partial.Append(kPartialSuffix);
    // The rename is tried only after a successful save. If either fails, the partial file is
    // removed, the previous sheet stays in place and the loaded styles are left alone.
    if (!VFoundation::VXMLFile::Save(partial, root) || std::rename(partial.CString(), sheet.CString()) != 0)
    {
        VFoundation::VLog::Trace("ColoursPanel: cannot write %s\n", sheet.CString());
        std::remove(partial.CString());
        return;
    }
    // The context is released before the styles are replaced and the root redrawn after them;
    // Reset keeps the same order.
    m_styledRoot->ReleaseGraphicsContext();
    Styles::InitializeStyles(folder);
    m_styledRoot->Invalidate();
}

void ColoursPanel::Save()
{
    const SString userStyles = Paths::GetGlobalStylesPath(true);
    const SString target = GetSavedStylePath();
    const SString working = GetWorkingStylePath();
    std::error_code error;
    if (userStyles.IsEmpty()) return;
    Paths::ConstructFolderAsRequired(userStyles);
    // Only a real folder is copied, not a link to one. An incomplete copy is logged, and the file
    // browser opens all the same.
    if (fs::is_directory(fs::symlink_status(working.StdString(), error)))
    {
        if (!CopyRegularFiles(working.StdString(), target.StdString()))
            VFoundation::VLog::Trace("ColoursPanel: the copy to %s is incomplete\n", target.CString());
    }
    // Before any pick there is nothing to copy: the folder it would go to.
    VCtrl::FileDialog::NavigateToItemInFileBrowser(fs::exists(target.StdString(), error) ? target : userStyles);
}

void ColoursPanel::Reset()
{
    if (m_styledRoot) m_styledRoot->ReleaseGraphicsContext();
    Styles::InitializeStyles();
    if (m_styledRoot) m_styledRoot->Invalidate();
    // Comes after the reload, because the new buttons take their colours from the registry. The
    // working folder is not touched, so a later Save can still copy it.
    FillTable();
}
