#pragma once
// Lines of text of one fixed height, one under the other, from a list of
// strings that may hold line feeds and are broken at blanks when wider than
// the wrap width. The strings given (the items) are kept apart from the
// lines drawn, and each drawn line remembers its item, so a list drawn with
// it selects by item. Never shortens. Editor thread.

#include "Ctrl.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace VCtrl {

class CtrlMultiLineLabel : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlMultiLineLabel)

    static constexpr unsigned kNewLineHeight = 20;
    // Skins store against this one, and a skin without the key gets it.
    static constexpr unsigned kStoredLineHeight = 15;
    // The control's own width.
    static constexpr int kWrapAtWidth = -1;

    explicit CtrlMultiLineLabel(VClass* cls = nullptr);

    // Left-aligned text on a transparent background without border.
    static VObjectRef<CtrlStyle> GetClassStyle();

    // The control's keys, then "optWrapAtBorder", "intLineHeight" and
    // "intWrapBoundry", each against its default; a restore lays out.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    // One layer named by the size only: the text does not change it.
    LayerStateInfo GetLayerStateInfo() const override;

    using Ctrl::SetRect;
    // A new width or height lays out again.
    void SetRect(int x, int y, int width, int height) override;

    // The only item.
    void SetString(const VFoundation::SString& text);
    void AppendString(const VFoundation::SString& text);
    // In front; with limit > 0 drops the last item once there are more.
    void PushString(const VFoundation::SString& text, int limit);
    // Each in turn as PushString does (the last ends in front), laid out once.
    void PushStrings(const std::vector<VFoundation::SString>& texts, int limit);
    // Keeps the last draw size.
    void Clear();
    void SetLineHeight(unsigned height);
    unsigned GetLineHeight() const { return m_lineHeight; }
    void SetWrapsText(bool wraps, int boundary);
    bool WrapsTextAtBorder() const { return m_wrapsAtBorder; }
    int GetWrapBoundry() const { return m_wrapBoundary; }

    size_t GetItemCount() const { return m_items.size(); }
    // The first item equal to the text, or -1.
    int GetIndexOfItemWithText(const VFoundation::SString& text) const;
    // The caller keeps index below GetItemCount().
    VFoundation::SString GetStringAtIndex(unsigned index) const { return m_items[index]; }
    const std::vector<VFoundation::SString>& GetLines() const { return m_lines; }
    // The item a drawn line came from, or -1 for no such line.
    int GetItemIndexForLine(int line) const;
    GraphicsRect GetDrawRectForLine(int line) const;
    // Width and height of the last layout.
    TSize<float> GetDrawDimensions() const { return {m_drawWidth, m_drawHeight}; }
    // The drawn line at the point's height, or -1; x is not looked at.
    int ConvertPointToLineIndex(const TPoint<int>& point) const;

    // Every piece between line feeds, empty ones included.
    static std::vector<VFoundation::SString> SplitAtLineFeeds(const VFoundation::SString& text);

    // Lines from the items, wrapped, the draw size, a size for a control
    // that has none, and a redraw.
    void LayoutData();

    // One item per line of a UTF-8 text file (a carriage return before the
    // line feed stays in the item). The file comes from an install package:
    // the label is emptied first, and the text loads only from a regular
    // file of at most kMaxTextFileBytes, named without a ".." component or a
    // link at its end, that is valid UTF-8 without NUL bytes; false otherwise.
    bool LoadTextFile(const VFoundation::SString& path);
    static constexpr uint64_t kMaxTextFileBytes = 4u * 1024 * 1024;

private:
    void ConvertRawStringsToLines();
    void WrapLinesToWidth(float width, const VFont& font);
    float GetWrapWidth() const;
    // Lines and words recur between layouts (a resize lays the same text
    // out again), so each is measured once for the font.
    float MeasuredWidth(const std::string& text, const VFont& font);
    // Where the first line starts for the style's vertical alignment.
    int GetTextTop() const;

    std::vector<VFoundation::SString> m_items;
    std::vector<VFoundation::SString> m_lines;
    std::vector<int> m_lineItems; // per drawn line, its item
    bool m_wrapsAtBorder = true;
    int m_wrapBoundary = kWrapAtWidth;
    unsigned m_lineHeight = kNewLineHeight;
    float m_drawWidth = 0.0f;
    float m_drawHeight = 0.0f;
    static constexpr size_t kMaxRememberedWidths = 8192;
    std::unordered_map<std::string, float> m_widths;
    std::string m_widthsFont;
};

} // namespace VCtrl
