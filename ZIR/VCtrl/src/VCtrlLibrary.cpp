/*
 * Starts the toolkit by calling the record getter of each class in a fixed order, and stops it by
 * running the classes' shut-down hooks. A call count and a done flag, shared by both directions,
 * let several users nest their calls: the first successful start does the work and the last
 * matching stop undoes it. A start that throws gives its count back and leaves the flag false, so
 * it can be tried again. Nothing here takes a lock.
 */
#include "VCtrlLibrary.h"

#include "ButtonRenderers.h"
#include "Ctrl.h"
#include "CtrlButton.h"
#include "CtrlAutoSizeBox.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButtonGroup.h"
#include "CtrlCell.h"
#include "CtrlCellHost.h"
#include "CtrlCellWithTextAndButton.h"
#include "CtrlListBox.h"
#include "CtrlAnchorPanel.h"
#include "CtrlCollapsePanel.h"
#include "CtrlColourPicker.h"
#include "CtrlFontPicker.h"
#include "CtrlAttributeInspector.h"
#include "CtrlStyleEditor.h"
#include "CtrlStyleInspector.h"
#include "CtrlZIRDisplaySpeedPanel.h"
#include "CtrlZIRRuntimeMessagePanel.h"
#include "CtrlZIRRuntimeObjectPanel.h"
#include "CtrlZIRRuntimePanel.h"
#include "ZIRRuntimeWindow.h"
#include "CtrlDisclosureButton.h"
#include "CtrlFocusPanel.h"
#include "CtrlLabeller.h"
#include "CtrlHistogram.h"
#include "CtrlImageView.h"
#include "CtrlKnob.h"
#include "CtrlLabel.h"
#include "CtrlLayoutBox.h"
#include "CtrlLevelStrip.h"
#include "CtrlMatrix.h"
#include "CtrlMeter.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlPlot.h"
#include "CtrlPolyPlot.h"
#include "CtrlPopupButton.h"
#include "CtrlPopupButtonStepper.h"
#include "CtrlColourOptionMenu.h"
#include "CtrlOptionMenuSliderItem.h"
#include "CtrlProgressBar.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlScrollView.h"
#include "CtrlSplitterPanel.h"
#include "CtrlSlider.h"
#include "CtrlSplitFader.h"
#include "CtrlStyle.h"
#include "CtrlTabPanel.h"
#include "CtrlTableColumn.h"
#include "CtrlSearchBox.h"
#include "CtrlTableHeader.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanel.h"
#include "CtrlTableViewPanelStyle.h"
#include "CtrlTempoBox.h"
#include "CtrlTextBox.h"
#include "CtrlValueStepper.h"
#include "CtrlToolTip.h"
#include "GradientPanelStyle.h"
#include "GraphicsRenderer.h"
#include "VColour.h"
#include "VException.h"
#include "VFont.h"
#include "VImage.h"
#include "VMouseCursor.h"
#include "VWindow.h"
#include "VRect.h"

#include <cstdint>
#include <cstdio>

namespace VCtrl {

using VFoundation::VClass;

namespace {

// Calls to InitializeLibrary not yet matched by UninitializeLibrary; a start that throws is taken
// off again.
int32_t ms_iInitCount = 0;
// True only once a whole start-up has gone through. It is kept apart from the count, which is
// already raised while the start-up is still running.
bool ms_bInit = false;
// Null means no probe. It survives a shut-down, so a probe once set runs at each full start-up
// until it is removed.
VClass* (*g_startupProbe)() = nullptr;

// Where a class is not built yet its getter is null; the order never changes.
constexpr LibraryClassEntry kClasses[] = {
    {"VColour", &VColour::TheClass},
    {"VFont", &VFont::TheClass},
    {"VPoint", &VPoint::TheClass},
    {"VSize", &VSize::TheClass},
    {"VRect", &VRect::TheClass},
    {"CtrlStyle", &CtrlStyle::TheClass},
    {"Ctrl", &Ctrl::TheClass},
    {"CtrlAnchorPanel", &CtrlAnchorPanel::TheClass},
    {"CtrlAttributeInspector", &CtrlAttributeInspector::TheClass},
    {"CtrlAutoSizeBox", &CtrlAutoSizeBox::TheClass},
    {"CtrlAutoStackBox", &CtrlAutoStackBox::TheClass},
    {"CtrlButtonGroup", &CtrlButtonGroup::TheClass},
    {"CtrlCell", &CtrlCell::TheClass},
    {"CtrlCellHost", &CtrlCellHost::TheClass},
    {"CtrlCollapsePanel", &CtrlCollapsePanel::TheClass},
    {"CtrlColourOptionMenu", &CtrlColourOptionMenu::TheClass},
    {"CtrlCellWithTextAndButton", &CtrlCellWithTextAndButton::TheClass},
    {"CtrlColourPicker", &CtrlColourPicker::TheClass},
    {"CtrlZIRRuntimeObjectPanel", &CtrlZIRRuntimeObjectPanel::TheClass},
    {"CtrlZIRRuntimePanel", &CtrlZIRRuntimePanel::TheClass},
    {"CtrlZIRRuntimeMessagePanel", &CtrlZIRRuntimeMessagePanel::TheClass},
    {"CtrlZIRDisplaySpeedPanel", &CtrlZIRDisplaySpeedPanel::TheClass},
    {"ZIRRuntimeWindow", &ZIRRuntimeWindow::TheClass},
    {"CtrlDisclosureButton", &CtrlDisclosureButton::TheClass},
    {"CtrlFocusPanel", &CtrlFocusPanel::TheClass},
    {"CtrlFontPicker", &CtrlFontPicker::TheClass},
    {"CtrlHistogram", &CtrlHistogram::TheClass},
    {"CtrlImageView", &CtrlImageView::TheClass},
    {"CtrlKnob", &CtrlKnob::TheClass},
    {"CtrlLabeller", &CtrlLabeller::TheClass},
    {"CtrlLayoutBox", &CtrlLayoutBox::TheClass},
    {"CtrlListBox", &CtrlListBox::TheClass},
    {"CtrlMatrix", &CtrlMatrix::TheClass},
    {"CtrlMeter", &CtrlMeter::TheClass},
    {"CtrlMultiChannelDBMeter", &CtrlMultiChannelDBMeter::TheClass},
    {"CtrlMultiChannelDBMeterStyle", &CtrlMultiChannelDBMeterStyle::TheClass},
    {"CtrlMultiLineLabel", &CtrlMultiLineLabel::TheClass},
    {"CtrlOptionMenu", &CtrlOptionMenu::TheClass},
    {"CtrlOptionMenuCheckItem", &CtrlOptionMenuCheckItem::TheClass},
    {"CtrlOptionMenuDivider", &CtrlOptionMenuDivider::TheClass},
    {"CtrlOptionMenuItem", &CtrlOptionMenuItem::TheClass},
    {"CtrlOptionMenuSliderItem", &CtrlOptionMenuSliderItem::TheClass},
    {"CtrlOptionMenuStyle", &CtrlOptionMenuStyle::TheClass},
    {"CtrlPlot", &CtrlPlot::TheClass},
    {"CtrlPlotStyle", &CtrlPlotStyle::TheClass},
    {"CtrlPolyPlot", &CtrlPolyPlot::TheClass},
    {"CtrlPopupButtonStepper", &CtrlPopupButtonStepper::TheClass},
    {"CtrlPopupEditBox", &CtrlPopupEditBox::TheClass},
    {"CtrlRoot", &CtrlRoot::TheClass},
    {"CtrlScrollBar", &CtrlScrollBar::TheClass},
    {"CtrlScrollContainer", &CtrlScrollContainer::TheClass},
    {"CtrlScrollView", &CtrlScrollView::TheClass},
    {"CtrlSearchBox", &CtrlSearchBox::TheClass},
    {"CtrlSplitFader", &CtrlSplitFader::TheClass},
    {"CtrlSplitterPanel", &CtrlSplitterPanel::TheClass},
    {"CtrlStyleEditor", &CtrlStyleEditor::TheClass},
    {"CtrlStyleInspector", &CtrlStyleInspector::TheClass},
    {"CtrlTableColumn", &CtrlTableColumn::TheClass},
    {"CtrlTableHeader", &CtrlTableHeader::TheClass},
    {"CtrlTableHeaderCell", &CtrlTableHeaderCell::TheClass},
    {"CtrlTableView", &CtrlTableView::TheClass},
    {"CtrlTableViewPanel", &CtrlTableViewPanel::TheClass},
    {"CtrlTabPanel", &CtrlTabPanel::TheClass},
    {"CtrlTempoBox", &CtrlTempoBox::TheClass},
    {"CtrlQuellixKnob", &CtrlQuellixKnob::TheClass},
    {"CtrlQuellixSlider", &CtrlQuellixSlider::TheClass},
    {"CtrlValueBox", &CtrlValueBox::TheClass},
    {"CtrlValueStepper", &CtrlValueStepper::TheClass},
    {"CtrlZIRRuntimePanel", &CtrlZIRRuntimePanel::TheClass},
    {"CtrlWindowSizer", &CtrlWindowSizer::TheClass},
    {"GraphicsRenderer", &GraphicsRenderer::TheClass},
    {"CachedGraphicsRenderer", &CachedGraphicsRenderer::TheClass},
    {"GradientPanelStyle", &GradientPanelStyle::TheClass},
    {"IconButtonRenderer", &IconButtonRenderer::TheClass},
    {"IconButtonRendererStyle", &IconButtonRendererStyle::TheClass},
    {"VWindow", &VWindow::TheClass},
    {"CheckBoxButtonRenderer", &CheckBoxButtonRenderer::TheClass},
    {"CheckBoxButtonRendererStyle", &CheckBoxButtonRendererStyle::TheClass},
    {"CtrlLevelStrip", &CtrlLevelStrip::TheClass},
    {"CtrlLevelStripStyle", &CtrlLevelStripStyle::TheClass},
    {"PopupButtonRenderer", &PopupButtonRenderer::TheClass},
    {"CtrlButton", &CtrlButton::TheClass},
    {"CtrlLabel", &CtrlLabel::TheClass},
    {"CtrlPanel", &CtrlPanel::TheClass},
    {"CtrlPopupButton", &CtrlPopupButton::TheClass},
    {"CtrlProgressBar", &CtrlProgressBar::TheClass},
    {"CtrlSlider", &CtrlSlider::TheClass},
    {"CtrlTextBox", &CtrlTextBox::TheClass},
};

// Classes the skins create by name that the table does not list.
constexpr LibraryClassEntry kStandIns[] = {
    {"CtrlToolTip", &CtrlToolTip::TheClass},
    {"CtrlColourOptionMenuItem", &CtrlColourOptionMenuItem::TheClass},
};

// A class whose record fails is named; the ones not built yet (no getter)
// are one line, so a host's log does not fill with them on every load.
void StartClasses(const LibraryClassEntry* entries, size_t count)
{
    // Counted over one call, so each table that has such entries prints its own line.
    int unbuilt = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Has to be tested before the getter is called, since the call below would go through a
        // null pointer.
        if (!entries[i].theClass)
        {
            ++unbuilt;
            continue;
        }
        // The call itself is what makes the record; the result only tells whether it worked. A
        // null record is logged and the next class is tried, while an exception leaves the loop
        // and ends the start-up in InitializeLibrary.
        if (!entries[i].theClass()) std::fprintf(stderr, "%s failed to startup\n", entries[i].name);
    }
    if (unbuilt > 0) std::fprintf(stderr, "%d toolkit classes (not built yet) failed to startup\n", unbuilt);
}

} // namespace

const LibraryClassEntry* LibraryClasses(int& count)
{
    // Counts entries, not distinct classes: CtrlZIRRuntimePanel has two.
    count = static_cast<int>(sizeof(kClasses) / sizeof(kClasses[0]));
    return kClasses;
}

// Only stores the getter. Set while the library is running, it has no effect until a shut-down is
// followed by a new start.
void SetLibraryStartupProbe(VClass* (*theClass)())
{
    g_startupProbe = theClass;
}

void InitializeLibrary()
{
    // Raised before the flag is tested, so that nested calls count too. After two calls the count
    // is 2: the first UninitializeLibrary lowers it to 1 and returns, the second does the
    // shut-down.
    ++ms_iInitCount;
    if (ms_bInit) return;
    try
    {
        // The main table goes first; it opens with colours, fonts and geometry, then CtrlStyle and
        // Ctrl, ahead of the individual controls.
        StartClasses(kClasses, sizeof(kClasses) / sizeof(kClasses[0]));
        StartClasses(kStandIns, sizeof(kStandIns) / sizeof(kStandIns[0]));
        // Classes skins and files name that the start-up table does not list.
        const LibraryClassEntry others[] = {{"VImage", &VImage::TheClass},
                                            {"IncButtonRenderer", &IncButtonRenderer::TheClass},
                                            {"DecButtonRenderer", &DecButtonRenderer::TheClass},
                                            {"SplitterPanelRenderer", &SplitterPanelRenderer::TheClass},
                                            {"VMouseCursor", &VMouseCursor::TheClass},
                                            {"CtrlQuellixStyle", &CtrlQuellixStyle::TheClass},
                                            {"CtrlTableViewPanelStyle", &CtrlTableViewPanelStyle::TheClass}};
        // Same handling as for the tables above: a null record is logged and does not stop the
        // start-up.
        StartClasses(others, sizeof(others) / sizeof(others[0]));
        // The record outlives a shut-down; the standard colours do not.
        VColour::InitializeClass();
        // Again after a shut-down: the class styles lean on the colours.
        CtrlStyle::InitializeClass();
        // Runs after everything else, so an exception from the probe meets a start-up that is
        // otherwise complete and takes the same way out as one from a real class.
        if (g_startupProbe)
        {
            // Wrapped as a table of one entry so that StartClasses treats it like the others; a
            // null record is logged under the name "probe".
            const LibraryClassEntry probe[] = {{"probe", g_startupProbe}};
            StartClasses(probe, 1);
        }
    }
    catch (const VFoundation::VException& e)
    {
        // A start-up that failed counts for nothing: after a good retry, the
        // one matching UninitializeLibrary must still run the shut-down.
        --ms_iInitCount;
        // Throws a new VException copied from the caught one, so a derived exception reaches the
        // caller as a plain VException. Classes started before the failure are not undone; the
        // next attempt goes through the whole list again.
        throw VFoundation::VException(e);
    }
    catch (...)
    {
        --ms_iInitCount;
        // Turns any other exception, such as a std::out_of_range, into a VException, so callers
        // have one type to catch. The original's type and text are not carried over.
        throw VFoundation::VException(0, nullptr, "VCtrl::InitializeLibrary", -1);
    }
    // Reached only when nothing was thrown; from here on further calls just count.
    ms_bInit = true;
}

void UninitializeLibrary()
{
    // Returns before the count is touched, so a surplus call cannot push it below zero and upset
    // the next start.
    if (!ms_bInit) return;
    // Compares the old value but lowers the count either way: 3 becomes 2 and returns, 1 becomes 0
    // and goes on to the shut-down.
    if (ms_iInitCount-- > 1) return;
    GraphicsRenderer::UninitializeClass();
    VClass* ctrlClass = Ctrl::TheClass();
    VClass* styleClass = CtrlStyle::TheClass();
    // Read once, so a record added by a hook during the loop would not be visited.
    const size_t count = VClass::ClassesCount();
    for (size_t i = 0; i < count; ++i)
    {
        VClass* record = VClass::ClassAtIndex(static_cast<int>(i));
        // Ctrl is passed over because its own hook is called by name at the end, after those of
        // the classes derived from it.
        if (!record || record == ctrlClass) continue;
        // Picks controls and styles out of all registered records, including classes that the
        // start-up tables do not list. Hooks run in index order, whatever the inheritance between
        // the classes, and a record without a hook is skipped.
        if (record->IsSubClassOfClass(ctrlClass) || record->IsSubClassOfClass(styleClass))
            if (VFoundation::VClassHook hook = record->UninitializeHook()) hook();
    }
    // The shared resources go after the loop, so that the hooks of controls and styles can still
    // use fonts, cursors, images and colours. The font step also releases the text layer's font
    // configuration.
    VFont::UninitializeClass();
    VMouseCursor::UninitializeClass();
    VImage::UninitializeClass();
    // Empties the standard colours while the class record stays, which is why InitializeLibrary
    // calls the colour hook by name instead of relying on the getter.
    VColour::UninitializeClass();
    Ctrl::UninitializeClass();
    // Cleared last: the hooks above still see the library as initialized, and the next
    // InitializeLibrary runs the full start-up again.
    ms_bInit = false;
}

// Still false while the first start-up is running, and false again once the last matching
// UninitializeLibrary has finished.
bool IsLibraryInitialized()
{
    return ms_bInit;
}

} // namespace VCtrl
