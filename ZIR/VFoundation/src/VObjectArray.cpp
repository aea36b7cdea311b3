/*
 * Supplies the class definition behind the untyped parent of the typed arrays.
 */
#include "VObjectArray.h"

namespace VFoundation {

V_IMPLEMENT_ABSTRACT_CLASS(VObjectArrayBase, VObject)

} // namespace VFoundation
