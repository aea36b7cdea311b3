#pragma once
// The preference windows over an off-screen root: the root and its driver,
// reading the tables back, choosing a pop-up item through its menu, and the
// window drawn as a picture.
#include "CtrlButton.h"
#include "FakeOptionsShells.h"
#include "CtrlCellHost.h"
#include "CtrlFocusPanel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlTableView.h"
#include "OffscreenGraphicsContext.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace OptionsTest {

// One table row as the musician sees it: the boxes of its check columns
// ('x' on, 'o' off, '-' on but not clickable, '.' off and not clickable)
// and its text.
inline std::vector<std::string> Rows(const VCtrl::CtrlTableView& table)
{
    std::vector<std::string> rows;
    unsigned columns = 0;
    while (table.GetColumnAt(columns)) ++columns;
    for (unsigned row = 0;; ++row)
    {
        std::string line;
        bool any = false;
        for (unsigned column = 0; column < columns; ++column)
        {
            const auto cell = table.GetCellAt(column, row);
            if (!cell) continue;
            any = true;
            if (const auto* host = dynamic_cast<const VCtrl::CtrlCellHost*>(cell.get()))
            {
                const auto* box = dynamic_cast<const VCtrl::CtrlButton*>(host->GetHostedControl());
                const bool enabled = box && box->IsEnabled();
                line += box && box->BoolValue() ? (enabled ? 'x' : '-') : (enabled ? 'o' : '.');
            }
            else
                line += " " + cell->GetText().StdString();
        }
        if (!any) break;
        rows.push_back(line);
    }
    return rows;
}

inline VCtrl::CtrlButton* Box(const VCtrl::CtrlTableView& table, unsigned column, unsigned row)
{
    const auto cell = table.GetCellAt(column, row);
    const auto* host = dynamic_cast<const VCtrl::CtrlCellHost*>(cell.get());
    return host ? dynamic_cast<VCtrl::CtrlButton*>(host->GetHostedControl()) : nullptr;
}

class OffscreenRoot
{
public:
    OffscreenRoot(int width, int height)
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, width, height), nullptr);
        m_drive = std::make_unique<VCtrl::TestSupport::RootDriver>(*m_root);
    }
    ~OffscreenRoot()
    {
        m_drive.reset();
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    VCtrl::CtrlRoot& Root() { return *m_root; }
    VCtrl::TestSupport::RootDriver& Drive() { return *m_drive; }
    // Whole passes of the user-interface timer.
    void Ticks(int n = 1) { m_drive->Pump(n); }

    // Opens the pop-up's menu with a click and clicks the row of that title;
    // false when the menu or the row is missing.
    bool Choose(VCtrl::CtrlPopupButton& popup, const std::string& title)
    {
        m_drive->ClickOn(popup);
        VCtrl::CtrlOptionMenu* menu = nullptr;
        for (const auto& child : m_root->Children())
            if (auto* panel = dynamic_cast<VCtrl::CtrlFocusPanel*>(child.get()))
                menu = dynamic_cast<VCtrl::CtrlOptionMenu*>(panel->GetFocusedCtrl());
        if (!menu) return false;
        for (size_t i = 0; i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == title)
            {
                const VCtrl::TPoint<int> at = VCtrl::TestSupport::RootDriver::CentreOf(*menu->GetItem(i));
                m_drive->Move(at);
                m_drive->Click(at);
                return true;
            }
        m_drive->Key(27);
        return false;
    }

    // The whole window as drawn.
    VFoundation::VObjectRef<VCtrl::VImage> Picture()
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        EXPECT_TRUE(offscreen.StartDrawing(unsigned(m_root->Width()), unsigned(m_root->Height()), 1.0f, 0, 0));
        m_root->Draw(*offscreen.GetGraphicsContext());
        EXPECT_TRUE(offscreen.StopDrawing());
        return offscreen.GetImage();
    }

private:
    VFoundation::VObjectRef<VCtrl::CtrlRoot> m_root;
    std::unique_ptr<VCtrl::TestSupport::RootDriver> m_drive;
};

} // namespace OptionsTest
