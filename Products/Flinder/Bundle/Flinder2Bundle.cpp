// The bundle's own entry: the instance entry of older hosts under the name
// "main". The other entries come from the plug-in base (VSTiSynthMain).
#include "VSTiSynthMain.h"

extern "C" VSTI_EXPORT AEffect* VSTPluginMainAsMain(audioMasterCallback audioMaster) __asm__("main");

extern "C" AEffect* VSTPluginMainAsMain(audioMasterCallback audioMaster)
{
    return vendrasil_vstmain(audioMaster, 2400);
}
