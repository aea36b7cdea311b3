#pragma once
// The bench every browser panel is proved on: the editor page bench with a
// browser controller of its own over a BrowserTestTree, loading through the
// instrument's real allocation manager or a RecordingAllocationManager, and a
// file list placed on the root that follows the controller as the file-list
// pane will (every path change brings a new DisplayFileInfo).
//
//     BrowserTestTree tree("kicks");
//     tree.Wav("Kick 2.wav", 100);
//     UseRecorder();
//     Show(tree.Root());
//     Drive().ClickOn(*List().GetItemAt(0));
//     EXPECT_EQ(m_allocations.calls.size(), 1u);
//
// TestDropTarget fills a drag's four drop values as a pad, a layer or a
// pattern slot would, for the drag-out cases where the real target has not
// landed.

#include "BrowserController.h"
#include "BrowserDragList.h"
#include "BrowserFileList.h"
#include "AllocationManager.h"
#include "BrowserTestTree.h"
#include "EditorPageBench.h"
#include "IBrowserChangeDelegate.h"
#include "RecordingAllocationManager.h"

#include <string>

namespace TorvaTest {

// What a drop target writes into a BrowserDragList before the drag ends.
struct TestDropTarget
{
    int engine = 0;
    int first = -1;  // pad or pattern slot; -1 none
    int second = -1; // layer or layer code; -2 spread over pads
    bool spread = false;

    static TestDropTarget Pad(int engine, int pad, int code) { return {engine, pad, code, false}; }
    static TestDropTarget PadSpread(int engine, int pad) { return {engine, pad, -2, true}; }
    static TestDropTarget LayersSpread(int engine, int pad, int layer) { return {engine, pad, layer, true}; }
    static TestDropTarget PatternSlot(int engine, int slot) { return {engine, slot, 0, false}; }
    static TestDropTarget Nowhere(int engine) { return {engine, -1, -1, false}; }

    void Fill(BrowserDragList& drag) const
    {
        drag.SetDropEngineIndex(engine);
        drag.SetFirstDropIndex(first);
        drag.SetSecondDropIndex(second);
        drag.SetSpreadFlag(spread);
    }
};

class BrowserPageBench : public EditorPageBench
{
protected:
    void SetUp() override
    {
        EditorPageBench::SetUp();
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_controller->SetMessagePort(m_torva->GetMessagePort());
        m_controller->SetAllocationManager(m_torva->GetAllocationManager());
        m_controller->RegisterChangeDelegate(&m_follower);
    }
    void TearDown() override
    {
        if (m_controller) m_controller->UnRegisterChangeDelegate(&m_follower);
        if (m_list && m_list->GetParent()) m_list->GetParent()->RemoveChild(m_list.get());
        m_list.reset();
        m_controller.reset();
        EditorPageBench::TearDown();
    }

    // Loads are recorded, not made, from here on.
    void UseRecorder() { m_controller->SetAllocationManager(&m_allocations); }
    void UseRealAllocationManager() { m_controller->SetAllocationManager(m_torva->GetAllocationManager()); }

    // The list, made on first use and placed over the editor's pages.
    BrowserFileList& List()
    {
        if (!m_list)
        {
            m_list = BrowserFileList::NewTyped();
            m_list->SetBrowserDelegate(m_controller.get());
            Root().AddChild(m_list.get());
            m_list->SetRect(kListRect.x, kListRect.y, kListRect.width, kListRect.height);
            if (VCtrl::CtrlTableView* table = m_list->GetTableView())
                table->SetRect(0, 0, kListRect.width, kListRect.height);
        }
        return *m_list;
    }
    // Navigates the controller; the list follows.
    void Show(const std::string& path)
    {
        List();
        m_controller->NavigateToPath(VFoundation::SString(path.c_str()), true);
    }
    // The full paths of the rows, top to bottom.
    std::vector<std::string> RowPaths()
    {
        std::vector<std::string> paths;
        for (unsigned r = 0; r < List().GetNumberOfRows(); ++r)
            if (BrowserFileListItem* item = List().GetItemAt(r))
                paths.push_back(item->GetEntry() ? item->GetEntry()->filename.StdString() : std::string());
        return paths;
    }
    // A cell's text of a row in the Type or Size column.
    std::string CellText(const BrowserFileList::ColumnRef& column, unsigned row)
    {
        if (!column) return "<no column>";
        auto cell = column->GetCellAt(row);
        return cell ? cell->GetText().StdString() : "<no row>";
    }
    VCtrl::TPoint<int> CentreOfRow(unsigned row)
    {
        BrowserFileListItem* item = List().GetItemAt(row);
        return item ? RootDriver::CentreOf(*item) : VCtrl::TPoint<int>();
    }

    struct Follower : IBrowserChangeDelegate
    {
        explicit Follower(BrowserPageBench& bench) : bench(bench) {}
        void BrowserPathDidChange() override
        {
            if (bench.m_list) bench.m_list->DisplayFileInfo(bench.m_controller->GetCurrentPathData());
        }
        void CurrentShortlistDidChange() override {}
        void ContentPacksDidChange() override {}
        void FavouritesDidChange() override {}
        void SearchesDidChange() override {}
        void ShortlistsDidChange() override {}
        void SearchFilterDidChange() override {}
        BrowserPageBench& bench;
    };

    struct ListRect
    {
        int x, y, width, height;
    };
    static constexpr ListRect kListRect{40, 80, 520, 400};
    RecordingAllocationManager m_allocations;
    VFoundation::VObjectRef<BrowserController> m_controller;
    VFoundation::VObjectRef<BrowserFileList> m_list;
    Follower m_follower{*this};
};

} // namespace TorvaTest
