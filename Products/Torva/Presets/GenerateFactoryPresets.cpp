// Writes the factory effect presets from effect-defaults.tsv: per effect type
// "<display name>/Default.fxpreset" under <out>/Effects, and the chain
// presets of the table's "chain" lines under <out>/Effect Chains. Every
// value goes through the slot's own text parser and store, and a text that
// the node does not show back exactly stops the build, so the table cannot
// drift from what the editor would display.
//
//   TorvaPresetGenerator <table> <out folder>    write the presets
//   TorvaPresetGenerator --texts <type name>     show a type's texts (authoring)

#include "Effect.h"
#include "EffectChain.h"
#include "ToolStartup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using VFoundation::MakeRef;
using VFoundation::SString;

// Empty fields between tabs are kept, but one after a final tab is dropped: "a", tab, tab, "b"
// gives three fields, while "a", tab gives one. A row that ends in an empty text therefore fails
// main's field count.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// The whole text must be one number from 0 to 1: "0.5x", "0.5 " and an empty text are refused, and
// NaN fails the range comparisons. Use value only when this returns true, since it is written
// either way.
bool ParseNumber(const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end && end != text.c_str() && *end == '\0' && value >= 0.0f && value <= 1.0f;
}

int Fail(int line, const std::string& what)
{
    std::fprintf(stderr, "effect-defaults.tsv:%d: %s\n", line, what.c_str());
    return 1;
}

// Formats a candidate value without storing it in the effect, so main can check a text before it
// sets the parameter.
std::string Shown(const Effect& effect, int parameter, float value01)
{
    SString text;
    effect.GetStringParameter(parameter, text, value01);
    return text.CString();
}

int ShowTexts(const char* typeName, VDSP::SongInfo* info)
{
    const Effect::EEffectType type = Effect::GetEffectTypeForType(typeName);
    if (type == Effect::kNoEffect) return Fail(0, std::string("no effect type named ") + typeName);
    Effect effect(info);
    effect.SetEffect(type, info, false);
    for (int p = 0; p < effect.GetNumberOfParameters(); ++p)
    {
        std::printf("%s:", Effect::GetParameterNameForEffect(type, p));
        // Samples the range at 21 points, 0.05 apart, with both ends included.
        for (int i = 0; i <= 20; ++i) std::printf(" [%s]", Shown(effect, p, static_cast<float>(i) / 20.0f).c_str());
        std::printf("\n");
    }
    return 0;
}

bool Save(const SelfSerializableObject& object, const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error || !object.SaveToFile(SString(path.string().c_str())))
    {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    TorvaTools::StartQuietly();
    // Declared ahead of the effects and chains that receive a pointer to its info, so it is
    // destroyed after them.
    TorvaTools::ToolStream stream;
    if (argc == 3 && std::string(argv[1]) == "--texts") return ShowTexts(argv[2], &stream.info);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <table> <out folder> | --texts <type name>\n", argv[0]);
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) return Fail(0, "cannot read the table");
    const std::filesystem::path out(argv[2]);

    std::map<std::string, VFoundation::VObjectRef<Effect>> defaults;
    std::vector<std::vector<std::string>> chains;
    // Runs parallel to chains, index for index, so that errors found after the table has been read
    // can still name their line.
    std::vector<int> chainLines;
    std::string line;
    int number = 0;
    while (std::getline(table, line))
    {
        // Counted before comments and blank lines are skipped, so reported numbers match the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = SplitTabs(line);
        // Chains wait until the whole table is read, so a chain may name an effect whose row comes
        // further down.
        if (fields[0] == "chain")
        {
            chains.push_back(fields);
            chainLines.push_back(number);
            continue;
        }
        // name, mix, level, trim, then one text per parameter.
        const Effect::EEffectType type = Effect::GetEffectTypeForType(fields[0].c_str());
        if (type == Effect::kNoEffect) return Fail(number, "no effect type named \"" + fields[0] + "\"");
        if (defaults.count(fields[0])) return Fail(number, "\"" + fields[0] + "\" given twice");
        const int count = Effect::GetNumberOfParametersForEffect(type);
        // A type with five parameters needs nine fields: its name, mix, level, trim and five
        // texts.
        if (static_cast<int>(fields.size()) != 4 + count)
            return Fail(number, "\"" + fields[0] + "\" needs mix, level, trim and " + std::to_string(count) +
                                    " parameter texts");
        float mix = 0, level = 0, trim = 0;
        if (!ParseNumber(fields[1], mix) || !ParseNumber(fields[2], level) || !ParseNumber(fields[3], trim))
            return Fail(number, "mix, level and trim are numbers from 0 to 1");
        auto effect = MakeRef<Effect>(&stream.info);
        effect->SetEffect(type, &stream.info, false);
        if (!effect->GetNode(0)) return Fail(number, "\"" + fields[0] + "\" builds no node");
        for (int p = 0; p < count; ++p)
        {
            const std::string& text = fields[static_cast<size_t>(4 + p)];
            float value01 = 0;
            // A leading '=' gives the stored value directly: "=0.25" sets 0.25 and skips the
            // read-back check below.
            if (!text.empty() && text[0] == '=')
            {
                if (!ParseNumber(text.substr(1), value01))
                    return Fail(number, fields[0] + ": \"" + text + "\" is not a value from 0 to 1");
                effect->SetParameter(value01, static_cast<unsigned>(p), Defines::ActualParameter);
                continue;
            }
            // Held to the row's range: a parser may land a rounding step past it.
            value01 = std::clamp(effect->StringToValue01(p, text.c_str()), 0.0f, 1.0f);
            const std::string shown = Shown(*effect, p, value01);
            // Compared after the clamp, so a text beyond the range is caught when the limit's own
            // text differs from it.
            if (shown != text)
                return Fail(number, fields[0] + " / " + Effect::GetParameterNameForEffect(type, p) + ": \"" + text +
                                        "\" reads back as \"" + shown + "\"");
            effect->SetParameter(value01, static_cast<unsigned>(p), Defines::ActualParameter);
        }
        effect->SetMix(mix, Defines::ActualParameter);
        effect->SetOutputLevel(level, Defines::ActualParameter);
        effect->SetInputTrim(trim, Defines::ActualParameter);
        // Written as soon as its row passes, so a bad row further down leaves the earlier presets
        // on disk and the exit code at 1.
        if (!Save(*effect, out / "Effects" / fields[0] / "Default.fxpreset")) return 1;
        defaults[fields[0]] = effect;
    }
    for (size_t i = 0; i < chains.size(); ++i)
    {
        const std::vector<std::string>& fields = chains[i];
        // The first two fields are the word "chain" and the name, so a line of four fields fills
        // slots 0 and 1.
        if (fields.size() < 3 || fields.size() > 2 + EffectChain::kNumberOfEffectSlots)
            return Fail(chainLines[i], "a chain line is \"chain\", its name and one to six effect types");
        EffectChain chain(&stream.info);
        for (size_t position = 2; position < fields.size(); ++position)
        {
            const auto found = defaults.find(fields[position]);
            if (found == defaults.end()) return Fail(chainLines[i], "no default preset for \"" + fields[position] + "\"");
            // Built from the table's slot alone: no preset folder is read.
            EffectChain::EffectRef slot = MakeRef<Effect>(&stream.info), old;
            slot->SetEffect(found->second->GetEffectType(), &stream.info, false);
            // Each slot gets its own effect carrying a copy of the default's setup, so a type used
            // in several chains, or twice in one, never shares an object.
            slot->CopyEffectSetup(*found->second);
            chain.SetEffect(static_cast<int>(position - 2), slot, old);
        }
        EffectChain::PresetNameRef name = MakeRef<VFoundation::VFixedString<260>>(fields[1].c_str()), oldName;
        chain.SetNameOfCurrentPreset(name, oldName);
        if (!Save(chain, out / "Effect Chains" / (fields[1] + ".fxchain"))) return 1;
    }
    std::printf("%zu effect presets, %zu chain presets\n", defaults.size(), chains.size());
    return 0;
}
