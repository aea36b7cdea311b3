/*
 * Builds the simpler wizard pages and the layout, scrolling and check-box helpers that the pages
 * share. A page creates its controls through Place or AddLabel, which record edges relative to the
 * page, and then fills them from its option tokens, so the controls must exist before the options
 * are read. After that the pages differ in what drives them: the progress page advances its slides
 * on timer ticks once shown, the licence page answers the request to move on, and the completion
 * page waits for SetResult. Pictures and text files that cannot be found leave their control empty
 * instead of stopping the wizard.
 */
#include "InstallerPages.h"

#include "ButtonRenderers.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "FileDialog.h"
#include "GraphicsContext.h"
#include "InstallerStyleSheet.h"
#include "InstructionSupport.h"
#include "VData.h"
#include "VException.h"
#include "VFileManager.h"

#include <algorithm>
#include <cstdlib>

using VCtrl::Ctrl;
using VCtrl::CtrlStyle;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VFileManager;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(CDocumentViewPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CLicenceViewPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CInstallProcessPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CImageViewPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CCompletionViewPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CExitPanel, IInstallerUIPanel)

// --- Shared ---------------------------------------------------------------------

void CInstallerStagePage::Place(Ctrl& child, const VObjectRef<CtrlStyle>& style, Edge left, Edge top, Edge right,
                                Edge bottom, int id)
{
    // The 1 by 1 rectangle is only a placeholder; the four edges decide the real one. On a page
    // 400 high, a top of FromFar(25) and a bottom of Near(5) give 375 to 395, so 20 high. An empty
    // style is allowed and skipped.
    child.Init(id, TRect<int>(0, 0, 1, 1), this);
    if (style) child.SetStyle(style);
    child.SetAxisResizeMode(Left, left.mode, left.value);
    child.SetAxisResizeMode(Top, top.mode, top.value);
    child.SetAxisResizeMode(Right, right.mode, right.value);
    child.SetAxisResizeMode(Bottom, bottom.mode, bottom.value);
    // A page already placed lays the newcomer out at once; one still 0 by 0
    // does it when the wizard gives it its size.
    if (Width() > 0 || Height() > 0) AutoResizeChildren(GetRect(), GetRect());
}

VObjectRef<VCtrl::CtrlLabel> CInstallerStagePage::AddLabel(const VObjectRef<CtrlStyle>& style, const std::string& text,
                                                           Edge left, Edge top, Edge right, Edge bottom)
{
    auto label = VFoundation::MakeRef<VCtrl::CtrlLabel>();
    Place(*label, style, left, top, right, bottom);
    label->SetValue(VFoundation::VString(text.c_str()));
    return label;
}

void CInstallerStagePage::ConfigureTextList(VCtrl::CtrlListBox& box)
{
    box.SetShowsSelectedLine(false);
    box.SetSupportsMouseSelection(false);
    box.SetLineHeight(15);
    box.SetWrapsText(true, VCtrl::CtrlMultiLineLabel::kWrapAtWidth);
    box.SetStyleAttribute(CtrlStyle::realTextOffset, 5.0f);
    // Read from the top, as a document is, however short.
    box.SetStyleAttribute(CtrlStyle::enumTextVerticalAlign,
                          static_cast<unsigned char>(VCtrl::GraphicsContext::kAlignTop));
    StyleScrollBars(box);
    // The bar moves its knob a pixel a notch, which over a long document is a
    // pixel or two of text: the step is set in knob pixels for a few lines of
    // text. The text hears the wheel before the bar moves; the bar hears it
    // after, for the next notch over the bar itself.
    VCtrl::CtrlListBox* list = &box;
    // The listeners sit on parts of the box itself and hold a bare pointer to it, so they add no
    // reference that would keep the box alive. Everything is measured again at each notch because
    // text is loaded after this setup and changes the content height and the knob.
    const auto keepStep = [list](const VCtrl::CtrlEvent&) {
        VCtrl::CtrlScrollBar* bar = list->GetVerticalScrollBar();
        const Ctrl* content = list->GetScrollingControl();
        if (!bar || !content || !list->GetScrollView()) return;
        const int hidden = content->Height() - list->GetScrollView()->Height();
        const int travel = bar->Height() - bar->GetKnobRect().height;
        // With nothing hidden or no room for the knob there is nothing to scroll, and the division
        // below needs hidden above 0.
        if (hidden <= 0 || travel <= 0) return;
        const int lines = kWheelLines * static_cast<int>(list->GetLabel()->GetLineHeight());
        // Text pixels are scaled to knob pixels, rounded to nearest. With 800 pixels hidden, a
        // travel of 160 and 3 lines of 15, this is (45 * 160 + 400) / 800 = 9 knob pixels, which
        // move the text by 45. For a very long text the result would round to 0 and the wheel
        // would do nothing, hence the minimum of 1.
        bar->SetWheelDelta(std::max(1, (lines * travel + hidden / 2) / hidden));
    };
    if (Ctrl* text = box.GetScrollingControl()) text->SetListener(VCtrl::CtrlEvent::eMouseWheel, keepStep);
    if (VCtrl::CtrlScrollBar* bar = box.GetVerticalScrollBar()) bar->SetListener(VCtrl::CtrlEvent::eMouseWheel, keepStep);
}

void CInstallerStagePage::StyleScrollBars(VCtrl::CtrlScrollContainer& container)
{
    container.SetScrollBarMajorDimension(12);
    if (const auto bars = GetScrollbarStyle())
    {
        // A container may lack either bar, so each is tested on its own.
        if (container.GetVerticalScrollBar()) container.GetVerticalScrollBar()->SetStyle(bars);
        if (container.GetHorizontalScrollBar()) container.GetHorizontalScrollBar()->SetStyle(bars);
    }
}

VObjectRef<VCtrl::CtrlButton> CInstallerStagePage::NewCheckBox()
{
    auto box = VFoundation::MakeRef<VCtrl::CtrlButton>();
    box->SetRenderer(static_cast<VCtrl::GraphicsRenderer*>(
        VFoundation::VClass::Singleton(VCtrl::CheckBoxButtonRenderer::TheClass())));
    // Not momentary, so the box keeps its new state after the press instead of springing back.
    box->SetIsMomentary(false);
    return box;
}

namespace {

// A PNG or JPEG file read straight from its path (never from the named
// image cache); empty when it does not decode.
VObjectRef<VCtrl::VImage> LoadPicture(const std::string& path)
{
    if (path.empty() || !VFileManager::FileExistsAtPath(SString(path.c_str()))) return {};
    const VObjectRef<VFoundation::VData> bytes = VFileManager::ContentsAtPath(path.c_str());
    // Both a missing file and unreadable contents end in an empty reference, so callers need only
    // test the result.
    if (!bytes) return {};
    return VCtrl::VImage::LoadImage(*bytes, SString(path.c_str()));
}

} // namespace

// --- Progress ---------------------------------------------------------------------

CInstallProcessPanel::CInstallProcessPanel(const SString& options, CInstallScriptParser* parser,
                                           VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "Install", parser), VCtrl::CAutoTimerCallback(1)
{
    m_slideView = VFoundation::MakeRef<VCtrl::CtrlImageView>();
    Place(*m_slideView, GetSlideShowStyle(), Near(0), Near(0), Near(0), Near(40));
    m_slideView->m_stretch = true;
    m_progressBar = VFoundation::MakeRef<VCtrl::CtrlProgressBar>();
    // On a page 400 high the slides end at 360 and the bar runs from 370 to 390, which leaves 10
    // pixels above and below it.
    Place(*m_progressBar, GetProgressBarStyle(), Near(0), FromFar(30), Near(0), Extent(20));

    const InstallerPageOptions tokens(options, parser);
    if (const auto folder = tokens.ExpandedToken(0))
    {
        // The interval counts only when a folder is given. It is spent in steps of 25 per tick,
        // and text that is not a number reads as 0, which changes the slide on every tick after
        // the first change.
        if (const auto interval = tokens.Token(1)) m_slideInterval = std::atoi(interval->c_str());
        LoadSlides(*folder);
    }
    // Paused before it is started, so no tick is handled until Shown resumes the timer and the
    // first slide gets its full time on screen.
    ATC_Pause();
    StartTimerCallbacks();
}

CInstallProcessPanel::~CInstallProcessPanel()
{
    // Stopped before the members are destroyed, since a tick uses the slides and the image view.
    StopTimerCallbacks();
}

bool CInstallProcessPanel::Shown()
{
    ATC_Resume();
    return true;
}

void CInstallProcessPanel::LoadSlides(const std::string& folder)
{
    if (folder.empty() || !VFileManager::DirectoryExistsAtPath(SString(folder.c_str()))) return;
    const auto listing = VFileManager::DirectoryContentsAtPath(folder.c_str(), "png", true, true, true, true);
    if (!listing) return;
    // These pointers refer to entries owned by the listing, which must therefore outlive the loop
    // below. Only the pointers are sorted.
    std::vector<const VFoundation::VFileInfo*> entries;
    for (const auto& entry : *listing) entries.push_back(entry.get());
    std::stable_sort(entries.begin(), entries.end(), &VFileManager::dirFirstAlphaOrder);
    for (const VFoundation::VFileInfo* entry : entries)
    {
        if (entry->isDirectory) continue;
        // Files that do not decode are left out, so every slide in the list can be shown.
        if (auto image = LoadPicture(entry->filename.StdString())) m_slides.push_back(image);
    }
    // The first slide appears at once and matches the starting index of 0; the timer only handles
    // the changes after it.
    if (!m_slides.empty()) m_slideView->SetImage(m_slides.front(), 1.0f);
}

void CInstallProcessPanel::ATC_Tick()
{
    if (m_slides.empty()) return;
    // The value from before this tick decides. With an interval of 60 and a step of 25 the ticks
    // see 60, 35 and 10, and the third changes the slide, so an interval is in effect rounded up
    // to whole steps.
    const int countdown = m_countdown;
    m_countdown = countdown - m_tickStep;
    if (countdown > m_tickStep) return;
    m_countdown = m_slideInterval;
    // Wraps from the last slide to the first; a single slide keeps index 0 and is simply set
    // again.
    m_slideIndex = (m_slideIndex + 1) % static_cast<int>(m_slides.size());
    m_slideView->SetImage(m_slides[static_cast<size_t>(m_slideIndex)], 1.0f);
}

void CInstallProcessPanel::SetProgress(float fraction)
{
    if (m_progressBar) m_progressBar->SetValue(fraction);
}

// --- Document and licence ------------------------------------------------------------

CDocumentViewPanel::CDocumentViewPanel(const SString& options, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "Welcome", parser)
{
    m_titleLabel = AddLabel(GetLabelStyle(true), "", Near(0), Near(0), Near(0), Extent(20));
    m_subtitleLabel = AddLabel(GetLabelStyle(false), "", Near(0), Near(20), Near(0), Extent(20));
    m_textBox = VFoundation::MakeRef<VCtrl::CtrlListBox>();
    Place(*m_textBox, GetListBoxStyle(), Near(0), Near(45), Near(0), Near(40));
    ConfigureTextList(*m_textBox);
    m_footerLabel = AddLabel(GetLabelStyle(false), "", Near(0), FromFar(30), Near(0), Near(10));
    // Comes last because it writes into the labels and the text box made above.
    ParseOptions(options);
}

void CDocumentViewPanel::ParseOptions(const SString& options)
{
    const InstallerPageOptions tokens(options, m_parser);
    // An empty option list is the one case that throws; the tokens after the title may all be
    // missing.
    if (tokens.GetCount() == 0)
        throw VFoundation::VException(0, nullptr, "DocumentViewPanels must have at least a title in their options",
                                      -1);
    // The title is taken as written, while the later tokens are expanded through the parser.
    m_stageTitle = *tokens.Token(0);
    // The order here is the order of the tokens: 1 is the title line, 2 the subtitle and 3 the
    // footer. A missing token leaves its label empty.
    VCtrl::CtrlLabel* labels[] = {m_titleLabel.get(), m_subtitleLabel.get(), m_footerLabel.get()};
    for (size_t i = 0; i < 3; ++i)
        if (const auto text = tokens.ExpandedToken(i + 1)) labels[i]->SetValue(VFoundation::VString(text->c_str()));
    // Token 4 names the text file. If it does not exist, the page still works with an empty list.
    if (const auto path = tokens.ExpandedToken(4))
        if (VFileManager::FileExistsAtPath(SString(path->c_str()))) m_textBox->LoadTextFile(SString(path->c_str()));
}

CLicenceViewPanel::CLicenceViewPanel(const SString& options, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "License Agreement", parser)
{
    m_headingLabel = AddLabel(GetLabelStyle(true), "Please read and agree to the license conditions below", Near(0),
                              Near(0), Near(0), Extent(20));
    m_agreementLabel = AddLabel(GetWarningLabelStyle(true), "I agree with the terms and conditions detailed above",
                                Near(20), FromFar(25), Near(0), Near(10));
    m_textBox = VFoundation::MakeRef<VCtrl::CtrlListBox>();
    Place(*m_textBox, GetListBoxStyle(), Near(0), Near(30), Near(0), Near(40));
    ConfigureTextList(*m_textBox);
    m_agreementBox = NewCheckBox();
    // The box spans 25 to 10 above the bottom edge and is 15 wide, so it is square. Its label
    // starts at 20, which leaves a gap of 5.
    Place(*m_agreementBox, {}, Near(0), FromFar(25), Extent(15), Near(10));
    // The label is part of the box: a press flips it, quietly.
    m_agreementLabel->SetListener(VCtrl::CtrlEvent::eMouseLButtonDown, [this](const VCtrl::CtrlEvent&) {
        // No event is raised because none is needed: CanGoNext reads the box's value when it is
        // asked.
        m_agreementBox->SetValue(!m_agreementBox->BoolValue());
    });
    ParseOptions(options);
}

void CLicenceViewPanel::ParseOptions(const SString& options)
{
    // The whole text up to the first comma, spaces and all.
    const std::string text = options.StdString();
    // Without a comma find returns npos and substr takes the whole string; "a b.txt,c" gives "a
    // b.txt". The tokeniser of the other pages is not used here.
    const std::string path = InstructionSupport::ExpandPath(m_parser, text.substr(0, text.find(',')));
    // A missing file leaves the text empty, but the agreement is still required to go on.
    if (path.empty() || !VFileManager::FileExistsAtPath(SString(path.c_str()))) return;
    if (m_textBox->LoadTextFile(SString(path.c_str()))) m_textBox->SetTopItem(0);
}

bool CLicenceViewPanel::CanGoNext()
{
    // The alert appears only on refusal, and the page stays as it is so that the user can tick the
    // box and try again.
    if (m_agreementBox->BoolValue()) return true;
    VCtrl::FileDialog::AlertBox(kMustAgreeText);
    return false;
}

// --- Image, completion, exit ---------------------------------------------------------

CImageViewPanel::CImageViewPanel(const SString& options, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "Complete", parser)
{
    m_imageView = VFoundation::MakeRef<VCtrl::CtrlImageView>();
    Place(*m_imageView, {}, Near(0), Near(0), Near(0), Near(0));
    const InstallerPageOptions tokens(options, parser);
    m_stageTitle = tokens.TokenOr(0, "Complete");
    // The view stays blank when the token is missing or the picture does not load.
    if (const auto path = tokens.ExpandedToken(1))
        if (auto picture = LoadPicture(*path)) m_imageView->SetImage(picture, 1.0f);
}

CCompletionViewPanel::CCompletionViewPanel(const SString& options, CInstallScriptParser* parser,
                                           VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "Complete", parser)
{
    m_messageLabel = AddLabel(GetCenterLabelStyle(true), "", Near(0), Near(0), Near(0), Extent(20));
    m_rebootLabel =
        AddLabel(GetCAWarningLabelStyle(true), "Please now reboot your machine", Near(0), Near(20), Near(0), Extent(20));
    m_rebootLabel->SetVisible(false);
    // The large tick is an ordinary check box, set on and then locked.
    m_tick = NewCheckBox();
    if (const auto tickStyle = GetCompleteTickStyle()) m_tick->SetStyle(tickStyle);
    // Centred both ways and always 150 by 150.
    m_tick->Init(0, TRect<int>(0, 0, 150, 150), this);
    // Place is not used here because it takes all four edges; with only left and top set to
    // centre, the size given to Init stays.
    m_tick->SetAxisResizeMode(Left, Center, 0.0f);
    m_tick->SetAxisResizeMode(Top, Center, 0.0f);
    m_tick->SetValue(true);
    // Disabled so that a click cannot clear the tick.
    m_tick->SetEnabled(false);

    const InstallerPageOptions tokens(options, parser);
    const std::string message = tokens.TokenOr(0, "");
    // An empty message or the literal "Blah" keeps the default success text. The text is only
    // stored here; the label stays empty until SetResult.
    if (!message.empty() && message != "Blah") m_messageText = InstructionSupport::ExpandText(parser, message);
}

void CCompletionViewPanel::SetResult(int outcome)
{
    // The outcome carries two separate answers: 3 is both failed and in need of a restart, while 0
    // is neither.
    const bool failed = outcome == 2 || outcome == 3;
    const bool reboot = outcome == 1 || outcome == 3;
    m_messageLabel->SetValue(VFoundation::VString(failed ? kFailedText : m_messageText.c_str()));
    m_rebootLabel->SetVisible(reboot);
    if (failed)
    {
        // Nothing here brings back the normal style or the tick after a failure, so call this with
        // the final outcome.
        if (const auto warning = GetCAWarningLabelStyle(true)) m_messageLabel->SetStyle(warning);
        m_tick->SetVisible(false);
    }
    Invalidate();
}

// Passes a null parser to the base, so m_parser must not be used on this page.
CExitPanel::CExitPanel(VFoundation::VClass* cls) : CInstallerStagePage(cls ? cls : TheClass(), "Complete", nullptr) {}
