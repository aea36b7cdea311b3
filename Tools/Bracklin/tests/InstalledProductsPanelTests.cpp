// The installed-products page and the multiple-versions dialog over an
// off-screen root, on products scanned from real bundles.
#include "CtrlCellHost.h"
#include "CtrlStyle.h"
#include "FileDialog.h"
#include "InstalledProductsPanel.h"
#include "MultipleVersionsDialog.h"
#include "PanelsFixture.h"
#include "PlatformProcess.h"
#include "SkinLint.h"
#include "VColour.h"
#include "VKeyCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace BracklinTest;

std::string Text(const VFoundation::VObjectRef<VCtrl::CtrlCell>& cell)
{
    return cell ? cell->GetText().StdString() : std::string("<no cell>");
}

class ProductsPage : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        m_page = InstalledProductsPanel::NewTyped();
        m_page->SetRect(0, 0, 900, 500);
        m_root->AddChild(m_page.get());
    }
    void TearDown() override
    {
        m_page = nullptr;
        PanelTest::TearDown();
    }
    // An ordinary product, one whose files disagree and one without files.
    void ThreeProducts()
    {
        m_page->SetSoftware({Product("Alpha", {"3.0.0.0", "3.0.0.0"}), Product("Bravo", {"2.0", "2.1"}),
                             Product("Charlie", {})});
        m_page->UpdateTables();
    }
    std::vector<std::string> Column(VCtrl::CtrlTableColumn* column) const
    {
        std::vector<std::string> texts;
        for (unsigned row = 0; column && column->GetCellAt(row); ++row) texts.push_back(Text(column->GetCellAt(row)));
        return texts;
    }

    VFoundation::VObjectRef<InstalledProductsPanel> m_page;
};

TEST_F(ProductsPage, RowsShowTheVersionMultipleInPurpleOrADash)
{
    ThreeProducts();
    EXPECT_EQ(Column(m_page->GetNameColumn()), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(Column(m_page->GetVersionColumn()), (std::vector<std::string>{"3.0.0.0", "Multiple", "-"}));
    const auto multiple = m_page->GetVersionColumn()->GetCellAt(1);
    ASSERT_TRUE(dynamic_cast<VCtrl::CtrlCellWithTextAndButton*>(multiple.get()));
    EXPECT_EQ(VCtrl::CtrlStyle::GetColour(multiple.get(), VCtrl::CtrlStyle::colText, VCtrl::SColour()),
              VCtrl::SColour(VCtrl::VColour::Purple()));
    EXPECT_FALSE(dynamic_cast<VCtrl::CtrlCellWithTextAndButton*>(m_page->GetVersionColumn()->GetCellAt(0).get()));
    EXPECT_EQ(m_page->GetNameColumn()->Width(), 285);
    EXPECT_EQ(m_page->GetVersionColumn()->Width(), 85);
}

TEST_F(ProductsPage, ASecondRebuildReplacesTheRowsAndAddsNoColumn)
{
    ThreeProducts();
    m_page->UpdateTables();
    EXPECT_EQ(Column(m_page->GetNameColumn()), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    EXPECT_FALSE(m_page->GetTable()->GetColumnAt(2));
    // The rows stand one under the other after the one layout.
    EXPECT_EQ(m_page->GetNameColumn()->GetCellAt(2)->GetRect().y, 2 * InstalledProductsPanel::kRowHeight);
}

TEST_F(ProductsPage, AnEmptyListShowsTheTwoColumnTitlesAndNoRows)
{
    m_page->UpdateTables();
    ASSERT_TRUE(m_page->GetNameColumn());
    EXPECT_EQ(m_page->GetNameColumn()->GetTitle().StdString(), "Name");
    EXPECT_EQ(m_page->GetVersionColumn()->GetTitle().StdString(), "Version");
    EXPECT_FALSE(m_page->GetNameColumn()->GetCellAt(0));
}

TEST_F(ProductsPage, UpdateSoftwareTakesACopyOfTheApplicationsList)
{
    Bracklin::GetBracklin()->GetLocalSystem()->SetSoftware({Product("Delta", {"1.0.0.0"})});
    m_page->UpdateSoftware();
    Bracklin::GetBracklin()->GetLocalSystem()->SetSoftware({});
    m_page->UpdateTables();
    EXPECT_EQ(Column(m_page->GetNameColumn()), (std::vector<std::string>{"Delta"}));
}

TEST_F(ProductsPage, TheMultipleButtonAsksTheRunningWindowAndNothingWithoutOne)
{
    ThreeProducts();
    const auto multiple = m_page->GetVersionColumn()->GetCellAt(1);
    m_drive->ClickOn(*multiple); // no window: nothing happens
    RecordingWindow window;
    BracklinWindow::ms_appWindow = &window;
    m_drive->ClickOn(*multiple);
    EXPECT_EQ(window.shown, 1);
    m_drive->ClickOn(*m_page->GetVersionColumn()->GetCellAt(0));
    EXPECT_EQ(window.shown, 1);
}

TEST_F(ProductsPage, GetSelectionReportsEverySelectedRow)
{
    ThreeProducts();
    EXPECT_TRUE(m_page->GetSelection().empty());
    m_drive->ClickOn(*m_page->GetNameColumn()->GetCellAt(0));
    m_drive->Hold(VCtrl::kModifierCommand).ClickOn(*m_page->GetNameColumn()->GetCellAt(2));
    m_drive->Hold(0);
    EXPECT_EQ(m_page->GetSelection(), (std::vector<int>{0, 2}));
    // A rebuilt list starts unselected: the old rows named other products.
    m_page->UpdateTables();
    EXPECT_TRUE(m_page->GetSelection().empty());
}

// How far the cell's brightest pixel stands from the row's fill at the
// cell's left edge, in luminance (0..255).
int TextContrast(const VCtrl::VImage& picture, const VCtrl::Ctrl& cell)
{
    const auto luma = [](uint32_t argb) {
        return (299 * int((argb >> 16) & 0xff) + 587 * int((argb >> 8) & 0xff) + 114 * int(argb & 0xff)) / 1000;
    };
    const VCtrl::TRect<int> r = cell.AbsoluteRect();
    const int fill = luma(picture.GetPixel(unsigned(r.x + 2), unsigned(r.y + r.height / 2)));
    int most = 0;
    for (int y = r.y + 2; y < r.y + r.height - 2; ++y)
        for (int x = r.x + 2; x < r.x + r.width - 2; ++x)
            most = std::max(most, std::abs(luma(picture.GetPixel(unsigned(x), unsigned(y))) - fill));
    return most;
}

TEST_F(ProductsPage, VersionTextStandsOutFromItsRowAsTheNameDoes)
{
    m_page->SetSoftware({Product("Alpha", {"3.0.0.0"}), Product("Charlie", {}), Product("Delta", {"1.2.0.0"})});
    m_page->UpdateTables();
    auto picture = Picture(*m_page);
    // Plain and alternate rows, and a dash.
    for (unsigned row = 0; row < 3; ++row)
    {
        const int name = TextContrast(*picture, *m_page->GetNameColumn()->GetCellAt(row));
        const int version = TextContrast(*picture, *m_page->GetVersionColumn()->GetCellAt(row));
        EXPECT_GT(name, 100) << row;
        EXPECT_GT(version, name * 3 / 4) << row;
    }
}

TEST_F(ProductsPage, GoldenPage)
{
    ThreeProducts();
    m_drive->ClickOn(*m_page->GetNameColumn()->GetCellAt(0));
    Ticks(1);
    auto picture = Picture(*m_page);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "installed-products-page.png"));
}

// The dialog shown over the root, with an opener that records its arguments.
class VersionsDialog : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        m_record = m_bundles + "/opened";
        const std::string script = m_bundles + "/opener.sh";
        WriteAll(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + m_record + ".part\"\nmv \"" + m_record +
                             ".part\" \"" + m_record + "\"\n");
        fs::permissions(script, fs::perms::owner_all);
        VFoundation::Platform::SetOpenerProgram(script);
        m_dialog = MultipleVersionsDialog::NewTyped();
        m_dialog->SetRootPanel(VFoundation::VObjectRef<VCtrl::Ctrl>(m_root.get()));
    }
    void TearDown() override
    {
        VFoundation::Platform::SetOpenerProgram(std::string());
        m_dialog->SetRootPanel(nullptr);
        m_dialog = nullptr;
        PanelTest::TearDown();
    }
    // Two mismatched products with two files each around an ordinary one.
    std::vector<MultipleVersionsDialog::ConflictingVersion> FourRows()
    {
        return MultipleVersionsDialog::RowsFor({Product("Echo", {"1.0", "1.1"}), Product("Fox", {"2.0.0.0"}),
                                                Product("Golf", {"3.0", std::nullopt})});
    }
    std::string Opened(double seconds = 3.0)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!fs::exists(m_record) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadAll(m_record);
    }
    VCtrl::CtrlButton* ShowButton(unsigned row) const
    {
        auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(m_dialog->GetColumn(3)->GetCellAt(row).get());
        return host ? dynamic_cast<VCtrl::CtrlButton*>(host->GetHostedControl()) : nullptr;
    }
    VFoundation::VString ToolTip(unsigned column, unsigned row)
    {
        VFoundation::VString text;
        VCtrl::TRect<int> rect;
        m_dialog->GetToolTipText(
            VCtrl::CToolTipProviderRequest(m_dialog->GetColumn(column)->GetCellAt(row), {1, 1}, 0, 0), text, rect);
        return text;
    }

    VFoundation::VObjectRef<MultipleVersionsDialog> m_dialog;
    std::string m_record;
};

TEST_F(VersionsDialog, MismatchedProductsGiveOneRowPerProgramFileInListOrder)
{
    auto rows = FourRows();
    m_dialog->SetConflictingVersions(rows);
    EXPECT_TRUE(rows.empty());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Echo", "1.0.0.0"}, {"Echo", "1.1.0.0"}, {"Golf", "3.0.0.0"}, {"Golf", "-1.-1.-1.-1"}};
    for (unsigned row = 0; row < 4; ++row)
    {
        EXPECT_EQ(Text(m_dialog->GetColumn(0)->GetCellAt(row)), expected[row].first) << row;
        EXPECT_EQ(Text(m_dialog->GetColumn(1)->GetCellAt(row)), expected[row].second) << row;
        EXPECT_EQ(Text(m_dialog->GetColumn(2)->GetCellAt(row)), m_dialog->GetRows()[row].path.StdString()) << row;
        ASSERT_TRUE(ShowButton(row)) << row;
        EXPECT_EQ(ShowButton(row)->GetRect(), VCtrl::TRect<int>(2, 2, 46, 20));
    }
    EXPECT_FALSE(m_dialog->GetColumn(0)->GetCellAt(4));
    EXPECT_EQ(m_dialog->GetColumn(2)->GetTitle().StdString(), "Path");
}

TEST_F(VersionsDialog, ASecondListShowsOnlyItsRows)
{
    auto rows = FourRows();
    m_dialog->SetConflictingVersions(rows);
    std::vector<MultipleVersionsDialog::ConflictingVersion> second = {{"Hotel", "4.0.0.0", "/opt/Hotel"}};
    m_dialog->SetConflictingVersions(second);
    EXPECT_EQ(Text(m_dialog->GetColumn(0)->GetCellAt(0)), "Hotel");
    for (int column = 0; column < 4; ++column) EXPECT_FALSE(m_dialog->GetColumn(column)->GetCellAt(1)) << column;
    EXPECT_FALSE(m_dialog->GetTable()->GetColumnAt(4));
}

TEST_F(VersionsDialog, ShowRevealsThePathThroughTheOpener)
{
    auto rows = FourRows();
    const std::string path = rows[1].path.StdString();
    m_dialog->SetConflictingVersions(rows);
    m_dialog->ShowDialog();
    Ticks(20);
    m_drive->ClickOn(*ShowButton(1));
    // The opener gets the file's folder, as one argument.
    EXPECT_EQ(Opened(), fs::path(path).parent_path().string() + "\n");
}

TEST_F(VersionsDialog, OnlyATextWiderThanItsCellHasATooltip)
{
    std::vector<MultipleVersionsDialog::ConflictingVersion> rows = {
        {"India", "1.0.0.0", "/opt/short"},
        {"Juliet", "1.0.0.1", SString(("/opt/" + std::string(120, 'x') + "/Juliet.vst").c_str())}};
    m_dialog->SetConflictingVersions(rows);
    EXPECT_TRUE(ToolTip(2, 0).IsEmpty());
    EXPECT_EQ(ToolTip(2, 1).StdString(), m_dialog->GetRows()[1].path.StdString());
    EXPECT_TRUE(ToolTip(0, 1).IsEmpty());
}

TEST_F(VersionsDialog, TheConfirmButtonIsHiddenWhileTheDialogSlidesIn)
{
    auto rows = FourRows();
    m_dialog->SetConflictingVersions(rows);
    VCtrl::CtrlButton* confirm = m_dialog->GetConfirmButton();
    ASSERT_TRUE(confirm);
    m_dialog->ShowDialog();
    Ticks(2);
    EXPECT_FALSE(confirm->IsVisible());
    EXPECT_FALSE(confirm->IsEnabled());
    Ticks(20);
    EXPECT_TRUE(confirm->IsVisible());
    EXPECT_TRUE(confirm->IsEnabled());
    RecordingListener listener;
    m_dialog->SetListener(&listener, VCtrl::CtrlEvent::GetDefaultEventList());
    m_drive->ClickOn(*confirm);
    Ticks(20);
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(VersionsDialog, TheAdviceNamesTheInstallersPlugInFolders)
{
    EXPECT_EQ(m_dialog->GetInstructionLabel2()->StringValue().StdString(),
              "We recommend copying your plugin from /usr/local/lib/lxvst or /usr/local/lib/Vendrasil/Components "
              "to your custom location.");
}

TEST_F(VersionsDialog, GoldenDialog)
{
    std::vector<MultipleVersionsDialog::ConflictingVersion> rows = {
        {"Torva2", "2.0.1.0", "/usr/local/lib/lxvst/Torva2.so"},
        {"Torva2", "2.0.0.4", "/home/kim/.lxvst/Torva2.so"},
        {"Flinder2", "1.2.0.0", "/usr/local/lib/lxvst/Flinder2.so"},
        {"Flinder2", "-1.-1.-1.-1", "/opt/Vendrasil/Plug-ins/An older copy kept by hand/Flinder2.so"}};
    m_dialog->SetConflictingVersions(rows);
    m_dialog->ShowDialog();
    Ticks(20);
    auto picture = Picture(*m_dialog);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "multiple-versions-dialog.png"));
}

TEST(PanelSkins, EveryConnectedControlExistsWithItsClass)
{
    VCtrl::InitializeLibrary();
    const SkinLint::Entry entries[] = {
        {"Tools/Bracklin/Resources/InstalledProductsPanel.skin", {{"TableView", "CtrlTableView"}}},
        {"Tools/Bracklin/Resources/MultipleVersionsDialog.skin",
         {{"Title", "CtrlLabel"},
          {"InstructionLabel", "CtrlLabel"},
          {"Divider", "CtrlPanel"},
          {"InstructionLabel2", "CtrlLabel"},
          {"TableView", "CtrlTableView"},
          {"ConfirmButton", "CtrlButton"}}},
        {"Tools/Bracklin/Resources/Footer.skin",
         {{"StatusLabel", "CtrlLabel"},
          {"UserLabel", "CtrlLabel"},
          {"DiskSpacePanel", "CtrlPanel"},
          {"DiskSpaceLabel", "CtrlLabel"},
          {"DiskNameLabel", "CtrlLabel"},
          {"DiskSpaceBar", "CtrlProgressBar"},
          {"DLProgressPanel", "CtrlPanel"},
          {"DLProgressLabel", "CtrlLabel"},
          {"DLProgressBar", "CtrlProgressBar"}}},
        {"Tools/Bracklin/Resources/Toolbar.skin",
         {{"CheckForUpdatesButton", "CtrlButton"},
          {"PageGroup", "CtrlButtonGroup"},
          {"LicenseButton", "CtrlButton"},
          {"DownloadButton", "CtrlButton"}}},
    };
    for (const SkinLint::Entry& entry : entries)
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    VCtrl::UninitializeLibrary();
}

} // namespace
