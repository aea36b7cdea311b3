#pragma once
// The editor's skin text, built into the plug-in from Resources/Editor.skin
// (cmake/EmbedText.cmake), so the sender needs no resource files.

#include <cstddef>

// The bytes end in a zero byte that the length leaves out.
extern const unsigned char kEditorSkinText[];
extern const std::size_t kEditorSkinTextLength;
