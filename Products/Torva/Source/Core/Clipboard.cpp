#include "Clipboard.h"

#include "LifecycleTrace.h"

Clipboard::Clipboard()
{
    LifecycleTrace::Record("+Clipboard");
}

Clipboard::~Clipboard()
{
    LifecycleTrace::Record("-Clipboard");
}
