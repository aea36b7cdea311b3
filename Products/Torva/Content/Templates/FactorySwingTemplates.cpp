#include "FactorySwingTemplates.h"

namespace FactorySwingTemplates {

namespace {

// Every `every`-th step from `first` late by `late` steps, the rest straight.
Template Swing(const char* name, unsigned first, unsigned every, double late)
{
    Template made{name, 16, std::vector<double>(16, 0.0)};
    for (unsigned i = first; i < 16; i += every) made.offsets[i] = late;
    return made;
}

} // namespace

std::vector<Template> All()
{
    // Sixteenths: the off-beat sixteenth moves; a third of a step is a
    // triplet feel. Eighths: the off-beat eighth (step 2 of 4) moves; two
    // thirds of a step is the triplet shuffle.
    return {
        Template{"Default", 16, std::vector<double>(16, 0.0)},
        Swing("16th Swing Light", 1, 2, 0.12),
        Swing("16th Swing Medium", 1, 2, 0.22),
        Swing("16th Swing Heavy", 1, 2, 1.0 / 3.0),
        Swing("8th Swing Light", 2, 4, 0.25),
        Swing("8th Swing Medium", 2, 4, 0.45),
        Swing("8th Swing Heavy", 2, 4, 2.0 / 3.0),
    };
}

} // namespace FactorySwingTemplates
