#pragma once
// Host dialogs of the toolkit.

namespace VCtrl {

class FileDialog
{
public:
    // An alert with the text and an OK button. Until the toolkit draws its own
    // dialogs the text goes to standard error, so that a host's plug-in scan
    // never waits on a window nobody sees.
    static void AlertBox(const char* text);
};

} // namespace VCtrl
