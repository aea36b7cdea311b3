#include "VEmail.h"

namespace VFoundation {

bool VEmail::SendEmail(const SEmailDescription&) { return false; }

} // namespace VFoundation
