#pragma once
// The editor's style sheets: the installed sheets, the one the musician
// chose, loading it over the default sheet, and the named colours they
// define. A sheet is a folder "<name>.style" in the user's or the bundle's
// style folder with up to three files, loaded kind by kind: colours, fonts,
// styles. Static only. The loaded styles belong to the process: every
// instance's editor draws with the same ones, and a load and the check of
// EnsureStylesLoaded never run at once, whichever threads call them.

#include "SColour.h"
#include "SString.h"

#include <vector>

class Styles
{
public:
    static constexpr const char kStyleSheetExtension[] = "style";
    static constexpr const char kColoursFileName[] = "Colours.stylesheet";
    static constexpr const char kFontsFileName[] = "Fonts.stylesheet";
    static constexpr const char kStylesFileName[] = "Styles.stylesheet";

    Styles() = delete;

    // "Torva2". Any thread.
    static VFoundation::SString GetDefaultStyleSheetName();
    // The default sheet's folder in the bundle's style folder.
    static VFoundation::SString GetDefaultStyleSheetPath();
    // Full paths of the sheet folders: the user's style folder first, then
    // the bundle's, each in listing order. A symlink is listed only when it
    // leads to a folder inside its own style folder.
    static std::vector<VFoundation::SString> GetStyleSheets();
    // The setting "StyleSheet" when a sheet of that name exists in the
    // bundle's style folder or else the user's; otherwise "Torva2". A name
    // that is not a plain folder name counts as none.
    static VFoundation::SString GetRegistryDefinedStyleSheet();
    // The first of GetStyleSheets named GetRegistryDefinedStyleSheet, so a
    // user sheet wins over a bundle sheet of its name; else the default's.
    static VFoundation::SString GetPathToSelectedStyleSheet();

    // InitializeStyles(GetPathToSelectedStyleSheet()).
    static void InitializeStyles();
    // The default sheet's fonts (only the default's: a user sheet's font
    // files are never loaded), then each kind of file: the default's, then,
    // when the sheet is another folder, the sheet's own over it. Missing
    // files are skipped. Always reads the files. Any thread.
    static void InitializeStyles(const VFoundation::SString& sheetPath);
    // What a new editor calls: InitializeStyles() unless the last load of
    // the process was of the selected sheet, over the same default sheet,
    // and each of their files still holds the bytes that load read (a file
    // missing then is still missing). Then the styles are those a load would
    // give again, so nothing is read into them: another instance's editor
    // may be drawing with them. The fonts' step runs either way. Any thread.
    static void EnsureStylesLoaded();
    // The next EnsureStylesLoaded loads: for the library's stop, whose
    // registries go with it.
    static void ForgetLoadedStyles();

    // The colour registered under exactly that name; white for an empty or
    // unknown name and before any colour is registered.
    static VCtrl::SColour GetNamedColour(const VFoundation::SString& name);
};
