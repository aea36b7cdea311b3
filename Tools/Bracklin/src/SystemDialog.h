#pragma once
// The system's alert: the toolkit's drawn alert box in a top-level window of
// its own, usable before any window exists. Main thread.

class SystemDialog
{
public:
    SystemDialog() = delete;
    // Title, text and one "OK" button (UTF-8); returns once it is pressed.
    // Without a display the text goes to standard error.
    static void ShowAlertDialog(const char* title, const char* text);
};
