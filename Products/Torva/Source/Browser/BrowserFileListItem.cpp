/*
 * Paints one Name cell of the browser list and keeps the state that the painting depends on.
 * UpdateFromDelegate must run once the entry and the controller are set: it fetches the glyph, the
 * shown name and a folder's pack icon ahead of time, so that Draw need not look for them on disk.
 * Progress, preview and file checks change single fields and ask for a redraw. Pack icons and
 * slicing answers go through a cache when one is set, which spares repeated folder scans and
 * controller calls.
 */
#include "BrowserFileListItem.h"

#include "ContentPackBrowserObject.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "IBrowserDelegate.h"
#include "VData.h"
#include "VFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(BrowserFileListItem, VCtrl::CtrlCell)

const float BrowserFileListItem::kStarX[kStarPoints] = {10.0f,      10.881678f, 13.804226f, 11.426584f,
                                                        12.351141f, 10.0f,      7.648858f,  8.573415f,
                                                        6.195775f,  9.118322f,  10.0f};
const float BrowserFileListItem::kStarY[kStarPoints] = {4.0f,      6.786474f, 6.763932f, 8.463526f,
                                                        11.236068f, 9.5f,      11.236068f, 8.463525f,
                                                        6.763930f,  6.786474f, 4.0f};

namespace {

// The folder's "info.xml" and "icon.png" in any letter case: packs made on
// other systems spell them either way, and Linux tells the spellings apart.
// Empty when the folder lacks either.
std::string PackIconPath(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    std::string icon;
    bool info = false;
    // Directory order is arbitrary, so the scan runs to the end and remembers both finds. If
    // several spellings of the icon exist, the last one read wins.
    while (dirent* entry = readdir(dir))
    {
        if (strcasecmp(entry->d_name, ContentPackBrowserObject::kContentPackInfoName) == 0) info = true;
        else if (strcasecmp(entry->d_name, ContentPackBrowserObject::kContentPackIconName) == 0)
            icon = folder + "/" + entry->d_name;
    }
    closedir(dir);
    return info ? icon : std::string();
}

// Within the caps a pack's icon is held to; a FIFO or a huge file is never read.
VObjectRef<VCtrl::VImage> ReadPackIcon(const std::string& path)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer and hang the caller. The checks
    // below use the open descriptor, so they describe the very file that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::vector<unsigned char> bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<uint64_t>(st.st_size) <= ContentPackBrowserObject::kMaximumIconBytes)
    {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // A read may deliver less than asked for, so it repeats until the buffer is full. An error
        // or an early end stops it, and the buffer is then cut to what arrived.
        while (got < bytes.size())
        {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    close(fd);
    if (bytes.empty()) return {};
    VFoundation::VData data(bytes.data(), bytes.size());
    VObjectRef<VCtrl::VImage> image = VCtrl::VImage::LoadImage(data, SString(path.c_str()));
    // The byte cap says nothing about the picture's dimensions, so these are checked once it is
    // decoded.
    if (image && (image->GetWidth() > ContentPackBrowserObject::kMaximumIconSide ||
                  image->GetHeight() > ContentPackBrowserObject::kMaximumIconSide))
        image.reset();
    return image;
}

} // namespace

BrowserFileListItem::BrowserFileListItem(VFoundation::VClass* cls) : CtrlCell(cls ? cls : TheClass()) {}

BrowserFileListItem::~BrowserFileListItem() = default;

void BrowserFileListItem::UpdateFromDelegate()
{
    if (!m_browserDelegate || !m_entry) return;
    m_iconLayout.SetString(m_browserDelegate->GetFileIconString(*m_entry));
    m_iconFont = m_browserDelegate->GetIconFont();
    // "/kits/kick.wav" becomes "kick.wav" and then "kick", while a folder called "kit.v2" keeps
    // its full name.
    m_name = m_entry->filename.GetLastPathComponent();
    if (!m_entry->isDirectory)
    {
        // A link to a folder keeps its whole name, as a folder does.
        if (!m_entry->isSymDirectory) m_name.DeletePathExtension();
        return;
    }
    const std::string folder = m_entry->filename.StdString();
    if (m_cache)
    {
        // A miss stores its result even when it is empty, so an ordinary folder is scanned once
        // per cache and not again on each update.
        auto found = m_cache->packIcons.find(folder);
        if (found == m_cache->packIcons.end())
        {
            const std::string icon = PackIconPath(folder);
            found = m_cache->packIcons.emplace(folder, icon.empty() ? VObjectRef<VCtrl::VImage>() : ReadPackIcon(icon))
                        .first;
        }
        if (found->second) m_packIcon = found->second;
        return;
    }
    const std::string icon = PackIconPath(folder);
    if (icon.empty()) return;
    if (VObjectRef<VCtrl::VImage> image = ReadPackIcon(icon)) m_packIcon = image;
}

void BrowserFileListItem::SetLoadingPercentage(float percentage)
{
    // Progress that has not really moved causes no redraw. The end value of 1.5 is stored like any
    // other and hides the bar, because Draw accepts only values above 0 and up to 1.
    if (std::fabs(percentage - m_loadingPercentage) <= 0.000001f) return;
    m_loadingPercentage = percentage;
    Invalidate();
}

void BrowserFileListItem::PreviewStarted()
{
    if (m_previewing) return;
    m_previewing = true;
    Invalidate();
}

void BrowserFileListItem::PreviewStopped()
{
    if (!m_previewing) return;
    m_previewing = false;
    Invalidate();
}

// This touches the disk, so it runs on presses and not while drawing. Folders and links to folders
// are skipped and keep their present flag; a missing file gets its name greyed by the redraw.
void BrowserFileListItem::CheckFileExists()
{
    if (!m_entry || m_entry->isDirectory || m_entry->isSymDirectory) return;
    m_fileExists = VFoundation::VFileManager::FileExistsAtPath(m_entry->filename);
    if (!m_fileExists) Invalidate();
}

// The check comes before the base class call, so the flag is current for whatever that call sets
// off.
bool BrowserFileListItem::OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers)
{
    CheckFileExists();
    // Handled here: the list's row handlers decide what the press does (a
    // press that stops a preview must not reach the selection).
    CtrlCell::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool BrowserFileListItem::OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers)
{
    CheckFileExists();
    CtrlCell::OnMouseLButtonDblClick(point, modifiers);
    return true;
}

// The base class result is dropped here too, and the press counts as handled. Unlike the left
// button, it does not check the file.
bool BrowserFileListItem::OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers)
{
    CtrlCell::OnMouseRButtonDown(point, modifiers);
    return true;
}

// Needs a controller, which DrawNoSlice has checked before calling. An answer lasts as long as its
// cache entry, so a marker added or removed later shows only after that entry is gone.
bool BrowserFileListItem::IsSliceable(const SString& folder)
{
    if (!m_cache) return m_browserDelegate->IsFolderSliceable(folder);
    const std::string key = folder.StdString();
    auto found = m_cache->sliceable.find(key);
    if (found == m_cache->sliceable.end())
        found = m_cache->sliceable.emplace(key, m_browserDelegate->IsFolderSliceable(folder)).first;
    return found->second;
}

void BrowserFileListItem::DrawNoSlice(VCtrl::GraphicsContext& context)
{
    if (!m_browserDelegate || !m_entry) return;
    // The controller looks at the marker of the entry's folder (or of the
    // folder itself): asking per folder lets the rows of one folder share it.
    SString folder = m_entry->filename;
    // "/kits/kick.wav" asks about "/kits", so with a cache 200 files in one folder cost a single
    // controller call. A folder asks about itself.
    if (!m_entry->isDirectory) folder.DeleteLastPathComponent();
    if (IsSliceable(folder)) return;
    // The call gets copies, so the shared star tables stay unchanged whatever it does with the
    // arrays.
    float xs[kStarPoints];
    float ys[kStarPoints];
    std::copy(std::begin(kStarX), std::end(kStarX), xs);
    std::copy(std::begin(kStarY), std::end(kStarY), ys);
    context.DrawPolyLineSolid(xs, ys, kStarPoints,
                              VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colText, VCtrl::SColour(0, 0, 0, 255)));
}

void BrowserFileListItem::Draw(VCtrl::GraphicsContext& context)
{
    namespace GC = VCtrl;
    const int w = Width();
    const int h = Height();
    // A cell 204 wide at 0.5 gets a bar (204 - 4) * 0.5 = 100 long, 2 high, along the bottom edge.
    if (m_entry && m_loadingPercentage > 0.0f && m_loadingPercentage <= 1.0f)
        context.DrawRectSolid(2, h - 2, static_cast<int>(static_cast<float>(w - 4) * m_loadingPercentage), 2,
                              VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colAltFill,
                                                          VCtrl::SColour(255, 105, 180, 255)));
    VCtrl::SColour text = VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colText, VCtrl::SColour(0, 0, 0, 255));
    if (m_entry)
    {
        // The glyph box starts 5 left of the cell, 32 square and centred in height.
        const float boxX = -5.0f;
        // In a row 25 high this is (25 - 32) / 2 = -3.5, so the box overhangs the cell equally
        // above and below.
        const float boxY = static_cast<float>(h - 32) / 2.0f;
        m_iconLayout.SetColour(text);
        m_iconLayout.SetFont(m_iconFont);
        m_iconLayout.SetHAlignment(static_cast<uint8_t>(GC::GraphicsContext::kAlignLeft));
        m_iconLayout.SetVAlignment(static_cast<uint8_t>(GC::GraphicsContext::kAlignVCenter));
        m_iconLayout.SetBounds(VCtrl::GraphicsSize(32.0f, 32.0f));
        context.DrawText(m_iconLayout, VCtrl::GraphicsPoint(boxX, boxY));
        DrawNoSlice(context);
        // Drawn after the glyph so that it lies on top, with the whole picture scaled into 8 by 8.
        if (m_packIcon)
            context.DrawImage(*m_packIcon, VCtrl::TPoint<int>(9, 10), VCtrl::TSize<int>(8, 8), VCtrl::TPoint<int>(0, 0),
                              VCtrl::TSize<int>(static_cast<int>(m_packIcon->GetWidth()),
                                                static_cast<int>(m_packIcon->GetHeight())));
    }
    // Replaced only now, after the glyph and the star have used the normal colour, so just the
    // name turns grey.
    if (!m_fileExists) text = VCtrl::SColour(200, 200, 200, 255);
    // The name starts at x 24: a cell 200 wide leaves 176, and one narrower than 24 leaves 0
    // instead of a negative width.
    const float nameWidth = static_cast<float>(std::max(w - 24, 0));
    // Shortened to the room right of the glyph, so a long name never runs past the row.
    const SString shown = VCtrl::CtrlStyle::ShortenStringUsingTextAttributes(this, m_name, context, nameWidth);
    // Only the layout gets the shortened text; m_name stays whole, so a wider column shows more of
    // it at the next draw.
    m_nameLayout.SetString(shown);
    m_nameLayout.SetColour(text);
    m_nameLayout.SetFont(VCtrl::CtrlStyle::GetFont(this, VCtrl::CtrlStyle::font));
    m_nameLayout.SetHAlignment(static_cast<uint8_t>(GC::GraphicsContext::kAlignLeft));
    m_nameLayout.SetVAlignment(static_cast<uint8_t>(
        VCtrl::CtrlStyle::GetVerticalTextAlignment(this, GC::GraphicsContext::kAlignVCenter)));
    m_nameLayout.SetBounds(VCtrl::GraphicsSize(nameWidth, static_cast<float>(h)));
    context.DrawText(m_nameLayout, VCtrl::GraphicsPoint(24.0f, 0.0f));
}
