#pragma once
// The factory pattern templates: evenly spread rhythms of k hits in n steps
// (n from 3 to 16, k from 2 to n - 1 where k and n share no factor, since
// the others repeat a shorter one) and every 2nd, 3rd and 4th step. Each is
// its rhythm's shortest period: a template repeats over the steps it is
// written into.

#include <string>
#include <vector>

namespace FactoryTemplates {

struct Template
{
    std::string name;     // what the track menu shows: "3 in 8"
    std::string fileName; // sorts by steps, then hits: "08-03 3 in 8.patterntemplate"
    std::vector<bool> steps;
};

// In file-name order, which is the order the template list loads them in.
std::vector<Template> All();

} // namespace FactoryTemplates
