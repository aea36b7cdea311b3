#pragma once
// Helpers shared by the product manager's panels and dialogs: the pointers
// through which they reach the language and the shared message dialog, and
// the remaining-time and byte-count texts. Main thread.

#include "VString.h"

class Language;
class BracklinDialog;

class GUIHelper
{
public:
    GUIHelper() = delete;

    // Set once the language is ready (start-up); not owned.
    static Language* ms_language;
    // Set by the main window when it builds its dialogs; not owned.
    static BracklinDialog* ms_dialog;

    // The language's text for an English constant; empty without a
    // language or a text (never the constant itself).
    static VFoundation::VString Translate(const char* constant);

    // "Calculating..." for no time, else "About ..." in days, hours,
    // minutes or seconds. Any length reads right: the count is 64-bit and
    // days are not folded into a year.
    static VFoundation::VString ConvertTimeToString(double seconds);
    // "done/total GB" above 1024 MB, "done/total MB", or "done/? MB" when
    // the total is unknown (0).
    static VFoundation::VString ConvertBytesToString(double done, double total);
};
