// The runtime window's pages, headless: the object page's rows over the
// class registry (test classes made here, also from a second thread), its
// sort by header clicks, cell reuse and the cache export.
#include "CStaticTimer.h"
#include "CtrlButton.h"
#include "CtrlCell.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlRoot.h"
#include "CtrlSearchBox.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeader.h"
#include "CtrlTableView.h"
#include "CtrlButtonGroup.h"
#include "CtrlTabPanel.h"
#include "CtrlZIRDisplaySpeedPanel.h"
#include "CtrlZIRRuntimeMessagePanel.h"
#include "CtrlZIRRuntimeObjectPanel.h"
#include "CtrlZIRRuntimePanel.h"
#include "RootDriver.h"
#include "GoldenImage.h"
#include "MessageLogger.h"
#include "OffscreenGraphicsContext.h"
#include "VCtrlLibrary.h"
#include "ScriptedDialogs.h"
#include "VDiskInfo.h"
#include "VImage.h"
#include "CtrlStyle.h"
#include "CtrlTableViewPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <string>
#include <vector>

using namespace VCtrl;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObject;

namespace runtime_probes {

// Classes only these tests make, so counts are known.
class RtProbeAlpha : public VObject
{
public:
    V_DECLARE_CLASS(RtProbeAlpha)
    explicit RtProbeAlpha(VFoundation::VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
    // Adds 200 bytes to the object, so an Alpha is larger than a Beta or a Never and the three
    // don't all tie on size.
    char payload[200] = {};
};
// The class whose count the tests move on purpose: a Beta made after Snap! has to bring its row
// back, and the second thread makes Betas in a loop.
class RtProbeBeta : public VObject
{
public:
    V_DECLARE_CLASS(RtProbeBeta)
    explicit RtProbeBeta(VFoundation::VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
};
// No test makes one, so its counts stay at zero whatever order the tests run in. The Hide 0! test
// and the golden picture both rest on that.
class RtProbeNever : public VObject
{
public:
    V_DECLARE_CLASS(RtProbeNever)
    explicit RtProbeNever(VFoundation::VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS(RtProbeAlpha, VObject)
V_IMPLEMENT_CLASS(RtProbeBeta, VObject)
V_IMPLEMENT_CLASS(RtProbeNever, VObject)

} // namespace runtime_probes

using namespace runtime_probes;

namespace {

// A root of 850 by 600 with the object page filling it, plus helpers that read the table as text.
// No timer runs behind it: a test moves the page on by calling Refresh.
struct ObjectPage
{
    ObjectPage()
    {
        // Names the three classes before the page exists, so that a class without a single object
        // is still known when a test looks for its row.
        RtProbeAlpha::TheClass();
        RtProbeBeta::TheClass();
        RtProbeNever::TheClass();
        root = CtrlRoot::NewTyped();
        root->SetRect(0, 0, 850, 600);
        page = CtrlZIRRuntimeObjectPanel::NewTyped();
        page->Init(0, {0, 0, 850, 600}, root.get(), nullptr);
        page->SetBoundsResizeMode(3);
    }
    ~ObjectPage()
    {
        // The destructor body runs before the members go, so both references are still held while
        // the page is taken out of its root.
        root->RemoveChild(page.get());
    }
    // Finds a column by its title. The local reference ends with the loop pass, so the returned
    // column lives on only because the table holds it; don't keep the result past the page.
    CtrlTableColumn& Column(const char* title) const
    {
        CtrlTableView* table = page->GetTableView();
        // There is no upper bound here: the null reference that GetColumnAt gives past the last
        // column ends the loop.
        for (unsigned i = 0;; ++i)
        {
            VObjectRef<CtrlTableColumn> column = table->GetColumnAt(i);
            if (!column) break;
            if (column->GetTitle() == SString(title)) return *column;
        }
        ADD_FAILURE() << "no column " << title;
        // The test is already marked as failed; the first column is returned only so that the
        // caller still gets a real object and the test can run on.
        return *table->GetColumnAt(0);
    }
    // Reads the names from the cells, top to bottom. This is the table as of the last rebuild, so
    // a class made since then does not show until a later refresh.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        CtrlTableColumn& name = Column("Name");
        for (unsigned row = 0; row < name.ChildCtrlCount(); ++row) names.push_back(name.GetCellAt(row)->GetText().StdString());
        return names;
    }
    // The row of a class; -1 when it is not listed.
    int RowOf(const char* cls) const
    {
        const std::vector<std::string> names = Names();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == cls) return static_cast<int>(i);
        return -1;
    }
    // The row must be one that exists. RowOf gives -1 for an unlisted class, so tests check its
    // result with ASSERT_GE before they pass it on.
    std::string Text(const char* column, int row) const { return Column(column).GetCellAt(row)->GetText().StdString(); }
    // One tick. It is enough after a toggle, a new filter or a sort, but a count that moved on its
    // own may need kRefreshTicks of them before the rows follow.
    void Refresh() { page->ATC_Tick(); }
    // Clicks through the root, so the button changes state by the same mouse path a user takes and
    // not by a direct SetValue.
    void Toggle(CtrlButton* button) { RootDriver(*root).ClickOn(*button); }

    // Members are destroyed in reverse order, so the page's reference is dropped before the
    // root's.
    VObjectRef<CtrlRoot> root;
    VObjectRef<CtrlZIRRuntimeObjectPanel> page;
};

} // namespace

TEST(RuntimeObjectPage, HideZeroAndSnapshotChooseTheRows)
{
    ObjectPage t;
    // Held to the end of the test, so Alpha's count is above zero but does not move. Its absence
    // after Snap! is therefore the snapshot's doing and not that of Hide 0!.
    VObjectRef<RtProbeAlpha> kept = RtProbeAlpha::NewTyped();
    t.Refresh();
    EXPECT_GE(t.RowOf("RtProbeAlpha"), 0);
    EXPECT_EQ(t.RowOf("RtProbeNever"), -1) << "never made: hidden by Hide 0!";
    // The page is itself an object of a registered class, so at least one instance exists while
    // the test runs.
    EXPECT_GE(t.RowOf("CtrlZIRRuntimeObjectPanel"), 0);

    t.Toggle(t.page->GetHideZeroButton());
    EXPECT_FALSE(t.page->GetHideZeroButton()->BoolValue());
    t.Refresh();
    EXPECT_GE(t.RowOf("RtProbeNever"), 0);
    // Hide 0! goes back on before the snapshot part, which leaves Snap! as the only setting that
    // differs from the start.
    t.Toggle(t.page->GetHideZeroButton());

    // Snap!: only what moves since the press.
    t.Toggle(t.page->GetSnapButton());
    t.Refresh();
    EXPECT_EQ(t.RowOf("RtProbeAlpha"), -1);
    EXPECT_EQ(t.RowOf("RtProbeBeta"), -1);
    VObjectRef<RtProbeBeta> beta = RtProbeBeta::NewTyped();
    // No setting changed here, only a count, so the test runs a whole refresh period instead of
    // relying on a single tick.
    for (int i = 0; i < t.page->kRefreshTicks; ++i) t.Refresh();
    const int row = t.RowOf("RtProbeBeta");
    ASSERT_GE(row, 0);
    EXPECT_EQ(t.RowOf("RtProbeAlpha"), -1);
    // Current values, not differences.
    EXPECT_EQ(t.Text("Existing", row), std::to_string(RtProbeBeta::TheClass()->ExistingCount()));

    // Off and on again: a fresh snapshot forgets the earlier change.
    t.Toggle(t.page->GetSnapButton());
    // Beta is still alive and Hide 0! is on, so only the new snapshot can explain why its row is
    // gone below.
    t.Toggle(t.page->GetSnapButton());
    t.Refresh();
    EXPECT_EQ(t.RowOf("RtProbeBeta"), -1);
}

TEST(RuntimeObjectPage, FilterIsCaseBlindAnywhereInTheName)
{
    ObjectPage t;
    VObjectRef<RtProbeAlpha> a = RtProbeAlpha::NewTyped();
    VObjectRef<RtProbeBeta> b = RtProbeBeta::NewTyped();
    // A keystroke's event carries the field's whole text.
    CtrlSearchBox& box = *t.page->GetSearchBox();
    // "PROBEal" matches inside RtProbeAlpha when case is ignored. RtProbeBeta has "Probe" too but
    // goes on with "Be", so it drops out.
    box.NotifyListeners(CtrlEvent::eChar, VFoundation::SValue(SString("PROBEal")), 0);
    t.Refresh();
    EXPECT_EQ(t.Names(), std::vector<std::string>{"RtProbeAlpha"});
    // A committed edit takes the box's text; empty lists everything again.
    box.SetValue(VFoundation::VString("rtprobe"));
    // This event carries no text, so SetValue has to come first.
    box.NotifyListeners(CtrlEvent::eValueChanged);
    t.Refresh();
    // All three probe names contain "rtprobe", but no RtProbeNever exists and Hide 0! is on, which
    // leaves Alpha and Beta.
    EXPECT_EQ(t.Names().size(), 2u);
    box.SetValue(VFoundation::VString(""));
    box.NotifyListeners(CtrlEvent::eValueChanged);
    t.Refresh();
    EXPECT_GT(t.Names().size(), 10u);
}

namespace {

// A press and release on the sort control of a column's header cell.
void ClickSort(ObjectPage& t, const char* title)
{
    CtrlTableHeaderCell* cell = t.page->GetTableView()->GetTableHeader()->GetCellWithColumn(&t.Column(title)).get();
    // ASSERT returns from this helper only, not from the calling test, and needs the helper to
    // return void.
    ASSERT_NE(cell, nullptr);
    // The arrow's square at the right end, clear of the resize band.
    const TPoint<int> at(cell->Width() - CtrlTableHeaderCell::kResizeBand - cell->Height() / 2, cell->Height() / 2);
    // Both events go straight to the cell, with the point in the cell's own coordinates. A cell of
    // 100 by 20 with a band of 4, say, would be pressed at x = 100 - 4 - 10 = 86 and y = 10.
    cell->OnMouseLButtonDown(at, 0);
    cell->OnMouseLButtonUp(at, 0);
}

// The key each column sorts by, read back from the row's class record.
double KeyOf(const ObjectPage& t, const char* column, int row)
{
    // The Size and Memory cells show formatted sizes, which can't be compared as numbers, so those
    // keys come from the class record. The plain counts are parsed from the cells, which hold the
    // values of the last refresh.
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(t.Text("Name", row).c_str());
    EXPECT_NE(cls, nullptr);
    const std::string c = column;
    if (c == "Size") return static_cast<double>(cls->InstanceSize());
    if (c == "Created") return std::stod(t.Text("Created", row));
    if (c == "Existing") return std::stod(t.Text("Existing", row));
    if (c == "Max") return std::stod(t.Text("Max", row));
    // Widened to 64 bits before the multiplication, so a large count times the size does not
    // overflow a 32-bit product.
    if (c == "Memory") return static_cast<double>(static_cast<uint64_t>(cls->ExistingCount()) * cls->InstanceSize());
    // Reached for "% of Mem", and for a column name not tested above as well, so a new column
    // needs its own branch. The total divides each row alike, so this key orders the rows as
    // Memory does.
    return static_cast<double>(static_cast<float>(static_cast<uint64_t>(cls->ExistingCount()) * cls->InstanceSize()) /
                               static_cast<float>(t.page->GetTotalMemory()) * 100.0f);
}

} // namespace

TEST(RuntimeObjectPage, HeaderClicksSortEveryColumnBothWays)
{
    ObjectPage t;
    VObjectRef<RtProbeAlpha> a = RtProbeAlpha::NewTyped();
    t.Refresh();
    // Name starts ascending; its first click turns it descending.
    std::vector<std::string> names = t.Names();
    // The order checks below would pass on an empty or one-row table, so a real number of rows is
    // required first.
    ASSERT_GT(names.size(), 5u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    ClickSort(t, "Name");
    t.Refresh();
    names = t.Names();
    // Sorted when read from the back means descending when read from the front.
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));

    // Every other column: the first click ascending, the next descending.
    for (const char* column : {"Created", "Existing", "Max", "Size", "Memory", "% of Mem"})
    {
        SCOPED_TRACE(column);
        // Each pass makes one click, so the order of these two values has to match the order in
        // which the header switches direction.
        for (bool ascending : {true, false})
        {
            ClickSort(t, column);
            t.Refresh();
            const unsigned rows = static_cast<unsigned>(t.Names().size());
            // Compares neighbours from row 1 on. Equal keys pass in both directions, because many
            // classes share a count and their order among themselves is not tested.
            for (unsigned row = 1; row < rows; ++row)
            {
                const double before = KeyOf(t, column, static_cast<int>(row - 1));
                const double after = KeyOf(t, column, static_cast<int>(row));
                if (ascending)
                    ASSERT_LE(before, after) << "row " << row;
                else
                    ASSERT_GE(before, after) << "row " << row;
            }
        }
    }
}

TEST(RuntimeObjectPage, TheMemoryFigureFitsBetweenTheButtonsAndTheSearchBoxAtEveryWidth)
{
    ObjectPage t;
    CtrlLabel* label = t.page->GetMemoryLabel();
    // No refresh follows in this test, so the page does not write its own figure over this wide
    // text.
    label->SetValue(VFoundation::VString("App mem: 1023.99GB"));
    // Measured in the label's own font, so the width compared below is the one this text needs in
    // that label.
    const TSize<int> text = VCtrl::GraphicsContext::MeasureStringSize(
        label->StringValue(), *CtrlStyle::GetFont(label, CtrlStyle::font));
    for (int width : {700, 850, 1400})
    {
        SCOPED_TRACE(width);
        t.page->SetRect(0, 0, width, 400);
        const TRect<int> at = label->GetRect();
        EXPECT_EQ(at.x, 235) << "beside Export cache";
        EXPECT_LE(at.x + at.width + 10, t.page->GetSearchBox()->GetRect().x);
        EXPECT_GE(at.width, text.width) << "the whole figure is shown, read from its start";
        EXPECT_EQ(CtrlStyle::GetHorizontalTextAlignment(label, VCtrl::GraphicsContext::kAlignHCenter),
                  VCtrl::GraphicsContext::kAlignLeft);
    }
}

TEST(RuntimeObjectPage, ColumnTextsAndCuts)
{
    ObjectPage t;
    std::vector<VObjectRef<RtProbeAlpha>> alive(3);
    for (auto& a : alive) a = RtProbeAlpha::NewTyped();
    t.Refresh();
    const int row = t.RowOf("RtProbeAlpha");
    ASSERT_GE(row, 0);
    VFoundation::VClass* cls = RtProbeAlpha::TheClass();
    // Compared with the class's running count and not with a fixed number, because other tests in
    // the same process make Alphas too. Existing can be a fixed 3, since those tests release
    // theirs.
    EXPECT_EQ(t.Text("Created", row), std::to_string(cls->CreatedCount()));
    EXPECT_EQ(t.Text("Existing", row), "3");
    EXPECT_EQ(t.Text("Max", row), "0") << "the record's peak, which creation leaves alone";
    EXPECT_EQ(t.Text("Size", row), VFoundation::VDiskInfo::DiskSizeToString(cls->InstanceSize()).StdString());
    EXPECT_EQ(t.Text("Memory", row), VFoundation::VDiskInfo::DiskSizeToString(3 * cls->InstanceSize()).StdString());
    EXPECT_EQ(t.Text("% of Mem", row), CtrlZIRRuntimeObjectPanel::ShareText(3, cls->InstanceSize(), t.page->GetTotalMemory()).StdString());
    EXPECT_EQ(t.page->GetMemoryLabel()->StringValue().StdString(),
              "App mem: " + VFoundation::VDiskInfo::DiskSizeToString(t.page->GetTotalMemory()).StdString());

    // Cut to eight characters; no memory anywhere shows "-".
    struct Case
    {
        int32_t existing;
        unsigned long size;
        uint64_t total;
        const char* text;
    };
    // The third case ends in 4 because a third in single precision times 100 is about 33.333336,
    // which rounds to 33.33334 at this length. The last two have a total of zero and give "-" even
    // with five objects, so nothing is divided by zero.
    for (const Case& c : {Case{1, 100, 100, "100.0000"}, Case{1, 25, 100, "25.00000"}, Case{1, 1, 3, "33.33334"},
                          Case{0, 8, 0, "-"}, Case{5, 8, 0, "-"}})
        EXPECT_EQ(CtrlZIRRuntimeObjectPanel::ShareText(c.existing, c.size, c.total).StdString(), c.text);
}

TEST(RuntimeObjectPage, CellsAreReusedAndTheTableGrowsAndShrinksByTheDifference)
{
    ObjectPage t;
    t.Refresh();
    // The page's own cells are objects too: when no cell lived before, their
    // class joins the rows at the next refresh.
    for (int i = 0; i < t.page->kRefreshTicks; ++i) t.Refresh();
    const unsigned rows = static_cast<unsigned>(t.Names().size());
    const uint64_t made = t.page->GetCellsCreated();
    // One cell for each row in each of the seven columns: 50 rows would make 350 cells.
    EXPECT_EQ(made, 7u * rows);
    for (int i = 0; i < 10 * t.page->kRefreshTicks; ++i) t.Refresh();
    EXPECT_EQ(t.page->GetCellsCreated(), made) << "ten refreshes with the same rows made no cell";

    // A filter shrinks every column to its rows; clearing it grows them back.
    CtrlSearchBox& box = *t.page->GetSearchBox();
    box.NotifyListeners(CtrlEvent::eChar, VFoundation::SValue(SString("RtProbe")), 0);
    t.Refresh();
    const unsigned few = static_cast<unsigned>(t.Names().size());
    ASSERT_LT(few, rows);
    for (const char* column : {"Name", "Size", "Created", "Existing", "Max", "Memory", "% of Mem"})
        EXPECT_EQ(t.Column(column).ChildCtrlCount(), few) << column;
    // Shrinking takes cells away but makes none, so the counter, which only counts creations,
    // stands still.
    EXPECT_EQ(t.page->GetCellsCreated(), made);
    box.NotifyListeners(CtrlEvent::eChar, VFoundation::SValue(SString("")), 0);
    t.Refresh();
    // The cells removed by the filter are not kept for later, so growing back makes them anew.
    // With 50 rows cut to none, this would be 350 more.
    EXPECT_EQ(t.page->GetCellsCreated(), made + 7u * (rows - few));
    // Reads the last row, which was made when the table grew back, so this also checks that late
    // cells get their column's alignment.
    const auto alignment = [&](const char* column) {
        return t.Column(column).GetCellAt(rows - 1)->GetEffectiveStyle()->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign);
    };
    EXPECT_EQ(alignment("Memory"), 1) << "centred";
    EXPECT_EQ(alignment("Name"), 0) << "left";
    // The height follows the row count after the shrink and the growth, which keeps the scrolled
    // area in step with the rows.
    EXPECT_EQ(t.page->GetTableView()->GetTableViewPanel()->Height(),
              static_cast<int>(rows * t.Column("Name").GetChildDimension()));
}

TEST(RuntimeObjectPage, NothingRefreshesWhileHidden)
{
    ObjectPage t;
    // Hidden before the first tick, so the cell counter is still at zero and a single refresh
    // would show.
    t.page->SetVisible(false);
    for (int i = 0; i < 300; ++i) t.Refresh();
    EXPECT_EQ(t.page->GetCellsCreated(), 0u);
    t.page->SetVisible(true);
    t.Refresh();
    EXPECT_GT(t.page->GetCellsCreated(), 0u) << "the first visible tick fills the table";
}

TEST(RuntimeObjectPage, ExportWritesEachCachedImageInsideTheChosenFolder)
{
    ObjectPage t;
    ScriptedDialogs dialogs;
    // No root is tracked yet, so the export has to stop at the alert, before it asks for a folder.
    t.page->ExportCache();
    ASSERT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert)[0].text, CtrlZIRRuntimeObjectPanel::kNoRootAlert);
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory).empty());

    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char made[] = "/tmp/runtime-export-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    const std::string inner = folder + "/out";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    // The two images differ in width, 5 and 6 by 4, so the decoded sizes show which picture ended
    // up in which file.
    const auto cache = [&](const char* handle, const char* name, unsigned w) {
        auto image = VFoundation::MakeRef<VImage>(w, 4);
        image->SetName(SString(name));
        t.root->SetCachedImage(SString(handle), image);
    };
    cache("a", "knob_on", 5);
    cache("b", "../../escape", 6); // a name a user style sheet could set
    t.page->SetRootToTrack(t.root.get());

    dialogs.QueuePath(""); // cancelled
    t.page->ExportCache();
    // An empty path stands for a cancelled dialog, after which the folder must still have no
    // entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inner), {}), 0);

    dialogs.QueuePath(inner);
    t.page->ExportCache();
    const auto call = dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory).back();
    EXPECT_EQ(call.title, "Choose export dir");
    EXPECT_EQ(call.text, "Choose a directory to export to...");
    EXPECT_TRUE(call.canCreateFolders);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(inner)) files.push_back(entry.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"escape.png", "knob_on.png"}));
    EXPECT_FALSE(std::filesystem::exists(folder + "/escape.png"));
    // Python decodes what was written.
    const std::string script = "import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n    im = Image.open(p); im.load(); print(im.size[0], im.size[1])\n";
    // The script is passed to the shell in single quotes, so it must not contain one itself.
    const std::string command = "/usr/bin/python3 -c '" + script + "' " + inner + "/knob_on.png " + inner + "/escape.png";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char out[128] = {};
    const size_t got = fread(out, 1, sizeof out - 1, pipe);
    // pclose waits for Python and returns its exit status, so a file that Pillow can't load fails
    // here and not only in the text comparison.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(std::string(out, got), "5 4\n6 4\n");
    std::filesystem::remove_all(folder);
}

TEST(RuntimeObjectPage, SafeFileNamesStayInOneFolder)
{
    struct Case
    {
        const char* name;
        const char* safe;
    };
    // What follows the last slash is kept, then each ".." and each backslash becomes one
    // underscore, and an empty result becomes "_". So "x\..\y" gives three underscores between x
    // and y, and "dir/" has nothing left after its slash.
    for (const Case& c : {Case{"knob", "knob"}, Case{"a/b/c", "c"}, Case{"../x", "x"}, Case{"..", "_"},
                          Case{"a..b", "a_b"}, Case{"", "_"}, Case{"dir/", "_"}, Case{"x\\..\\y", "x___y"}})
        EXPECT_EQ(CtrlZIRRuntimeObjectPanel::SafeFileName(SString(c.name)).StdString(), c.safe) << c.name;
}

TEST(RuntimeObjectPage, RefreshesWhileAnotherThreadRegistersAndMakesObjects)
{
    ObjectPage t;
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    // Nothing between here and the join may return early, as an ASSERT would: destroying a thread
    // that is still joinable ends the whole process.
    std::thread other([&] {
        while (!stop.load())
        {
            VObjectRef<RtProbeBeta> b = RtProbeBeta::NewTyped();
            VObjectRef<RtProbeAlpha> a = RtProbeAlpha::NewTyped();
            made.fetch_add(1);
        }
    });
    // At least 50 passes, and more until the other thread has made its first pair, so the test
    // can't finish without the thread having run.
    for (int i = 0; i < 50 || made.load() == 0; ++i)
    {
        // Asking for the sort again has the next tick rebuild the rows, so the page reads the
        // registry on each pass and not only once per refresh period.
        t.page->SortByColumnAndMode(ITableSortDelegate::kSortUp, &t.Column("Existing"));
        t.Refresh();
    }
    stop = true;
    other.join();
    // The other thread's objects may all be gone by the last pass, and empty
    // classes are hidden: one kept object shows the class the thread made.
    const VObjectRef<RtProbeBeta> kept = RtProbeBeta::NewTyped();
    t.page->SortByColumnAndMode(ITableSortDelegate::kSortUp, &t.Column("Existing"));
    t.Refresh();
    EXPECT_GE(t.RowOf("RtProbeBeta"), 0);
}

// --- The display-speed page and the runtime panel ---------------------------

namespace {

std::string LineOf(CtrlLabel* label) { return label->StringValue().StdString(); }

struct SpeedPage
{
    SpeedPage()
    {
        root = CtrlRoot::NewTyped();
        root->SetRect(0, 0, 400, 200);
        page = CtrlZIRDisplaySpeedPanel::NewTyped();
        page->Init(0, {0, 0, 400, 200}, root.get(), nullptr);
    }
    ~SpeedPage() { root->RemoveChild(page.get()); }
    VObjectRef<CtrlRoot> root;
    VObjectRef<CtrlZIRDisplaySpeedPanel> page;
};

} // namespace

TEST(RuntimeDisplaySpeed, AveragesCoverTheLastSixtyFourSamples)
{
    CtrlZIRDisplaySpeedPanel::Series series;
    // 1 to 64 add up to 2080, and 2080 / 64 is 32.5.
    for (int i = 1; i <= 64; ++i) series.Add(i);
    EXPECT_DOUBLE_EQ(series.Average(), 32.5);
    // These 36 samples push out the oldest 36, which leaves 37 to 100 with an average of 68.5.
    for (int i = 65; i <= 100; ++i) series.Add(i);
    EXPECT_DOUBLE_EQ(series.Average(), (37 + 100) / 2.0) << "samples 37 to 100";
    series.Reset();
    series.Add(7);
    EXPECT_DOUBLE_EQ(series.Average(), 7);
}

TEST(RuntimeDisplaySpeed, LinesFollowTheSamplesAndResetAndZeroDrawShowsZero)
{
    SpeedPage t;
    CtrlZIRDisplaySpeedPanel& page = *t.page;
    // Without a root only the first line moves.
    page.TakeSamples(2500.0, 0.5, 0.5);
    // The first argument is in microseconds, so 2500 reads as 0.0025 sec; the other two are in
    // seconds.
    EXPECT_EQ(LineOf(page.GetPassLabel()), "ATC time       : 0.0025 sec");
    EXPECT_EQ(LineOf(page.GetRootTickLabel()), "Root ATC time  : ");
    EXPECT_EQ(LineOf(page.GetDrawLabel()), "Root draw time : ");
    EXPECT_EQ(LineOf(page.GetDrawsPerSecondLabel()), "Avg draw / sec : ");

    page.SetRootToTrack(t.root.get());
    page.TakeSamples(1000.0, 0.0, 0.0);
    EXPECT_EQ(LineOf(page.GetDrawsPerSecondLabel()), "Avg draw / sec : 0") << "no draw timed yet";
    // Without the reset the earlier samples would stay in the averages: the pass line below would
    // read (2500 + 1000 + 1000) / 3 = 1500 microseconds, or 0.0015 sec.
    RootDriver(*t.root).ClickOn(*page.GetResetButton());
    EXPECT_EQ(page.GetPassSeries().count, 0);
    page.TakeSamples(1000.0, 0.002, 0.015625);
    EXPECT_EQ(LineOf(page.GetPassLabel()), "ATC time       : 0.0010 sec");
    EXPECT_EQ(LineOf(page.GetRootTickLabel()), "Root ATC time  : 0.0020 sec");
    EXPECT_EQ(LineOf(page.GetDrawLabel()), "Root draw time : 0.0156 sec");
    EXPECT_EQ(LineOf(page.GetDrawsPerSecondLabel()), "Avg draw / sec : 64");
    // The fraction is dropped, so 1 / 0.03 = 33.3 gives 33. Zero and negative times give 0 instead
    // of a division.
    for (const auto& [draw, perSecond] : std::vector<std::pair<double, int>>{{0.03, 33}, {0.015625, 64}, {0.0, 0}, {-1.0, 0}})
        EXPECT_EQ(CtrlZIRDisplaySpeedPanel::DrawsPerSecond(draw), perSecond) << draw;
}

TEST(RuntimeDisplaySpeed, NothingIsSampledWhileHidden)
{
    SpeedPage t;
    t.page->SetRootToTrack(t.root.get());
    t.page->ATC_Tick();
    EXPECT_EQ(t.page->GetDrawSeries().count, 1);
    t.page->SetVisible(false);
    for (int i = 0; i < 10; ++i) t.page->ATC_Tick();
    EXPECT_EQ(t.page->GetPassSeries().count, 1);
    EXPECT_EQ(t.page->GetDrawSeries().count, 1);
}

TEST(RuntimePanel, TabsPagesAndTheTrackedRoot)
{
    VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
    root->SetRect(0, 0, 850, 800);
    VObjectRef<CtrlZIRRuntimePanel> panel = CtrlZIRRuntimePanel::NewTyped();
    panel->Init(0, root->GetRect(), root.get(), nullptr);
    panel->SetBoundsResizeMode(3);
    VObjectRef<CtrlZIRDisplaySpeedPanel> speed = CtrlZIRDisplaySpeedPanel::NewTyped();
    VObjectRef<CtrlPanel> other = CtrlPanel::NewTyped();
    panel->AddCustomPanel(other.get(), SString("Messages"));
    panel->AddCustomPanel(speed.get(), SString("Display Speed"));
    // Hands the root to the pages present at this moment. A page added later does not get it, so
    // callers add their pages first.
    panel->SetRootToTrack(root.get());
    VObjectRef<CtrlZIRDisplaySpeedPanel> late = CtrlZIRDisplaySpeedPanel::NewTyped();
    panel->AddCustomPanel(late.get(), SString("Late"));

    CtrlTabPanel& tabs = *panel->GetTabPanel();
    std::vector<std::string> names;
    for (const auto& page : tabs.GetPanels()) names.push_back(page->GetName().StdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Objects", "Messages", "Display Speed", "Late"}));
    EXPECT_EQ(tabs.GetIndexOfVisiblePanel(), 0u);
    // The cast is unchecked and relies on the built-in Objects page coming before the added ones,
    // as the list of names above confirms.
    auto* objects = static_cast<CtrlZIRRuntimeObjectPanel*>(tabs.GetPanels()[0].get());
    EXPECT_EQ(objects->GetRootToTrack(), root.get());
    EXPECT_EQ(speed->GetRootToTrack(), root.get());
    EXPECT_EQ(late->GetRootToTrack(), nullptr) << "added after the call";

    // A resize: the tab group keeps its rect, the pages fill the rest.
    root->SetRect(0, 0, 1000, 500);
    EXPECT_EQ(panel->GetTabButtonGroup()->GetRect(), (TRect<int>(0, 0, 245, 30)));
    // The tab panel starts below the 30-pixel button row, so its height is 500 - 30 = 470. The
    // pages inside it are placed relative to it and so begin at 0, 0.
    EXPECT_EQ(tabs.GetRect(), (TRect<int>(0, 30, 1000, 470)));
    for (const auto& page : tabs.GetPanels()) EXPECT_EQ(page->GetRect(), (TRect<int>(0, 0, 1000, 470)));
    // The header bar's rule: the root is released from the pages before it goes.
    panel->SetRootToTrack(nullptr);
    EXPECT_EQ(speed->GetRootToTrack(), nullptr);
    root->RemoveChild(panel.get());
}

// --- The message page -------------------------------------------------------

TEST(RuntimeMessagePage, LeafBucketsWithHideZeroFilterAndBothSorts)
{
    // Declared before the page, so it outlives the page, which is given a plain pointer to it.
    VMessaging::MessageLogger logger;
    MessageLogSummary& summary = logger.GetSummary();
    summary.CreateBucket(1, "e_setPadLevel");
    summary.CreateBucket(2, "e_loadKit");
    summary.CreateBucket(3, "e_updatePADName");
    MessageLogSummary::Bucket* classes = summary.CreateBucket(4, "classes");
    classes->AddSubBucket(10, "PadMessage");
    classes->AddSubBucket(11, "KitMessage");
    for (int i = 0; i < 5; ++i) summary.IncrementBucket(1);
    summary.IncrementBucket(3);
    for (int i = 0; i < 3; ++i) classes->IncrementBucket(10);

    VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
    root->SetRect(0, 0, 600, 400);
    VObjectRef<CtrlZIRRuntimeMessagePanel> page = CtrlZIRRuntimeMessagePanel::NewTyped();
    page->Init(0, {0, 0, 600, 400}, root.get(), nullptr);
    const auto rows = [&] {
        std::vector<std::string> out;
        for (unsigned r = 0; r < page->GetNameColumn()->ChildCtrlCount(); ++r)
            out.push_back(page->GetNameColumn()->GetCellAt(r)->GetText().StdString() + "=" +
                          page->GetCountColumn()->GetCellAt(r)->GetText().StdString());
        return out;
    };
    page->ATC_Tick();
    EXPECT_TRUE(rows().empty()) << "no logger yet";

    page->SetMessageLogger(&logger);
    // The sort constants read the other way round from the order on screen: kSortDown lists names
    // from A on, and kSortUp further down puts the largest count first.
    page->SortByColumnAndMode(ITableSortDelegate::kSortDown, page->GetNameColumn());
    page->ATC_Tick();
    // Leaves only ("classes" has sub-buckets), by name in byte order.
    EXPECT_EQ(rows(), (std::vector<std::string>{"KitMessage=0", "PadMessage=3", "e_loadKit=0", "e_setPadLevel=5",
                                                "e_updatePADName=1"}));
    RootDriver(*root).ClickOn(*page->GetHideZeroButton());
    page->ATC_Tick();
    EXPECT_EQ(rows(), (std::vector<std::string>{"PadMessage=3", "e_setPadLevel=5", "e_updatePADName=1"}));
    page->SortByColumnAndMode(ITableSortDelegate::kSortUp, page->GetCountColumn());
    page->ATC_Tick();
    EXPECT_EQ(rows(), (std::vector<std::string>{"e_setPadLevel=5", "PadMessage=3", "e_updatePADName=1"}));
    // All three rows contain "pad" in some mix of cases, so this filter removes none of them.
    page->GetSearchBox()->NotifyListeners(CtrlEvent::eChar, VFoundation::SValue(SString("pad")), 0);
    // kSortNone still orders the rows here, smallest count first: 1, 3, 5.
    page->SortByColumnAndMode(ITableSortDelegate::kSortNone, page->GetCountColumn());
    page->ATC_Tick();
    EXPECT_EQ(rows(), (std::vector<std::string>{"e_updatePADName=1", "PadMessage=3", "e_setPadLevel=5"}));

    // Counts move on the schedule, not before; cells are kept.
    const uint64_t made = page->GetCellsCreated();
    summary.IncrementBucket(3);
    page->ATC_Tick();
    EXPECT_EQ(rows()[0], "e_updatePADName=1");
    // Enough ticks to pass the next scheduled refresh, so the new count shows without any setting
    // being touched.
    for (int i = 0; i < 120; ++i) page->ATC_Tick();
    EXPECT_EQ(rows()[0], "e_updatePADName=2");
    EXPECT_EQ(page->GetCellsCreated(), made);
    root->RemoveChild(page.get());
}

// --- Pictures ---------------------------------------------------------------

namespace {

::testing::AssertionResult DrawnMatches(Ctrl& page, int width, int height, const char* golden)
{
    // Draws the page through its own renderer into an offscreen picture and compares that with the
    // stored one. The context must deliver its picture, through StopDrawing, before GetImage is
    // used.
    OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(width, height, 1.0f, 0, 0)) return ::testing::AssertionFailure() << "no context";
    page.GetRenderer()->Draw(*offscreen.GetGraphicsContext(), &page);
    if (!offscreen.StopDrawing()) return ::testing::AssertionFailure() << "no picture";
    return VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, golden);
}

} // namespace

TEST(RuntimeGoldenPictures, ObjectsDisplaySpeedAndMessagesPages)
{
    // The inner block makes sure that the pages, roots and logger are gone before
    // UninitializeLibrary runs.
    VCtrl::InitializeLibrary();
    {
        // Only classes whose counts no other test moves, and fixed texts
        // where the whole process shows through.
        ObjectPage t;
        t.page->SetRect(0, 0, 700, 200);
        // Turns Hide 0! off, because the one row in this picture belongs to a class without
        // objects.
        t.Toggle(t.page->GetHideZeroButton());
        t.page->GetSearchBox()->NotifyListeners(CtrlEvent::eChar, VFoundation::SValue(SString("RtProbeNever")), 0);
        t.Refresh();
        // Set after the refresh, which writes the real memory figure into this label. Another tick
        // before drawing would make the picture depend on the process.
        t.page->GetMemoryLabel()->SetValue(VFoundation::VString("App mem: 1.50MB"));
        t.page->GetSearchBox()->SetValue(VFoundation::VString("RtProbeNever"));
        EXPECT_TRUE(DrawnMatches(*t.page, 700, 200, "runtime-objects.png"));

        SpeedPage s;
        s.page->SetRect(0, 0, 400, 120);
        s.page->SetRootToTrack(s.root.get());
        // Fills the whole 64-sample window with equal values, so the averages are the values
        // themselves; 0.0125 sec per draw gives 80 draws per second.
        for (int i = 0; i < 64; ++i) s.page->TakeSamples(1500.0, 0.004, 0.0125);
        EXPECT_TRUE(DrawnMatches(*s.page, 400, 120, "runtime-display-speed.png"));

        VMessaging::MessageLogger logger;
        logger.GetSummary().CreateBucket(1, "e_setPadLevel");
        logger.GetSummary().CreateBucket(2, "e_loadKit");
        for (int i = 0; i < 12; ++i) logger.GetSummary().IncrementBucket(1);
        VObjectRef<CtrlZIRRuntimeMessagePanel> messages = CtrlZIRRuntimeMessagePanel::NewTyped();
        messages->SetRect(0, 0, 420, 120);
        messages->SetMessageLogger(&logger);
        messages->ATC_Tick();
        EXPECT_TRUE(DrawnMatches(*messages, 420, 120, "runtime-messages.png"));
    }
    VCtrl::UninitializeLibrary();
}

TEST(RuntimeObjectPage, TheTimersPassTicksThePageOnlyWhileItIsInARoot)
{
    ObjectPage t;
    // Runs the shared timer's callbacks instead of calling ATC_Tick, so this checks that the page
    // gets its ticks just by being in a root.
    CStaticTimer::Get()->ProcessCallbackList();
    const uint64_t made = t.page->GetCellsCreated();
    EXPECT_GT(made, 0u) << "the first pass filled the table";
    t.root->RemoveChild(t.page.get());
    t.page->SortByColumnAndMode(ITableSortDelegate::kSortUp, nullptr);
    // With Hide 0! off, the next tick would add rows and so make cells. That is why an unchanged
    // counter below shows that no tick arrived.
    t.page->GetHideZeroButton()->SetValue(false);
    CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_EQ(t.page->GetCellsCreated(), made) << "out of the root: no tick";
    // Puts the page back into the root, so that the fixture's destructor finds the child it
    // removes.
    t.page->Init(0, {0, 0, 850, 600}, t.root.get(), nullptr);
}
