#include "InsertablePatterns.h"

#include "Defines.h"
#include "Paths.h"
#include "VFileManager.h"

#include <memory>
#include <mutex>

namespace {

using List = std::vector<VFoundation::VObjectRef<InsertablePattern>>;

// Made by the first request, gone when the class is uninitialised.
std::unique_ptr<List>& TheList()
{
    static std::unique_ptr<List> s_list;
    return s_list;
}

} // namespace

V_IMPLEMENT_CLASS_RECORD(InsertablePatterns, VFoundation::VObject, "InsertablePatterns")
V_IMPLEMENT_CLASS_NO_FACTORY(InsertablePatterns)

// The folder is read at the first request, not when the library starts: most
// instances never open a track's menu, and every host's scan would pay for it.
void InsertablePatterns::InitializeClass() {}

void InsertablePatterns::UninitializeClass()
{
    TheList().reset();
}

void InsertablePatterns::BuildPatternList()
{
    // Two instances' editors may ask first at once.
    static std::mutex s_building;
    std::lock_guard<std::mutex> lock(s_building);
    if (TheList()) return;
    TheList() = std::make_unique<List>();
    const VFoundation::SString folder = Paths::GetPatternTemplatePath();
    if (folder.IsEmpty()) return;
    auto listing = VFoundation::VFileManager::DirectoryContentsAtPath(
        folder.CString(), Defines::kFileExtensionPatternTemplate, true, true, true, false);
    if (!listing) return;
    for (const auto& info : *listing)
    {
        if (!info || info->isDirectory) continue;
        VFoundation::VObjectRef<InsertablePattern> pattern = VFoundation::MakeRef<InsertablePattern>();
        if (pattern->LoadFromFile(info->filename)) TheList()->push_back(pattern);
    }
}

unsigned InsertablePatterns::GetNumberOfInsertablePatterns()
{
    BuildPatternList();
    return static_cast<unsigned>(TheList()->size());
}

const std::vector<bool>& InsertablePatterns::GetPatternAtIndex(unsigned index)
{
    static const std::vector<bool> s_none;
    BuildPatternList();
    const List& list = *TheList();
    if (list.empty()) return s_none;
    return list[index < list.size() ? index : 0]->GetSteps();
}

VFoundation::VObjectRef<VCtrl::VImage> InsertablePatterns::GetImageAtIndex(unsigned index)
{
    BuildPatternList();
    const List& list = *TheList();
    return index < list.size() ? list[index]->GetImage() : VFoundation::VObjectRef<VCtrl::VImage>();
}

void InsertablePatterns::GenerateImages()
{
    BuildPatternList();
    List& list = *TheList();
    if (list.empty() || list.front()->GetImage()) return;
    for (auto& pattern : list) pattern->GenerateImage();
}
