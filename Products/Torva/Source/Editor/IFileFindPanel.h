#pragma once
// The missing-files dialog as the header bar sees it: made once, shown on
// every e_runFindFile. The dialog lists the audio-file manager's requests,
// has a folder searched by a FileFindJob or lets the user locate each file.

#include <functional>
#include <memory>

class Torva;

class IFileFindPanel
{
public:
    virtual ~IFileFindPanel() = default;
    // Editor thread.
    virtual void Show() = 0;

    using Factory = std::function<std::unique_ptr<IFileFindPanel>(Torva*)>;
};
