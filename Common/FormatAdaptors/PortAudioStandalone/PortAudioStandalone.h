#pragma once
// The standalone shell's entries, called by an outside launcher through the
// bundle's forwarders in this order: 0 after a clean step, non-zero when the
// shell cannot start (the instrument or its window cannot be made).

int Impl_StandAloneMain(int argc, char** argv);
int Impl_PostLoadInitialize();
int Impl_PreUnloadUninitialize();
