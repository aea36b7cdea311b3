#include "Styles.h"

VFoundation::SString Styles::GetDefaultStyleSheetName()
{
    return VFoundation::SString("Torva2");
}
