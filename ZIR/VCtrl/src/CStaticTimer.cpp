#include "CStaticTimer.h"

namespace VCtrl {

void CStaticTimer::StopAndDispose() {}

} // namespace VCtrl
