#pragma once
// Pictures for drawing tests: writing an image as PNG, and comparing it
// with a golden picture checked in beside the tests, within 2/255 per
// channel of premultiplied ARGB. With TORVA_UPDATE_GOLDENS set (as
// scripts/update-goldens does) the picture is written over the golden one
// instead, so every library's goldens are regenerated the same way.

#include "VImage.h"

#include <gtest/gtest.h>

#include <string>

namespace VCtrl::TestSupport {

// The image's surface as a PNG file; false when it has none or the file
// cannot be written.
bool WriteImagePNG(const VImage& image, const std::string& path);

// The image against <folder>/<name>. A missing golden fails with a hint to
// run scripts/update-goldens; a mismatch writes the picture beside the
// test's working folder as <name> for a look.
::testing::AssertionResult MatchesGolden(const VImage& image, const std::string& folder, const std::string& name,
                                         int tolerance = 2);

// True while goldens are being written instead of compared.
bool UpdatingGoldens();

} // namespace VCtrl::TestSupport
