// Every test of the toolkit measures and draws in the pinned DejaVu faces of
// tests/fonts, whatever fonts the machine has: fontconfig reads the file when
// the first font is looked up, long after this runs.
#include <cstdlib>

namespace {

const bool g_testFonts = ::setenv("FONTCONFIG_FILE", TORVA_TEST_FONTS_CONF, 1) == 0;

} // namespace
