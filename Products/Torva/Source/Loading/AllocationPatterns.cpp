// Pattern, MIDI-file and pattern-bank loads into new patterns, and the older
// product's patterns and banks.
#include "AllocationManager.h"

#include "FileTypes.h"

using VFoundation::VString;

void AllocationManager::DoLoadPatternFileOnPath(const VString&, int engine, int pattern)
{
    RecordContentLoad(FileTypes::kLoadPattern, engine, -1, pattern);
}

void AllocationManager::DoLoadPatternBankFileOnPath(const VString&, int engine)
{
    RecordContentLoad(FileTypes::kLoadPatternBank, engine, -1, -1);
}

void AllocationManager::DoLoadMIDIFileOnPath(const VString&, int engine, int pattern)
{
    RecordContentLoad(FileTypes::kLoadMIDI, engine, -1, pattern);
}

void AllocationManager::DoLoadVexoPatternOnPath(const VString&, int engine, int pattern)
{
    RecordContentLoad(FileTypes::kLoadVexoPattern, engine, -1, pattern);
}

void AllocationManager::DoLoadVexoPatternBankOnPath(const VString&, int engine)
{
    RecordContentLoad(FileTypes::kLoadVexoPatternBank, engine, -1, -1);
}
