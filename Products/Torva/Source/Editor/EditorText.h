#pragma once
// Text the pages put into the model's fixed-size names.

#include "SString.h"

#include <cstddef>

namespace EditorText {

// The longest text a `VFixedString<64>` keeps whole.
inline constexpr size_t kNameBytes = 63;

// The text cut to at most `maxBytes` bytes at the last code-point boundary
// at or below the limit, so a name never ends in half a UTF-8 sequence (the
// fixed string would keep the first bytes of it, and the stray byte would
// reach the text layout and the kit files). Text that fits comes back
// unchanged. Editor thread.
VFoundation::SString CutToBytes(const VFoundation::SString& text, size_t maxBytes = kNameBytes);

} // namespace EditorText
