#include "EffectParameterLayout.h"

#include "CtrlLabel.h"
#include "CtrlLayoutBox.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"

#include <algorithm>
#include <string>

using VCtrl::Ctrl;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Room either side of a name, so neighbouring names never touch.
constexpr int kNameMargin = 6;
// A knob smaller than this can hardly be read or taken.
constexpr int kMinKnobSize = 20;

int NameWidth(const VCtrl::CtrlLabel& label)
{
    const SString text = label.StringValue();
    const VObjectRef<VCtrl::VFont> font = VCtrl::CtrlStyle::GetFont(&label, VCtrl::CtrlStyle::font);
    // Without a font (no style sheet) a small font's average advance.
    const int width = font ? VCtrl::GraphicsContext::MeasureStringSize(text, *font).width
                           : 6 * static_cast<int>(text.StdString().size());
    return width + kNameMargin;
}

// A menu shows its longest choice beside its arrow; past a third of the
// chain's slot a long choice is cut rather than the row made longer.
constexpr int kMenuArrowWidth = 26;
constexpr int kMaxMenuWidth = 80;

int MenuWidth(const VCtrl::CtrlPopupButton& menu)
{
    const VObjectRef<VCtrl::VFont> font = VCtrl::CtrlStyle::GetFont(&menu, VCtrl::CtrlStyle::font);
    int widest = 0;
    for (size_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const SString& title = menu.GetItemTitle(i);
        widest = std::max(widest, font ? VCtrl::GraphicsContext::MeasureStringSize(title, *font).width
                                       : 6 * static_cast<int>(title.StdString().size()));
    }
    return widest > 0 ? widest + kMenuArrowWidth : 0;
}

} // namespace

void EffectParameterLayout::Take(Ctrl& panel)
{
    m_cells.clear();
    m_rows.clear();
    m_spacers.clear();
    m_box = {};
    m_plot = nullptr;
    m_nameWidth = 0;
    m_rowCount = 0;
    m_perRow = 0;

    auto* box = dynamic_cast<VCtrl::CtrlContainer*>(panel.GetChildWithName(SString("FXParameters"), true));
    if (!box) return;
    m_box = box;
    if (Ctrl* plot = panel.GetChildWithName(SString("Display"), true); plot && plot->GetParent() == box->GetParent())
        m_plot = plot;
    for (size_t r = 0; r < box->ChildCtrlCount(); ++r)
        if (auto* row = dynamic_cast<VCtrl::CtrlContainer*>(box->GetChildAtIndex(r))) m_rows.emplace_back(row);
    // Cells in order; a skin's empty cells (its own padding) are dropped.
    for (const VObjectRef<VCtrl::CtrlContainer>& row : m_rows)
        for (size_t c = 0; c < row->ChildCtrlCount(); ++c)
        {
            Ctrl* cell = row->GetChildAtIndex(c);
            Cell entry;
            entry.cell = cell;
            for (size_t k = 0; k < cell->ChildCtrlCount(); ++k)
            {
                Ctrl* child = cell->GetChildAtIndex(k);
                if (auto* label = dynamic_cast<VCtrl::CtrlLabel*>(child))
                    m_nameWidth = std::max(m_nameWidth, NameWidth(*label));
                else if (child->ChildCtrlCount() > 0)
                {
                    entry.area = child;
                    entry.control = child->GetChildAtIndex(0);
                    entry.knob = dynamic_cast<VCtrl::CtrlQuellixKnob*>(entry.control) != nullptr;
                }
            }
            if (entry.control) m_cells.push_back(entry);
        }
}

EffectParameterLayout::Choice EffectParameterLayout::Choose(int width, int height) const
{
    const int n = static_cast<int>(m_cells.size());
    const int gap = static_cast<int>(m_box->GetIntraSpacing());
    const int margins = static_cast<int>(m_box->GetTopSpacing() + m_box->GetBottomSpacing());
    // Under a plot the rows take what they need, up to sixteen twenty-fifths
    // (two rows of knobs just above the small look in a short page's slot).
    const int available = m_plot ? std::max(kMinRowHeight + margins, height * 16 / 25) : height;
    // The menus' choices are known once bound: they widen the cells too.
    int needed = m_nameWidth;
    for (const Cell& c : m_cells)
        if (const auto* menu = dynamic_cast<const VCtrl::CtrlPopupButton*>(c.control))
            needed = std::max(needed, std::min(kMaxMenuWidth, MenuWidth(*menu)));
    struct Candidate
    {
        Choice choice;
        bool found = false;
        bool fits = false;
        int size = 0;
    };
    // Names that can be read first, then the larger knob, then fewer rows.
    const auto better = [](const Candidate& best, bool fits, int size) {
        return !best.found || (fits && !best.fits) || (fits == best.fits && size > best.size);
    };
    Candidate capped;
    Candidate any;
    for (int rows = 1; rows <= n; ++rows)
    {
        const int perRow = (n + rows - 1) / rows;
        if ((n + perRow - 1) / perRow != rows) continue; // the same arrangement as fewer rows
        const int natural = rows * (kKnobSize + kLabelHeight) + (rows - 1) * gap + margins;
        const int block = m_plot ? std::min(natural, available) : height;
        const int rowHeight = (block - margins - (rows - 1) * gap) / rows;
        if (rows > 1 && rowHeight < kMinRowHeight && (capped.found || any.found)) break;
        const int cellWidth = (width - (perRow - 1) * gap) / perRow;
        const int size = std::min({kKnobSize, cellWidth, rowHeight - kLabelHeight});
        const bool fits = cellWidth >= needed;
        const Choice choice{rows, perRow, block};
        if (perRow <= kMaxPerRow && better(capped, fits, size)) capped = {choice, true, fits, size};
        if (better(any, fits, size)) any = {choice, true, fits, size};
    }
    // A wide slot's six to a row, unless the height leaves its knobs unusable
    // and a longer row gives them more.
    if (capped.found && (capped.size >= kMinKnobSize || any.size <= capped.size)) return capped.choice;
    return any.choice;
}

void EffectParameterLayout::Regroup(int rows, int perRow)
{
    for (const VObjectRef<VCtrl::CtrlContainer>& row : m_rows) row->RemoveAllChildren();
    m_box->RemoveAllChildren();
    m_spacers.clear();
    const int gap = static_cast<int>(m_box->GetIntraSpacing());
    while (static_cast<int>(m_rows.size()) < rows)
    {
        VObjectRef<VCtrl::CtrlContainer> row = VFoundation::MakeRef<VCtrl::CtrlLayoutBox>(
            m_rows.empty() ? VCtrl::CtrlStyle::GetInvisibleStyle() : m_rows.front()->GetStyle(), nullptr);
        row->SetSpacing(static_cast<unsigned>(gap), 0, 0, 0, 0, false);
        m_rows.push_back(row);
    }
    const int n = static_cast<int>(m_cells.size());
    for (int r = 0; r < rows; ++r)
    {
        Ctrl* row = m_rows[static_cast<size_t>(r)].get();
        row->SetName(SString("ControlRow" + std::to_string(r + 1)));
        m_box->AddChild(row);
        for (int c = r * perRow; c < (r + 1) * perRow; ++c)
        {
            if (c < n)
            {
                row->AddChild(m_cells[static_cast<size_t>(c)].cell.get());
                continue;
            }
            // The last row keeps the others' columns.
            VObjectRef<Ctrl> spacer = VFoundation::MakeRef<VCtrl::CtrlPanel>(VCtrl::CtrlStyle::GetInvisibleStyle(), nullptr);
            row->AddChild(spacer.get());
            m_spacers.push_back(spacer);
        }
    }
    m_rowCount = rows;
    m_perRow = perRow;
}

void EffectParameterLayout::SizeControls()
{
    for (const Cell& c : m_cells)
    {
        const int w = c.area->Width();
        const int h = c.area->Height();
        if (c.knob)
        {
            // Square, centred, never larger than drawn for the wide slot.
            const int size = std::max(0, std::min({kKnobSize, w, h}));
            c.control->SetRect((w - size) / 2, (h - size) / 2, size, size);
        }
        else
        {
            const int height = std::max(0, std::min(m_maxButtonHeight, h));
            c.control->SetRect(0, (h - height) / 2, w, height);
        }
    }
}

void EffectParameterLayout::Fit()
{
    if (!m_box || m_cells.empty()) return;
    Ctrl* body = m_box->GetParent();
    if (!body) return;
    const int width = m_box->Width();
    const int height = body->Height();
    if (width <= 0 || height <= 0) return;
    const Choice choice = Choose(width, height);
    if (m_plot)
    {
        // The plot takes what the rows leave; the edges keep it so between fits.
        m_box->SetAxisResizeMode(Ctrl::Top, Ctrl::FixedFar, static_cast<float>(choice.block));
        m_plot->SetAxisResizeMode(Ctrl::AxisResizeEdge::Bottom, Ctrl::FixedNear, static_cast<float>(choice.block));
        const VCtrl::TRect<int> plot = m_plot->GetRect();
        m_plot->SetRect(plot.x, plot.y, plot.width, std::max(0, height - choice.block - plot.y));
        m_box->SetRect(m_box->GetRect().x, height - choice.block, width, choice.block);
    }
    if (choice.rows != m_rowCount || choice.perRow != m_perRow) Regroup(choice.rows, choice.perRow);
    m_box->UpdateChildRects();
    SizeControls();
}
