// The names of the disabled drawing modes, as styles store them.
#include "Ctrl.h"

#include <cctype>
#include <map>
#include <string>

namespace VCtrl {

using VFoundation::SString;

std::map<int, SString> Ctrl::CreateDisabledDrawModeMap()
{
    std::map<int, SString> names;
    const std::string list = "NormalDrawing, AlphaOut, ColourOverlay";
    int value = 0;
    std::string name;
    for (size_t i = 0; i <= list.size(); ++i)
    {
        if (i == list.size() || list[i] == ',')
        {
            names[value++] = SString(name);
            name.clear();
        }
        else if (!std::isspace(static_cast<unsigned char>(list[i]))) name += list[i];
    }
    return names;
}

SString Ctrl::ToString(DisabledDrawMode mode)
{
    // Built on first use, kept for the life of the process.
    static const std::map<int, SString> names = CreateDisabledDrawModeMap();
    const auto found = names.find(static_cast<int>(mode));
    return found != names.end() ? found->second : SString();
}

} // namespace VCtrl
