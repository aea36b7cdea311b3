#pragma once
// The real Conduvel2 bundle installed once per benchmark process, under a
// private root of its own.

#include "ConduvelInstall.h"

#include <cstdlib>

namespace FlinderBenchmarks {

inline bool InstallOnce()
{
    static const bool installed = [] {
        static char folder[] = "/tmp/flinder-bench-XXXXXX";
        if (!mkdtemp(folder)) return false;
        setenv("TORVA_TEST_ROOT", folder, 1);
        TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
        return true;
    }();
    return installed;
}

} // namespace FlinderBenchmarks
