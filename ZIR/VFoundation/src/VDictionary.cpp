#include "VDictionary.h"

#include "VString.h"
#include "VValue.h"

namespace VFoundation {

// The attributes of graph nodes and the text fields of WAV files.
template class VDictionary<VString, VCopyableObject>;
template class VDictionary<VValue, VString>;

} // namespace VFoundation
