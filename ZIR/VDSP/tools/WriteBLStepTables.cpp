// Writes the band-limited correction tables as C initialisers, each float in
// hexadecimal so that it reads back bit for bit: the step, the ramp and the
// impulse, one file each.
//   WriteBLStepTables <step.inc> <ramp.inc> <sinc.inc>
#include "VBLStepFill.h"

#include <cstdio>

namespace {

bool Write(const char* path, const float* table)
{
    std::FILE* file = std::fopen(path, "w");
    if (!file) return false;
    for (int j = 0; j < VDSP::VBLStep::kTableSize; ++j) std::fprintf(file, "%af,\n", static_cast<double>(table[j]));
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    float step[VDSP::VBLStep::kTableSize], ramp[VDSP::VBLStep::kTableSize], sinc[VDSP::VBLStep::kTableSize];
    VDSP::BLStepFill::FillStep(step, sinc, 0.0);
    VDSP::BLStepFill::FillStep(ramp, nullptr, VDSP::BLStepFill::kRampStart);
    return Write(argv[1], step) && Write(argv[2], ramp) && Write(argv[3], sinc) ? 0 : 1;
}
