#include "FileDialog.h"

#include <cstdio>
#include <cstring>

namespace VCtrl {

void FileDialog::AlertBox(const char* text)
{
    if (!text) text = "";
    const size_t length = std::strlen(text);
    std::fprintf(stderr, "%s%s", text, length && text[length - 1] == '\n' ? "" : "\n");
}

} // namespace VCtrl
