/*
 * Builds a font chooser from child controls and keeps one current font in step with them. A change
 * in the family list, the bold switch or the size stepper goes through TakeChange, which reloads
 * the font from all three, refreshes the example and then notifies the owners. Typing in the
 * search box joins that path only when it moves the selection. SetFont works from the other side:
 * it copies a font in and moves the selection to match.
 */
#include "CtrlFontPicker.h"

#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlLabeller.h"
#include "CtrlListBox.h"
#include "CtrlSearchBox.h"
#include "CtrlValueBox.h"
#include "CtrlValueStepper.h"
#include "DynamicChildren.h"
#include "VFontManager.h"

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlFontPicker, CtrlAnchorPanel)

namespace {

// The three arrays run in parallel, and the index is also the id of the selector button: 1 gives
// the Lorem button, the running text and alignment 0. A further sample also needs the loop bound
// in LoadSkin and the range check in UpdateExample raised.
const char* const kSampleNames[3] = {"Alpha", "Lorem", "Pangram"};
const char* const kSampleTexts[3] = {
    "ABCDEFGHIJKLM\nNOPQRSTUVWXYZ\nabcdefghijklm\nnopqrstuvwxyz\n1234567890",
    // Each running text is one element: the parentheses keep the joined
    // literals from reading as a missing comma.
    ("Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut labore et dolore "
     "magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo "
     "consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla "
     "pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est "
     "laborum."),
    ("The quick brown fox jumps over the lazy dog\n \n \nPack my box with five dozen liquor jugs\n \n \nCozy lummox "
     "gives smart squid who asks for job pen")};
// Centred but for the running text.
const unsigned char kSampleAlignments[3] = {1, 0, 1};

} // namespace

CtrlFontPicker::CtrlFontPicker(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlAnchorPanel(style, cls ? cls : TheClass())
{
    LoadSkin();
    SetStyleAttribute(CtrlStyle::realCornerRounding, 5.0f);
}

// RemoveAllListeners drops listeners that others put on these parts too, not only the handlers set
// in LoadSkin.
CtrlFontPicker::~CtrlFontPicker()
{
    // A part someone still holds must not call back into a picker that is gone.
    for (Ctrl* part : {static_cast<Ctrl*>(m_searchBox.get()), static_cast<Ctrl*>(m_familyList.get()),
                       static_cast<Ctrl*>(m_samples.get()), static_cast<Ctrl*>(m_bold.get()),
                       static_cast<Ctrl*>(m_size.get())})
        if (part) part->RemoveAllListeners();
}

void CtrlFontPicker::LoadSkin()
{
    // The list is filled from this vector in the same order further down, so an index into it is
    // also a row number. Search depends on that.
    m_familyNames = VFontManager::GetSystemFontFamilyList();

    m_content = MakeDynamicChild<CtrlLabeller>({0, 0, 10, 10}, this);
    m_content->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    Ctrl* content = m_content.get();

    m_searchBox = MakeDynamicChild<CtrlSearchBox>({10, 10, 240, 20}, content);
    m_searchBox->SetListener(CtrlEvent::eChar,
                             [this](const CtrlEvent& event) { Search(event.GetUserValue().ValueAsString()); });

    m_familyList = MakeDynamicChild<CtrlListBox>({10, 35, 240, 435}, content, "Font Family");
    m_familyList->SetSupportsMouseSelection(true);
    m_familyList->SetShowsSelectedLine(true);
    m_familyList->SetLineHeight(18);
    m_familyList->SetWrapsText(false, 0);
    m_familyList->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
    m_familyList->SetStyleAttribute(CtrlStyle::realTextOffset, 2.0f);
    m_familyList->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { TakeChange(); });
    // The right column is derived from the list's rectangle. With the list at 10, 35 and 240 by
    // 435, the example starts at x 260 and is 435 - 108 = 327 high, the selector starts at y 367
    // and the options at y 417.
    const TRect<int> list = m_familyList->GetRect();

    // Top, Left, Bottom, Right: the right half of the picker, the options below.
    const TRect<int> example(list.x + list.width + 10, list.y, list.width, list.height - list.height / 4);
    m_example = MakeDynamicChild<CtrlListBox>(example, content);
    m_example->SetShouldAutoHideScrollBars(false);
    m_example->SetAxisResizeModes(
        {{FixedNear, 0.0f}, {Relative, 0.5f}, {Relative, 0.8f}, {Relative, 1.0f}});

    const TRect<int> selector(example.x, example.y + example.height + 5, example.width, 30);
    m_samples = MakeDynamicChild<CtrlButtonGroup>(selector, content);
    m_samples->SetSpacing(2, 0, 0, 0, 0, false);
    m_samples->SetStyleAttribute(CtrlStyle::colBorder, SColour(0, 0, 0, 0));
    m_samples->SetStyleAttribute(CtrlStyle::colFill, SColour(0, 0, 0, 0));
    m_samples->SetAxisResizeModes({{Relative, 0.81f}, {Relative, 0.5f}, {None, 0.0f}, {Relative, 1.0f}});
    m_samples->SetUseChildIDs(true);
    for (int id = 0; id < 3; ++id)
    {
        VObjectRef<CtrlButton> sample = CtrlButton::NewTyped();
        sample->SetDynamicCtrl(true);
        sample->Init(id, {0, 0, 50, 20}, m_samples.get(), nullptr);
        sample->SetText(SString(kSampleNames[id]));
    }
    // Choosing a sample changes the preview, not the font, so the picker sends its owners no event
    // for it.
    m_samples->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { UpdateExample(); });

    const TRect<int> optionsRect(selector.x, selector.y + selector.height + 20, selector.width, 50);
    VObjectRef<CtrlLabeller> options = MakeDynamicChild<CtrlLabeller>(optionsRect, content);
    options->SetTextPosition(CtrlLabeller::Left);
    options->SetAxisResizeModes({{FixedFar, 20.0f}, {Relative, 0.5f}, {FixedNear, 0.0f}, {Relative, 1.0f}});

    m_bold = MakeDynamicChild<CtrlButton>({50, 0, 20, 20}, options.get(), "Bold");
    m_bold->SetRenderer(SharedCheckBoxRenderer());
    m_bold->SetIsMomentary(false);
    m_bold->SetStyleAttribute(CtrlStyle::colAltFill, SColour(0, 0, 0, 0));
    m_bold->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { TakeChange(); });

    m_size = MakeDynamicChild<CtrlValueStepper>({100, 0, 100, 20}, options.get(), "Size");
    m_size->SetMinMax(5, 50, 1);
    m_size->SetValueConvertor(&CtrlValueBoxIntConvertor::ms_defaultConvertor);
    m_size->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { TakeChange(); });

    for (const SString& family : m_familyNames) m_familyList->AddString(family);
    // A negative index means the default family is not in the list. It must not reach SetTopItem,
    // where the cast to unsigned would turn it into a huge row number.
    const int start = m_familyList->GetIndexOfItemWithText(SString(VFont::kDefaultFontName));
    m_familyList->SetSelectedItem(start);
    if (start >= 0) m_familyList->SetTopItem(static_cast<unsigned>(start));
    m_bold->SetValue(false);
    m_size->SetValue(12);
    // Called directly and not through TakeChange, as this is no user change. It also creates
    // m_font, which the example needs.
    UpdateFont();
}

void CtrlFontPicker::Appear(const TRect<int>& rect, Ctrl* owner, int point, AxisResizeEdge edge, int dimension)
{
    CtrlAnchorPanel::Appear(rect, owner, point, edge, dimension);
    m_content->SetRect(GetInnerPanelArea(5));
}

VObjectRef<VFont> CtrlFontPicker::GetFont() const
{
    return m_font ? VFoundation::MakeRef<VFont>(*m_font) : VFont::NewTyped();
}

// A null font is ignored. Because the stepper and the switch keep their values, the next user
// change applies those again: after setting a font of size 30 while the stepper shows 12, picking
// another family gives size 12.
void CtrlFontPicker::SetFont(const VFont* font)
{
    if (!font) return;
    if (m_font)
        *m_font = *font;
    else
        m_font = VFoundation::MakeRef<VFont>(*font);
    ShowFontInExample();
    int item = m_familyList->GetIndexOfItemWithText(m_font->GetFontName());
    if (item < 0) item = m_familyList->GetIndexOfItemWithText(m_font->GetPostScriptName());
    m_familyList->SetSelectedItem(item);
    if (item >= 0) m_familyList->SetTopItem(static_cast<unsigned>(item));
    UpdateExample();
    Invalidate();
}

// Selects and scrolls to the first family that starts with the text; without a match the selection
// stays. TakeChange runs only if the row differs, so typing more letters of the family already
// selected does not reload the font.
void CtrlFontPicker::Search(const SString& text)
{
    const int previous = m_familyList->GetIndexOfSelectedItem();
    for (size_t i = 0; i < m_familyNames.size(); ++i)
    {
        if (!m_familyNames[i].HasPrefix(text, true)) continue;
        const int found = static_cast<int>(i);
        m_familyList->SetSelectedItem(found);
        m_familyList->SetTopItem(static_cast<unsigned>(found));
        if (found != previous) TakeChange();
        return;
    }
}

// The font is loaded before the event goes out, because owners call GetFont in response and would
// otherwise read the previous font.
void CtrlFontPicker::TakeChange()
{
    UpdateFont();
    NotifyListeners(CtrlEvent::eValueChanged);
}

void CtrlFontPicker::UpdateFont()
{
    if (!m_font) m_font = VFont::NewTyped();
    // With no family selected (the default missing from the system) the
    // current font keeps the default name rather than an empty one.
    SString family = m_familyList->GetSelectedItemText();
    if (m_familyList->GetIndexOfSelectedItem() < 0) family = SString(VFont::kDefaultFontName);
    m_font->LoadFont(family, m_size->IntValue(), m_bold->BoolValue());
    ShowFontInExample();
    UpdateExample();
    Invalidate();
}

// Needs m_font to exist; UpdateFont and SetFont both see to that before calling. The line height
// follows the font size, 17 for size 12, so it is set again with each new font.
void CtrlFontPicker::ShowFontInExample()
{
    m_example->SetStyleAttribute(CtrlStyle::font, VObjectRef<VFont>(m_font));
    m_example->SetLineHeight(static_cast<unsigned>(m_font->GetSize() + 5));
}

void CtrlFontPicker::UpdateExample()
{
    int sample = m_samples->IntValue();
    // A group value outside 0 to 2 falls back to the first sample, which also keeps the array
    // lookups below in range.
    if (sample < 0 || sample > 2) sample = 0;
    m_example->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, kSampleAlignments[sample]);
    m_example->ClearList();
    m_example->AddString(SString(kSampleTexts[sample]));
    m_example->Invalidate();
}

} // namespace VCtrl
