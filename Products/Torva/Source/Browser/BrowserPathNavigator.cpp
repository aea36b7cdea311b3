/*
 * Splits the display path into measured segments and lays out reused child buttons from them,
 * either all in a row or, when they do not fit, ".." followed by the trailing folders.
 * SetDisplayPath runs the whole chain (measure, divide, lay out), while SetRect only lays out
 * again from the widths already measured. An empty segment list is the shared sign for a path
 * without folders, such as search results or "/", which gets one lone button. Clicks come back
 * through HandleControlEvent, where the button's id becomes a folder path by cutting components
 * off the display path, and the delegate does the navigating.
 */
#include "BrowserPathNavigator.h"

#include "Application.h"
#include "BrowserFileSafety.h"
#include "BrowserPathButtonRenderer.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Defines.h"
#include "FileDialog.h"
#include "GraphicsContext.h"
#include "IBrowserDelegate.h"
#include "ToolTipProviders.h"
#include "VColour.h"
#include "VObjectArray.h"
#include "VPath.h"

#include <algorithm>

using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

V_IMPLEMENT_CLASS(BrowserPathNavigator, VCtrl::CtrlPanel)

BrowserPathNavigator::BrowserPathNavigator(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    MeasureEllipsis();
}

// Each button has this bar as a listener, and as children of the base class they can outlive this
// body. Detaching them first keeps a late event from reaching a bar that is half destroyed.
BrowserPathNavigator::~BrowserPathNavigator()
{
    for (CtrlButton* button : GetButtons()) button->RemoveAllListeners();
}

void BrowserPathNavigator::MeasureEllipsis()
{
    const VObjectRef<VCtrl::VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const VCtrl::TSize<int> size =
        font ? VCtrl::GraphicsContext::MeasureStringSize(SString(kEllipsisText), *font) : VCtrl::TSize<int>();
    // The 10 extra pixels match the padding DividePath gives each segment. Without a font the text
    // counts as 0 wide, so the ".." button is still 10 wide.
    m_ellipsisSize = VCtrl::TSize<int>(size.width + 10, size.height);
}

int BrowserPathNavigator::TextWidth(const SString& text) const
{
    const VObjectRef<VCtrl::VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    return font ? VCtrl::GraphicsContext::MeasureStringSize(text, *font).width : 0;
}

bool BrowserPathNavigator::IsNoPath() const
{
    return m_displayPath == SString(Defines::kPathNavigatorNoPath);
}

// The order matters: UpdatePath reads the segments, the total width and the ellipsis size, and
// DividePath may replace the stored path by the text to be shown.
void BrowserPathNavigator::SetDisplayPath(const VString& path)
{
    m_displayPath = SString(path);
    // The skin may have given the bar its style after it was made.
    MeasureEllipsis();
    DividePath();
    UpdatePath();
}

void BrowserPathNavigator::SetRect(int x, int y, int width, int height)
{
    // The base goes first, because UpdatePath lays out by the new Width() and Height(). Segment
    // widths depend on the font and not on the bar, so nothing is divided again.
    CtrlPanel::SetRect(x, y, width, height);
    UpdatePath();
}

// Expects the raw path as SetDisplayPath stored it, since the search path and the shortlist prefix
// are recognised here and then overwritten with their readable form.
void BrowserPathNavigator::DividePath()
{
    m_segments.clear();
    m_totalWidth = 0;
    // The tests below use this copy, so they still see the raw path once m_displayPath has been
    // replaced.
    const std::string text = m_displayPath.StdString();
    const std::string shortlist = Defines::kPathShortlistPath;
    const bool search = text == Defines::kPathSearchPath;
    const bool isShortlist = text.compare(0, shortlist.size(), shortlist) == 0;
    if (search)
        m_displayPath = SString(kSearchResultsText);
    else if (isShortlist)
        m_displayPath = SString(text.substr(shortlist.size()).c_str());
    if (search || isShortlist || text == "/" || IsNoPath())
    {
        m_totalWidth = Width() - 5;
        return;
    }
    const VObjectRef<VFoundation::VObjectArrayTmpl<VString>> components =
        VFoundation::VPath::BreakPathIntoDirectoryComponents(m_displayPath);
    // A null or empty result leaves no segments, and UpdatePath then shows the path on one lone
    // button.
    for (size_t i = 0; components && i < components->Count(); ++i)
    {
        const VString* component = components->ObjectPtrAtIndex(i);
        if (!component) continue;
        Segment segment{SString(*component), 0};
        segment.width = TextWidth(segment.name) + 10;
        m_totalWidth += segment.width;
        m_segments.push_back(std::move(segment));
    }
    // Only the current folder, the last segment, gets the extra room for the star. The total must
    // grow by the same amount, because UpdatePath compares it with the bar's width.
    if (!m_segments.empty() && m_browserDelegate && !m_browserDelegate->IsFolderSliceable(m_displayPath))
    {
        m_segments.back().width += 20;
        m_totalWidth += 20;
    }
}

// Returns a fresh list of non-owning pointers, so a caller can remove children while walking it.
std::vector<CtrlButton*> BrowserPathNavigator::GetButtons() const
{
    std::vector<CtrlButton*> buttons;
    for (size_t i = 0; i < ChildCtrlCount(); ++i)
        if (auto* button = dynamic_cast<CtrlButton*>(GetChildAtIndex(i))) buttons.push_back(button);
    return buttons;
}

// Sets every property anew, because a reused button may have stood for another folder, and undoes
// the hiding and disabling UpdatePath does beforehand.
void BrowserPathNavigator::PlaceButton(CtrlButton* button, int id, const VCtrl::TRect<int>& rect, const SString& text,
                                       const SString& displayName, bool value)
{
    button->SetID(id);
    button->SetRect(rect);
    button->SetText(text);
    button->SetDisplayName(displayName);
    button->SetValue(value);
    button->SetVisible(true);
    button->SetUserEnableState(true);
}

void BrowserPathNavigator::UpdatePath()
{
    const int barHeight = Height();
    if (m_segments.empty())
    {
        // Pseudo paths do not reuse buttons: all are removed and a single new one is made below.
        for (CtrlButton* button : GetButtons())
        {
            button->RemoveAllListeners();
            RemoveChild(button);
        }
        // "No-Path" is no place: nothing to show or click.
        if (!IsNoPath())
        {
            const VString text(m_displayPath);
            CtrlButton* button = ConstructButton(0, VCtrl::TRect<int>(0, 0, TextWidth(m_displayPath) + 5, barHeight),
                                                 text, text, false, false, false);
            if (button) button->SetValue(true);
        }
        Invalidate();
        return;
    }
    std::vector<CtrlButton*> buttons = GetButtons();
    // Everything is hidden first and PlaceButton brings back what is needed, so going from six
    // folders to three leaves no stale buttons on show.
    for (CtrlButton* button : buttons)
    {
        button->SetVisible(false);
        button->SetUserEnableState(false);
        button->SetValue(false);
    }
    // One more than the segments, because ".." takes buttons[0] and the folders start at
    // buttons[1]. A single folder too wide for the bar needs both.
    while (buttons.size() < m_segments.size() + 1)
    {
        CtrlButton* button = ConstructButton(static_cast<int>(buttons.size()), VCtrl::TRect<int>(0, 0, 0, barHeight),
                                             VString(), VString(), false, false, false);
        if (!button) return;
        button->SetVisible(false);
        button->SetUserEnableState(false);
        buttons.push_back(button);
    }
    const bool sliceable = !m_browserDelegate || m_browserDelegate->IsFolderSliceable(m_displayPath);
    const int count = static_cast<int>(m_segments.size());
    // The suffix goes only into the display name, which the tooltip shows: a folder "Drums" keeps
    // "Drums" as its button text and gets "Drums (No slice)" as its display name.
    const auto nameOf = [&](int k) {
        SString name = m_segments[static_cast<size_t>(k)].name;
        if (k == count - 1 && !sliceable) name = SString((name.StdString() + kNoSliceSuffix).c_str());
        return name;
    };
    // In a bar 300 wide, a total of 284 still shows every folder, while 285 switches to the ".."
    // layout.
    if (m_totalWidth < Width() - 15)
    {
        int x = 0;
        for (int k = 0; k < count; ++k)
        {
            const Segment& segment = m_segments[static_cast<size_t>(k)];
            PlaceButton(buttons[static_cast<size_t>(k)], k, VCtrl::TRect<int>(x, 0, segment.width, barHeight),
                        segment.name, nameOf(k), k == count - 1);
            x += segment.width;
        }
    }
    else
    {
        int firstVisible = 0;
        if (count >= 2)
        {
            // Folders are kept from the last backwards while the budget lasts. With widths 100,
            // 80, 60 and 50, a bar of 250 and ".." 20 wide, the budget of 220 falls to 170, 110,
            // 30 and then -70 at folder 0, so firstVisible is 1. The budget is smaller than any
            // total that gets here, so with two or more folders at least one is dropped.
            int budget = Width() - m_ellipsisSize.width - 10;
            // The first folder too: it may be the one that does not fit.
            for (int k = count - 1; k >= 0; --k)
            {
                budget -= m_segments[static_cast<size_t>(k)].width;
                if (budget < 0)
                {
                    firstVisible = k + 1;
                    break;
                }
            }
        }
        // Not even the last folder fits: it shows cut to the room left, its
        // name shortened as it is drawn, and ".." leads above it.
        if (firstVisible == count) firstVisible = count - 1;
        // The ".." button leads to the deepest hidden folder. For a lone folder this is -1, which
        // FolderForIndex turns into the place above it.
        const int parentId = firstVisible - 1;
        PlaceButton(buttons[0], parentId, VCtrl::TRect<int>(0, 0, m_ellipsisSize.width, barHeight),
                    SString(kEllipsisText), SString(kParentDisplayName), false);
        int x = m_ellipsisSize.width;
        size_t next = 1;
        for (int k = firstVisible; k < count; ++k)
        {
            const Segment& segment = m_segments[static_cast<size_t>(k)];
            // Only the last folder is cut: one 400 wide in a bar of 250, after ".." of 20, gets
            // 230. The lower bound of 0 covers a bar narrower than "..".
            const int width = k == count - 1 ? std::max(0, std::min(segment.width, Width() - x)) : segment.width;
            PlaceButton(buttons[next++], k, VCtrl::TRect<int>(x, 0, width, barHeight), segment.name, nameOf(k),
                        k == count - 1);
            x += width;
        }
    }
    Invalidate();
}

// Removes one component for each segment after the index: with three segments, index 2 removes
// none, index 0 removes two and -1 removes all three.
SString BrowserPathNavigator::FolderForIndex(int index) const
{
    SString path = m_displayPath;
    if (m_segments.empty()) return path;
    const bool absolute = path.StdString().rfind('/', 0) == 0;
    for (int count = static_cast<int>(m_segments.size()); count > index + 1; --count) path.DeleteLastPathComponent();
    // Above the first folder of an absolute path is the root, not an empty path.
    if (absolute && path.IsEmpty()) path = SString("/");
    return path;
}

// Does nothing for a path without segments. The folder is passed as a separate string, so the
// delegate may set a new display path during the call.
void BrowserPathNavigator::NavigateToPathIndex(int index)
{
    if (m_segments.empty() || !m_browserDelegate) return;
    m_browserDelegate->NavigateToPath(FolderForIndex(index), true);
}

// The three flags are ignored. The result is a plain pointer, as the bar holds the button as its
// child after Init; callers must not keep it past a RemoveChild.
CtrlButton* BrowserPathNavigator::ConstructButton(int index, const VCtrl::TRect<int>& rect, const VString& text,
                                                  const VString& displayName, bool, bool, bool)
{
    const VObjectRef<CtrlButton> button = CtrlButton::NewTyped();
    button->SetRenderer(VFoundation::VObjectRefCast<VCtrl::GraphicsRenderer>(BrowserPathButtonRenderer::Shared()));
    button->SetText(SString(text));
    // Sharing the bar's style keeps the buttons drawing in the font that TextWidth measures with.
    if (GetStyle()) button->SetStyle(GetStyle());
    button->SetDisplayName(SString(displayName));
    button->SetToolTipProvider(&VCtrl::SharedNameToolTip());
    button->Init(index, rect, this, this);
    button->AddListener(this, CtrlEvent::eMouseEntered | CtrlEvent::eMouseExited | CtrlEvent::eValueChanged);
    CtrlButton* raw = button.get();
    // The button is captured as a plain pointer, since a counted reference inside its own listener
    // would keep it alive for good. Its id is read only when the menu opens, so a reused button
    // gives its present folder.
    button->SetListener(CtrlEvent::eMouseRButtonDown,
                        [this, raw](const CtrlEvent& event) { ShowFolderMenu(raw, event.GetPoint()); });
    return raw;
}

void BrowserPathNavigator::HandleControlEvent(const CtrlEvent& event)
{
    if (IsNoPath()) return;
    VCtrl::Ctrl* sender = event.GetSender();
    VCtrl::CtrlRoot* root = GetRoot();
    switch (event.GetEventID())
    {
    case CtrlEvent::eMouseEntered:
        // The display name can say more than the button text, such as the no-slice suffix or what
        // ".." does.
        if (root && sender)
            root->SetToolTipText(VString(sender->GetDisplayName()), sender, false,
                                 VCtrl::ICtrlToolTipProvider::kToolTipCentredBelow);
        break;
    case CtrlEvent::eMouseExited:
        if (root) root->SetToolTipText(VString(), sender, true, VCtrl::ICtrlToolTipProvider::kToolTipCentredBelow);
        break;
    case CtrlEvent::eValueChanged:
    {
        const int id = sender ? sender->ID() : 0;
        // Navigating rebuilds the buttons; the sender may be hidden after.
        NavigateToPathIndex(id);
        // A lone button (a pseudo path or "/") goes nowhere and stays the current one.
        if (m_segments.empty())
            if (auto* button = dynamic_cast<CtrlButton*>(sender)) button->SetValue(true);
        // The root is asked for again because navigation ran in between. The tooltip described the
        // button as it was before the click, so it is cleared.
        if (VCtrl::CtrlRoot* now = GetRoot())
            now->SetToolTipText(VString(), nullptr, true, VCtrl::ICtrlToolTipProvider::kToolTipCentredBelow);
        break;
    }
    default:
        break;
    }
}

// The menu's actions run later, when the bar may already show another path, so they capture the
// folder and its slicing state by value.
void BrowserPathNavigator::ShowFolderMenu(CtrlButton* button, const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !button) return;
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, {});
    if (!menu) return;
    const SString folder = FolderForIndex(button->ID());
    // Only a real folder is written to, emptied or remembered: a pseudo path
    // or a relative name would land in the process's working folder.
    const bool real = BrowserFileSafety::IsRealFolder(folder);
    // Without a delegate a folder counts as sliceable, as it does in UpdatePath.
    const bool sliceable = m_browserDelegate ? m_browserDelegate->IsFolderSliceable(folder) : true;
    menu->AddItem(SString(kDeleteSliceInfoItem),
                  [this, folder](const CtrlEvent&) {
                      // Checked again when the item is chosen, since the folder may have gone
                      // while the menu was open.
                      if (!BrowserFileSafety::IsRealFolder(folder)) return;
                      // The answer's callback captures only the folder and not the bar, so it does
                      // not depend on the bar still being there.
                      VCtrl::FileDialog::DialogYesNo(this, kDeleteSliceInfoQuestion, [folder](int answer) {
                          if (answer == VCtrl::FileDialog::kYes) BrowserFileSafety::TrashSliceAnalysisFiles(folder);
                      });
                  },
                  real, nullptr);
    // One item serves both directions: its label and its action both follow the state read when
    // the menu opened, so they cannot disagree.
    menu->AddItem(SString(sliceable ? kDisallowSlicingItem : kAllowSlicingItem),
                  [this, folder, sliceable](const CtrlEvent&) {
                      if (!BrowserFileSafety::IsRealFolder(folder)) return;
                      if (sliceable)
                      {
                          if (!BrowserFileSafety::CreateNoSliceMarker(folder))
                              VCtrl::FileDialog::AlertBox(this, kNoSliceFileAlert);
                      }
                      else
                      {
                          BrowserFileSafety::TrashNoSliceMarker(folder);
                      }
                      if (m_browserDelegate) m_browserDelegate->RefreshCurrentPath();
                  },
                  real, nullptr);
    menu->AddDivider();
    // Copying touches nothing on disk, so it stays enabled for pseudo paths too and then copies
    // their shown text.
    menu->AddItem(SString(kCopyPathItem),
                  [folder](const CtrlEvent&) { VFoundation::VClipboard::CopyStringToSystemClipboard(folder); }, true,
                  nullptr);
    menu->AddItem(SString::WithFormat<256>("Reveal in %s", Defines::kHostFileBrowserName),
                  [folder](const CtrlEvent&) { VCtrl::FileDialog::NavigateToItemInFileBrowser(folder); }, true, nullptr);
    menu->AddDivider();
    const std::string last = folder.GetLastPathComponent().StdString();
    menu->AddItem(SString(("Add \"" + last + "\" to favourites").c_str()),
                  [this, folder](const CtrlEvent&) {
                      // The delegate is read when the item is chosen and not when the menu is
                      // built, so one that has been cleared since is noticed.
                      if (!m_browserDelegate || !BrowserFileSafety::IsRealFolder(folder)) return;
                      IBrowserDelegate::PathArray paths;
                      paths.AddObjectTyped(VFoundation::MakeRef<VString>(folder));
                      m_browserDelegate->AddItemsToBrowserObjectArrays(SString("Favourites"), paths);
                  },
                  real, nullptr);
    menu->Appear(point, button, 0);
}

// The lines come after the panel's own drawing so that they lie on top of it. Top, bottom and
// right edges are drawn, the left is left open, and light grey stands in when the style has no
// border colour.
void BrowserPathNavigator::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    const VCtrl::SColour line = CtrlStyle::GetColour(this, CtrlStyle::colBorder, VCtrl::SColour(VCtrl::VColour::LightGrey()));
    const int w = Width(), h = Height();
    context.DrawLine(0, 0, w, 0, line, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid);
    context.DrawLine(0, h - 1, w, h - 1, line, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid);
    context.DrawLine(w - 1, 0, w - 1, h - 1, line, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid);
}
