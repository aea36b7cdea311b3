#pragma once
// An observer of the browser controller: told synchronously, on the editor
// thread, in registration order, after the controller's state has changed.

class IBrowserChangeDelegate
{
public:
    virtual ~IBrowserChangeDelegate() = default;

    // The current items were rebuilt.
    virtual void BrowserPathDidChange() = 0;
    // For the panels among themselves; the controller never sends it.
    virtual void CurrentShortlistDidChange() = 0;
    // A list was sorted after an addition or a rename.
    virtual void ContentPacksDidChange() = 0;
    virtual void FavouritesDidChange() = 0;
    virtual void SearchesDidChange() = 0;
    virtual void ShortlistsDidChange() = 0;
    virtual void SearchFilterDidChange() = 0;
};
