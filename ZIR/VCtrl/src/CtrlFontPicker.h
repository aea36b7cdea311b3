#pragma once
// The font callout: the system's families with an incremental search, a
// Bold switch, a Size stepper and an example area showing one of three
// sample texts in the chosen font. Built in code. Each change the user
// makes is one value changed; owners then read GetFont. Editor thread.

#include "CtrlAnchorPanel.h"
#include "VFont.h"

#include <vector>

namespace VCtrl {

class CtrlButton;
class CtrlButtonGroup;
class CtrlLabeller;
class CtrlListBox;
class CtrlSearchBox;
class CtrlValueStepper;

class CtrlFontPicker : public CtrlAnchorPanel
{
public:
    V_DECLARE_CLASS(CtrlFontPicker)

    // The size owners open the picker at.
    inline static const TSize<int> kFontPickerSize{600, 500};

    explicit CtrlFontPicker(VClass* cls = nullptr) : CtrlFontPicker(VObjectRef<CtrlStyle>(), cls) {}
    CtrlFontPicker(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlFontPicker() override;

    // The callout's Appear, then the content over the inner area.
    void Appear(const TRect<int>& rect, Ctrl* owner, int point, AxisResizeEdge edge, int dimension) override;

    // A copy the caller owns.
    VObjectRef<VFont> GetFont() const;
    // Shows the font and selects its family (by name, else by PostScript
    // name, else none); Bold and Size stay, nobody is told.
    void SetFont(const VFont* font);

    // Builds every child; the constructor calls it.
    void LoadSkin();
    // Loads the current font from the selection, the stepper and the switch.
    void UpdateFont();
    void UpdateExample();

    CtrlLabeller& GetContent() const { return *m_content; }
    CtrlSearchBox& GetSearchBox() const { return *m_searchBox; }
    CtrlListBox& GetFamilyList() const { return *m_familyList; }
    CtrlListBox& GetExample() const { return *m_example; }
    CtrlButtonGroup& GetSampleSelector() const { return *m_samples; }
    CtrlButton& GetBoldSwitch() const { return *m_bold; }
    CtrlValueStepper& GetSizeStepper() const { return *m_size; }
    const std::vector<VFoundation::SString>& GetFamilyNames() const { return m_familyNames; }

private:
    void Search(const VFoundation::SString& text);
    void ShowFontInExample();
    // The user's change: loaded, then told.
    void TakeChange();

    VObjectRef<CtrlLabeller> m_content;
    VObjectRef<CtrlSearchBox> m_searchBox;
    VObjectRef<CtrlListBox> m_familyList;
    VObjectRef<CtrlListBox> m_example;
    VObjectRef<CtrlButtonGroup> m_samples;
    VObjectRef<CtrlButton> m_bold;
    VObjectRef<CtrlValueStepper> m_size;
    VObjectRef<VFont> m_font;
    std::vector<VFoundation::SString> m_familyNames;
};

} // namespace VCtrl
