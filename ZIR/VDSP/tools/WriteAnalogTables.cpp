// Writes the analogue shaping tables for the library's start-up constants as
// C definitions, each float in hexadecimal so that it reads back bit for bit.
// Built with VAnalog.cpp compiled with its tables empty.
//   WriteAnalogTables <VAnalogTables.inc>
#include "VAnalog.h"

#include <cstdio>

namespace {

// The name is appended to "ms_" and has to match the static member's, since the text is compiled
// as its definition. The size must be the array's true length, which is twice as large for the
// pair tables.
bool Write(std::FILE* file, const char* name, const float* table, int size)
{
    std::fprintf(file, "float VAnalog::ms_%s[%d] = {\n", name, size);
    // Widening a float to double is exact, and the f after the digits makes the literal a float
    // again: 0.5 is written as 0x1p-1f.
    for (int i = 0; i < size; ++i) std::fprintf(file, "%af,\n", static_cast<double>(table[i]));
    return std::fprintf(file, "};\n") > 0;
}

} // namespace

int main(int argc, char** argv)
{
    using VDSP::VAnalog;
    // Exit code 2 means wrong usage, 1 a file that could not be opened or written, 0 success.
    if (argc != 2) return 2;
    // Must come before any Write: in this build the tables hold nothing until they are solved.
    VAnalog::InitializeDefault();
    std::FILE* file = std::fopen(argv[1], "w");
    if (!file) return 1;
    constexpr int n = VAnalog::kTableSize;
    // The chain stops at the first table that fails.
    const bool written =
        Write(file, "diodelim_tab", VAnalog::ms_diodelim_tab, n) &&
        Write(file, "diodelim_s_tab", VAnalog::ms_diodelim_s_tab, n) &&
        Write(file, "diodeonelim_tab", VAnalog::ms_diodeonelim_tab, n) &&
        Write(file, "jfetlim_tab", VAnalog::ms_jfetlim_tab, n) &&
        Write(file, "transisterlim_tab", VAnalog::ms_transisterlim_tab, n) &&
        Write(file, "mooglim_tab", VAnalog::ms_mooglim_tab, n) &&
        Write(file, "mooglim_s_tab", VAnalog::ms_mooglim_s_tab, n) &&
        Write(file, "otalim_tab", VAnalog::ms_otalim_tab, n) &&
        Write(file, "otalim_s_tab", VAnalog::ms_otalim_s_tab, n) &&
        Write(file, "otalim1_tab", VAnalog::ms_otalim1_tab, n) &&
        Write(file, "tanhlim_tab", VAnalog::ms_tanhlim_tab, n) &&
        Write(file, "tanhlim_s_tab", VAnalog::ms_tanhlim_s_tab, n) &&
        Write(file, "tanhlim1_tab", VAnalog::ms_tanhlim1_tab, n) &&
        Write(file, "diodesvflim_tab", VAnalog::ms_diodesvflim_tab, n) &&
        Write(file, "otasvflim_tab", VAnalog::ms_otasvflim_tab, n) &&
        Write(file, "otalim_s_pairs", VAnalog::ms_otalim_s_pairs, 2 * n) &&
        Write(file, "otalim_pairs", VAnalog::ms_otalim_pairs, 2 * n) &&
        Write(file, "diodelim_pairs", VAnalog::ms_diodelim_pairs, 2 * n) &&
        Write(file, "tanhlim_pairs", VAnalog::ms_tanhlim_pairs, 2 * n);
    // fclose comes first, so the file is closed even after a failed write. Its result counts too,
    // because buffered text may reach the disk only then.
    return std::fclose(file) == 0 && written ? 0 : 1;
}
