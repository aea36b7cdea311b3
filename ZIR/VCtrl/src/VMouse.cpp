#include "VMouse.h"

namespace VCtrl {

namespace {
VMouseCursor* g_cursor = nullptr; // editor thread; the shared cursors outlive their use here
int g_requests = 0;
} // namespace

void VMouse::SetCursor(VMouseCursor* cursor)
{
    g_cursor = cursor;
    ++g_requests;
}

VMouseCursor* VMouse::GetCursor() { return g_cursor; }

int VMouse::GetCursorRequestCount() { return g_requests; }

} // namespace VCtrl
