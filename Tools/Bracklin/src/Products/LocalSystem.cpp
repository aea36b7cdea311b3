/*
 * Reads the installed-products tree from the registry into a list of records and sorts it by
 * display name. Each record gets only its name and registry path here; versions are filled in
 * later by the scan job.
 */
#include "LocalSystem.h"

#include "ProductLog.h"
#include "VRegistry.h"

#include <algorithm>
#include <map>

void LocalSystem::ScanLocalSystem(std::vector<Software>& list)
{
    ProductLog::Banner("                ENUMERATING INSTALLED PRODUCTS                 ");
    list.clear();
    // Ordered by the bytes of the product names; the bare key and numbers
    // are no entries.
    const std::map<VFoundation::SString, VFoundation::SString> entries =
        VFoundation::VRegistry::EnumerateRegistryKey(Software::kInstalledProductsKey, true);
    list.reserve(entries.size());
    for (const auto& [productName, registryPath] : entries)
    {
        ProductLog::Line(productName);
        Software record;
        record.UpdateFromRegistryPath(productName, registryPath);
        list.push_back(record);
    }
    ProductLog::Banner("                SORTING INSTALLED PRODUCTS                     ");
    // The map delivered the entries by product name, which can differ from the order of the names
    // shown.
    std::sort(list.begin(), list.end(), SortSoftwareByName);
    for (const Software& record : list) ProductLog::Line(record.GetProductName());
}
