/*
 * Answers for the items of one drag whether they are all of a wanted kind, so that code handling
 * the drop can choose by kind. Each predicate hands a small test to AllItems, which stops at the
 * first item that fails it. The file predicates rule out folders through FileTypes before they
 * look at an extension, so a folder whose name ends like a kit or a sound doesn't count as one.
 */
#include "BrowserDragList.h"

#include "Defines.h"
#include "FileTypes.h"
#include "VexoFileImporter.h"

#include <string>

using VFoundation::SString;
using VFoundation::VFileInfo;

V_IMPLEMENT_CLASS(BrowserDragList, VFoundation::VObject)

namespace {

// The text after the last "." of the whole name (the items carry full paths).
SString ExtensionOf(const VFileInfo& item)
{
    // Without a dot the answer is empty, and so it is when the dot comes last: "/a/loop." has its
    // dot at 7, and substr(8) of an 8-character text is valid and empty.
    const std::string& name = item.filename.StdString();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? SString() : SString(name.substr(dot + 1));
}

bool IsFolder(const VFileInfo& item)
{
    return FileTypes::CanFileIdentifiedBeTreatedAsFolder(item);
}

bool HasExtension(const VFileInfo& item, const char* extension)
{
    return !IsFolder(item) && FileTypes::DoesFileHaveExtension(ExtensionOf(item), SString(extension));
}

} // namespace

BrowserDragList::BrowserDragList(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

BrowserDragList::~BrowserDragList() = default;

template <class Test>
bool BrowserDragList::AllItems(Test test) const
{
    if (!m_items) return false;
    for (const VFoundation::VObjectRef<VFileInfo>& item : *m_items)
        if (item && !test(*item)) return false;
    return true;
}

bool BrowserDragList::IsListAllFolders() const
{
    return AllItems([](const VFileInfo& item) { return IsFolder(item); });
}

bool BrowserDragList::IsListAllFiles() const
{
    return AllItems([](const VFileInfo& item) { return !IsFolder(item); });
}

bool BrowserDragList::IsListAllAudioFiles() const
{
    return AllItems([](const VFileInfo& item) { return !IsFolder(item) && FileTypes::IsSupportedAudioFile(ExtensionOf(item)); });
}

bool BrowserDragList::IsListAllPatternFiles() const
{
    return AllItems(
        [](const VFileInfo& item) { return !IsFolder(item) && FileTypes::IsSupportedPatternFile(ExtensionOf(item)); });
}

bool BrowserDragList::IsListAllKitFiles() const
{
    return AllItems([](const VFileInfo& item) {
        // Each item may match either extension, so a list that mixes the two kinds still passes.
        return HasExtension(item, Defines::kFileExtensionKit) || HasExtension(item, VexoFileImporter::kFileExtensionVexoKit);
    });
}

bool BrowserDragList::IsListAllPadFiles() const
{
    return AllItems([](const VFileInfo& item) { return HasExtension(item, Defines::kFileExtensionPad); });
}
