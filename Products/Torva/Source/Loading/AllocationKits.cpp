// Engine, kit and pad loads into copies the audio thread swaps in, and the
// older product's kits.
#include "AllocationManager.h"

#include "FileTypes.h"

using VFoundation::VString;

void AllocationManager::DoLoadEngineOnPath(const VString&, int engine)
{
    RecordContentLoad(FileTypes::kLoadEngine, engine, -1, -1);
}

void AllocationManager::DoLoadKitOnPath(const VString&, int engine)
{
    RecordContentLoad(FileTypes::kLoadKit, engine, -1, -1);
}

void AllocationManager::DoLoadPadOnPath(const VString&, int engine, int pad)
{
    RecordContentLoad(FileTypes::kLoadPad, engine, pad, -1);
}

void AllocationManager::DoLoadVexoKitOnPath(const VString&, int engine)
{
    RecordContentLoad(FileTypes::kLoadVexoKit, engine, -1, -1);
}
