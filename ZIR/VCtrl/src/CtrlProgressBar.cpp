#include "CtrlProgressBar.h"

#include <algorithm>
#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlProgressBar, Ctrl)

void CtrlProgressBar::SetValue(float value)
{
    m_value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace VCtrl
