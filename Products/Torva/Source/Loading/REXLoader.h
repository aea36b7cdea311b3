#pragma once
// The REX loop library. Stand-in: never loaded.

class REXLoader
{
public:
    // True when the library could be loaded. Main thread.
    static bool Load() { return false; }
};
