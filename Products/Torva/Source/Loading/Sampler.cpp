#include "Sampler.h"

#include "LifecycleTrace.h"

V_IMPLEMENT_CLASS(Sampler, VFoundation::VObject)

Sampler::Sampler() : VObject(TheClass())
{
    LifecycleTrace::Record("+Sampler");
}

Sampler::~Sampler()
{
    LifecycleTrace::Record("-Sampler");
}
