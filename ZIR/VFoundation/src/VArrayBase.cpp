#include "VArrayBase.h"

namespace VFoundation {

// Plain arrays are members of their owners and are never made by class name.
V_IMPLEMENT_ABSTRACT_CLASS(VArrayBase, VObject)

VArrayBase::VArrayBase(VClass* cls) : VObject(cls ? cls : VArrayBase::TheClass()) {}

VArrayBase::VArrayBase(const VArrayBase& other) : VObject(other) {}

VArrayBase::~VArrayBase() = default;

} // namespace VFoundation
