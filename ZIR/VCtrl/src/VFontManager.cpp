#include "VFontManager.h"

namespace VCtrl {

const VFontManager::DynamicallyLoadedFont* VFontManager::GetDynamicallyLoadedFont(const VFoundation::SString&)
{
    return nullptr;
}

} // namespace VCtrl
