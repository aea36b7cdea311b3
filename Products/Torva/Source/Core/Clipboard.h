#pragma once
// The copied pads, layers, engines and patterns. Empty until the clipboard is built.

class Clipboard
{
public:
    Clipboard();
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Drops the samples the copied items hold. Main thread, at shut-down.
    void ClearSampleMemory() {}
};
