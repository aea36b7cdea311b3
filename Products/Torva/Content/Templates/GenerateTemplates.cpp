// Writes the factory pattern templates into <out folder>, each saved by the
// template class itself, so the files are exactly what the list reads.
//
//   TorvaTemplateGenerator <out folder>
#include "FactoryTemplates.h"

#include "InsertablePattern.h"
#include "SString.h"
#include "VFixedString.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <out folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    std::error_code error;
    // A template dropped from the set must not linger in the bundle.
    fs::remove_all(out, error);
    fs::create_directories(out, error);
    if (error)
    {
        std::fprintf(stderr, "TorvaTemplateGenerator: cannot make %s\n", out.c_str());
        return 1;
    }
    for (const FactoryTemplates::Template& made : FactoryTemplates::All())
    {
        InsertablePattern pattern;
        pattern.SetName(VFoundation::VFixedString<64>(made.name.c_str()));
        pattern.SetSteps(made.steps);
        const fs::path path = out / made.fileName;
        if (!pattern.SaveToFile(VFoundation::SString(path.c_str())))
        {
            std::fprintf(stderr, "TorvaTemplateGenerator: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
