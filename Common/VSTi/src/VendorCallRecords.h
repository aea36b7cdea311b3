#pragma once
// The plain records that travel with the 'VNDR' private calls between an
// instrument and the maker's standalone shell. Both sides include this file;
// the layout is fixed (C layout, no padding surprises).

#include <cstdint>

extern "C" {

// 'pgao', 'pgmo': the options page the shell shows and its size.
struct VendorSkinRecord
{
    char path[1024];
    int32_t width;
    int32_t height;
};

// 'pwsm', 'pwms', 'pwmx', 'pwsc': a window size.
struct VendorWindowSize
{
    int32_t width;
    int32_t height;
};

// 'pmpm': a menu command.
struct VendorMenuCommand
{
    int32_t id;
};

} // extern "C"

// 'pstl' carries a NUL-terminated UTF-8 title; 'pmgr' carries a record the
// shell defines.
