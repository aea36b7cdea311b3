/*
 * Keeps a list of strings (the items) and derives from it the rows that are drawn, all of one
 * height. Changes to the items, line height, wrapping or size end in LayoutData, which splits the
 * items at line feeds, wraps them to the width and works out the draw size; Clear just empties the
 * lists. m_lines and m_lineItems run in parallel and must change together, since a line's item is
 * looked up by the line's index. Drawing and hit testing read the finished lines and share
 * GetTextTop, so a point maps to the row seen there.
 */
#include "CtrlMultiLineLabel.h"

#include "CtrlLabel.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "PlatformFiles.h"
#include "VColour.h"
#include "VLog.h"

#include <algorithm>
#include <unordered_map>

namespace VCtrl {

namespace {

// Counts the bytes that do not continue a UTF-8 character (those of the form 10xxxxxx). "é" is
// stored as C3 A9, and A9 is skipped, so it counts as 1.
size_t CodePoints(const std::string& text)
{
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Every piece between separators, empty ones included.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    // The result holds at least one piece: "" gives one empty piece, "a,,b" split at a comma gives
    // "a", "" and "b", and "a," gives "a" and "". An empty item therefore still takes up a line.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos)
        {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace

V_IMPLEMENT_CLASS(CtrlMultiLineLabel, Ctrl)

CtrlMultiLineLabel::CtrlMultiLineLabel(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

VObjectRef<CtrlStyle> CtrlMultiLineLabel::GetClassStyle() { return CtrlLabel::NewTextStyle(GraphicsContext::kAlignLeft); }

void CtrlMultiLineLabel::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    const VFoundation::SString wrapKey("optWrapAtBorder");
    const VFoundation::SString heightKey("intLineHeight");
    const VFoundation::SString boundaryKey("intWrapBoundry");
    if (VFoundation::IsStoring(mode))
    {
        // The third argument is the default that the reading branch below falls back to, so the
        // two must change together. For the height that is kStoredLineHeight (15), not the 20 a
        // new label starts with.
        node.SetAttribute(wrapKey, m_wrapsAtBorder, true);
        node.SetAttribute(heightKey, m_lineHeight, kStoredLineHeight);
        node.SetAttribute(boundaryKey, m_wrapBoundary, kWrapAtWidth);
        return;
    }
    // Set before the optional read, so that a label restored over earlier settings does not depend
    // on what it held.
    m_wrapsAtBorder = true;
    node.GetAttributeIfExists(wrapKey, m_wrapsAtBorder);
    m_lineHeight = node.HasAttributeNamed(heightKey) ? node.GetAttribute<unsigned>(heightKey) : kStoredLineHeight;
    m_wrapBoundary = node.HasAttributeNamed(boundaryKey) ? node.GetAttribute<int>(boundaryKey) : kWrapAtWidth;
    LayoutData();
}

void CtrlMultiLineLabel::SetRect(int x, int y, int width, int height)
{
    // Compared before the base takes over the new size. A plain move needs no layout, because
    // lines are placed relative to the label.
    const bool resized = width != Width() || height != Height();
    Ctrl::SetRect(x, y, width, height);
    if (resized) LayoutData();
}

void CtrlMultiLineLabel::SetString(const VFoundation::SString& text)
{
    // An empty text still becomes an item, so afterwards there is one item and at least one line;
    // Clear is the way to have none.
    m_items.clear();
    m_lines.clear();
    m_lineItems.clear();
    Invalidate();
    m_items.push_back(text);
    LayoutData();
}

void CtrlMultiLineLabel::AppendString(const VFoundation::SString& text)
{
    m_items.push_back(text);
    LayoutData();
}

void CtrlMultiLineLabel::PushString(const VFoundation::SString& text, int limit)
{
    PushStrings({text}, limit);
}

void CtrlMultiLineLabel::PushStrings(const std::vector<VFoundation::SString>& texts, int limit)
{
    if (texts.empty()) return;
    // Inserted in reverse, which gives the same order as pushing one by one: {a, b} onto [c] makes
    // [b, a, c]. A limit of 2 then cuts from the back and leaves [b, a]. A limit of 0 or less cuts
    // nothing.
    m_items.insert(m_items.begin(), texts.rbegin(), texts.rend());
    if (limit > 0 && m_items.size() > static_cast<size_t>(limit)) m_items.resize(static_cast<size_t>(limit));
    LayoutData();
}

void CtrlMultiLineLabel::Clear()
{
    // Empties the lines here rather than through LayoutData, which would also recompute the draw
    // size and give a label without a size a new rectangle.
    m_items.clear();
    m_lines.clear();
    m_lineItems.clear();
    Invalidate();
}

namespace {

// Why the text cannot be shown, or null when it can.
const char* ReadTextFile(const std::string& path, std::string& text)
{
    if (path.empty()) return "no path";
    // Compares whole components between slashes: "a/../b" is refused at its second one, while
    // "a..b" passes. For the last component slash is the path's length, so start ends one past it
    // and the loop stops.
    for (size_t start = 0; start <= path.size();)
    {
        const size_t slash = std::min(path.find('/', start), path.size());
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2) return "the path leaves its folder";
        start = slash + 1;
    }
    using VFoundation::Platform::ReadFileResult;
    switch (VFoundation::Platform::ReadRegularFile(path, CtrlMultiLineLabel::kMaxTextFileBytes, true, text))
    {
    case ReadFileResult::kRead: break;
    case ReadFileResult::kCannotOpen: return "cannot open it";
    case ReadFileResult::kNotRegularFile: return "not a plain file";
    case ReadFileResult::kTooLarge: return "too large";
    case ReadFileResult::kReadFailed: return "read failed";
    }
    // NUL is looked for separately because it is a valid UTF-8 character, so a check of the
    // encoding alone does not rule it out.
    if (text.find('\0') != std::string::npos || !VFoundation::SString(text).IsValidUTF8()) return "not UTF-8 text";
    return nullptr;
}

} // namespace

bool CtrlMultiLineLabel::LoadTextFile(const VFoundation::SString& path)
{
    // Emptied before reading, so a failed load leaves an empty label and not the old text. The
    // layout on the failure path brings the draw height down to 0.
    Clear();
    std::string text;
    if (const char* failure = ReadTextFile(path.StdString(), text))
    {
        VFoundation::VLog::Trace("Cannot load the text file %s: %s\n", path.CString(), failure);
        LayoutData();
        return false;
    }
    // A last line without a line feed counts; a line feed at the very end
    // adds no empty line.
    for (size_t start = 0; start < text.size();)
    {
        // With "a\nb\n" the feeds are at 1 and 3: the items are "a" and "b", and start reaches 4,
        // the size, which ends the loop. Without a further feed the text's size stands in for it.
        // An empty file gives no items and still counts as loaded.
        const size_t feed = std::min(text.find('\n', start), text.size());
        m_items.emplace_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    LayoutData();
    return true;
}

void CtrlMultiLineLabel::SetLineHeight(unsigned height)
{
    m_lineHeight = height;
    LayoutData();
}

void CtrlMultiLineLabel::SetWrapsText(bool wraps, int boundary)
{
    // The boundary matters while wraps is true; kWrapAtWidth makes it follow the control's width
    // through later resizes.
    m_wrapsAtBorder = wraps;
    m_wrapBoundary = boundary;
    LayoutData();
}

int CtrlMultiLineLabel::GetIndexOfItemWithText(const VFoundation::SString& text) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].StdString() == text.StdString()) return static_cast<int>(i);
    return -1;
}

int CtrlMultiLineLabel::GetItemIndexForLine(int line) const
{
    if (line < 0 || static_cast<size_t>(line) >= m_lineItems.size()) return -1;
    return m_lineItems[static_cast<size_t>(line)];
}

GraphicsRect CtrlMultiLineLabel::GetDrawRectForLine(int line) const
{
    const float h = static_cast<float>(m_lineHeight);
    return GraphicsRect(0.0f, static_cast<float>(line) * h, static_cast<float>(Width()), h);
}

float CtrlMultiLineLabel::GetWrapWidth() const
{
    return static_cast<float>(m_wrapBoundary == kWrapAtWidth ? Width() : m_wrapBoundary);
}

// --- Layout ------------------------------------------------------------------------

std::vector<VFoundation::SString> CtrlMultiLineLabel::SplitAtLineFeeds(const VFoundation::SString& text)
{
    std::vector<VFoundation::SString> lines;
    for (std::string& piece : SplitAt(text.StdString(), '\n')) lines.emplace_back(std::move(piece));
    return lines;
}

void CtrlMultiLineLabel::ConvertRawStringsToLines()
{
    // Appends, so the caller must have emptied both lists. Items "a\nb" and "c" give the lines a,
    // b, c with the item indices 0, 0, 1.
    for (size_t i = 0; i < m_items.size(); ++i)
        for (VFoundation::SString& line : SplitAtLineFeeds(m_items[i]))
        {
            m_lines.push_back(std::move(line));
            m_lineItems.push_back(static_cast<int>(i));
        }
}

void CtrlMultiLineLabel::WrapLinesToWidth(float width, const VFont& font)
{
    // Collected apart and swapped in at the end, because one line may become several and the loop
    // still reads the old lists. Each piece gets the item index of the line it was cut from.
    std::vector<VFoundation::SString> lines;
    std::vector<int> items;
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        const int item = m_lineItems[i];
        if (MeasuredWidth(m_lines[i].StdString(), font) <= width)
        {
            lines.push_back(m_lines[i]);
            items.push_back(item);
            continue;
        }
        // Each word keeps its blank; a word too wide for what is left ends the
        // line, even an empty one, so an over-wide first word stands alone.
        std::string current;
        // The room left on the current line. With width 100 and words 40, 50 and 30 wide, blanks
        // included, it goes 60, 10, and 30 no longer fits: the line ends and the next one has 70
        // left. A first word 130 wide leaves -30, so the following word starts a new line.
        float left = width;
        for (const std::string& word : SplitAt(m_lines[i].StdString(), ' '))
        {
            // Two blanks in a row give an empty word, which becomes a single blank here, so runs
            // of blanks survive. The last word gets a blank as well, and its width counts.
            const std::string piece = word + ' ';
            const float w = MeasuredWidth(piece, font);
            if (w > left)
            {
                lines.emplace_back(current);
                items.push_back(item);
                current = piece;
                left = width;
            }
            else
            {
                current += piece;
            }
            left -= w;
        }
        lines.emplace_back(current);
        items.push_back(item);
    }
    m_lines.swap(lines);
    m_lineItems.swap(items);
}

float CtrlMultiLineLabel::MeasuredWidth(const std::string& text, const VFont& font)
{
    // The key is the text alone, so the font passed in must be the one described by m_widthsFont.
    // LayoutData sees to that before it measures.
    const auto known = m_widths.find(text);
    if (known != m_widths.end()) return known->second;
    // A full table is dropped whole, which bounds its memory; widths still needed are simply
    // measured again.
    if (m_widths.size() >= kMaxRememberedWidths) m_widths.clear();
    const auto measured = static_cast<float>(GraphicsContext::MeasureStringSize(VFoundation::SString(text), font).width);
    m_widths.emplace(text, measured);
    return measured;
}

void CtrlMultiLineLabel::LayoutData()
{
    m_lines.clear();
    m_lineItems.clear();
    const VObjectRef<VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    // Fonts change in place when a skin redefines them: the widths are
    // remembered for one description only.
    std::string description;
    if (font)
        description = font->GetFontName().StdString() + '/' + std::to_string(font->GetSize()) +
                      (font->IsBold() ? "b" : "") + (font->HasNoSmoothing() ? "r" : "");
    // Must come before the wrapping and measuring below, or widths of the former font would decide
    // the line breaks.
    if (description != m_widthsFont)
    {
        m_widths.clear();
        m_widthsFont = description;
    }
    ConvertRawStringsToLines();
    if (m_wrapsAtBorder)
    {
        // Without a font nothing can be measured, so the lines stay as split at the line feeds.
        // The draw width is the wrap width, however short the text is.
        const float width = GetWrapWidth();
        if (font) WrapLinesToWidth(width, *font);
        m_drawWidth = width;
    }
    else if (m_lines.empty() || !font)
    {
        m_drawWidth = static_cast<float>(Width());
    }
    else
    {
        // Picks the line with the most characters and measures just that one, which spares
        // measuring the whole list. Among equals the first is taken.
        size_t longest = 0;
        size_t longestLength = CodePoints(m_lines[0].StdString());
        for (size_t i = 1; i < m_lines.size(); ++i)
        {
            const size_t length = CodePoints(m_lines[i].StdString());
            if (length > longestLength)
            {
                longest = i;
                longestLength = length;
            }
        }
        m_drawWidth = MeasuredWidth(m_lines[longest].StdString(), *font);
    }
    // Three lines of height 15 give 45. If the control has no width or no height yet, it takes on
    // the draw size below, at position 0, 0.
    m_drawHeight = static_cast<float>(m_lineHeight) * static_cast<float>(m_lines.size());
    // The base's SetRect: sizing to the text must not lay out again.
    if (Width() == 0 || Height() == 0)
        Ctrl::SetRect(0, 0, static_cast<int>(m_drawWidth), static_cast<int>(m_drawHeight));
    Invalidate();
}

// --- Drawing -----------------------------------------------------------------------

int CtrlMultiLineLabel::GetTextTop() const
{
    // Negative when the text is taller than the control: three lines of 20 in a height of 40 start
    // at -20 for bottom and at -10 for centre alignment, so the first lines begin above the edge.
    const float total = static_cast<float>(m_lines.size()) * static_cast<float>(m_lineHeight);
    const float height = static_cast<float>(Height());
    switch (CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter))
    {
    case GraphicsContext::kAlignBottom: return static_cast<int>(height - total);
    case GraphicsContext::kAlignVCenter: return static_cast<int>((height - total) / 2.0f);
    default: return 0;
    }
}

void CtrlMultiLineLabel::Draw(GraphicsContext& context) { DrawLayer(context, 0); }

void CtrlMultiLineLabel::DrawLayer(GraphicsContext& context, int)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, false);
    // With wrapping on, the rows are as wide as the wrap width, so horizontal alignment works
    // within that and not within the control. The lower bound of 0 covers a negative boundary
    // other than kWrapAtWidth.
    float width = static_cast<float>(Width());
    if (m_wrapsAtBorder) width = std::max(0.0f, GetWrapWidth());
    const float top = static_cast<float>(GetTextTop());
    const float lineHeight = static_cast<float>(m_lineHeight);
    const SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    const VObjectRef<VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const auto h = static_cast<GraphicsContext::eStringHorizontalAlignment>(
        CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignLeft));
    const auto v = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        // Row i starts at top + i * lineHeight, the same sum that ConvertPointToLineIndex undoes.
        const GraphicsRect line(0.0f, static_cast<float>(i) * lineHeight + top, width, lineHeight);
        context.DrawText(CtrlStyle::ComputeTextRect(this, line), m_lines[i], colour, font, h, v);
    }
}

Ctrl::LayerStateInfo CtrlMultiLineLabel::GetLayerStateInfo() const
{
    const VFoundation::SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    return {{description, TRect<int>(0, 0, Width(), Height())}};
}

int CtrlMultiLineLabel::ConvertPointToLineIndex(const TPoint<int>& point) const
{
    // A line height of 0 makes the total 0, so no point lies inside and the division is not
    // reached.
    const long long total = static_cast<long long>(m_lines.size()) * m_lineHeight;
    const long long a = static_cast<long long>(point.y) - GetTextTop();
    if (a < 0 || a >= total || m_lineHeight == 0) return -1;
    return static_cast<int>(a / m_lineHeight);
}

} // namespace VCtrl
