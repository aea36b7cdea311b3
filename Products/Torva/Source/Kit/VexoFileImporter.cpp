/*
 * Reads XML presets, kits and pattern banks and converts them into engines, patterns and scenes. A
 * node is restored into a record through Serialize, and the record then fills the current type.
 * The Convert methods load the file themselves and report failure through the returned bool and
 * the error text; the Get methods work on a root the caller has already loaded, and a missing
 * engine comes back as an empty reference.
 */
#include "VexoFileImporter.h"

#include "ContentFileKinds.h"
#include "Convertor.h"
#include "Engine.h"
#include "ILayerSerializationDelegate.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "VFixedString.h"
#include "VXMLFile.h"
#include "VexoRecords.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

constexpr auto kRestore = VFoundation::ISerializable::kSerializeRestore;

std::string Indexed(const char* format, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

// Both class and instance name have to match; otherwise the result is null, and callers test for
// it.
SerializationNode* Child(const SerializationNode& node, const char* className, const std::string& name)
{
    return node.GetChildWithClassAndInstanceName(SString(className), SString(name.c_str()));
}


} // namespace

void VexoFileImporter::ClassInit()
{
    for (auto theClass : {&CStep::TheClass, &CTrack::TheClass, &CPattern::TheClass, &CLayer::TheClass, &CPad::TheClass,
                          &CEngine::TheClass, &CGroove::TheClass, &CGrooveStep::TheClass, &CScene::TheClass})
        theClass();
}

bool VexoFileImporter::LoadPreset(const SString& path, SerializationNode& root, std::string& error)
{
    if (VFoundation::VXMLFile::Load(path, root)) return true;
    error = kOpenError;
    return false;
}

bool VexoFileImporter::ConvertVexoKit(const SString& path, VObjectRef<Engine>& engine, AudioFileManager* manager,
                                      VDSP::SongInfo*, std::string& error, ILayerSerializationDelegate* main)
{
    ClassInit();
    SerializationNode root;
    if (!LoadPreset(path, root, error)) return false;
    // Records hold whole pattern trees: keep them off the job thread's stack.
    auto record = std::make_unique<CEngine>();
    record->ResetToNull();
    SerializationNode* child = Child(root, "CEngine", "Engine");
    if (!child)
    {
        error = "Failed to restore vexo engine from XML";
        return false;
    }
    record->Serialize(*child, kRestore);
    record->ConvertToEngine(path, engine, manager, false, main);
    // Tested because nothing in this method makes an engine. The kit name is the file name without
    // folder and last extension: Deep.House.xml gives Deep.House.
    if (engine)
        engine->SetKitName(VFoundation::VFixedString<64>(std::filesystem::path(path.CString()).stem().string().c_str()));
    return true;
}

bool VexoFileImporter::ConvertVexoPattern(const SString& path, VObjectRef<StepPattern>& pattern, std::string& error)
{
    ClassInit();
    SerializationNode root;
    if (!LoadPreset(path, root, error)) return false;
    SerializationNode* child = Child(root, "CPattern", "Pattern0");
    if (!child)
    {
        error = "Failed to restore vexo pattern from XML";
        return false;
    }
    auto record = std::make_unique<CPattern>();
    record->Serialize(*child, kRestore);
    // An existing pattern is refilled in place, so other holders of the reference see the change;
    // only an empty reference gets a new object.
    if (!pattern) pattern = VFoundation::MakeRef<StepPattern>();
    record->ConvertToStepPattern(*pattern);
    return true;
}

bool VexoFileImporter::ConvertVexoPatternBank(const SString& path,
                                              VObjectRef<StepPattern> (&patterns)[kNumberOfBankPatterns],
                                              std::string& error, float& progress, float step)
{
    ClassInit();
    SerializationNode root;
    if (!LoadPreset(path, root, error)) return false;
    root.BuildNameNodeMap();
    bool holdsPatterns = false;
    // One pattern is enough to accept the file, so a bank with gaps passes.
    for (int n = 0; n < kNumberOfBankPatterns && !holdsPatterns; ++n)
        holdsPatterns = root.GetChildWithInstanceName(SString(Indexed("Pattern%d", n).c_str())) != nullptr;
    // Another kind of file changes nothing, and says what it is.
    if (!holdsPatterns)
    {
        error = ContentFileKinds::WrongKind(root, "an older pattern bank").StdString();
        return false;
    }
    for (int n = 0; n < kNumberOfBankPatterns; ++n)
    {
        const std::string name = Indexed("Pattern%d", n);
        // Looked up by name alone, so a node of another class is found and reported instead of
        // passing for a gap. A real gap leaves its slot as it was.
        if (SerializationNode* child = root.GetChildWithInstanceName(SString(name.c_str())))
        {
            // Present under another class: a pattern this reader cannot take.
            if (child->GetClassName() != "CPattern")
            {
                // Slots before n have already been converted by now: a failure at 2 leaves 0 and 1
                // replaced if the file held them.
                error = "Failed to restore vexo pattern " + std::to_string(n) + " from XML";
                return false;
            }
            auto record = std::make_unique<CPattern>();
            record->Serialize(*child, kRestore);
            // A new object, not a refill, so holders of the previous pattern keep it unchanged.
            patterns[n] = VFoundation::MakeRef<StepPattern>();
            record->ConvertToStepPattern(*patterns[n]);
        }
        // Gaps count too, so a full run adds kNumberOfBankPatterns steps.
        progress += step;
    }
    return true;
}

VexoFileImporter::MasterData VexoFileImporter::GetMasterDataFromVexoPreset(const SerializationNode& root)
{
    // Held to their ranges: these go straight into the tempo and the master
    // channel, and a non-finite number takes the default.
    const auto finiteOr = [&root](const char* name, float fallback) {
        const SString& text = root.GetAttributeAsString(SString(name));
        char* end = nullptr;
        // Only a leading number is read: 128x gives 128, and text without one gives 0, not the
        // fallback. The fallback covers empty text, infinities and NaN.
        const float value = text.IsEmpty() ? fallback : std::strtof(text.CString(), &end);
        return std::isfinite(value) ? value : fallback;
    };
    MasterData data;
    const float tempo = finiteOr("BPM", 120.0f);
    // Zero and below mean 120, while a small positive tempo is raised: 0.5 gives 1, and 1200 gives
    // 999.
    data.tempo = tempo > 0.0f ? std::fmin(std::fmax(tempo, 1.0f), 999.0f) : 120.0f;
    data.tune = Convertor::ConvertPitchToNormalisedValue(finiteOr("MstrPtc", 0.0f));
    // Cube root after the clamp: a level of 0.125 gives a gain of 0.5, and 0 and 1 stay.
    data.gain = std::cbrt(std::fmin(std::fmax(finiteOr("MstrLvl", 0.5f), 0.0f), 1.0f));
    return data;
}

VObjectRef<Engine> VexoFileImporter::GetEngineFromVexoPreset(const SString& path, const SerializationNode& root,
                                                             int engineIndex, AudioFileManager* manager,
                                                             ILayerSerializationDelegate* main)
{
    ClassInit();
    if (engineIndex < 0 || engineIndex >= kNumberOfPresetEngines) return {};
    // The index counts from 0 but the names from 1: index 0 reads Engine1.
    SerializationNode* child = Child(root, "CEngine", Indexed("Engine%d", engineIndex + 1));
    if (!child) return {};
    auto record = std::make_unique<CEngine>();
    record->ResetToNull();
    record->Serialize(*child, kRestore);
    VObjectRef<Engine> engine = VFoundation::MakeRef<Engine>(static_cast<unsigned>(engineIndex), main,
                                                             main ? main->GetSongInfo() : nullptr);
    record->ConvertToEngine(path, engine, manager, true, main);
    return engine;
}

std::vector<Scene> VexoFileImporter::GetScenesFromVexoPreset(const SerializationNode& root)
{
    ClassInit();
    std::vector<Scene> scenes(kNumberOfPresetScenes);
    for (int i = 0; i < kNumberOfPresetScenes; ++i)
    {
        CScene record;
        // Scene names count from 0. A missing scene still converts a fresh record, so the list
        // keeps its full length and entry i stays scene i.
        if (SerializationNode* child = Child(root, "CScene", Indexed("Scene%d", i))) record.Serialize(*child, kRestore);
        record.ConvertToScene(scenes[static_cast<size_t>(i)]);
    }
    return scenes;
}
