#pragma once
// The colour-scheme editor: a table of the scheme's fifteen named colours,
// each with a button that opens the one colour picker. A pick re-colours the
// named colour at once for every holder; while a root is styled, the scheme
// and the colours derived from it are written as the working style
// "Temp.style" in our private temp folder and loaded into that root. Save
// copies the working style into the user style folder as "MyStyle.style",
// where the style list finds it; Reset reloads the sheet in force. Editor
// thread.

#include "Ctrl.h"

#include <array>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlColourPicker;
class CtrlTableView;
} // namespace VCtrl

class ColoursPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(ColoursPanel)

    static constexpr const char kSkinName[] = "ColourPanel.skin";
    static constexpr const char kWorkingStyleName[] = "Temp.style";
    static constexpr const char kSavedStyleName[] = "MyStyle.style";
    static constexpr int kButtonWidth = 150;
    static constexpr int kButtonHeight = 20;
    // Where the picker opens in the panel, and its pointer's size.
    static constexpr int kPickerX = 350;
    static constexpr int kPickerY = 20;
    static constexpr int kAnchorSize = 20;

    // A colour written after the scheme: a copy of the source under the new
    // name, its alpha set when above 0 (kNoAlpha: none).
    struct DerivedColour
    {
        const char* writtenName;
        const char* sourceName;
        float alpha;
    };
    static constexpr float kNoAlpha = -1.0f;
    static constexpr size_t kDerivedColourCount = 18;

    // The scheme's colours in table order.
    static const std::vector<VFoundation::SString>& GetSchemeColourNames();
    static const std::array<DerivedColour, kDerivedColourCount>& GetDerivedColourTable();

    // Loads the skin and fills the table.
    explicit ColoursPanel(VFoundation::VClass* cls = nullptr);
    ~ColoursPanel() override;

    // The root whose styles a pick rebuilds; null: a pick changes only the
    // named colour and the table. Not owned: its owner outlives the panel.
    void SetStyledRoot(VCtrl::CtrlRoot* root) { m_styledRoot = root; }
    VCtrl::CtrlRoot* GetStyledRoot() const { return m_styledRoot; }

    VCtrl::CtrlTableView* GetTable() const { return m_table; }
    // Null before the first button press.
    VCtrl::CtrlColourPicker* GetColourPicker() const { return m_colourPicker.get(); }
    // The colour button of the row; null past the last.
    VCtrl::CtrlButton* GetColourButton(unsigned row) const;

    // "Temp.style" in the product's temp folder.
    static VFoundation::SString GetWorkingStylePath();
    // "MyStyle.style" in the user style folder.
    static VFoundation::SString GetSavedStylePath();

    // The buttons' work, also reached from the skin's Save and Reset.
    void Save();
    void Reset();

private:
    void FillTable();
    void OpenPicker(unsigned row);
    void ColourPicked(unsigned row);
    void HidePicker();
    // The scheme and derived colours into the working style, then loaded
    // into the styled root.
    void WriteWorkingStyle();

    VCtrl::CtrlTableView* m_table = nullptr;
    VFoundation::VObjectRef<VCtrl::CtrlColourPicker> m_colourPicker;
    VCtrl::CtrlRoot* m_styledRoot = nullptr;
};
