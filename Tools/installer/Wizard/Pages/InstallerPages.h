#pragma once
// The page kinds the factory makes: where the product goes, which optional
// parts it installs, the progress with its slides, a document, the licence
// agreement, a picture, the outcome and an empty last page. Each builds its
// controls in its constructor, then reads its options; the wizard places the
// page later and every control follows the page's edges. Main thread only.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlImageView.h"
#include "CtrlLabel.h"
#include "CtrlListBox.h"
#include "CtrlPopupButton.h"
#include "CtrlProgressBar.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "IInstallerUIPanel.h"
#include "VImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CInstallScriptParser;
class CInstallerSection;
class CInstallerVariable;

// A page with a stage title and the script parser (not owned: the program
// keeps it for the whole run), and the small layout helpers the pages share.
class CInstallerStagePage : public IInstallerUIPanel
{
public:
    bool WillShow() override { return true; }
    bool Shown() override { return true; }
    bool CanGoNext() override { return true; }
    VFoundation::SString GetStageTitle() override { return VFoundation::SString(m_stageTitle); }
    // Lines of text one wheel notch moves a page's text list by.
    static constexpr int kWheelLines = 3;

    // One edge of a child: its mode and value as the toolkit's resize modes
    // read them.
    struct Edge
    {
        VCtrl::Ctrl::AxisResizeMode mode;
        float value;
    };
    // Left or top at v; right or bottom at the page's far edge minus v.
    static Edge Near(float v) { return {VCtrl::Ctrl::FixedNear, v}; }
    // Left or top at the page's far edge minus v.
    static Edge FromFar(float v) { return {VCtrl::Ctrl::FixedFar, v}; }
    // Right or bottom: a fixed width or height.
    static Edge Extent(float v) { return {VCtrl::Ctrl::FixedFar, v}; }

protected:
    CInstallerStagePage(VFoundation::VClass* cls, std::string stageTitle, CInstallScriptParser* parser)
        : IInstallerUIPanel(cls), m_stageTitle(std::move(stageTitle)), m_parser(parser)
    {
    }

    // Makes the child this page's, with its style, and gives it its edges.
    void Place(VCtrl::Ctrl& child, const VFoundation::VObjectRef<VCtrl::CtrlStyle>& style, Edge left, Edge top, Edge right, Edge bottom,
               int id = 0);
    // A label of that style and text at those edges.
    VFoundation::VObjectRef<VCtrl::CtrlLabel> AddLabel(const VFoundation::VObjectRef<VCtrl::CtrlStyle>& style,
                                                       const std::string& text, Edge left,
                                                       Edge top, Edge right, Edge bottom);
    // A text list as the pages show files and descriptions: no highlight, no
    // selection by mouse, 15-pixel lines wrapped at its width, text offset 5,
    // bars 12 thick in the scroll-bar style.
    static void ConfigureTextList(VCtrl::CtrlListBox& box);
    // Bars 12 thick in the scroll-bar style.
    static void StyleScrollBars(VCtrl::CtrlScrollContainer& container);
    // A toggling check box drawn by the toolkit's check-box look.
    static VFoundation::VObjectRef<VCtrl::CtrlButton> NewCheckBox();

    std::string m_stageTitle;
    CInstallScriptParser* m_parser;
};

// The folder to install into: a path box, a folder dialog, the free-space
// line and the checks on Next; the chosen path goes into a script variable.
class CInstallLocationPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CInstallLocationPanel)
    // Throws VException when the options name no variable the script defines.
    explicit CInstallLocationPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                                   CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
    ~CInstallLocationPanel() override;

    // Shows the variable's value again (typed text lives on only through Next).
    bool WillShow() override;
    bool CanGoNext() override;
    virtual void ParseOptions(const VFoundation::SString& options);

    // Free bytes of the file system at a path; false when none can be read.
    // The disk's own answer unless a test puts another in its place (empty
    // restores it).
    using FreeSpaceQuery = std::function<bool(const std::string& path, uint64_t& freeBytes)>;
    static void SetFreeSpaceQuery(FreeSpaceQuery query);

    // The path's nearest existing folder: its last component cut off while
    // it names no folder; the walk stops at "/", at an empty path or at a
    // text without separator.
    static std::string NearestExistingFolder(const std::string& path);
    // "%dMB" up to 1024 MB, "%0.02fGB" above.
    static std::string SizeText(double megabytes);
    // Free megabytes at the path's nearest existing folder (0 when unreadable).
    static double AvailableMegabytes(const std::string& path);

    // Normalises the path box's text and refreshes the size line.
    void ApplyPath();
    void UpdateSizeLabel();
    // The folder dialog; the path box takes the folder chosen.
    void OnBrowse();
    // The path box was edited.
    void OnPathEntered();

    VCtrl::CtrlButton* GetBrowseButton() const { return m_browseButton.get(); }
    VCtrl::CtrlTextBox* GetPathBox() const { return m_pathBox.get(); }
    VCtrl::CtrlLabel* GetHeadingLabel() const { return m_headingLabel.get(); }
    VCtrl::CtrlLabel* GetSizeLabel() const { return m_sizeLabel.get(); }
    const std::string& GetCurrentPath() const { return m_currentPath; }
    const std::string& GetFolderName() const { return m_folderName; }
    double GetRequiredSize() const { return m_requiredSize; }
    CInstallerVariable* GetTargetVariable() const { return m_targetVariable.get(); }

    static constexpr const char kDialogMessage[] = "Please choose the installation location";

protected:
    // The checks of Next up to storing the path; false after an alert.
    bool CheckLocation();
    // Creates the missing folder (0755) and gives the new levels to the
    // installing user.
    bool CreateInstallFolder(const std::string& path);
    static std::string NoSpaceText(double size, double available);

    VFoundation::VObjectRef<VCtrl::CtrlButton> m_browseButton;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_pathBox;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_headingLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_sizeLabel;
    std::string m_folderName;
    VFoundation::VObjectRef<CInstallerVariable> m_targetVariable;
    double m_requiredSize = -1.0;
    std::string m_noSpaceMessage;
    std::string m_currentPath;
};

// Adds a second size the user may go past after a Yes/No question.
class CMultiInstallLocationPanel : public CInstallLocationPanel
{
public:
    V_DECLARE_CLASS(CMultiInstallLocationPanel)
    explicit CMultiInstallLocationPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                                        CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);

    bool CanGoNext() override;
    void ParseOptions(const VFoundation::SString& options) override;
    double GetSecondSize() const { return m_secondSize; }

protected:
    double m_secondSize = 0.0;
    std::string m_secondSizeMessage;
};

// Adds a choice among size files, each holding the two sizes of one variant.
class CInstallSizePanel : public CMultiInstallLocationPanel
{
public:
    V_DECLARE_CLASS(CInstallSizePanel)
    explicit CInstallSizePanel(const VFoundation::SString& options = VFoundation::SString(" "),
                               CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);

    bool WillShow() override;
    bool CanGoNext() override;
    void ParseOptions(const VFoundation::SString& options) override;

    // One entry per "size" file or folder of the size folder, sorted.
    void FillSizeList();
    // The chosen file's first line is the required size, its second the
    // second size; a file that does not open changes nothing.
    void ReadSizeFile();
    // The size folder, the chosen title, ".size".
    std::string ChosenSizeFilePath() const;

    VCtrl::CtrlPopupButton* GetSizePopup() const { return m_sizePopup.get(); }
    VCtrl::CtrlLabel* GetSizeChoiceLabel() const { return m_sizeChoiceLabel.get(); }

private:
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_sizePopup;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_sizeChoiceLabel;
    std::string m_sizeFolder;
    std::string m_sizeVariableName;
};

// A row with a check box per optional section of the main install, the
// section's description under the pointer and the total size of what runs.
class CInstallSectionPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CInstallSectionPanel)
    // Throws std::runtime_error without a parser.
    explicit CInstallSectionPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                                  CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
    ~CInstallSectionPanel() override;

    // Writes the default line into the description box.
    bool Shown() override;
    void SetRect(int x, int y, int width, int height) override;
    using Ctrl::SetRect;

    // Exactly one row per optional section, showing its chosen flag.
    void BuildRows();
    void OnSectionToggled(size_t row);
    // Chooses name's section and unchooses every other one of the group, then
    // rebuilds the rows.
    void ApplyExclusiveChoice(const VFoundation::SString& name);
    void UpdateSizeLabel();
    // Out of range: the default line.
    void ShowDescription(int row);

    VCtrl::CtrlTableView* GetTable() const { return m_table.get(); }
    VCtrl::CtrlLabel* GetSizeLabel() const { return m_sizeLabel.get(); }
    VCtrl::CtrlLabel* GetHeadingLabel() const { return m_headingLabel.get(); }
    VCtrl::CtrlListBox* GetDescriptionBox() const { return m_descriptionBox.get(); }
    size_t GetRowCount() const { return m_optionalSections.size(); }
    // The check box and the name cell of a row (null out of range).
    VCtrl::CtrlButton* GetCheckBox(size_t row) const;
    VCtrl::CtrlCell* GetNameCell(size_t row) const;

    static constexpr const char kDefaultDescription[] =
        "Move over a component name to see a description of it displayed here";

private:
    bool IsExclusive(const VFoundation::SString& name) const;

    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_table;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_checkColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_nameColumn;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_headingLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_sizeLabel;
    VFoundation::VObjectRef<VCtrl::CtrlListBox> m_descriptionBox;
    std::vector<VFoundation::VObjectRef<CInstallerSection>> m_optionalSections;
};

// The slides of a folder over the progress bar the wizard fills.
class CInstallProcessPanel : public CInstallerStagePage, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CInstallProcessPanel)
    explicit CInstallProcessPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                                  CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
    ~CInstallProcessPanel() override;

    // Starts the slide show the first time the page is shown.
    bool Shown() override;
    // Every tick of the toolkit's timer once shown.
    void ATC_Tick() override;
    void LoadSlides(const std::string& folder);
    // The install's progress, 0 to 1.
    void SetProgress(float fraction);

    VCtrl::CtrlImageView* GetSlideView() const { return m_slideView.get(); }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar.get(); }
    const std::vector<VFoundation::VObjectRef<VCtrl::VImage>>& GetSlides() const { return m_slides; }
    int GetSlideIndex() const { return m_slideIndex; }
    int GetSlideInterval() const { return m_slideInterval; }

private:
    VFoundation::VObjectRef<VCtrl::CtrlImageView> m_slideView;
    std::vector<VFoundation::VObjectRef<VCtrl::VImage>> m_slides;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_progressBar;
    int m_slideIndex = 0;
    int m_slideInterval = 1000;
    int m_tickStep = 25;
    // The first change always waits 40 ticks, whatever the interval.
    int m_countdown = 1000;
};

// A text file under up to three lines of heading and footer.
class CDocumentViewPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CDocumentViewPanel)
    // Throws VException for options without any token.
    explicit CDocumentViewPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                                CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);

    void ParseOptions(const VFoundation::SString& options);
    VCtrl::CtrlLabel* GetTitleLabel() const { return m_titleLabel.get(); }
    VCtrl::CtrlLabel* GetSubtitleLabel() const { return m_subtitleLabel.get(); }
    VCtrl::CtrlLabel* GetFooterLabel() const { return m_footerLabel.get(); }
    VCtrl::CtrlListBox* GetTextBox() const { return m_textBox.get(); }

private:
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_titleLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_subtitleLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_footerLabel;
    VFoundation::VObjectRef<VCtrl::CtrlListBox> m_textBox;
};

// The licence text; Next waits for the agreement box.
class CLicenceViewPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CLicenceViewPanel)
    explicit CLicenceViewPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                               CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);

    bool CanGoNext() override;
    void ParseOptions(const VFoundation::SString& options);
    VCtrl::CtrlLabel* GetHeadingLabel() const { return m_headingLabel.get(); }
    VCtrl::CtrlLabel* GetAgreementLabel() const { return m_agreementLabel.get(); }
    VCtrl::CtrlListBox* GetTextBox() const { return m_textBox.get(); }
    VCtrl::CtrlButton* GetAgreementBox() const { return m_agreementBox.get(); }

    static constexpr const char kMustAgreeText[] =
        "To continue the installation you must agree to the terms and conditions detailed on the license page\n\n"
        "Please click the check box to agree then click the 'next' button again to continue";

private:
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_headingLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_agreementLabel;
    VFoundation::VObjectRef<VCtrl::CtrlListBox> m_textBox;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_agreementBox;
};

// One picture over the whole page.
class CImageViewPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CImageViewPanel)
    explicit CImageViewPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                             CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
    VCtrl::CtrlImageView* GetImageView() const { return m_imageView.get(); }

private:
    VFoundation::VObjectRef<VCtrl::CtrlImageView> m_imageView;
};

// How the install ended: the message, a restart note, a large tick.
class CCompletionViewPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CCompletionViewPanel)
    explicit CCompletionViewPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                                  CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);

    // 0 success, 1 success needing a restart, 2 aborted or failed, 3 the same
    // needing a restart.
    void SetResult(int outcome);

    VCtrl::CtrlLabel* GetMessageLabel() const { return m_messageLabel.get(); }
    VCtrl::CtrlLabel* GetRebootLabel() const { return m_rebootLabel.get(); }
    VCtrl::CtrlButton* GetTick() const { return m_tick.get(); }
    const std::string& GetMessageText() const { return m_messageText; }

    static constexpr const char kFailedText[] = "Installation was either aborted or failed...";

private:
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_messageLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_rebootLabel;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_tick;
    std::string m_messageText = "The installation has completed successfully";
};

// An empty last page; it takes neither options nor parser.
class CExitPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CExitPanel)
    explicit CExitPanel(VFoundation::VClass* cls = nullptr);
};
