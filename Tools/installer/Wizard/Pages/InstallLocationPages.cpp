#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstallerPages.h"
#include "InstallerStyleSheet.h"
#include "InstructionSupport.h"

#include "FileDialog.h"
#include "VDiskInfo.h"
#include "VException.h"
#include "VFileManager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

using VCtrl::CtrlEvent;
using VCtrl::FileDialog;
using VFoundation::SString;
using VFoundation::VFileManager;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(CInstallLocationPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CMultiInstallLocationPanel, CInstallLocationPanel)
V_IMPLEMENT_CLASS(CInstallSizePanel, CMultiInstallLocationPanel)

namespace {

CInstallLocationPanel::FreeSpaceQuery& FreeSpaceOverride()
{
    static CInstallLocationPanel::FreeSpaceQuery query;
    return query;
}

bool IsFolder(const std::string& path)
{
    return !path.empty() && VFileManager::DirectoryExistsAtPath(SString(path.c_str()));
}

// Neither typed nor chosen: the system drive's root, in both spellings.
bool IsSystemRoot(const std::string& path)
{
    return path == "/" || path == "c:\\";
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AppendComponent(const std::string& path, const std::string& name)
{
    if (path.empty()) return name;
    return path.back() == '/' ? path + name : path + "/" + name;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Hears which folders a creation made; the first is the top of the new tree.
class CreatedFolders : public VFileManager::CreationCallback
{
public:
    void FileCreated(const SString&) override {}
    void FolderCreated(const SString& path) override
    {
        if (first.empty()) first = path.StdString();
    }
    void FileRemoved(const SString&) override {}
    void ItemAdded(bool, const SString&) override {}
    void ItemRemoved(bool, const SString&) override {}
    std::string first;
};

} // namespace

// --- Location page -------------------------------------------------------------------

CInstallLocationPanel::CInstallLocationPanel(const SString& options, CInstallScriptParser* parser,
                                             VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "Install location", parser)
{
    m_browseButton = VFoundation::MakeRef<VCtrl::CtrlButton>();
    Place(*m_browseButton, GetButtonStyle(), FromFar(80), Near(30), Near(5), Extent(20));
    m_browseButton->SetIsMomentary(true);
    m_browseButton->SetText(SString("Browse..."));
    m_pathBox = VFoundation::MakeRef<VCtrl::CtrlTextBox>();
    Place(*m_pathBox, GetTextBoxStyle(), Near(0), Near(30), Near(85), Extent(20));
    m_headingLabel = AddLabel(GetLabelStyle(true), kDialogMessage, Near(0), Near(0), Near(0), Extent(20));
    m_sizeLabel = AddLabel(GetLabelStyle(false), "Install size", Near(0), Near(60), Near(0), Extent(20));

    m_browseButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { OnBrowse(); });
    m_pathBox->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { OnPathEntered(); });
    // A subclass reads the options with its own operation.
    if (!cls) ParseOptions(options);
}

CInstallLocationPanel::~CInstallLocationPanel() = default;

void CInstallLocationPanel::SetFreeSpaceQuery(FreeSpaceQuery query)
{
    FreeSpaceOverride() = std::move(query);
}

void CInstallLocationPanel::ParseOptions(const SString& options)
{
    const InstallerPageOptions tokens(options, m_parser);
    // Without a variable Next would have nowhere to write the path.
    const std::string name = tokens.ExpandedTokenOr(0, "");
    if (name.empty())
        throw VFoundation::VException(0, nullptr, "InstallLocationViews must name the variable to install into", -1);
    CInstallerVariable* variable = m_parser ? m_parser->FindVariable(SString(name.c_str())) : nullptr;
    if (!variable)
        throw VFoundation::VException(
            0, nullptr, "Variable to write install location to is NULL! Cannot continue without a valid variable name",
            -1);
    m_targetVariable = VObjectRef<CInstallerVariable>(variable);

    if (const auto title = tokens.ExpandedToken(1)) m_stageTitle = *title;
    if (const auto heading = tokens.ExpandedToken(2)) m_headingLabel->SetValue(VFoundation::VString(heading->c_str()));
    if (auto initial = tokens.Token(3))
    {
        const std::string word = "UseValueInVariable";
        const std::string value = m_targetVariable->value.StdString();
        for (size_t at = initial->find(word); at != std::string::npos; at = initial->find(word, at + value.size()))
            initial->replace(at, word.size(), value);
        m_pathBox->SetText(SString(InstructionSupport::ExpandPath(m_parser, *initial).c_str()));
    }
    if (const auto folder = tokens.ExpandedToken(4)) m_folderName = *folder;
    if (const auto size = tokens.Token(5)) m_requiredSize = std::atof(size->c_str());
    if (const auto message = tokens.ExpandedToken(6)) m_noSpaceMessage = *message;

    const bool sized = m_requiredSize > 0.0;
    m_sizeLabel->SetEnabled(sized);
    m_sizeLabel->SetVisible(sized);
    ApplyPath();
}

bool CInstallLocationPanel::WillShow()
{
    const std::string value = InstructionSupport::ExpandPath(m_parser, m_targetVariable->value.StdString());
    if (value != m_pathBox->GetText().StdString()) m_pathBox->SetText(SString(value.c_str()));
    ApplyPath();
    Invalidate();
    return true;
}

std::string CInstallLocationPanel::NearestExistingFolder(const std::string& path)
{
    std::string walk = path;
    while (!walk.empty() && !IsFolder(walk))
    {
        const size_t slash = walk.find_last_of('/');
        if (slash == std::string::npos) break;
        // The walk ends at the root, which is measured like any folder.
        walk = slash == 0 ? std::string("/") : walk.substr(0, slash);
    }
    return walk;
}

double CInstallLocationPanel::AvailableMegabytes(const std::string& path)
{
    const std::string folder = NearestExistingFolder(path);
    uint64_t freeBytes = 0;
    if (const FreeSpaceQuery& query = FreeSpaceOverride())
    {
        if (!query(folder, freeBytes)) freeBytes = 0;
    }
    else
    {
        VFoundation::VDiskInfo info;
        if (!folder.empty() && VFoundation::VDiskInfo::GetDiskInfo(VFoundation::VString(folder.c_str()), info))
            freeBytes = info.freeBytes;
    }
    return static_cast<double>(freeBytes) / 1024.0 / 1024.0;
}

std::string CInstallLocationPanel::SizeText(double megabytes)
{
    char text[48];
    if (megabytes <= 1024.0)
        std::snprintf(text, sizeof text, "%dMB", static_cast<int>(megabytes));
    else
        std::snprintf(text, sizeof text, "%0.02fGB", megabytes / 1024.0);
    return text;
}

std::string CInstallLocationPanel::NoSpaceText(double size, double available)
{
    char text[160];
    std::snprintf(text, sizeof text, "The total size of this product is %0.2fMb, but you only have %0.2fMb on the "
                                     "specified disk",
                  size, available);
    return text;
}

void CInstallLocationPanel::ApplyPath()
{
    std::string path = m_pathBox->GetText().StdString();
    if (path.size() > 3 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    if (!m_folderName.empty() && LastComponent(path) != m_folderName) path = AppendComponent(path, m_folderName);
    m_pathBox->SetText(SString(path.c_str()));
    m_currentPath = path;
    UpdateSizeLabel();
    Invalidate();
}

void CInstallLocationPanel::UpdateSizeLabel()
{
    if (m_requiredSize <= 0.0)
    {
        m_sizeLabel->SetEnabled(false);
        m_sizeLabel->SetVisible(false);
        return;
    }
    m_sizeLabel->SetEnabled(true);
    m_sizeLabel->SetVisible(true);
    const double available = AvailableMegabytes(m_pathBox->GetText().StdString());
    const auto style = m_requiredSize <= available ? GetLabelStyle(false) : GetWarningLabelStyle(true);
    if (style) m_sizeLabel->SetStyle(style);
    const std::string text = "Required: " + SizeText(m_requiredSize) + " / Available: " + SizeText(available);
    m_sizeLabel->SetValue(VFoundation::VString(text.c_str()));
}

void CInstallLocationPanel::OnBrowse()
{
    const std::string start =
        NearestExistingFolder(InstructionSupport::ExpandPath(m_parser, m_pathBox->GetText().StdString()));
    SString chosen;
    if (!FileDialog::RunChooseDirectoryDialog(SString(kDialogMessage), SString(start.c_str()), SString(kDialogMessage),
                                              chosen, true))
        return;
    if (IsSystemRoot(chosen.StdString()))
    {
        FileDialog::AlertBox("Sorry, but you cannot install to the root of your system drive!");
        return;
    }
    m_pathBox->SetText(chosen);
    ApplyPath();
}

void CInstallLocationPanel::OnPathEntered()
{
    if (IsSystemRoot(m_pathBox->GetText().StdString()))
    {
        FileDialog::AlertBox("Sorry, but you cannot install to the root of your system drive!");
        m_pathBox->SetText(SString(m_currentPath.c_str()));
        return;
    }
    ApplyPath();
}

bool CInstallLocationPanel::CanGoNext()
{
    return CheckLocation();
}

bool CInstallLocationPanel::CheckLocation()
{
    const std::string path = m_pathBox->GetText().StdString();
    if (Trimmed(path).empty())
    {
        FileDialog::AlertBox("You must specify a path to install to");
        return false;
    }
    if (IsSystemRoot(path) || VFileManager::IsVolumeRoot(SString(path.c_str())))
    {
        FileDialog::AlertBox("This is root volume of a drive. You cannot install here. Please select a folder to "
                             "install to");
        return false;
    }
    if (m_requiredSize > 0.0)
    {
        const double available = AvailableMegabytes(path);
        if (m_requiredSize > available)
        {
            const std::string text = m_noSpaceMessage.empty() ? NoSpaceText(m_requiredSize, available) : m_noSpaceMessage;
            FileDialog::AlertBox(text.c_str());
            return false;
        }
    }
    if (IsFolder(path))
    {
        m_targetVariable->SetValue(SString(path.c_str()));
        return true;
    }
    if (!FileDialog::ConfirmationDialog(
            "The folder you have selected to install to doesn't exist.\nWould you like to create this folder?"))
        return false;
    if (!CreateInstallFolder(path))
    {
        FileDialog::AlertBox("An error has occurred and we have been unable to create the disk folder.\nPlease check "
                             "that you are able to write to the selected disk and that there is enough free space to "
                             "create a folder");
        return false;
    }
    m_targetVariable->SetValue(SString(path.c_str()));
    return true;
}

bool CInstallLocationPanel::CreateInstallFolder(const std::string& path)
{
    CreatedFolders created;
    if (!VFileManager::CreateFullDirectoryAtPathWithAttributes(SString(path.c_str()), 0755, &created) || !IsFolder(path))
        return false;
    // Only the levels made here change: never the modes or owners of a tree
    // that was there before, and never writable by everyone.
    const SString top(created.first.empty() ? path.c_str() : created.first.c_str());
    VFileManager::ChangeAttributesAtPath(top, 0755, true);
    if (m_parser)
        if (const CInstallerVariable* user = m_parser->FindVariable(SString("UNAME")))
            VFileManager::ChangeOwnerAtPath(top, SString(InstructionSupport::ExpandText(m_parser, user->value.StdString()).c_str()),
                                            true);
    return true;
}

// --- Multi page ----------------------------------------------------------------------

CMultiInstallLocationPanel::CMultiInstallLocationPanel(const SString& options, CInstallScriptParser* parser,
                                                       VFoundation::VClass* cls)
    : CInstallLocationPanel(options, parser, cls ? cls : TheClass())
{
    if (!cls) ParseOptions(options);
}

void CMultiInstallLocationPanel::ParseOptions(const SString& options)
{
    CInstallLocationPanel::ParseOptions(options);
    const InstallerPageOptions tokens(options, m_parser);
    if (const auto size = tokens.Token(7)) m_secondSize = std::atof(size->c_str());
    if (const auto message = tokens.ExpandedToken(8)) m_secondSizeMessage = *message;
}

bool CMultiInstallLocationPanel::CanGoNext()
{
    if (!CheckLocation()) return false;
    if (m_secondSize <= 0.0) return true;
    const double available = AvailableMegabytes(m_pathBox->GetText().StdString());
    if (m_secondSize <= available) return true;
    const std::string text = m_secondSizeMessage.empty() ? NoSpaceText(m_secondSize, available) : m_secondSizeMessage;
    return FileDialog::DialogYesNo(text.c_str()) == FileDialog::kYes;
}

// --- Size page -----------------------------------------------------------------------

CInstallSizePanel::CInstallSizePanel(const SString& options, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CMultiInstallLocationPanel(options, parser, cls ? cls : TheClass())
{
    m_sizeChoiceLabel = VFoundation::MakeRef<VCtrl::CtrlLabel>();
    m_sizeChoiceLabel->Init(666, VCtrl::TRect<int>(10, 90, 450, 23), this);
    m_sizeChoiceLabel->SetValue(VFoundation::VString("Installation size"));
    m_sizePopup = VFoundation::MakeRef<VCtrl::CtrlPopupButton>();
    m_sizePopup->Init(666, VCtrl::TRect<int>(10, 113, 200, 23), this);
    m_sizePopup->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { ReadSizeFile(); });
    if (!cls) ParseOptions(options);
}

void CInstallSizePanel::ParseOptions(const SString& options)
{
    CMultiInstallLocationPanel::ParseOptions(options);
    const InstallerPageOptions tokens(options, m_parser);
    if (const auto folder = tokens.ExpandedToken(9))
    {
        m_sizeFolder = *folder;
        FillSizeList();
    }
    if (const auto title = tokens.ExpandedToken(10)) m_sizePopup->SetSelectionToItemWithTitle(SString(title->c_str()));
    if (const auto text = tokens.ExpandedToken(11)) m_sizeChoiceLabel->SetValue(VFoundation::VString(text->c_str()));
    if (const auto name = tokens.ExpandedToken(12)) m_sizeVariableName = *name;
}

void CInstallSizePanel::FillSizeList()
{
    m_sizePopup->RemoveAllItems();
    if (m_sizeFolder.empty()) return;
    const auto listing = VFileManager::DirectoryContentsAtPath(m_sizeFolder.c_str(), "size", true, true, true, true);
    if (!listing) return;
    for (const auto& entry : *listing)
        m_sizePopup->AddItem(entry->filename.GetLastPathComponent().CopyWithPathExtensionDeleted());
}

std::string CInstallSizePanel::ChosenSizeFilePath() const
{
    return AppendComponent(m_sizeFolder, m_sizePopup->GetTitleOfSelectedItem().StdString()) + ".size";
}

void CInstallSizePanel::ReadSizeFile()
{
    std::ifstream file;
    VFileManager::OpenUTF8_ifstream(file, SString(ChosenSizeFilePath().c_str()), std::ios::in);
    if (!file.is_open()) return;
    std::string first, second;
    std::getline(file, first);
    std::getline(file, second);
    m_requiredSize = std::atof(first.c_str());
    m_secondSize = std::atof(second.c_str());
    UpdateSizeLabel();
}

bool CInstallSizePanel::WillShow()
{
    CInstallLocationPanel::WillShow();
    ReadSizeFile();
    return true;
}

bool CInstallSizePanel::CanGoNext()
{
    if (!m_sizeVariableName.empty() && m_parser)
        if (CInstallerVariable* variable = m_parser->FindVariable(SString(m_sizeVariableName.c_str())))
            variable->SetValue(SString(ChosenSizeFilePath().c_str()));
    return CMultiInstallLocationPanel::CanGoNext();
}
