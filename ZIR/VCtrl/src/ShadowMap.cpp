#include "ShadowMap.h"

#include <cctype>
#include <string>

namespace VCtrl {

TRect<int> ShadowMap::GetRectForShadowing(const CtrlStyle*, const TRect<int>& rect)
{
    return rect;
}

bool ShadowMap::Update(const CtrlStyle*)
{
    return false;
}

void ShadowMap::SetShadowData(const std::vector<GraphicsPoint>& translations, float size, ShadowStyle style,
                              const SColour& colour)
{
    m_translations = translations;
    m_size = size;
    m_style = style;
    m_colour = colour;
}

std::map<int, VFoundation::SString> ShadowMap::CreateShadowStyleMap()
{
    std::map<int, VFoundation::SString> names;
    const std::string list = "Blurred, Solid";
    int value = 0;
    std::string name;
    for (size_t i = 0; i <= list.size(); ++i)
    {
        if (i == list.size() || list[i] == ',')
        {
            names[value++] = VFoundation::SString(name);
            name.clear();
        }
        else if (!std::isspace(static_cast<unsigned char>(list[i]))) name += list[i];
    }
    return names;
}

VFoundation::SString ShadowMap::ToString(ShadowStyle style)
{
    // Built on first use, kept for the life of the process.
    static const std::map<int, VFoundation::SString> names = CreateShadowStyleMap();
    const auto found = names.find(static_cast<int>(style));
    return found != names.end() ? found->second : VFoundation::SString();
}

} // namespace VCtrl
