#pragma once
// The standalone shell's entries, called by an outside launcher through the
// bundle's forwarders. Until the shell exists each answers 0 and does nothing.

int Impl_StandAloneMain(int argc, char** argv);
int Impl_PostLoadInitialize();
int Impl_PreUnloadUninitialize();
