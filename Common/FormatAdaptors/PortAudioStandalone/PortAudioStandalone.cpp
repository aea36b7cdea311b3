/*
 * All three entries take no action and report success with 0.
 */
#include "PortAudioStandalone.h"

int Impl_StandAloneMain(int, char**)
{
    return 0;
}

int Impl_PostLoadInitialize()
{
    return 0;
}

int Impl_PreUnloadUninitialize()
{
    return 0;
}
