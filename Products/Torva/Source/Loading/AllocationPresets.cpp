// Preset loads: the native whole-state preset with the audio side held, and
// the older product's presets imported by message.
#include "AllocationManager.h"

#include "FileTypes.h"

using VFoundation::VString;

void AllocationManager::DoLoadPresetOnPath(const VString&)
{
    RecordContentLoad(FileTypes::kLoadPreset, -1, -1, -1);
}

void AllocationManager::DoLoadVexoPresetOnPath(const VString&)
{
    RecordContentLoad(FileTypes::kLoadVexoPreset, -1, -1, -1);
}
