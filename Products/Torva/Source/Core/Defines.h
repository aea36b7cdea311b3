#pragma once
// The product's identity and the file extensions of its own files.

namespace Defines {

inline constexpr const char kDeveloperName[] = "Vendrasil";
inline constexpr const char kName[] = "Torva2";
inline constexpr const char kModuleName[] = "Torva2";
// The preference domain.
inline constexpr const char kRegistryRoot[] = "com.Vendrasil.Torva2";
// The characters of the VST unique ID.
inline constexpr const char kUniqueIdString[] = "QvT2";

// The long name of output location 1.
inline constexpr const char kMasterBussName[] = "Master";

inline constexpr const char kFileExtensionPreset[] = "torva";
inline constexpr const char kFileExtensionEngine[] = "torvaengine";
inline constexpr const char kFileExtensionKit[] = "torvakit";
inline constexpr const char kFileExtensionPad[] = "torvapad";
inline constexpr const char kFileExtensionPattern[] = "torvapattern";
inline constexpr const char kFileExtensionPatternBank[] = "torvabank";
inline constexpr const char kFileExtensionMIDI[] = "mid";
// The sampler's recording while it is still in memory.
inline constexpr const char kFileExtensionSampler[] = "sampler";
// The extra extension of a REX loop's path after its slices were cut.
inline constexpr const char kFileExtensionTruncated[] = "truncated";

} // namespace Defines
