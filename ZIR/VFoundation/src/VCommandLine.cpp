#include "VCommandLine.h"

#include <cstring>

namespace VFoundation {

int CheckCommandLine(int argc, char** argv, const CommandLineRules& rules, std::FILE* out, std::FILE* err)
{
    for (int at = 1; at < argc; ++at)
    {
        const char* word = argv[at];
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0)
        {
            std::fputs(rules.usage, out);
            return 0;
        }
        for (const char* mode : rules.modes)
            if (std::strcmp(word, mode) == 0) return -1;
        const bool option = word[0] == '-' && word[1] != '\0';
        if (rules.takesFiles && !option) continue;
        std::fprintf(err, "%s: unknown argument \"%s\"\n%s", rules.program, word, rules.usage);
        return 2;
    }
    return -1;
}

} // namespace VFoundation
