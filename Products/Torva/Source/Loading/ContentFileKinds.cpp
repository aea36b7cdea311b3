/*
 * Sorts a content file into one musician's phrase by counting the children directly under its
 * root. Describe tallies them by class name and, with Named, by instance name, then the first
 * tally above zero in a fixed order picks the phrase. Both WrongKind overloads build their message
 * on that phrase; the one taking a path loads the file first and falls back to the caller's text.
 */
#include "ContentFileKinds.h"

#include "SerializationNode.h"
#include "VXMLFile.h"

#include <cstring>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace ContentFileKinds {

namespace {

// Without numbered the name must equal the prefix exactly. With it, at least one digit and nothing
// but digits must follow: for "Pad", the name "Pad12" passes while "Pad" and "Pad1a" do not.
bool Named(const SerializationNode& child, const char* prefix, bool numbered)
{
    const char* name = child.GetInstanceName().CString();
    const size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0) return false;
    if (!numbered) return name[length] == '\0';
    if (name[length] == '\0') return false;
    for (const char* c = name + length; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

} // namespace

SString Describe(const SerializationNode& root)
{
    int engines = 0, kitPads = 0, pads = 0, banks = 0, patterns = 0, bindings = 0, state = 0;
    int olderPatterns = 0, olderPads = 0, olderScenes = 0;
    for (size_t i = 0; i < root.GetChildCount(); ++i)
    {
        const SerializationNode* child = root.GetChildAtIndex(i);
        if (!child) continue;
        const SString& kind = child->GetClassName();
        // The instance name separates two uses of one class: an Engine child named just "Engine"
        // is a lone engine, while one named "Engine3" counts as preset state.
        if (kind == SString("Engine"))
            Named(*child, "Engine", false) ? ++engines : ++state;
        else if (kind == SString("Pad"))
            Named(*child, "Pad", true) ? ++kitPads : ++pads;
        else if (kind == SString("StepPattern"))
            Named(*child, "StepPattern", true) ? ++banks : ++patterns;
        else if (kind == SString("BindingMap"))
            ++bindings;
        else if (kind == SString("CPattern"))
            ++olderPatterns;
        else if (kind == SString("CPad"))
            ++olderPads;
        else if (kind == SString("CScene"))
            ++olderScenes;
        else
            for (const char* part : {"FileManager", "MasterChannel", "Song", "Scenes", "TimeInfo", "Sampler"})
                if (child->GetInstanceName() == SString(part)) ++state;
    }
    // The order is the rule here, since one file can raise several tallies. A root with "Engine3"
    // and a BindingMap has state 1 and bindings 1, and is called a preset.
    if (state > 0) return SString("a preset");
    if (engines > 0) return SString("an engine");
    if (kitPads > 0) return SString("a kit");
    if (pads > 0) return SString("a pad");
    if (banks > 0) return SString("a pattern bank");
    if (patterns > 0) return SString("a pattern");
    if (bindings > 0) return SString("MIDI bindings");
    if (olderScenes > 0) return SString("an older preset");
    if (olderPads > 0) return SString("an older kit");
    if (olderPatterns > 1) return SString("an older pattern bank");
    if (olderPatterns > 0) return SString("an older pattern");
    return SString("nothing this instrument can load");
}

SString WrongKind(const SerializationNode& root, const char* expected)
{
    return SString::WithFormat<256>("This file holds %s, not %s.", Describe(root).CString(), expected);
}

SString WrongKind(const SString& path, const char* expected, const char* unreadable)
{
    SerializationNode root(SString("root"), SString(""), 1);
    // A file of the kind asked for that did not load says so in the caller's words.
    if (!VFoundation::VXMLFile::Load(path, root) || Describe(root) == SString(expected)) return SString(unreadable);
    return WrongKind(root, expected);
}

} // namespace ContentFileKinds
