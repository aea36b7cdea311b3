// The browser's file list on the real controller: what it lists and in which
// order, what clicks, double-clicks and keys ask of the allocation manager,
// the load and preview marks, the rows as drawn, and drags out and in.

#include "BrowserPageBench.h"
#include "AllocationManager.h"
#include "MessageType.h"
#include "CursorUtilities.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "ScriptedDialogs.h"
#include "TestTiming.h"
#include "Styles.h"
#include "VFileManager.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;
using Call = RecordingAllocationManager::Call;

// Keeps just the last part of a path, so "/k/Hat 2.wav" gives "Hat 2.wav". Expectations can then
// be written without the folder the files happen to lie in.
std::string Base(const std::string& path)
{
    return fs::path(path).filename().string();
}

// Builds an entry in memory without touching the disk, so the path need not exist. With the
// defaults it describes a file of zero bytes.
VObjectRef<VFileInfo> Entry(const std::string& path, bool folder = false, uint64_t bytes = 0)
{
    auto info = VFoundation::MakeRef<VFileInfo>();
    info->filename = SString(path.c_str());
    info->isDirectory = folder;
    info->lengthInBytes = bytes;
    return info;
}

// --- the comparison alone

TEST(BrowserFileListOrder, NameComparisonIsAStrictWeakOrderOverOddNames)
{
    // Digits, letter case, extensions and folders mixed as real folders mix them.
    std::mt19937 random(225);
    // The lists overlap on purpose: the same stem in three letter cases, bare numbers, an empty
    // stem and one extension in two cases yield many names that are nearly or wholly equal, which
    // is where an order breaks first. The fixed seed repeats the same draws from run to run, so a
    // failure can be repeated.
    const char* const stems[] = {"Hat", "hat", "HAT", "Kick", "kick 0", "Snare", "a", "", "10", "9", "Z"};
    const char* const extensions[] = {"", ".wav", ".WAV", ".aif", ".torvakit", ".wav.bak"};
    const char* const folders[] = {"/k", "/k/Sub", "/K", "/k 2"};
    std::vector<VObjectRef<VFileInfo>> entries;
    for (int i = 0; i < 400; ++i)
    {
        std::string name = stems[random() % std::size(stems)];
        // Half the names get a space and a number from 0 to 129, and a quarter get one more digit
        // straight after. "Hat" may thus become "Hat 12" and then "Hat 127", or just "Hat7".
        if (random() % 2) name.append(" ").append(std::to_string(random() % 130));
        if (random() % 4 == 0) name += std::to_string(random() % 10);
        const bool folder = random() % 6 == 0;
        // About one entry in six is a folder, and a folder gets no extension.
        entries.push_back(Entry(std::string(folders[random() % std::size(folders)]) + "/" + name +
                                    (folder ? "" : extensions[random() % std::size(extensions)]),
                                folder, random() % 5000));
    }
    // The empty path and the null reference take part like the others, so the comparison has to
    // give both a consistent place instead of reading through them.
    entries.push_back(Entry(""));
    entries.push_back(VObjectRef<VFileInfo>());
    for (int column : {0, 1, 2})
        for (int direction : {1, 2})
        {
            // CompareEntries sees columns 0 and 2 here, as 1 is mapped to 2, and gets null as its
            // last argument, so no controller is needed. It answers whether a comes strictly
            // before b.
            const auto less = [&](const VObjectRef<VFileInfo>& a, const VObjectRef<VFileInfo>& b) {
                return BrowserFileList::CompareEntries(a.get(), b.get(), column == 1 ? 2 : column, direction,
                                                       nullptr);
            };
            // No entry may come before itself. The message tests the reference first because one
            // of the entries is null.
            for (const auto& a : entries) ASSERT_FALSE(less(a, a)) << (a ? a->filename.StdString() : "null");
            // Transitivity of the order and of incomparability on sampled triples.
            for (int t = 0; t < 20000; ++t)
            {
                // All triples of the 402 entries would be about 65 million, so 20000 are drawn for
                // each column and direction. The same entry may be drawn twice in a triple, which
                // the rules below must survive too.
                const auto& a = entries[random() % entries.size()];
                const auto& b = entries[random() % entries.size()];
                const auto& c = entries[random() % entries.size()];
                if (less(a, b) && less(b, c)) { ASSERT_TRUE(less(a, c)); }
                if (less(a, b)) { ASSERT_FALSE(less(b, a)); }
                // Two entries are equal for the order when neither comes before the other. That
                // has to carry over from a to c by way of b, or a sort could place equal entries
                // differently depending on the order they came in.
                const bool abEqual = !less(a, b) && !less(b, a);
                const bool bcEqual = !less(b, c) && !less(c, b);
                if (abEqual && bcEqual) { ASSERT_TRUE(!less(a, c) && !less(c, a)); }
            }
            // std::sort relies on it; out of range reads show under ASan.
            std::vector<VObjectRef<VFileInfo>> many;
            // Ten copies make 4020 elements with at least ten equal ones of each. Runs this long
            // take std::sort past its small-range case, where an order that is not strict and weak
            // can lead it to read beyond the ends.
            for (int copy = 0; copy < 10; ++copy) many.insert(many.end(), entries.begin(), entries.end());
            std::shuffle(many.begin(), many.end(), random);
            std::sort(many.begin(), many.end(), less);
            EXPECT_TRUE(std::is_sorted(many.begin(), many.end(), less));
        }
}

// Column 0 is the name and column 2 the size; direction 2 puts low values first and direction 1
// high ones. The sort is stable, so entries the comparison calls equal would keep the order of the
// list below.
TEST(BrowserFileListOrder, ListedOrdersOfTheNameAndSizeColumns)
{
    const auto sorted = [](std::vector<VObjectRef<VFileInfo>> entries, int column, int direction) {
        std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            return BrowserFileList::CompareEntries(a.get(), b.get(), column, direction, nullptr);
        });
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(Base(e->filename.StdString()));
        return names;
    };
    const std::vector<VObjectRef<VFileInfo>> entries = {
        Entry("/k/Hat 12.wav", false, 30), Entry("/k/hat 9.wav", false, 10), Entry("/k/Hat 2.wav", false, 20),
        Entry("/k/Loops", true),           Entry("/k/Hat 2.aif", false, 5),   Entry("/k/Drums", true)};
    // Digits compare as numbers and letter case does not separate the names: 2, 9, 12, with "hat
    // 9" between two names in "Hat". Where the stems are equal the extension decides, so "Hat
    // 2.aif" precedes "Hat 2.wav".
    EXPECT_EQ(sorted(entries, 0, 2), (std::vector<std::string>{"Drums", "Loops", "Hat 2.aif", "Hat 2.wav",
                                                               "hat 9.wav", "Hat 12.wav"}));
    // Turning the direction round reverses the folders among themselves and the files among
    // themselves, but the folders stay in front.
    EXPECT_EQ(sorted(entries, 0, 1), (std::vector<std::string>{"Loops", "Drums", "Hat 12.wav", "hat 9.wav",
                                                               "Hat 2.wav", "Hat 2.aif"}));
    // Folders first in both directions, then by size.
    EXPECT_EQ(sorted(entries, 2, 2)[2], "Hat 2.aif");
    // Index 2 is the first row after the two folders. Upwards that is the 5-byte "Hat 2.aif",
    // downwards the 30-byte "Hat 12.wav".
    EXPECT_EQ(sorted(entries, 2, 1)[2], "Hat 12.wav");
    // Sorted by size, either folder may lead; the check only asks that the first row is a folder.
    EXPECT_EQ(sorted(entries, 2, 1)[0].substr(0, 1) == "L" || sorted(entries, 2, 1)[0] == "Drums", true);
}

// The unit changes above 1024, not at it: 1024 stays in bytes, while 1025 / 1024 = 1.001 shows as
// "1.00KB". At 10241 / 1024 = 10.001 one decimal is dropped, giving "10.0KB". A folder shows
// dashes whatever length its entry carries, here 4096.
TEST(BrowserFileListOrder, SizeTextsAroundTheUnitSteps)
{
    EXPECT_EQ(BrowserFileList::SizeText(*Entry("/k/Sub", true, 4096)).StdString(), "--");
    EXPECT_EQ(BrowserFileList::SizeText(*Entry("/k/a.wav", false, 1024)).StdString(), "1024B");
    EXPECT_EQ(BrowserFileList::SizeText(*Entry("/k/a.wav", false, 1025)).StdString(), "1.00KB");
    EXPECT_EQ(BrowserFileList::SizeText(*Entry("/k/a.wav", false, 10241)).StdString(), "10.0KB");
}

// --- the list on the bench

class BrowserFileListBench : public BrowserPageBench
{
protected:
    // The tree is made after the bench is up and goes after the bench is down, so the list and
    // controller are not left with a folder whose owner has already been destroyed.
    void SetUp() override
    {
        BrowserPageBench::SetUp();
        m_tree = std::make_unique<BrowserTestTree>("file-list");
    }
    void TearDown() override
    {
        BrowserPageBench::TearDown();
        m_tree.reset();
    }
    // Hands back the recorded calls and empties the record, so the next Take holds just what
    // happened in between. Tests also call it and drop the result, to forget calls made by a
    // preparing step.
    std::vector<Call> Take()
    {
        std::vector<Call> calls = m_allocations.calls;
        m_allocations.calls.clear();
        return calls;
    }
    // Held by pointer so that TearDown can choose the moment it is destroyed, after the bench
    // rather than with the fixture's other members.
    std::unique_ptr<BrowserTestTree> m_tree;
};

TEST_F(BrowserFileListBench, ListsSupportedEntriesInEachColumnsOrderAndRebuildsOnColumnChanges)
{
    m_tree->Wav("Hats/Hat 12.wav", 400);
    m_tree->Wav("Hats/Hat 9.wav", 100);
    m_tree->Wav("Hats/hat 2.wav", 200);
    m_tree->Text("Hats/notes.txt", "not listed");
    m_tree->Folder("Hats/Open");
    Show(m_tree->At("Hats"));
    // Three sounds and the folder; the text file is left out. The folder leads, and the names
    // follow by number and without regard to case, shown without their extension.
    ASSERT_EQ(RowPaths().size(), 4u);
    EXPECT_EQ(List().GetItemAt(0)->GetName().StdString(), "Open");
    EXPECT_EQ(List().GetItemAt(1)->GetName().StdString(), "hat 2");
    EXPECT_EQ(List().GetItemAt(2)->GetName().StdString(), "Hat 9");
    EXPECT_EQ(List().GetItemAt(3)->GetName().StdString(), "Hat 12");
    EXPECT_EQ(List().GetSortDirection(), 2);
    EXPECT_EQ(List().GetDefaultSortDirection(List().GetNameColumn()), VCtrl::ITableSortDelegate::kSortDown);
    EXPECT_FALSE(List().GetTypeColumn());

    // Direction 1 reverses the files, while the folder keeps row 0.
    List().SortBy(BrowserFileList::kNameColumn, 1);
    EXPECT_EQ(List().GetItemAt(0)->GetName().StdString(), "Open");
    EXPECT_EQ(List().GetItemAt(1)->GetName().StdString(), "Hat 12");

    // Columns come back from the controller's refresh; the direction stays.
    List().ToggleColumn(BrowserFileList::kSizeColumn);
    List().ToggleColumn(BrowserFileList::kTypeColumn);
    ASSERT_TRUE(List().GetSizeColumn());
    ASSERT_TRUE(List().GetTypeColumn());
    // Showing columns rebuilds them, so the sort column has to be the name column that exists now,
    // not one from before the change. The rows must still be in the reversed order chosen above.
    EXPECT_EQ(List().GetSortColumn(), List().GetNameColumn());
    EXPECT_EQ(List().GetItemAt(1)->GetName().StdString(), "Hat 12");
    EXPECT_EQ(CellText(List().GetSizeColumn(), 0), "--");
    // The size is read back from the disk, so the expectation does not depend on how many bytes
    // Wav writes for an argument of 400. The name "x" will do because the text depends on the
    // length and the folder flag.
    const auto bytes = fs::file_size(m_tree->At("Hats/Hat 12.wav"));
    EXPECT_EQ(CellText(List().GetSizeColumn(), 1), BrowserFileList::SizeText(*Entry("x", false, bytes)).StdString());
    EXPECT_EQ(CellText(List().GetTypeColumn(), 1),
              m_controller->GetFileTypeDescription(*List().GetItemAt(1)->GetEntry()).StdString());

    // Sorting writes every cell of every row again.
    List().SortBy(BrowserFileList::kSizeColumn, 2);
    // By size the smallest sound moves to row 1, where "Hat 12" stood before. Its size cell must
    // now show the new row's length; a sort that moved the rows but kept the old texts would fail
    // here.
    EXPECT_EQ(List().GetItemAt(1)->GetName().StdString(), "Hat 9");
    EXPECT_EQ(CellText(List().GetSizeColumn(), 1),
              BrowserFileList::SizeText(*List().GetItemAt(1)->GetEntry()).StdString());

    // The settings outlive the list.
    m_list->GetParent()->RemoveChild(m_list.get());
    // The list has been taken off its parent first, so the page no longer refers to it when this
    // reference goes. Show then has to provide a new list, which starts with the columns the old
    // one had.
    m_list.reset();
    Show(m_tree->At("Hats"));
    EXPECT_TRUE(List().IsColumnShown(BrowserFileList::kTypeColumn));
    EXPECT_TRUE(List().IsColumnShown(BrowserFileList::kSizeColumn));
    // As the settings outlive the list, both columns are switched off again; otherwise a later
    // test that expects them hidden could start with them shown.
    List().ToggleColumn(BrowserFileList::kSizeColumn);
    List().ToggleColumn(BrowserFileList::kTypeColumn);
    EXPECT_FALSE(List().GetTypeColumn());
}

TEST_F(BrowserFileListBench, TheHeaderMenuReadsBackAndActs)
{
    m_tree->Wav("M/B.wav", 400);
    m_tree->Wav("M/A.wav", 100);
    m_tree->Text("M/A.torvakit", "<not a kit/>");
    Show(m_tree->At("M"));
    // Opens the header menu at the first row and returns it. The menu is opened anew for each
    // choice below, so the ticks and enabled entries belong to the current state. Used inline, the
    // returned reference lives until the end of the statement, long enough for Choose to use a
    // submenu's item.
    const auto open = [&] {
        List().ShowHeaderMenu(CentreOfRow(0), List().GetTableView()->GetTableHeader());
        return OpenMenu();
    };
    VObjectRef<VCtrl::CtrlOptionMenu> menu = open();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"View", "Sort by", "Columns"}));
    VCtrl::CtrlOptionMenu* view = SubmenuNamed(*menu, "View");
    ASSERT_TRUE(view);
    // The first entry is the audio switch and the sixteenth, at index 15, is "View all". The
    // positions matter, as the choices below go by index.
    ASSERT_EQ(view->Count(), 16u);
    EXPECT_EQ(Title(*view->GetItem(0)), m_controller->DisplayTypeToString(IBrowserDelegate::kViewAudio).StdString());
    EXPECT_EQ(Title(*view->GetItem(15)), "View all");
    const std::vector<MenuRow> sorting = Rows(*SubmenuNamed(*menu, "Sort by"));
    ASSERT_EQ(sorting.size(), 6u);
    EXPECT_EQ(sorting[0], (MenuRow{"Sort by Name", true, true, false, false}));
    // The type column is hidden at this point, so sorting by it is not on offer.
    EXPECT_EQ(sorting[1], (MenuRow{"Sort by Type", false, false, false, false}));
    EXPECT_EQ(sorting[4], (MenuRow{"Sort ascending", true, true, false, false}));
    EXPECT_EQ(sorting[5], (MenuRow{"Sort descending", true, false, false, false}));

    // View: the audio switch goes off through the controller; the files go.
    const size_t before = List().GetNumberOfRows();
    // The count only has to fall here, and "View all" has to bring it back exactly, so the check
    // holds without fixing how many kinds of file each switch covers.
    Choose(view->GetItem(0));
    EXPECT_LT(List().GetNumberOfRows(), before);
    Choose(SubmenuNamed(*open(), "View")->GetItem(15)); // View all
    EXPECT_EQ(List().GetNumberOfRows(), before);

    // Sorting: "Sort descending" turns the names round.
    const std::string first = RowPaths().front();
    // There is no folder in this tree, so the front row is a file and has to change when the
    // direction turns. Going back to ascending must restore the same first path.
    Choose(ItemNamed(*SubmenuNamed(*open(), "Sort by"), "Sort descending"));
    EXPECT_EQ(List().GetSortDirection(), 1);
    EXPECT_NE(RowPaths().front(), first);
    Choose(ItemNamed(*SubmenuNamed(*open(), "Sort by"), "Sort ascending"));
    EXPECT_EQ(RowPaths().front(), first);

    // Columns: Size shown rebuilds the list with it, and sorting by it is offered.
    Choose(ItemNamed(*SubmenuNamed(*open(), "Columns"), "Size"));
    ASSERT_TRUE(List().GetSizeColumn());
    // Index 2 is the entry for sorting by size. It is enabled while the size column is shown,
    // which is why the menu is opened again after the column was switched on.
    EXPECT_TRUE(Rows(*SubmenuNamed(*open(), "Sort by"))[2].enabled);
    Choose(ItemNamed(*SubmenuNamed(*open(), "Columns"), "Size"));
    EXPECT_FALSE(List().GetSizeColumn());
}

TEST_F(BrowserFileListBench, ClicksDoubleClicksAndKeysAskTheController)
{
    const std::string kick = m_tree->Wav("Kit/Kick.wav", 100);
    const std::string snare = m_tree->Wav("Kit/Snare.wav", 100);
    const std::string folder = m_tree->Folder("Kit/More");
    const std::vector<std::string> own = m_tree->InstrumentFiles(*m_torva, "Kit/Own");
    // From here the controller's requests go into the recorder, where Take reads them, and nothing
    // is loaded. It is put in place before Show so that the listing and the clicks already work
    // with it.
    UseRecorder();
    m_allocations.previewPlayback = true;
    Show(m_tree->At("Kit"));
    const std::vector<std::string> rows = RowPaths();
    ASSERT_GE(rows.size(), 4u);
    // Finds a path in the rows as they were read above, so the answer holds only while the same
    // folder is listed. A path that is not there gives rows.size(), hence the check on kickRow
    // before it is clicked.
    const auto rowOf = [&](const std::string& path) {
        return static_cast<unsigned>(std::find(rows.begin(), rows.end(), path) - rows.begin());
    };
    const unsigned kickRow = rowOf(kick);
    ASSERT_LT(kickRow, rows.size());

    // A single click on a file hands it over, unloaded: a preview.
    Drive().Click(CentreOfRow(kickRow));
    std::vector<Call> calls = Take();
    // Exactly one call, so a click must not both preview and load.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], RecordingAllocationManager::Preview(kick));
    EXPECT_TRUE(List().GetTableView()->IsRowSelected(kickRow));

    // A folder is never clicked through; its double click enters it.
    Drive().Click(CentreOfRow(rowOf(folder)));
    EXPECT_TRUE(Take().empty());
    Drive().DoubleClick(CentreOfRow(rowOf(folder)));
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), folder);
    // The double click has moved the list into the folder. The row numbers belong to "Kit", so it
    // is shown again before they are used.
    Show(m_tree->At("Kit"));

    // Double click on a file loads it unless auto-allocate loaded it already.
    m_allocations.autoAllocate = false;
    // A double click contains a single click, which may already have left a call of its own. For
    // that reason the last call is checked and not the number of calls.
    Drive().DoubleClick(CentreOfRow(rowOf(snare)));
    calls = Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().path, snare);
    m_allocations.autoAllocate = true;
    // With auto-allocate on, the first of the two clicks has already handed the file over, so the
    // second must add nothing and the count stays at one.
    Drive().DoubleClick(CentreOfRow(rowOf(snare)));
    calls = Take();
    EXPECT_EQ(calls.size(), 1u) << "only the single click's hand-over";

    // Keys: next and previous wrap; nothing while disabled.
    m_allocations.autoAllocate = false;
    // Starting with nothing selected, next takes row 0; previous then wraps to the last row, and
    // next wraps back to 0. Auto-allocate is off during the walk, and the calls it leaves are
    // dropped below.
    List().GetTableView()->ClearRowSelection();
    List().SelectNextFile();
    EXPECT_TRUE(List().GetTableView()->IsRowSelected(0));
    List().SelectPreviousFile();
    EXPECT_TRUE(List().GetTableView()->IsRowSelected(List().GetNumberOfRows() - 1));
    List().SelectNextFile();
    EXPECT_TRUE(List().GetTableView()->IsRowSelected(0));
    Take();
    List().GetTableView()->ClearRowSelection();
    // With nothing selected, previous starts at the last row, the mirror of next starting at the
    // first.
    List().SelectPreviousFile();
    EXPECT_TRUE(List().GetTableView()->IsRowSelected(List().GetNumberOfRows() - 1));
    List().SetEnabled(false);
    // An enabled list would wrap from the last row to row 0 here, so finding the last row still
    // selected shows that the key was ignored.
    List().SelectNextFile();
    EXPECT_TRUE(List().GetTableView()->IsRowSelected(List().GetNumberOfRows() - 1));
    List().SetEnabled(true);
    // Enter on a file with auto-allocate off loads it.
    Take();
    // The row is selected through the table and not by a click, so the load asked for below cannot
    // come from the mouse.
    List().GetTableView()->ClearRowSelection();
    List().GetTableView()->AddRowToSelection(kickRow);
    List().EnterSelectedFileFolder();
    calls = Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().path, kick);
    // Two selected rows never preview.
    List().GetTableView()->ToggleRowSelection(rowOf(snare));
    List().NotifyDelegateOfSelection(false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(BrowserFileListBench, LoadProgressMovesOneBarAndPreviewMarksStopOnPress)
{
    const std::string a = m_tree->Wav("P/A.wav", 100);
    const std::string b = m_tree->Wav("P/B.wav", 100);
    UseRecorder();
    Show(m_tree->At("P"));
    ASSERT_EQ(List().GetNumberOfRows(), 2u);
    // Progress is matched to a row by the full path. Values between 0 and 1 make that row the
    // loading one.
    List().UpdateFileLoadProgress(SString(a.c_str()), 0.5f);
    ASSERT_EQ(List().GetLoadingRow(), List().GetItemAt(0));
    EXPECT_FLOAT_EQ(List().GetItemAt(0)->GetLoadingPercentage(), 0.5f);
    // Progress for another file moves the bar: B becomes the loading row and A's share goes back
    // to 0, so two rows never show a bar together.
    List().UpdateFileLoadProgress(SString(b.c_str()), 0.25f);
    EXPECT_EQ(List().GetLoadingRow(), List().GetItemAt(1));
    EXPECT_FLOAT_EQ(List().GetItemAt(0)->GetLoadingPercentage(), 0.0f);
    // 1.5 lies above a full load and marks its end: no row is loading afterwards. It is used with
    // this meaning for failed loads too, as the broken file further down shows.
    List().UpdateFileLoadProgress(SString(b.c_str()), 1.5f);
    EXPECT_EQ(List().GetLoadingRow(), nullptr);
    // A path that is in no row, such as that of a file in another folder, must not mark anything.
    List().UpdateFileLoadProgress(SString("/nowhere.wav"), 0.5f);
    EXPECT_EQ(List().GetLoadingRow(), nullptr);

    List().PreviewStarted(SString(b.c_str()));
    ASSERT_EQ(List().GetPreviewingRow(), List().GetItemAt(1));
    EXPECT_TRUE(List().GetItemAt(1)->IsPreviewing());
    // Both records are emptied so that what is checked below comes from the press alone.
    m_allocations.calls.clear();
    m_recorder.seen.clear();
    Drive().Press(CentreOfRow(1));
    Drive().Release(CentreOfRow(1));
    // Lets posted messages reach the recorder before they are counted. The press on a previewing
    // row must post one stop request, without selecting the row or asking for another preview.
    Settle();
    EXPECT_TRUE(m_allocations.calls.empty());
    EXPECT_FALSE(List().GetTableView()->IsRowSelected(1));
    EXPECT_EQ(m_recorder.Of(MessageType::e_stopPreview).size(), 1u);
    // The press merely asks for the stop. Here the answer is given by hand, and it is this notice
    // that has to clear the mark.
    List().PreviewStopped();
    EXPECT_FALSE(List().GetItemAt(1)->IsPreviewing());
}

// What reaches HandleDragAndDrop: recorded by a controller that loads nothing.
class DropRecorder : public BrowserController
{
public:
    // One request as it reached the controller: the bare file name and the three numbers passed
    // with it.
    struct Drop
    {
        std::string name;
        int engine, pad, layer;
        // Comparing member by member lets whole lists of drops be compared with the expected ones
        // in a single check.
        bool operator==(const Drop&) const = default;
    };
    // Does not pass the request on to the base class, which is why nothing is loaded. The name is
    // cut to its last part so that the cases can be written without the tree's folder.
    void HandleDragAndDrop(const VFileInfo& item, int engine, int index, int layerCode) override
    {
        drops.push_back({Base(item.filename.StdString()), engine, index, layerCode});
    }
    std::vector<Drop> drops;
};

TEST_F(BrowserFileListBench, DragEndedDispatchesByTheDropValues)
{
    using Drop = DropRecorder::Drop;
    m_tree->Wav("D/A.wav", 10);
    m_tree->Wav("D/B.wav", 10);
    m_tree->Wav("D/C.wav", 10);
    const std::vector<std::string> own = m_tree->InstrumentFiles(*m_torva, "D/Own");
    const std::string pattern = own[2];
    // The list gets a plain pointer, while this reference keeps the recorder alive for the test.
    // The list still exists when the reference goes, so the real controller has to be put back
    // before the test ends.
    const VObjectRef<DropRecorder> recorder = VFoundation::MakeRef<DropRecorder>();
    List().SetBrowserDelegate(recorder.get());
    // Plays the end of one drag without a mouse: it builds the dragged list, lets the target write
    // its drop values into it and calls DragEnded directly. The record is emptied just before that
    // call, so what it returns belongs to this drag.
    const auto drag = [&](std::vector<std::string> paths, const TestDropTarget& target) {
        auto items = VFoundation::MakeRef<BrowserDragList::Items>();
        for (const std::string& p : paths) items->AddObject(Entry(p));
        VObjectRef<BrowserDragList> list = BrowserDragList::NewTyped();
        list->SetList(items);
        target.Fill(*list);
        recorder->drops.clear();
        List().DragEnded(list.get());
        return recorder->drops;
    };
    const std::vector<std::string> three = {m_tree->At("D/A.wav"), m_tree->At("D/B.wav"), m_tree->At("D/C.wav")};
    struct Case
    {
        const char* what;
        std::vector<std::string> paths;
        TestDropTarget target;
        std::vector<Drop> expected;
    };
    // Each case gives the dragged paths, the target and the expected calls as name, engine, pad
    // and layer. A spread over pads counts the pad up, so three sounds from pad 4 go to 4, 5 and
    // 6. A spread over layers counts the layer up, so from 2 they go to 2, 3 and 4. Without a
    // spread just the first file is passed on, with its layer code 10 kept for audio or a pattern,
    // but a mixed selection turns code 9 into 0.
    const std::vector<Case> cases = {
        {"no pad: the first alone at 0, 0", three, TestDropTarget::Nowhere(1), {{"A.wav", 1, 0, 0}}},
        {"a pattern onto a slot", {pattern}, TestDropTarget::PatternSlot(0, 5), {{Base(pattern), 0, 5, 0}}},
        {"a pattern with a layer code keeps it", {pattern}, TestDropTarget::Pad(0, 3, 10), {{Base(pattern), 0, 3, 10}}},
        {"not all audio: layer 0", {three[0], pattern}, TestDropTarget::Pad(2, 4, 9), {{"A.wav", 2, 4, 0}}},
        {"audio, no spread: one call with the code", three, TestDropTarget::Pad(0, 7, 10), {{"A.wav", 0, 7, 10}}},
        {"spread over pads", three, TestDropTarget::PadSpread(1, 4),
         {{"A.wav", 1, 4, 0}, {"B.wav", 1, 5, 0}, {"C.wav", 1, 6, 0}}},
        {"spread over layers", three, TestDropTarget::LayersSpread(1, 4, 0),
         {{"A.wav", 1, 4, 0}, {"B.wav", 1, 4, 1}, {"C.wav", 1, 4, 2}}},
        {"spread over layers from 2", three, TestDropTarget::LayersSpread(0, 0, 2),
         {{"A.wav", 0, 0, 2}, {"B.wav", 0, 0, 3}, {"C.wav", 0, 0, 4}}},
        {"nothing dragged", {}, TestDropTarget::Pad(0, 1, 9), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(drag(c.paths, c.target), c.expected) << c.what;
    // Ending a drag always clears the press and the drag first.
    EXPECT_FALSE(List().IsDragging());
    // The last case left the record empty, so an entry here could only come from the null list,
    // which must pass without a request.
    List().DragEnded(nullptr);
    EXPECT_TRUE(recorder->drops.empty());
    // Done before the recorder's reference goes out of scope. The checks above are EXPECTs, which
    // carry on after a failure, so this line is still reached when a case does not match.
    List().SetBrowserDelegate(m_controller.get());
}

TEST_F(BrowserFileListBench, ADragStartsPastFivePixelsAndOnlyFoldersWhileDropsAreRefused)
{
    m_tree->Wav("G/A.wav", 10);
    m_tree->Folder("G/Sub");
    UseRecorder();
    Show(m_tree->At("G"));
    ASSERT_EQ(List().GetNumberOfRows(), 2u);
    // Folders sort first, so the file is row 1 and the folder row 0.
    const VCtrl::TPoint<int> file = CentreOfRow(1);
    const VCtrl::TPoint<int> folder = CentreOfRow(0);
    // Five pixels on either axis are still a click, six start a drag, and the sign does not
    // matter. Each case presses anew because the distance is measured from the press.
    for (const auto& [dx, dy, starts] : {std::tuple{5, 0, false}, {0, 5, false}, {6, 0, true}, {0, -6, true}})
    {
        Drive().Press(file);
        Drive().Move(VCtrl::TPoint<int>(file.x + dx, file.y + dy));
        EXPECT_EQ(List().IsDragging(), starts) << dx << ", " << dy;
        Drive().Release(VCtrl::TPoint<int>(file.x + dx, file.y + dy));
        // Ends what the case may have begun, so the next one starts from a list that is not
        // dragging.
        List().DragAborted(nullptr);
    }
    // Auto-allocate on: drops are not permitted, so a file does not drag, a folder does.
    m_allocations.autoAllocate = true;
    // The rest of the test rests on drops being refused, so it stops here if they are not.
    ASSERT_FALSE(m_controller->IsDragAndDropPermitted());
    Drive().Press(file);
    // Ten pixels are well past the limit found above, so if no drag starts here, the refused drop
    // is the reason.
    Drive().Move(VCtrl::TPoint<int>(file.x + 10, file.y));
    EXPECT_FALSE(List().IsDragging());
    Drive().Release(VCtrl::TPoint<int>(file.x + 10, file.y));
    Drive().Press(folder);
    Drive().Move(VCtrl::TPoint<int>(folder.x + 10, folder.y));
    EXPECT_TRUE(List().IsDragging());
    Drive().Release(VCtrl::TPoint<int>(folder.x + 10, folder.y));
    List().DragAborted(nullptr);
    // A folder and a file together: not all folders, so nothing drags.
    Drive().Press(folder);
    // The press has selected the folder, and this adds the file while the button is still down.
    // The same movement that dragged the lone folder must now start nothing.
    List().GetTableView()->ToggleRowSelection(1);
    ASSERT_TRUE(List().GetTableView()->IsRowSelected(0) && List().GetTableView()->IsRowSelected(1));
    Drive().Move(VCtrl::TPoint<int>(folder.x + 10, folder.y));
    EXPECT_FALSE(List().IsDragging());
    Drive().Release(VCtrl::TPoint<int>(folder.x + 10, folder.y));
}

TEST_F(BrowserFileListBench, DroppedFilesShowTheirFolderAndFoldersOpen)
{
    const std::string file = m_tree->Wav("In/Deep/Kick.wav", 10);
    const std::string folder = m_tree->Folder("In/Other");
    Show(m_tree->At("In"));
    // What the drag mapper hands over for a file from the host's file browser.
    VObjectRef<VFoundation::VObject> dropped = List().CreateObjectFromFile(&List(), VFoundation::VString(file.c_str()));
    // A null source means the object comes from outside the list. The next two checks show the
    // limits: the list refuses its own drags, and it refuses a plain file entry that did not come
    // from CreateObjectFromFile.
    ASSERT_TRUE(List().CanAcceptDraggedObject(nullptr, dropped.get()));
    EXPECT_FALSE(List().CanAcceptDraggedObject(&List(), dropped.get()));
    EXPECT_FALSE(List().CanAcceptDraggedObject(nullptr, Entry(file).get()));
    // The drop is answered with false even though it takes effect: a file shows the folder that
    // holds it, here "In/Deep".
    EXPECT_FALSE(List().OnDroppedObject({0, 0}, 0, dropped.get(), nullptr));
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), m_tree->At("In/Deep"));
    // A dropped folder is opened itself, not the folder above it.
    dropped = List().CreateObjectFromFile(&List(), VFoundation::VString(folder.c_str()));
    List().OnDroppedObject({0, 0}, 0, dropped.get(), nullptr);
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), folder);
    // The same through the root's drag mapper, as the X layer hands files in.
    Show(m_tree->At("In"));
    // The list was put back to "In" first, so the new path can only come from this drop. The
    // second drop starts from "In/Deep" and has to move on to the folder.
    DropFiles(CentreOfRow(0), {file});
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), m_tree->At("In/Deep"));
    DropFiles(CentreOfRow(0), {folder});
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), folder);
}

TEST_F(BrowserFileListBench, BadFilesAreListedUnopenedAndABrokenOneEndsInAnAlertAndAClearedBar)
{
    const std::vector<std::string> bad = m_tree->BadFiles("Bad");
    Show(m_tree->At("Bad"));
    std::vector<std::string> rows = RowPaths();
    for (const std::string& path : bad)
    {
        // The bad files may include types the browser does not support. Those are free to be
        // missing, while the supported ones must have a row although their content cannot be read.
        if (m_controller->IsFileTypeSupported(*Entry(path)))
        {
            EXPECT_NE(std::find(rows.begin(), rows.end(), path), rows.end()) << path;
        }
    }
    // A broken sound clicked with auto-allocate on: the real allocation
    // manager tries it, alerts, and its progress notices (fed to the list as
    // the pane feeds them) end with the bar cleared.
    const auto found = std::find_if(bad.begin(), bad.end(), [](const std::string& p) { return Base(p) == "Truncated.wav"; });
    ASSERT_NE(found, bad.end());
    const std::string broken = *found;
    const unsigned row = static_cast<unsigned>(std::find(rows.begin(), rows.end(), broken) - rows.begin());
    ASSERT_LT(row, rows.size());
    // Stands in for the pane: it passes load progress on to the list and remembers each notice, so
    // the loop below can tell when the load has ended.
    struct ProgressFeeder : VMessaging::IMessageHandler
    {
        explicit ProgressFeeder(BrowserFileList& list) : list(list) {}
        void HandleMessage(VMessaging::Message* message) override
        {
            if (!message || message->GetMessageType() != MessageType::e_notifyFileLoadProgress) return;
            // The first value should be the path as a string object. Its kind is checked before it
            // is read as an object and the cast covers other objects; a notice whose path has
            // already been taken out gives null and is skipped.
            const VFoundation::VValue& first = message->GetMessageValue(0);
            const auto* text = first.GetValueType() == VFoundation::SValue::kValueObject
                                   ? dynamic_cast<const VFoundation::VString*>(first.ValueAsObject())
                                   : nullptr;
            if (!text) return;
            const float progress = static_cast<float>(message->GetMessageValue(1).ValueAsDouble());
            // The list is updated before the notice is remembered, so once Ended answers true the
            // list has already seen the final value.
            list.UpdateFileLoadProgress(SString(text->CString()), progress);
            seen.emplace_back(text->StdString(), progress);
        }
        bool Ended(const std::string& path) const
        {
            // The pair has to match exactly. Comparing floats for equality works here because 1.5
            // has an exact binary form and survives the narrowing from double.
            return std::find(seen.begin(), seen.end(), std::pair<std::string, float>(path, 1.5f)) != seen.end();
        }
        BrowserFileList& list;
        std::vector<std::pair<std::string, float>> seen;
    } feeder(List());
    const VFoundation::VClass* notices = VMessaging::TMessage<6, 3>::TheClass(); // the class progress is posted in
    // Ahead of the editor's own browser page, which takes the path out of
    // each notice it handles.
    m_port->RegisterHandler(notices, &feeder, m_port->EditorHandlers());
    // Registering puts the feeder last, and the rotation brings that last element to the front
    // while the others keep their order: page, other, feeder becomes feeder, page, other.
    if (auto* handlers = m_port->EditorHandlers().Find(notices))
        std::rotate(handlers->begin(), handlers->end() - 1, handlers->end());
    // In place before the click, so that the alert of the failing load is recorded and can be read
    // below.
    VCtrl::ScriptedDialogs dialogs;
    AllocationManager& manager = *m_torva->GetAllocationManager();
    // With auto-allocate on and previews off, the single click below leads to a real load and not
    // to a preview.
    manager.SetAutoAllocateState(true);
    manager.SetPreviewPlaybackState(false);
    StartAudio();
    List().UpdateFileLoadProgress(SString(broken.c_str()), 0.5f); // as if an earlier load had begun
    // Without a bar on this row beforehand, finding none at the end would prove nothing.
    ASSERT_EQ(List().GetLoadingRow(), List().GetItemAt(row));
    // The tree's bad files fill more than the list shows.
    List().GetTableView()->ScrollTo(0, List().GetItemAt(row)->Y());
    Drive().Click(CentreOfRow(row));
    ASSERT_TRUE(List().GetTableView()->IsRowSelected(row));
    // A limit, not a fixed wait: the loop leaves as soon as the end is seen. The scale gives
    // slower sanitizer builds more time, and the steady clock is not moved by changes to the
    // system time.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(5.0 * TorvaTest::kSanitizerTimeScale);
    while (!feeder.Ended(broken) && std::chrono::steady_clock::now() < until)
    {
        // The test's own thread has to do the work of the user interface: the tick moves the
        // manager on, Settle delivers what was posted, and the short sleep leaves time to the
        // loading thread.
        manager.ATC_Tick(); // the hub's timer on the user-interface thread
        Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The feeder is a local object, so it leaves the handler list before the ASSERT below, which
    // returns from the test on failure and would leave a pointer to it behind. The cast gives
    // std::erase the pointer type the list holds.
    if (auto* handlers = m_port->EditorHandlers().Find(notices))
        std::erase(*handlers, static_cast<VMessaging::IMessageHandler*>(&feeder));
    ASSERT_TRUE(feeder.Ended(broken)) << "the load of the broken file ends";
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("Truncated.wav"), std::string::npos) << alerts[0].text;
    EXPECT_EQ(List().GetLoadingRow(), nullptr);
    auto context = std::make_unique<VCtrl::TestSupport::RecordingGraphicsContext>();
    // Drawing into a recording context shows what reaches the screen and not just the list's own
    // state: the bar is the solid rectangle, and there must be none.
    List().GetItemAt(row)->Draw(*context);
    EXPECT_TRUE(VCtrl::TestSupport::CallsNamed(*context, "DrawRectSolid").empty()) << "no bar is left";

    // An unreadable folder (a file named as a folder here, root reads everything) gives an empty list.
    List().DisplayFileInfo(BrowserFileList::Entries());
    EXPECT_EQ(List().GetNumberOfRows(), 0u);
    // Neither key has a row to act on. Both calls have to return quietly from an empty list, which
    // is all that is asked of them here.
    List().SelectNextFile();
    List().EnterSelectedFileFolder();
}

// --- rows as drawn

TEST_F(BrowserFileListBench, RowsDrawTheirBarStarPackIconAndGreyWhenGone)
{
    const std::string gone = m_tree->Wav("R/Gone.wav", 10);
    m_tree->Wav("R/A very long name that cannot fit in the row at all, not even close.wav", 10);
    m_tree->Text("R/Torva.noslice", "");
    m_tree->Pack("R/Pack", "Tag", 16);
    UseRecorder();
    Show(m_tree->At("R"));
    std::vector<std::string> rows = RowPaths();
    ASSERT_GE(rows.size(), 3u);
    BrowserFileListItem* pack = List().GetItemAt(0);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->GetName().StdString(), "Pack");
    // The pack is a folder and therefore takes row 0, ahead of the files.
    EXPECT_TRUE(pack->HasPackIcon());
    const unsigned goneRow =
        static_cast<unsigned>(std::find(rows.begin(), rows.end(), gone) - rows.begin());
    BrowserFileListItem* item = List().GetItemAt(goneRow);
    ASSERT_TRUE(item);
    // Each call draws one row into a fresh context, so the recorded calls belong to that row and
    // that state alone.
    const auto draw = [](BrowserFileListItem& cell) {
        auto context = std::make_unique<VCtrl::TestSupport::RecordingGraphicsContext>();
        cell.Draw(*context);
        return context;
    };
    item->SetLoadingPercentage(0.5f);
    auto context = draw(*item);
    auto bars = VCtrl::TestSupport::CallsNamed(*context, "DrawRectSolid");
    ASSERT_EQ(bars.size(), 1u);
    // The bar is two pixels high on the row's lower edge, inset by two at each side, and its width
    // follows the share loaded. A row 200 wide at 0.5 gives (200 - 4) / 2 = 98.
    EXPECT_EQ(bars[0].args, (std::vector<float>{2.0f, static_cast<float>(item->Height() - 2),
                                                static_cast<float>((item->Width() - 4) / 2), 2.0f}));
    // The folder holds the no-slice marker: the star.
    EXPECT_EQ(VCtrl::TestSupport::CallsNamed(*context, "DrawPolyLineSolid").size(), 1u);
    // Both ends draw no bar: 0 for a load that has not begun and 1.5 for one that is over.
    for (float ended : {0.0f, 1.5f})
    {
        item->SetLoadingPercentage(ended);
        EXPECT_TRUE(VCtrl::TestSupport::CallsNamed(*draw(*item), "DrawRectSolid").empty()) << ended;
    }
    // A press on a file removed outside greys it; the folder row never is.
    fs::remove(gone);
    // The row does not follow the disk by itself, so right after the removal it still counts as
    // present. The press makes it look again.
    EXPECT_TRUE(item->FileExists());
    Drive().Click(CentreOfRow(goneRow));
    EXPECT_FALSE(item->FileExists());
    Drive().Click(CentreOfRow(0));
    EXPECT_TRUE(pack->FileExists());
}

// --- the drag cursor

// The alpha of a premultiplied ARGB32 pixel of the picture.
int AlphaAt(const VCtrl::VImage& image, int x, int y)
{
    // Outside the picture the answer is -1, which no pixel can have, so a direct comparison with 0
    // or 255 fails there. Inside, the top byte is the alpha: 0x80404040 gives 128.
    if (x < 0 || y < 0 || x >= static_cast<int>(image.GetWidth()) || y >= static_cast<int>(image.GetHeight()))
        return -1;
    return static_cast<int>(image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) >> 24);
}

TEST_F(BrowserFileListBench, ADragCarriesAPictureOfTheSelectedNamesWithTheArrowAtThePointer)
{
    for (const char* name : {"A.wav", "B.wav", "C.wav", "D.wav", "E.wav"}) m_tree->Wav(std::string("C/") + name, 10);
    UseRecorder();
    Show(m_tree->At("C"));
    ASSERT_EQ(List().GetNumberOfRows(), 5u);
    BrowserFileListItem& pressed = *List().GetItemAt(2);
    const VCtrl::TPoint<int> at = CentreOfRow(2);
    Drive().Press(at);
    // Rows 1, 2 and 4 picked up: from the top of row 1 to the bottom of row 4.
    List().GetTableView()->ToggleRowSelection(1);
    List().GetTableView()->ToggleRowSelection(4);
    // Eight pixels to the right start the drag, and the three downwards move the hot spot off the
    // centre of the row, so a picture placed by the row's centre alone would be noticed.
    Drive().Move(VCtrl::TPoint<int>(at.x + 8, at.y + 3));
    ASSERT_TRUE(List().IsDragging());
    const VObjectRef<VCtrl::VImage> image = List().GetDragCursorImage();
    ASSERT_TRUE(image);
    // The picture covers the whole span between the outermost selected rows, including row 3,
    // which is not selected. With rows 20 high starting at 0, the top is 20 and the height 80 + 20
    // - 20 = 80.
    const int top = List().GetItemAt(1)->Y();
    const int height = List().GetItemAt(4)->Y() + List().GetItemAt(4)->Height() - top;
    // The hot spot is the pointer's place within the picture, so the picture's top is taken off.
    // With the same rows, y is 40 + 10 + 3 - 20 = 33.
    const VCtrl::TPoint<int> hot = List().GetDragCursorHotSpot();
    EXPECT_EQ(hot.x, pressed.Width() / 2 + 8);
    EXPECT_EQ(hot.y, pressed.Y() + pressed.Height() / 2 + 3 - top);
    EXPECT_EQ(static_cast<int>(image->GetWidth()), List().GetNameColumn()->Width());
    EXPECT_EQ(static_cast<int>(image->GetHeight()), height) << "the arrow fits below the pointer";
    // The cursor must carry the same hot spot as the picture, or the picture would jump away from
    // the pointer.
    VCtrl::VMouseCursor* cursor = List().GetDragCursor(&List(), nullptr);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->GetHotspotX(), hot.x);
    EXPECT_EQ(cursor->GetHotspotY(), hot.y);
    // The names under the arrow at the cursor opacity; the arrow itself whole.
    int strongest = 0;
    // Looks for the strongest pixel in a strip across the names, since the edges of letters are
    // fainter than their middle. The upper bound below allows one step more than the rounded-up
    // opacity, for rounding while blending.
    for (int y = 0; y < height; ++y)
        for (int x = 30; x < 80; ++x) strongest = std::max(strongest, AlphaAt(*image, x, y));
    EXPECT_GT(strongest, 100) << "the names are drawn";
    EXPECT_LE(strongest, static_cast<int>(std::ceil(255 * CursorUtilities::kCursorBackgroundAlpha)) + 1);
    EXPECT_EQ(AlphaAt(*image, hot.x + 2, hot.y + 6), 255) << "inside the arrow";
    // Row 3 is not picked up: its band stays clear left of the arrow.
    const int row3 = List().GetItemAt(3)->Y() - top;
    int inGap = 0;
    for (int x = 0; x < hot.x - 2; ++x) inGap = std::max(inGap, AlphaAt(*image, x, row3 + 12));
    EXPECT_EQ(inGap, 0);

    // Near the right edge the picture grows by the arrow's room.
    VCtrl::TPoint<int> nearEdge;
    // The arrow fitted into the first picture, so that one kept the column's width. Here the
    // pointer is two pixels from the right edge and the picture has to be 10 wider, or the arrow
    // would be cut off.
    const VObjectRef<VCtrl::VImage> wider =
        List().MakeDragCursorImage(&pressed, VCtrl::TPoint<int>(pressed.Width() - 2, 24), 1.0f, &nearEdge);
    ASSERT_TRUE(wider);
    EXPECT_EQ(static_cast<int>(wider->GetWidth()), List().GetNameColumn()->Width() + 10);
    Drive().Release(VCtrl::TPoint<int>(at.x + 8, at.y + 3));

    // An abort gives the pointer back its arrow.
    VCtrl::VMouse::SetCursor(cursor);
    // The drag cursor was set by hand just before, so the arrow found afterwards can only come
    // from the abort.
    List().DragAborted(nullptr);
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    EXPECT_FALSE(List().IsDragging());
    // Nothing selected: no picture.
    List().GetTableView()->ClearRowSelection();
    // An empty selection gives an empty reference. The null in place of a hot spot must be
    // accepted as well.
    EXPECT_FALSE(List().MakeDragCursorImage(&pressed, VCtrl::TPoint<int>(4, 4), 1.0f, nullptr));
}

// --- goldens

class BrowserFileListPictures : public BrowserFileListBench
{
protected:
    // A kit folder as a musician browses it: two folders (a pack, one
    // forbidding slicing), a kit, sounds, one loading at half, one gone.
    void Fill()
    {
        m_tree->Pack("Kit/Vinyl Breaks", "Breaks", 16);
        m_tree->Folder("Kit/Loops");
        m_tree->Text("Kit/Loops/Torva.noslice", "");
        m_tree->Text("Kit/Dusty Kit.torvakit", "<listed, never opened/>");
        m_kick = m_tree->Wav("Kit/Kick 1.wav", 4410);
        m_tree->Wav("Kit/Kick 12.wav", 8820);
        m_tree->Wav("Kit/Snare 2.wav", 22050);
        m_tree->Wav("Kit/Hat 9.wav", 1200);
        m_gone = m_tree->Wav("Kit/Hat open.wav", 30000);
        m_tree->Wav("Kit/A name far too long to fit in the name column of the list.wav", 100);
        UseRecorder();
        // ToggleColumn turns the state round, so it is called only when the column is hidden; a
        // column left on by an earlier list would otherwise disappear.
        if (!List().IsColumnShown(BrowserFileList::kTypeColumn)) List().ToggleColumn(BrowserFileList::kTypeColumn);
        if (!List().IsColumnShown(BrowserFileList::kSizeColumn)) List().ToggleColumn(BrowserFileList::kSizeColumn);
        Show(m_tree->At("Kit"));
        const std::vector<std::string> rows = RowPaths();
        // The rows are looked up after Show, when the listing and its order are settled, and
        // before the file is removed. The removal does not take its row away.
        m_kickRow = Row(m_kick);
        m_goneRow = Row(m_gone);
        List().UpdateFileLoadProgress(SString(m_kick.c_str()), 0.5f);
        fs::remove(m_gone);
        // The press makes the row notice that its file has gone. The selection it leaves is
        // cleared next, so each test starts from none and picks its own rows.
        Drive().Click(CentreOfRow(m_goneRow));
        List().GetTableView()->ClearRowSelection();
    }
    // Reads the rows afresh at each call, so it holds for the current order. A path that is not
    // listed gives the number of rows, which is not a valid row.
    unsigned Row(const std::string& path)
    {
        const std::vector<std::string> rows = RowPaths();
        return static_cast<unsigned>(std::find(rows.begin(), rows.end(), path) - rows.begin());
    }
    void TearDown() override
    {
        // The columns are hidden again because their settings outlive the list. This comes before
        // the base class takes the bench down, as it needs the list, and is skipped when there is
        // none.
        if (m_list)
        {
            if (List().IsColumnShown(BrowserFileList::kTypeColumn)) List().ToggleColumn(BrowserFileList::kTypeColumn);
            if (List().IsColumnShown(BrowserFileList::kSizeColumn)) List().ToggleColumn(BrowserFileList::kSizeColumn);
        }
        BrowserFileListBench::TearDown();
    }
    // The list alone over the page's darkest colour, at the scale.
    static VObjectRef<VCtrl::VImage> Picture(VCtrl::Ctrl& control, float scale)
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        const int w = control.Width(), h = control.Height();
        // Width and height are in the control's own units, and the scale sets how many pixels each
        // takes. If drawing cannot start, the caller gets an empty reference and its ASSERT
        // reports it.
        if (!offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0))
            return {};
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        // Both update rectangles cover the whole control, so that no part is left out as not
        // needing a redraw.
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        g.DrawRectSolid(VCtrl::TRect<int>(0, 0, w, h), Styles::GetNamedColour(SString("PanelDarkest")));
        control.Draw(g);
        // The image is fetched only after the drawing has been closed successfully.
        return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
    }
    std::string m_kick, m_gone;
    // Set by Fill and valid for the listing it leaves; a change of sorting or folder would make
    // them point at other rows.
    unsigned m_kickRow = 0, m_goneRow = 0;
};

TEST_F(BrowserFileListPictures, FileListGolden)
{
    Fill();
    // Two folders, the kit and six sounds; the removed file still has its row.
    ASSERT_EQ(List().GetNumberOfRows(), 9u);
    ASSERT_TRUE(List().GetItemAt(0)->HasPackIcon() || List().GetItemAt(1)->HasPackIcon());
    ASSERT_FALSE(List().GetItemAt(m_goneRow)->FileExists());
    // The row that is loading is also selected, so the picture shows the bar over the selection
    // colour. The toggle adds the second row, which was not selected before.
    List().GetTableView()->AddRowToSelection(m_kickRow);
    List().GetTableView()->ToggleRowSelection(Row(m_tree->At("Kit/Snare 2.wav")));
    // Each scale has its own picture to compare with, as the double size is drawn anew and not
    // enlarged.
    for (float scale : {1.0f, 2.0f})
    {
        const VObjectRef<VCtrl::VImage> picture = Picture(List(), scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, std::string(TORVA_GOLDEN_DIR) + "/browser",
                                                      scale == 1.0f ? "file-list.png" : "file-list@2x.png"));
    }
    // Below the last row and in the corner between the bars lies the list's own
    // colour from the sheet, not the toolkit's white.
    const VObjectRef<VCtrl::VImage> picture = Picture(List(), 1.0f);
    ASSERT_TRUE(picture);
    const VCtrl::SColour fill = Styles::GetNamedColour(SString("PanelDark"));
    // Packs the colour as the picture's pixels hold it, without the alpha: red 0x20, green 0x24
    // and blue 0x28 give 0x202428. The pixels are masked to the same 24 bits before the
    // comparison.
    const uint32_t rgb = (uint32_t(fill.iRed()) << 16) | (uint32_t(fill.iGreen()) << 8) | uint32_t(fill.iBlue());
    const VCtrl::TRect<int> list = List().AbsRect();
    const VCtrl::TRect<int> last = List().GetItemAt(List().GetNumberOfRows() - 1)->AbsRect();
    // The rectangles are absolute while the picture begins at the list's corner, so the list's y
    // is taken off. With the list at 100 and a last row at 300 that is 24 high, the point lies at
    // 300 + 24 - 100 + 20 = 244. At scale 1 a unit is one pixel, so it can be read directly.
    const int below = last.y + last.height - list.y + 20;
    // The second point lies another 10 lower, so this margin keeps both inside the list and away
    // from its lower edge.
    ASSERT_LT(below, list.height - 30) << "room below the rows";
    for (const VCtrl::TPoint<int> at : {VCtrl::TPoint<int>(40, below), VCtrl::TPoint<int>(list.width / 2, below + 10),
                                        VCtrl::TPoint<int>(list.width - 3, list.height - 3)})
        EXPECT_EQ(picture->GetPixel(static_cast<unsigned>(at.x), static_cast<unsigned>(at.y)) & 0xFFFFFFu, rgb)
            << at.x << "," << at.y;
}

TEST_F(BrowserFileListPictures, FileListDragCursorGolden)
{
    Fill();
    // Three rows picked up, the pointer on the middle one.
    const unsigned rows[] = {Row(m_tree->At("Kit/Hat 9.wav")), m_kickRow, Row(m_tree->At("Kit/Snare 2.wav"))};
    // Fill left nothing selected, so each toggle adds its row.
    for (unsigned r : rows) List().GetTableView()->ToggleRowSelection(r);
    BrowserFileListItem& under = *List().GetItemAt(m_kickRow);
    for (float scale : {1.0f, 2.0f})
    {
        VCtrl::TPoint<int> hot;
        const VObjectRef<VCtrl::VImage> cursor =
            List().MakeDragCursorImage(&under, VCtrl::TPoint<int>(60, 12), scale, &hot);
        ASSERT_TRUE(cursor);
        // Shown over the list's rows, where the pointer carries it.
        const int w = static_cast<int>(std::lround(cursor->GetWidth() / scale));
        // The cursor's own size is in pixels, so it is divided by the scale to get units: 400
        // pixels at scale 2 are 200. Rounding keeps a slightly low quotient from losing a unit.
        const int h = static_cast<int>(std::lround(cursor->GetHeight() / scale));
        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        // The cursor is partly clear, so it is laid over the rows' colour to compare it as it
        // looks in use.
        g.DrawRectSolid(VCtrl::TRect<int>(0, 0, w, h), Styles::GetNamedColour(SString("PanelDark")));
        // The target size is in units and the source size in pixels. At scale 2 one pixel of the
        // cursor therefore falls on one pixel of the picture, and nothing is blurred by resizing.
        g.DrawImage(*cursor, VCtrl::TPoint<int>(0, 0), VCtrl::TSize<int>(w, h), VCtrl::TPoint<int>(0, 0),
                    VCtrl::TSize<int>(static_cast<int>(cursor->GetWidth()), static_cast<int>(cursor->GetHeight())));
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/browser",
                                                      scale == 1.0f ? "file-list-drag-cursor.png"
                                                                    : "file-list-drag-cursor@2x.png"));
    }
}

} // namespace
} // namespace TorvaTest
