#pragma once
// Turns the older product's kits, presets, patterns and pattern banks into
// engines, pads, layers, step patterns and scenes. Static; the loading hub
// calls it on its job thread with objects it has not posted yet.

#include "SString.h"
#include "Scene.h"
#include "VObject.h"

#include <string>
#include <vector>

namespace VDSP {
class SongInfo;
}
namespace VFoundation {
class SerializationNode;
}
class AudioFileManager;
class Engine;
class ILayerSerializationDelegate;
class StepPattern;

class VexoFileImporter
{
public:
    static constexpr const char kFileExtensionVexoPattern[] = "V01";
    static constexpr const char kFileExtensionVexoPatternBank[] = "V24";
    static constexpr const char kFileExtensionVexoKit[] = "KIT";
    static constexpr const char kFileExtensionVexoPreset[] = "VXO";
    static constexpr int kNumberOfPresetEngines = 8;
    static constexpr int kNumberOfPresetScenes = 48;
    static constexpr int kNumberOfBankPatterns = 24;

    struct MasterData
    {
        float tempo;
        float tune; // normalised pitch
        float gain;
    };

    // Makes the record classes known by name.
    static void ClassInit();

    // The file's engine into `engine`'s pads (patterns untouched) and its kit
    // name; false with the reason in error, the engine unchanged.
    static bool ConvertVexoKit(const VFoundation::SString& path, VFoundation::VObjectRef<Engine>& engine,
                               AudioFileManager* manager, VDSP::SongInfo* songInfo, std::string& error,
                               ILayerSerializationDelegate* main);
    static bool ConvertVexoPattern(const VFoundation::SString& path, VFoundation::VObjectRef<StepPattern>& pattern,
                                   std::string& error);
    // Places whose pattern the file holds get a new pattern; progress grows
    // by step for each of the 24.
    static bool ConvertVexoPatternBank(const VFoundation::SString& path,
                                       VFoundation::VObjectRef<StepPattern> (&patterns)[kNumberOfBankPatterns],
                                       std::string& error, float& progress, float step);

    // A preset, read first with LoadPreset.
    static bool LoadPreset(const VFoundation::SString& path, VFoundation::SerializationNode& root,
                           std::string& error);
    static MasterData GetMasterDataFromVexoPreset(const VFoundation::SerializationNode& root);
    // Empty when the preset has no such engine.
    static VFoundation::VObjectRef<Engine> GetEngineFromVexoPreset(const VFoundation::SString& path,
                                                                   const VFoundation::SerializationNode& root,
                                                                   int engineIndex, AudioFileManager* manager,
                                                                   ILayerSerializationDelegate* main);
    static std::vector<Scene> GetScenesFromVexoPreset(const VFoundation::SerializationNode& root);

    static constexpr const char kOpenError[] =
        "Failed to open Vexo file (corrupt xml - Please check its a newer VEXO format, not v1 binary format)";
};
