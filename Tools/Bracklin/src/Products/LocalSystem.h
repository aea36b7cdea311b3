#pragma once
// The installed products as the last completed scan found them, sorted by
// display name. The list is replaced as a whole when a scan completes and
// read, both on the main thread; the scan itself fills a list of its own.

#include "Software.h"

#include <vector>

class LocalSystem
{
public:
    LocalSystem() = default;
    virtual ~LocalSystem() = default;

    // One record per string entry of the installed-products tree, named but
    // not yet scanned, in display-name order. Scanning thread; touches only
    // the given list.
    static void ScanLocalSystem(std::vector<Software>& list);

    // Main thread.
    const std::vector<Software>& GetSoftware() const { return m_software; }
    void SetSoftware(std::vector<Software> software) { m_software = std::move(software); }

private:
    std::vector<Software> m_software;
};
