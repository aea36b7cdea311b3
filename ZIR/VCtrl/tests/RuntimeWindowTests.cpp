// The runtime window's pages, headless: the object page's rows over the
// class registry (test classes made here, also from a second thread), its
// sort by header clicks, cell reuse and the cache export.
#include "CtrlButton.h"
#include "CtrlCell.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlRoot.h"
#include "CtrlSearchBox.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeader.h"
#include "CtrlTableView.h"
#include "CtrlZIRRuntimeObjectPanel.h"
#include "RootDriver.h"

#include <gtest/gtest.h>

#include <memory>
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
    char payload[200] = {};
};
class RtProbeBeta : public VObject
{
public:
    V_DECLARE_CLASS(RtProbeBeta)
    explicit RtProbeBeta(VFoundation::VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
};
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

struct ObjectPage
{
    ObjectPage()
    {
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
        root->RemoveChild(page.get());
    }
    CtrlTableColumn& Column(const char* title) const
    {
        CtrlTableView* table = page->GetTableView();
        for (unsigned i = 0;; ++i)
        {
            VObjectRef<CtrlTableColumn> column = table->GetColumnAt(i);
            if (!column) break;
            if (column->GetTitle() == SString(title)) return *column;
        }
        ADD_FAILURE() << "no column " << title;
        return *table->GetColumnAt(0);
    }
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
    std::string Text(const char* column, int row) const { return Column(column).GetCellAt(row)->GetText().StdString(); }
    void Refresh() { page->ATC_Tick(); }
    void Toggle(CtrlButton* button) { RootDriver(*root).ClickOn(*button); }

    VObjectRef<CtrlRoot> root;
    VObjectRef<CtrlZIRRuntimeObjectPanel> page;
};

} // namespace

TEST(RuntimeObjectPage, HideZeroAndSnapshotChooseTheRows)
{
    ObjectPage t;
    VObjectRef<RtProbeAlpha> kept = RtProbeAlpha::NewTyped();
    t.Refresh();
    EXPECT_GE(t.RowOf("RtProbeAlpha"), 0);
    EXPECT_EQ(t.RowOf("RtProbeNever"), -1) << "never made: hidden by Hide 0!";
    EXPECT_GE(t.RowOf("CtrlZIRRuntimeObjectPanel"), 0);

    t.Toggle(t.page->GetHideZeroButton());
    EXPECT_FALSE(t.page->GetHideZeroButton()->BoolValue());
    t.Refresh();
    EXPECT_GE(t.RowOf("RtProbeNever"), 0);
    t.Toggle(t.page->GetHideZeroButton());

    // Snap!: only what moves since the press.
    t.Toggle(t.page->GetSnapButton());
    t.Refresh();
    EXPECT_EQ(t.RowOf("RtProbeAlpha"), -1);
    EXPECT_EQ(t.RowOf("RtProbeBeta"), -1);
    VObjectRef<RtProbeBeta> beta = RtProbeBeta::NewTyped();
    for (int i = 0; i < t.page->kRefreshTicks; ++i) t.Refresh();
    const int row = t.RowOf("RtProbeBeta");
    ASSERT_GE(row, 0);
    EXPECT_EQ(t.RowOf("RtProbeAlpha"), -1);
    // Current values, not differences.
    EXPECT_EQ(t.Text("Existing", row), std::to_string(RtProbeBeta::TheClass()->ExistingCount()));

    // Off and on again: a fresh snapshot forgets the earlier change.
    t.Toggle(t.page->GetSnapButton());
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
    box.NotifyListeners(CtrlEvent::eChar, VFoundation::SValue(SString("PROBEal")), 0);
    t.Refresh();
    EXPECT_EQ(t.Names(), std::vector<std::string>{"RtProbeAlpha"});
    // A committed edit takes the box's text; empty lists everything again.
    box.SetValue(VFoundation::VString("rtprobe"));
    box.NotifyListeners(CtrlEvent::eValueChanged);
    t.Refresh();
    EXPECT_EQ(t.Names().size(), 2u);
    box.SetValue(VFoundation::VString(""));
    box.NotifyListeners(CtrlEvent::eValueChanged);
    t.Refresh();
    EXPECT_GT(t.Names().size(), 10u);
}
