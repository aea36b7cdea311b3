// Writes the factory pattern templates into <out folder> and, when given, the
// factory swing templates into <swing folder>, each saved by its own class,
// so the files are exactly what the lists read.
//
//   TorvaTemplateGenerator <out folder> [<swing folder>]
#include "FactorySwingTemplates.h"
#include "FactoryTemplates.h"

#include "Defines.h"
#include "InsertablePattern.h"
#include "SwingTemplate.h"
#include "SString.h"
#include "VFixedString.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A folder emptied and made again: a template dropped from a set must not
// linger in the bundle.
bool FreshFolder(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    if (!error) return true;
    std::fprintf(stderr, "TorvaTemplateGenerator: cannot make %s\n", folder.c_str());
    return false;
}

bool WriteSwingTemplates(const fs::path& out)
{
    if (!FreshFolder(out)) return false;
    for (const FactorySwingTemplates::Template& made : FactorySwingTemplates::All())
    {
        SwingTemplate swing;
        swing.SetName(VFoundation::VFixedString<64>(made.name.c_str()));
        swing.SetNumberOfSteps(made.steps);
        for (unsigned i = 0; i < made.offsets.size(); ++i) swing.SetStepValue(i, made.offsets[i]);
        const fs::path path = out / (made.name + "." + Defines::kFileExtensionSwingTemplate);
        if (!swing.SaveToFile(VFoundation::SString(path.c_str())))
        {
            std::fprintf(stderr, "TorvaTemplateGenerator: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: %s <out folder> [<swing folder>]\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    if (!FreshFolder(out)) return 1;
    if (argc == 3 && !WriteSwingTemplates(fs::absolute(argv[2]))) return 1;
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
