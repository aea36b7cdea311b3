#include "VWindowFunction.h"

namespace VFoundation {

V_IMPLEMENT_CLASS_WITH_HOOKS(VWindowFunction, VObject)

VObjectRef<VObjectArrayTmpl<VString>> VWindowFunction::ms_modes;

VWindowFunction::VWindowFunction(VClass* cls) : VObject(cls ? cls : VWindowFunction::TheClass()) {}

VWindowFunction::~VWindowFunction() = default;

void VWindowFunction::InitializeClass()
{
    VObjectRef<VObjectArrayTmpl<VString>> modes = MakeRef<VObjectArrayTmpl<VString>>();
    for (const char* name : {"Rectangle", "Triangle", "Blackman", "Blackman Harris", "Nuttall", "Hanning", "Hamming"})
        modes->AddObjectTyped(VString::NewString(name));
    ms_modes = modes;
}

// Library shut-down drops the names here, so that no string outlives the class
// registry; the next start-up makes them again.
void VWindowFunction::UninitializeClass()
{
    ms_modes.reset();
}

} // namespace VFoundation
