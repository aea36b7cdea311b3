#include "EditorText.h"

namespace EditorText {

VFoundation::SString CutToBytes(const VFoundation::SString& text, size_t maxBytes)
{
    const std::string& bytes = text.StdString();
    if (bytes.size() <= maxBytes) return text;
    // A continuation byte (10xxxxxx) at the cut belongs to the sequence
    // before it: step back to that sequence's lead byte and cut there. A
    // sequence is at most four bytes; a longer run is no UTF-8 and is cut
    // at the limit.
    size_t cut = maxBytes;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80; ++back) --cut;
    if ((static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) cut = maxBytes;
    return VFoundation::SString(bytes.substr(0, cut));
}

} // namespace EditorText
