#include "Binding.h"

#include "LifecycleTrace.h"

V_IMPLEMENT_CLASS(Binding, VFoundation::VObject)

Binding::Binding() : VObject(TheClass())
{
    LifecycleTrace::Record("+Binding");
}

Binding::~Binding()
{
    LifecycleTrace::Record("-Binding");
}
