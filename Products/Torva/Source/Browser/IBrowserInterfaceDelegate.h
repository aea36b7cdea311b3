#pragma once
// The keyboard and menu navigation of the browser's file list; the file list
// and the pane that holds it implement it. Editor thread.

class IBrowserInterfaceDelegate
{
public:
    virtual ~IBrowserInterfaceDelegate() = default;

    virtual void SelectNextFile() = 0;
    virtual void SelectPreviousFile() = 0;
    virtual void EnterSelectedFileFolder() = 0;
};
