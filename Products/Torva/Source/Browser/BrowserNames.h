#pragma once
// The one sanitiser for every file name the browser makes from typed or
// foreign text (shortlist and search names, names out of other programs'
// files). Any thread.

#include "SString.h"

#include <cstddef>

namespace BrowserNames {

// The longest file name the file systems take, in bytes.
inline constexpr size_t kMaximumFileNameBytes = 255;

// A name for one file in one folder: valid UTF-8 is kept; "/", NUL, control
// characters and bytes that are no UTF-8 become "_"; leading dots become "_"
// (so never "." or ".." and never hidden); a name with nothing left is
// "Untitled". With an extension (given without its dot, sanitised alike) the
// result ends in "." and the extension, and the whole stays within
// kMaximumFileNameBytes, the name cut at a character boundary.
VFoundation::SString SafeFileName(const VFoundation::SString& text, const VFoundation::SString& extension = "");

} // namespace BrowserNames
