// The private calls: the shell's questions and reports to the instrument,
// and the instrument's requests (title, modified mark, minimum size, close).
#include "CPAStandalone.h"

#include "CPluginWrapperLite.h"
#include "VWindow.h"
#include "VendorCallRecords.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char kModifiedMark[] = " *";

} // namespace

intptr_t CPAStandalone::SendVendor(int32_t code, void* ptr)
{
    // With no wrapper loaded each question reads as answered 0, so callers need no check of their
    // own before asking.
    if (!m_wrapper) return 0;
    return m_wrapper->CallPluginDispatcher(effVendorSpecific, kVendorIndex, code, ptr, 0.0f);
}

VendorSkinRecord CPAStandalone::GetAudioResourcePath()
{
    // Value-initialised, so an instrument that ignores the call, or no instrument at all, leaves
    // the caller an empty record rather than garbage.
    VendorSkinRecord record {};
    SendVendor(FourCC("pgao"), &record);
    return record;
}

VendorSkinRecord CPAStandalone::GetMIDIResourcePath()
{
    VendorSkinRecord record {};
    SendVendor(FourCC("pgmo"), &record);
    return record;
}

int32_t CPAStandalone::HostVendorSpecific(int32_t, intptr_t value, void* ptr, float)
{
    // The request's code travels in value; the index and the float are ignored. Handled, refused
    // and unknown requests all return 0, so the instrument cannot tell them apart by the result.
    switch (static_cast<int32_t>(value))
    {
    case FourCC("pmdq"):
        // A close asked for by the instrument takes the same path as one from the window,
        // including the question whether to quit; HostClosed follows only when that agrees.
        if (m_window && WindowClosed(m_window.get())) m_window->HostClosed();
        return 0;
    case FourCC("pstl"):
        if (m_window && ptr) m_window->SetWindowTitle(VFoundation::SString(static_cast<const char*>(ptr)));
        return 0;
    case FourCC("pwsm"):
        if (m_window && ptr)
        {
            const auto* minimum = static_cast<const VendorWindowSize*>(ptr);
            m_window->SetMinSize(minimum->width, minimum->height);
            // Each side grows to its minimum; a side already large enough stays.
            const VCtrl::TSize<int> now = m_window->GetContentSize();
            // With a content size of 800 by 500 and a minimum of 600 by 600, the window becomes
            // 800 by 600.
            if (now.width < minimum->width || now.height < minimum->height)
                m_window->SetSize(std::max(now.width, minimum->width), std::max(now.height, minimum->height));
        }
        return 0;
    case FourCC("pwsv"):
        if (m_window)
        {
            const std::string title = m_window->GetWindowTitle().StdString();
            // Testing the last character keeps repeated reports from stacking marks.
            if (title.empty() || title.back() != '*') m_window->SetWindowTitle(VFoundation::SString(title + kModifiedMark));
        }
        return 0;
    case FourCC("pnsv"):
        if (m_window)
        {
            std::string title = m_window->GetWindowTitle().StdString();
            if (!title.empty() && title.back() == '*')
            {
                const size_t mark = std::strlen(kModifiedMark);
                // "Song *" loses both characters and becomes "Song"; a title ending in a bare
                // star, such as "Song*", loses the star alone.
                const bool full = title.size() >= mark && title.compare(title.size() - mark, mark, kModifiedMark) == 0;
                title.erase(title.size() - (full ? mark : 1));
                m_window->SetWindowTitle(VFoundation::SString(title));
            }
        }
        return 0;
    default:
        return 0;
    }
}
