// Effect and chain presets over real folders: the factory defaults the build
// wrote from the table, the user's default winning over them, and the preset
// lists over a tree with capitals, a "Default" file, a text file, nested
// folders, a link loop and a folder too deep.

#include "DSPTestSupport.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EffectFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace TorvaTest;
namespace fs = std::filesystem;

namespace {

// Splits a table line at its tabs. An empty field between two tabs is kept, so "a", tab, tab, "b"
// gives three fields, while a trailing tab adds none. The table test indexes the result directly,
// so a type's line needs 4 fields plus one for each of its parameters.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// Copies into std::string so that whole lists compare by content and a failed check prints
// readable paths.
std::vector<std::string> Texts(const std::vector<VFoundation::SString>& list)
{
    std::vector<std::string> paths;
    for (const VFoundation::SString& path : list) paths.emplace_back(path.CString());
    return paths;
}

// Makes the parent folders first, because an ofstream creates no folder. Opening truncates, so a
// second call on the same path replaces the contents; the damaged default below relies on that.
void Touch(const fs::path& path, const std::string& text = "x")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

class EffectPresets : public ::testing::Test
{
protected:
    // The user folders are cleared before and after each test: a default left there would win over
    // the factory one and spoil every comparison with factory values.
    void SetUp() override
    {
        StartInstrumentOnce();
        ClearUserPresetFolders();
    }
    void TearDown() override { ClearUserPresetFolders(); }

    // Members are built before SetUp runs and destroyed after TearDown, so the bundle covers both
    // folder clearings.
    ScopedBuiltBundle m_bundle;
    TestStream m_stream{512, 44100.0f};
};

} // namespace

// Reads the table the defaults came from and checks each type three ways: its file loads, a new
// slot takes its values, and the shown text matches. Fields 1 to 3 are mix, output and trim;
// parameter p is field 4 + p.
TEST_F(EffectPresets, EveryFactoryDefaultLoadsNamesItsTypeAndHoldsTheTable)
{
    std::ifstream table(TORVA_PRESET_TABLE);
    ASSERT_TRUE(table);
    std::string line;
    int types = 0;
    while (std::getline(table, line))
    {
        // The rfind with position 0 is a prefix test, so only lines that start with "chain" and a
        // tab are skipped, not ones that hold it later.
        if (line.empty() || line[0] == '#' || line.rfind("chain\t", 0) == 0) continue;
        const std::vector<std::string> f = Fields(line);
        const Effect::EEffectType type = Effect::GetEffectTypeForType(f[0].c_str());
        SCOPED_TRACE(f[0]);
        ASSERT_NE(type, Effect::kNoEffect);
        ++types;

        // The file itself, into a slot that holds another type.
        const VFoundation::SString path = Effect::GetDefaultPresetPath(Paths::GetSystemEffectsPath(), type);
        Effect loaded(&m_stream.info);
        // The slot starts as a Gain, or as a Limiter when the type under test is Gain, so the type
        // check after the load cannot pass on what was there before.
        loaded.SetEffect(type == Effect::kGain ? Effect::kLimiter : Effect::kGain, &m_stream.info, false);
        ASSERT_TRUE(loaded.LoadFromFile(path)) << path.CString();
        EXPECT_EQ(loaded.GetEffectType(), type);

        // A new slot of the type takes it, as rows and as its default values.
        Effect slot(&m_stream.info);
        // The last argument, true, asks for the default preset; the slot above passed false and
        // took its values from the explicit load.
        slot.SetEffect(type, &m_stream.info, true);
        ASSERT_TRUE(slot.GetNode(0));
        EXPECT_FLOAT_EQ(slot.GetMix(Defines::ActualParameter), std::strtof(f[1].c_str(), nullptr));
        EXPECT_FLOAT_EQ(slot.GetOutputLevel(Defines::ActualParameter), std::strtof(f[2].c_str(), nullptr));
        EXPECT_FLOAT_EQ(slot.GetInputTrim(Defines::ActualParameter), std::strtof(f[3].c_str(), nullptr));
        for (int p = 0; p < Effect::GetNumberOfParametersForEffect(type); ++p)
        {
            const std::string& text = f[static_cast<size_t>(4 + p)];
            // A leading "=" marks a normalised value used as it stands: "=0.25" expects 0.25.
            // Other text goes through the effect's own parser and is clamped to 0..1.
            const float expected = text[0] == '='
                                       ? std::strtof(text.c_str() + 1, nullptr)
                                       : std::clamp(slot.StringToValue01(p, text.c_str()), 0.0f, 1.0f);
            EXPECT_FLOAT_EQ(slot.GetParameter(static_cast<unsigned>(p), Defines::ActualParameter), expected)
                << Effect::GetParameterNameForEffect(type, p);
            EXPECT_FLOAT_EQ(slot.GetDefaultValue(p), expected);
            EXPECT_FLOAT_EQ(slot.GetCurrentValue(p), expected);
            // Only display text makes the round trip back to a string; the "=" form is table
            // notation that the effect never shows.
            if (text[0] != '=')
            {
                VFoundation::SString shown;
                slot.GetStringParameter(p, shown, expected);
                EXPECT_STREQ(shown.CString(), text.c_str());
            }
        }
    }
    // The loop checks only the lines it finds, so without this count an empty or shortened table
    // would pass.
    EXPECT_EQ(types, 47) << "every type has its line";
}

TEST_F(EffectPresets, TheUsersDefaultWinsWhenItLoadsAndIsOfTheType)
{
    const VFoundation::SString userPath = Effect::GetDefaultPresetPath(Paths::GetUserEffectsPath(), Effect::kDelay);
    // User folders were just cleared, so the folder for the saved file is made here; an existing
    // one is no error.
    fs::create_directories(fs::path(userPath.CString()).parent_path());

    Effect mine(&m_stream.info);
    mine.SetEffect(Effect::kDelay, &m_stream.info, false);
    mine.SetParameter(0.125f, 1, Defines::ActualParameter);
    mine.SetMix(0.75f, Defines::ActualParameter);
    ASSERT_TRUE(mine.SaveToFile(userPath));

    Effect slot(&m_stream.info);
    slot.SetEffect(Effect::kDelay, &m_stream.info, true);
    EXPECT_FLOAT_EQ(slot.GetParameter(1, Defines::ActualParameter), 0.125f);
    EXPECT_FLOAT_EQ(slot.GetMix(Defines::ActualParameter), 0.75f);
    EXPECT_FLOAT_EQ(slot.GetDefaultValue(Effect::kMixIndex), 0.75f);

    // Loaded straight from the factory file, this is the reference for both fallback cases, so no
    // factory numbers are repeated here.
    Effect factory(&m_stream.info);
    ASSERT_TRUE(factory.LoadFromFile(Effect::GetDefaultPresetPath(Paths::GetSystemEffectsPath(), Effect::kDelay)));
    // A user default that is damaged, or names another type, gives way to the factory one.
    Effect chorus(&m_stream.info);
    // Saved at Delay's path, this gives a well-formed file whose type is wrong.
    chorus.SetEffect(Effect::kChorus, &m_stream.info, false);
    ASSERT_TRUE(chorus.SaveToFile(userPath));
    // The first pass meets the Chorus file, the second overwrites it with a tag that is never
    // closed. Both must end with a Delay at factory values.
    for (const bool truncate : {false, true})
    {
        if (truncate) Touch(userPath.CString(), "<root><Effect EffectType=\"Delay\" Feedback=\"0.1\"");
        Effect fallback(&m_stream.info);
        fallback.SetEffect(Effect::kDelay, &m_stream.info, true);
        EXPECT_EQ(fallback.GetEffectType(), Effect::kDelay);
        EXPECT_FLOAT_EQ(fallback.GetParameter(1, Defines::ActualParameter),
                        factory.GetParameter(1, Defines::ActualParameter));
        EXPECT_FLOAT_EQ(fallback.GetMix(Defines::ActualParameter), factory.GetMix(Defines::ActualParameter));
    }
}

TEST_F(EffectPresets, ListsKeepTheirOrderAndFilterAndTheScanEnds)
{
    const fs::path delay = fs::path(UserEffectsFolder()) / "Delay";
    Touch(delay / "Default.fxpreset");
    Touch(delay / "b.FXPRESET");
    Touch(delay / "a.fxpreset");
    Touch(delay / "notes.txt");
    // Only the last extension counts, so this one is a text file.
    Touch(delay / "Default.fxpreset.txt");
    Touch(delay / "Sub" / "c.FxPreset");
    Touch(delay / "Sub" / "Default.fxpreset"); // only the folder's own default is one, but every "Default" is left out
    // Both links lead back to the Delay folder. The list below names each file once, so neither
    // the loop nor a link that ends in the preset extension may add an entry.
    fs::create_directory_symlink(delay, delay / "Sub" / "loop");
    fs::create_directory_symlink(delay, delay / "linked.fxpreset");
    fs::path deep = delay / "Deep";
    // The first file ends 21 folders below Delay and must be missing from the list; the second,
    // two folders down, must be in it.
    for (int level = 0; level < 20; ++level) deep /= "d";
    Touch(deep / "too-deep.fxpreset");
    Touch(delay / "Deep" / "d" / "shallow.fxpreset");

    const std::string d = delay.string();
    const std::vector<std::string> effects = Texts(Effect::GetPresetsForEffectType(Effect::kDelay));
    // Folders first, then files, each in byte order; the factory folder holds only its default.
    EXPECT_EQ(effects, (std::vector<std::string>{d + "/Deep/d/shallow.fxpreset", d + "/Sub/c.FxPreset",
                                                 d + "/a.fxpreset", d + "/b.FXPRESET"}));
    EXPECT_TRUE(Effect::GetPresetsForEffectType(Effect::kNoEffect).empty());

    const fs::path chains(UserChainsFolder());
    Touch(chains / "Default.fxchain");
    Touch(chains / "Mine.FXCHAIN");
    Touch(chains / "Kits" / "Room.fxchain");
    Touch(chains / "readme.txt");
    fs::create_directory_symlink(chains, chains / "Kits" / "again");
    const std::string c = chains.string();
    const std::string factory = std::string(Paths::GetSystemEffectsChainPath().CString());
    // Unlike the effect list, this one keeps the user's "Default". The user's chains come first,
    // subfolders before files, then the factory ones.
    EXPECT_EQ(Texts(EffectChain::GetPresetPaths()),
              (std::vector<std::string>{c + "/Kits/Room.fxchain", c + "/Default.fxchain", c + "/Mine.FXCHAIN",
                                        factory + "/Drum Bus.fxchain", factory + "/Dub Delay.fxchain",
                                        factory + "/Lo-Fi.fxchain", factory + "/Room Space.fxchain",
                                        factory + "/Wide Shimmer.fxchain"}));
}

// Compares each slot of a factory chain with a new effect of the same type that loaded its
// default, so the chain's slots must hold exactly those values.
TEST_F(EffectPresets, FactoryChainsLoadWithTheirSlotsDefaults)
{
    EffectChain chain(&m_stream.info);
    const std::string path = std::string(Paths::GetSystemEffectsChainPath().CString()) + "/Drum Bus.fxchain";
    ASSERT_TRUE(chain.LoadFromFile(VFoundation::SString(path.c_str())));
    // The preset name is the file name without folder and extension.
    EXPECT_STREQ(chain.GetNameOfCurrentPreset().CString(), "Drum Bus");
    const Effect::EEffectType expected[3] = {Effect::kBusCompressor, Effect::kParametricEQ, Effect::kLimiter};
    for (int position = 0; position < 3; ++position)
    {
        ASSERT_NE(chain.GetEffect(position), nullptr);
        EXPECT_EQ(chain.GetEffect(position)->GetEffectType(), expected[position]);
        Effect fresh(&m_stream.info);
        fresh.SetEffect(expected[position], &m_stream.info, true);
        for (int p = 0; p < fresh.GetNumberOfParameters(); ++p)
            EXPECT_FLOAT_EQ(chain.GetEffect(position)->GetParameter(static_cast<unsigned>(p), Defines::ActualParameter),
                            fresh.GetParameter(static_cast<unsigned>(p), Defines::ActualParameter));
    }
    // The chain fills three slots, and the one after them stays null.
    EXPECT_EQ(chain.GetEffect(3), nullptr);
    EXPECT_TRUE(chain.NeedsToProcess());
}
