#pragma once
// The factory swing templates: "Default" (16 straight steps) and the 8th- and
// 16th-note swings at three depths. Offsets are in steps of a 16-step bar of
// sixteenths, so the engine's swing knob scales them from straight (0) to
// the full feel (1).

#include <string>
#include <vector>

namespace FactorySwingTemplates {

struct Template
{
    std::string name; // the file's name without its extension, and the template's own
    unsigned steps = 16;
    std::vector<double> offsets; // one per step
};

std::vector<Template> All();

} // namespace FactorySwingTemplates
