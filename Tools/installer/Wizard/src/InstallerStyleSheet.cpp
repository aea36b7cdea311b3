/*
 * Builds the fonts, colours and named styles that the installer's controls draw with, and finds
 * them again by name. BuildInstallerStyleSheet makes each style with MakeStyle, sets its
 * attributes and passes it to Register, which puts it in the toolkit's style registry. A parent is
 * registered before the styles that start from it are made. The getters at the end keep nothing
 * themselves but look their name up in that registry, so the build has to run before they can find
 * these styles.
 */
#include "InstallerStyleSheet.h"

#include "ButtonRenderers.h"
#include "CtrlTableViewPanelStyle.h"
#include "GradientPanelStyle.h"
#include "SColour.h"
#include "VColour.h"
#include "VFont.h"

using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::VColour;
using VCtrl::VFont;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// The type matters as well as the number: the enum attributes here are set with an unsigned char,
// as the cast for enumDisabledDrawMode below also shows. A plain int would hand SetAttribute
// another type.
constexpr unsigned char kAlignLeft = 0;
constexpr unsigned char kAlignCentre = 1;
constexpr unsigned char kAlignRight = 2;

// Named before its attributes, as the registry keys on the name.
template <class Style = CtrlStyle>
InstallerStyleRef MakeStyle(const char* name, const InstallerStyleRef& parent)
{
    // Style picks the class to make, so that a tick, gradient or table style can take the extra
    // attributes its class declares, while callers hold it as a plain InstallerStyleRef.
    InstallerStyleRef style = MakeRef<Style>();
    style->SetObjectName(SString(name));
    // A null parent is skipped; TableViewStyle uses this to stand alone.
    if (parent) style->AddParentStyle(parent);
    return style;
}

// Registers and answers the registered object, which for a known name is the
// older one holding the new settings.
InstallerStyleRef Register(const InstallerStyleRef& style)
{
    // Children have to take the returned object as their parent. After a second build the one
    // passed in is not the registered one, and a child hung from it would miss later changes to
    // the registered style.
    CtrlStyle::RegisterObject(style, CtrlStyle::kNameClashCopyContents);
    return CtrlStyle::FindStyleWithName(style->GetObjectName());
}

InstallerStyleRef Find(const char* name)
{
    // The names are plain strings here and in the build, so renaming a style means changing both
    // places; a name that matches nothing gives null.
    return CtrlStyle::FindStyleWithName(SString(name));
}

} // namespace

void BuildInstallerStyleSheet()
{
    // One font object serves several styles: a change of face or size to tahoma12 reaches labels,
    // buttons and text boxes together.
    const auto tahoma12 = MakeRef<VFont>(SString("Tahoma"), 12);
    const auto tahoma12Bold = MakeRef<VFont>(SString("Tahoma"), 12, true);
    const auto tahoma8 = MakeRef<VFont>(SString("Tahoma"), 8);
    const auto tahoma10 = MakeRef<VFont>(SString("Tahoma"), 10);

    // The top of the parent chains below: SmallLabelStyle, for one, leads to LabelStyle and from
    // there to this.
    const InstallerStyleRef application = CtrlStyle::GetApplicationStyle();
    const SColour transparent = VColour::Transparent();
    const SColour white = VColour::White();
    const SColour lightGrey = VColour::LightGrey();
    const SColour darkGrey = VColour::DarkGrey();
    const SColour red = VColour::Red();
    const SColour green = VColour::Green();
    const SColour blue = VColour::VendrasilBlue();
    // A darker copy of the same grey, for text on the light grey fill of buttons and text boxes.
    const SColour darkText = darkGrey.GetDarkerCopy(0.4f);

    // Base of the other label styles and of ListBoxStyle. What is set here reaches those that do
    // not set the same attribute themselves, so a change has to be checked against all of them.
    InstallerStyleRef style = MakeStyle("LabelStyle", application);
    style->SetAttribute(CtrlStyle::font, tahoma12);
    style->SetAttribute(CtrlStyle::colFill, transparent);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignLeft);
    style->SetAttribute(CtrlStyle::optDrawBorder, false);
    const InstallerStyleRef label = Register(style);

    // Sets the font alone; fill, alignment and border come from LabelStyle.
    style = MakeStyle("SmallLabelStyle", label);
    style->SetAttribute(CtrlStyle::font, tahoma10);
    Register(style);

    style = MakeStyle("TinyLabelStyle", label);
    style->SetAttribute(CtrlStyle::font, tahoma8);
    Register(style);

    // Kept as a parent like LabelStyle: the bold right, centred and warning styles start from it
    // and get the bold font without setting it.
    style = MakeStyle("BoldLabelStyle", label);
    style->SetAttribute(CtrlStyle::font, tahoma12Bold);
    const InstallerStyleRef boldLabel = Register(style);

    style = MakeStyle("RightLabelStyle", label);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignRight);
    Register(style);

    style = MakeStyle("BoldRightLabelStyle", boldLabel);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignRight);
    Register(style);

    // Right-aligned although named centred: the pages are laid out for it.
    style = MakeStyle("CenterLabelStyle", label);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignRight);
    Register(style);

    // Uses the centre value, unlike the plain one above, so the two answers of GetCenterLabelStyle
    // differ in alignment as well as in weight.
    style = MakeStyle("BoldCenterLabelStyle", boldLabel);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignCentre);
    Register(style);

    // Adds red text to the plain label. The CA styles below take the red from the warning styles
    // and set the alignment alone.
    style = MakeStyle("WarningLabelStyle", label);
    style->SetAttribute(CtrlStyle::colText, red);
    const InstallerStyleRef warning = Register(style);

    style = MakeStyle("BoldWarningLabelStyle", boldLabel);
    style->SetAttribute(CtrlStyle::colText, red);
    const InstallerStyleRef boldWarning = Register(style);

    style = MakeStyle("CAWarningLabelStyle", warning);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignCentre);
    Register(style);

    style = MakeStyle("CABoldWarningLabelStyle", boldWarning);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignCentre);
    Register(style);

    // Turns round two settings of LabelStyle: the border is drawn, and the fill is white instead
    // of transparent. Font and left alignment are inherited.
    style = MakeStyle("ListBoxStyle", label);
    style->SetAttribute(CtrlStyle::optDrawBorder, true);
    style->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    style->SetAttribute(CtrlStyle::colFill, white);
    Register(style);

    // The colours work in pairs: dark text on light grey for the main pair, light grey text on
    // blue for the alternate one. Changing one colour means checking that its partner can still be
    // read on it.
    style = MakeStyle("ButtonStyle", application);
    style->SetAttribute(CtrlStyle::optDrawBorder, false);
    style->SetAttribute(CtrlStyle::font, tahoma12);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignCentre);
    style->SetAttribute(CtrlStyle::colFill, lightGrey);
    style->SetAttribute(CtrlStyle::colAltFill, blue);
    style->SetAttribute(CtrlStyle::colText, darkText);
    style->SetAttribute(CtrlStyle::colAltText, lightGrey);
    style->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    Register(style);

    style = MakeStyle("TextBoxStyle", application);
    style->SetAttribute(CtrlStyle::optDrawBorder, false);
    style->SetAttribute(CtrlStyle::font, tahoma12);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, kAlignLeft);
    style->SetAttribute(CtrlStyle::colBorder, darkGrey);
    style->SetAttribute(CtrlStyle::colFill, lightGrey);
    style->SetAttribute(CtrlStyle::colText, darkText);
    style->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    style->SetAttribute(CtrlStyle::realTextOffset, 5.0f);
    Register(style);

    using Tick = VCtrl::CheckBoxButtonRendererStyle;
    // Made as the check box renderer's style class because colTick and realTickLineWidth belong to
    // it. The main and alternate colours are equal, so it stays white on green whichever pair is
    // drawn.
    style = MakeStyle<Tick>("CompleteTickStyle", application);
    style->SetAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(0));
    style->SetAttribute(CtrlStyle::colFill, green);
    style->SetAttribute(CtrlStyle::colAltFill, green);
    style->SetAttribute(CtrlStyle::colText, white);
    style->SetAttribute(CtrlStyle::colAltText, white);
    style->SetAttribute(CtrlStyle::optDrawBorder, false);
    style->SetAttribute(Tick::colTick, white);
    style->SetAttribute(CtrlStyle::realCornerRounding, 75.0f);
    style->SetAttribute(Tick::realTickLineWidth, 15.0f);
    Register(style);

    using Gradient = VCtrl::GradientPanelStyle;
    // Two near-white greys, 250 and 237 in each channel, make a faint gradient. CInstallerUI puts
    // this style on the background panel that holds the pages.
    style = MakeStyle<Gradient>("RootStyle", application);
    style->SetAttribute(Gradient::pntStart, VCtrl::TPoint<int>(45, 0));
    style->SetAttribute(Gradient::pntEnd, VCtrl::TPoint<int>(65, 100));
    style->SetAttribute(CtrlStyle::colAltFill, SColour(SString("#EDEDED")));
    style->SetAttribute(CtrlStyle::colFill, SColour(SString("#FAFAFA")));
    Register(style);

    style = MakeStyle("ScrollbarStyle", application);
    style->SetAttribute(CtrlStyle::optDrawBorder, false);
    style->SetAttribute(CtrlStyle::colFill, darkGrey);
    style->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    Register(style);

    // No parent: what it leaves unset comes from the table style's defaults.
    using Table = VCtrl::CtrlTableViewPanelStyle;
    style = MakeStyle<Table>("TableViewStyle", nullptr);
    style->SetAttribute(Table::optDrawColDividers, true);
    style->SetAttribute(Table::colColSelection, SColour(VColour::StandardControlHighlight()));
    style->SetAttribute(Table::colColDivider, transparent);
    style->SetAttribute(Table::colRowDivider, SColour(VColour::StandardControlBorder()));
    style->SetAttribute(Table::colRowSelection, SColour(VColour::Pink()));
    // Alternate rows are tinted with the light grey at an alpha of 0.2; optColourAlternate below
    // switches the tint on.
    style->SetAttribute(CtrlStyle::colAltFill, lightGrey.GetAlphaCopy(0.2f));
    style->SetAttribute(Table::optColourAlternate, true);
    style->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    Register(style);

    style = MakeStyle("SlideShowStyle", application);
    style->SetAttribute(CtrlStyle::optDrawBorder, false);
    style->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    Register(style);

    // Draws a border, unlike the button: with a transparent fill, the outline is what marks the
    // extent of the bar.
    style = MakeStyle("ProgressBarStyle", application);
    style->SetAttribute(CtrlStyle::optDrawBorder, true);
    style->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    style->SetAttribute(CtrlStyle::colFill, transparent);
    style->SetAttribute(CtrlStyle::colAltFill, blue);
    Register(style);
}

// Looked up again on each call and not cached, so the caller gets whatever the registry holds
// under that name at the time.
InstallerStyleRef GetLabelStyle(bool bold) { return Find(bold ? "BoldLabelStyle" : "LabelStyle"); }
InstallerStyleRef GetCenterLabelStyle(bool bold) { return Find(bold ? "BoldCenterLabelStyle" : "CenterLabelStyle"); }
InstallerStyleRef GetWarningLabelStyle(bool bold) { return Find(bold ? "BoldWarningLabelStyle" : "WarningLabelStyle"); }
// The centred counterpart of GetWarningLabelStyle, with the same choice between plain and bold.
InstallerStyleRef GetCAWarningLabelStyle(bool bold)
{
    return Find(bold ? "CABoldWarningLabelStyle" : "CAWarningLabelStyle");
}
InstallerStyleRef GetSmallLabelStyle() { return Find("SmallLabelStyle"); }
InstallerStyleRef GetTinyLabelStyle() { return Find("TinyLabelStyle"); }
InstallerStyleRef GetListBoxStyle() { return Find("ListBoxStyle"); }
InstallerStyleRef GetButtonStyle() { return Find("ButtonStyle"); }
InstallerStyleRef GetTextBoxStyle() { return Find("TextBoxStyle"); }
InstallerStyleRef GetCompleteTickStyle() { return Find("CompleteTickStyle"); }
InstallerStyleRef GetRootStyle() { return Find("RootStyle"); }
InstallerStyleRef GetScrollbarStyle() { return Find("ScrollbarStyle"); }
InstallerStyleRef GetTableViewStyle() { return Find("TableViewStyle"); }
InstallerStyleRef GetSlideShowStyle() { return Find("SlideShowStyle"); }
InstallerStyleRef GetProgressBarStyle() { return Find("ProgressBarStyle"); }
