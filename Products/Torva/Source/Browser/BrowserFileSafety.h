#pragma once
// The file actions the browser's folder menus share: the no-slice marker and
// the slice-analysis files of one folder. Each acts only on an absolute,
// existing folder, so a pseudo path or a relative name never lands in the
// process's working folder; what goes away goes to the Trash. Editor thread.

#include "SString.h"

namespace BrowserFileSafety {

// The marker's text, as the slicer's readers expect it.
inline constexpr const char kNoSliceMarkerText[] = "No slice";
inline constexpr const char kSliceAnalysisExtension[] = "tsa";

// An absolute path naming an existing folder (a link to one counts).
bool IsRealFolder(const VFoundation::SString& path);
// "<folder>/Torva.noslice"; empty for no real folder.
VFoundation::SString NoSliceMarkerPath(const VFoundation::SString& folder);
// Writes the marker as a new regular file: an entry already there (a file, a
// link or anything else) is never opened, so a planted link cannot make the
// write reach another file. True when the folder holds a regular marker
// afterwards.
bool CreateNoSliceMarker(const VFoundation::SString& folder);
// Moves the marker to the Trash; true when none is left.
bool TrashNoSliceMarker(const VFoundation::SString& folder);
// Moves every regular, visible "*.tsa" file directly in the folder to the
// Trash; the number moved. Folders and links are left alone.
int TrashSliceAnalysisFiles(const VFoundation::SString& folder);

} // namespace BrowserFileSafety
