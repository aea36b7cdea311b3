// The editor's window at every size from the minimum to twice the default:
// the header's right-hand group at the right edge, every control whole inside
// its parent, and the pages and the utility column tiling the window with no
// gap, however the size reaches the root.
#include <gtest/gtest.h>

#include "TorvaTestSupport.h"

#include "Browser.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlLabel.h"
#include "CtrlPanel.h"
#include "CtrlScrollView.h"
#include "CtrlTabPanel.h"
#include "Editor.h"
#include "EditorPads.h"
#include "PadInspector.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RootControl.h"
#include "Torva.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using TorvaTest::InstrumentTest;
using VCtrl::Ctrl;
using VCtrl::TRect;
using VCtrl::TSize;
using VFoundation::SString;

// The header's margin right of its last button.
constexpr int kHeaderRightMargin = 4;

class EditorLayout : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TorvaTest::TestBundle::BuiltResources{});
    }
    void TearDown() override
    {
        if (m_torva) m_host.Dispatch(effEditClose);
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    void Open()
    {
        m_torva = MakeInstrument();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    }
    RootControl* Root() const { return m_torva->GetEditor()->GetRoot(); }
    Ctrl* Named(const char* name) const { return Root()->GetChildWithName(SString(name), true); }
    TSize<int> HostRect()
    {
        ERect* rect = nullptr;
        m_host.Dispatch(effEditGetRect, 0, 0, &rect);
        if (!rect) return {};
        return {rect->right - rect->left, rect->bottom - rect->top};
    }
    // The window drawn off screen, compared with the golden when one is named.
    std::vector<uint32_t> Render(int width, int height, const char* golden = nullptr)
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        EXPECT_TRUE(offscreen.StartDrawing(width, height, 1.0f, 0, 0));
        Root()->Ctrl::Draw(*offscreen.GetGraphicsContext());
        EXPECT_TRUE(offscreen.StopDrawing());
        const VCtrl::VImage& image = *offscreen.GetImage();
        if (golden)
        {
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(image, TORVA_GOLDEN_DIR, golden));
        }
        std::vector<uint32_t> pixels;
        for (unsigned y = 0; y < image.GetHeight(); ++y)
            for (unsigned x = 0; x < image.GetWidth(); ++x) pixels.push_back(image.GetPixel(x, y));
        return pixels;
    }

    std::optional<TorvaTest::TestBundle> m_bundle;
    Torva* m_torva = nullptr;
    int m_window = 0;
};

bool Inside(const TRect<int>& inner, const TRect<int>& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

bool Overlap(const TRect<int>& a, const TRect<int>& b)
{
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

std::string Describe(const Ctrl& control)
{
    const TRect<int> r = control.AbsRect();
    return std::string(control.GetName().CString()) + " (" + control.ClassName() + ") at " + std::to_string(r.x) + "," +
           std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// Every control below `control` lies whole inside its parent and is not
// empty. Hidden controls are passed over, but not the hidden pages of a tab
// panel; what a scroll view scrolls may be larger than the view.
void ExpectWholeInsideParents(const Ctrl& control, std::vector<std::string>& faults)
{
    if (dynamic_cast<const VCtrl::CtrlScrollView*>(&control)) return;
    const bool pages = dynamic_cast<const VCtrl::CtrlTabPanel*>(&control) != nullptr;
    for (const auto& child : control.Children())
    {
        if (!child || (!child->IsVisible() && !pages)) continue;
        const TRect<int> bounds(0, 0, control.Width(), control.Height());
        if (!Inside(child->GetRect(), bounds) || child->Width() <= 0 || child->Height() <= 0)
            faults.push_back(Describe(*child) + " in " + Describe(control));
        ExpectWholeInsideParents(*child, faults);
    }
}

// The children tile the container: inside it, apart, and together as large.
void ExpectTiled(const Ctrl* container, const std::vector<const Ctrl*>& tiles)
{
    ASSERT_NE(container, nullptr);
    long area = 0;
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        ASSERT_NE(tiles[i], nullptr);
        ASSERT_EQ(tiles[i]->GetParent(), container) << Describe(*tiles[i]);
        EXPECT_TRUE(Inside(tiles[i]->GetRect(), TRect<int>(0, 0, container->Width(), container->Height())))
            << Describe(*tiles[i]);
        area += static_cast<long>(tiles[i]->Width()) * tiles[i]->Height();
        for (size_t j = i + 1; j < tiles.size(); ++j)
            EXPECT_FALSE(Overlap(tiles[i]->GetRect(), tiles[j]->GetRect()))
                << Describe(*tiles[i]) << " and " << Describe(*tiles[j]);
    }
    EXPECT_EQ(area, static_cast<long>(container->Width()) * container->Height())
        << "an empty band in " << Describe(*container);
}

// The sizes run down to the minimum, up to twice the default through odd
// sizes and back, by each road a size takes to the root: the instrument's
// sizeWindow (the grip's road) and the host's resize notice.
TEST_F(EditorLayout, EveryControlIsWholeAndThePagesFillTheWindowAtEverySize)
{
    Open();
    const Editor::Controls& c = m_torva->GetEditor()->GetControls();
    struct Size
    {
        int width, height;
        bool byHost;
    };
    const Size sizes[] = {{1400, 850, false}, {1150, 650, false}, {1151, 651, true},  {1283, 739, false},
                          {1777, 1001, true}, {2800, 1700, false}, {2799, 1699, true}, {2177, 1200, false},
                          {1150, 650, true},  {1400, 850, false}};
    for (const Size& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + (size.byHost ? " host" : ""));
        if (size.byHost)
            m_torva->GetEditor()->HostWindowWasResized(size.width, size.height);
        else
            m_torva->sizeWindow(size.width, size.height);
        const TSize<int> window(size.width, size.height);
        EXPECT_EQ(Root()->GetSize(), window);
        EXPECT_EQ(HostRect(), window) << "effEditGetRect answers the size the window has";

        std::vector<std::string> faults;
        ExpectWholeInsideParents(*Root(), faults);
        EXPECT_TRUE(faults.empty()) << "cut off: " << ::testing::PrintToString(faults);

        Ctrl* header = Named("Header");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->AbsRect(), TRect<int>(0, 0, size.width, 60));
        Ctrl* help = Named("HelpButton");
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->AbsRect().Right(), size.width - kHeaderRightMargin);
        // The header's controls keep apart: none hides another.
        std::vector<const Ctrl*> headerControls;
        for (const auto& child : header->Children())
            if (std::strcmp(child->GetName().CString(), "HeaderNames") != 0) headerControls.push_back(child.get());
        if (Ctrl* names = Named("HeaderNames"))
            for (const auto& child : names->Children()) headerControls.push_back(child.get());
        ASSERT_EQ(headerControls.size(), 28u);
        for (size_t i = 0; i < headerControls.size(); ++i)
            for (size_t j = i + 1; j < headerControls.size(); ++j)
                EXPECT_FALSE(Overlap(headerControls[i]->AbsRect(), headerControls[j]->AbsRect()))
                    << Describe(*headerControls[i]) << " and " << Describe(*headerControls[j]);

        ASSERT_NE(c.mainPanel, nullptr);
        EXPECT_EQ(c.mainPanel->AbsRect(), TRect<int>(0, 60, size.width, size.height - 60));
        // The column keeps its width up to the default, then grows with the
        // window to its bound; the breadcrumb and the file list grow with it.
        const int column = std::clamp(size.width * 360 / 1400, 360, 560);
        EXPECT_EQ(Editor::UtilityColumnWidth(size.width), column);
        EXPECT_EQ(c.utilityPanel->AbsRect(), TRect<int>(0, 60, column, size.height - 60));
        ASSERT_NE(Named("Navigator"), nullptr);
        EXPECT_EQ(Named("Navigator")->Width(), column - 60);
        EXPECT_EQ(c.browser->Width(), column);
        ExpectTiled(c.mainPanel.get(), {c.utilityPanel.get(), Named("PadsRow"), c.editorPanel.get()});
        ExpectTiled(Named("PadsRow"), {c.padsPanel.get(), c.padInspector.get()});
        ExpectTiled(c.editorPanel.get(), {c.editorTabButtons.get(), c.editorTabPanel.get()});
        ExpectTiled(c.utilityPanel.get(), {c.utilityTabButtons.get(), static_cast<const Ctrl*>(Named("QuellixSelectPanel")),
                                           c.utilityTabPanel.get()});
        // Every page, shown or not, fills its tab panel.
        for (const VCtrl::CtrlTabPanel* tabs : {c.editorTabPanel.get(), c.utilityTabPanel.get()})
            for (const auto& page : tabs->GetPanels())
                EXPECT_EQ(page->GetRect(), TRect<int>(0, 0, tabs->Width(), tabs->Height())) << Describe(*page);
        // The tabs share the strip in equal slices: past the last one only
        // the strip's margin of 2 and less than a pixel for each tab.
        const auto& tabButtons = c.editorTabButtons->GetButtons();
        ASSERT_EQ(tabButtons.size(), 7u);
        EXPECT_GE(tabButtons.back()->AbsRect().Right(), size.width - 2 - 6) << "the mapping tab at the right";
        EXPECT_LE(tabButtons.back()->AbsRect().Right(), size.width);
    }
}

// The window at the minimum and at twice the default, and the default again
// after both, drawn as on the first open.
TEST_F(EditorLayout, MinimumAndDoubleSizeGolden)
{
    Open();
    // Names as a loaded preset shows them, to see the share they keep.
    const std::pair<const char*, const char*> names[] = {{"PresetLabel", "Sunday Morning Breaks"},
                                                         {"KitLabel", "Dusty Tape Kit"}};
    for (const auto& [name, text] : names)
    {
        auto* label = dynamic_cast<VCtrl::CtrlLabel*>(Named(name));
        ASSERT_NE(label, nullptr) << name;
        label->SetValue(VFoundation::VString(text));
    }
    const std::vector<uint32_t> first = Render(1400, 850);
    m_torva->sizeWindow(1150, 650);
    Render(1150, 650, "editor-minimum.png");
    m_torva->sizeWindow(2800, 1700);
    Render(2800, 1700, "editor-double.png");
    m_torva->sizeWindow(1400, 850);
    EXPECT_TRUE(Render(1400, 850) == first) << "back at the default the window is as first opened";
}

} // namespace
