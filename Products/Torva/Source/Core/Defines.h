#pragma once
// The product's identity, the file extensions of its own files, the limits
// of pitch, octave and tempo multipliers, and the modulation-source columns.

namespace Defines {

inline constexpr const char kDeveloperName[] = "Vendrasil";
inline constexpr const char kName[] = "Torva2";
inline constexpr const char kModuleName[] = "Torva2";
// The preference domain.
inline constexpr const char kRegistryRoot[] = "com.Vendrasil.Torva2";
// The characters of the VST unique ID.
inline constexpr const char kUniqueIdString[] = "QvT2";

// The alert shown when an undo entry cannot be built or added.
inline constexpr const char kUndoFailureText[] =
    "Failure in Undo/Redo system.  Please save your work as a new file and restart.";

// The long name of output location 1.
inline constexpr const char kMasterBussName[] = "Master";

inline constexpr const char kFileExtensionPreset[] = "torva";
inline constexpr const char kFileExtensionEngine[] = "torvaengine";
inline constexpr const char kFileExtensionKit[] = "torvakit";
inline constexpr const char kFileExtensionPad[] = "torvapad";
inline constexpr const char kFileExtensionPattern[] = "torvapattern";
inline constexpr const char kFileExtensionPatternBank[] = "torvabank";
inline constexpr const char kFileExtensionMIDI[] = "mid";
inline constexpr const char kFileExtensionBinding[] = "torvabinding";
inline constexpr const char kFileExtensionSamplesFolder[] = "samples";
inline constexpr const char kFileExtensionSwingTemplate[] = "swingtemplate";
inline constexpr const char kFileExtensionPatternTemplate[] = "patterntemplate";
// Sample files the editor writes.
inline constexpr const char kFileExtensionWave[] = "wav";
// What menus call the desktop's file browser ("Reveal in ...").
inline constexpr const char kHostFileBrowserName[] = "File Manager";
// The sampler's recording while it is still in memory.
inline constexpr const char kFileExtensionSampler[] = "sampler";
// The name of the sampler's take while it exists only in memory.
inline constexpr const char kSampleInMemoryFilename[] = "InMemorySamplerFile.sampler";
// The extra extension of a REX loop's path after its slices were cut.
inline constexpr const char kFileExtensionTruncated[] = "truncated";
// A file "Torva.noslice" in a folder keeps its audio files from the slicer.
inline constexpr const char kFileExtensionNoSlice[] = "noslice";
inline constexpr const char kNoSliceMarkerName[] = "Torva";
// The browser's pseudo paths: no folder, search results, a shortlist (its
// name follows).
inline constexpr const char kPathNavigatorNoPath[] = "No-Path";
inline constexpr const char kPathSearchPath[] = "Search-Path";
inline constexpr const char kPathShortlistPath[] = "Shortlist-Path";
// The browser's source-list categories.
inline constexpr const char kBrowserSourceListCategoryContent[] = "Content";
inline constexpr const char kBrowserSourceListCategoryPlaces[] = "Places";
inline constexpr const char kBrowserSourceListCategoryDrives[] = "Drives";
inline constexpr const char kBrowserSourceListCategoryFavourites[] = "Favourites";
inline constexpr const char kBrowserSourceListCategorySearches[] = "Searches";
inline constexpr const char kBrowserSourceListCategoryShortlists[] = "Shortlists";
// The same, in the order the source list shows them.
inline constexpr int kNumberOfBrowserSourceListCategories = 6;
inline constexpr const char* const kBrowserSourceListCategories[kNumberOfBrowserSourceListCategories] = {
    kBrowserSourceListCategoryContent,    kBrowserSourceListCategoryPlaces,   kBrowserSourceListCategoryDrives,
    kBrowserSourceListCategoryFavourites, kBrowserSourceListCategorySearches, kBrowserSourceListCategoryShortlists,
};
// A shortlist's file and a saved search's file.
inline constexpr const char kFileExtensionShortlist[] = "shortlist";
inline constexpr const char kFileExtensionSearchCache[] = "searchcache";
// The slicer's starting sensitivity and number of equal slices.
inline constexpr float kDefaultSliceSensitivity = 0.75f;
inline constexpr float kDefaultChops = 16.0f;

// Semitones and octaves a pitch or octave value spans.
inline constexpr double kMinPitch = -12.0;
inline constexpr double kMaxPitch = 12.0;
// The source of a pad note played live from MIDI.
inline constexpr int kPadIsFromLiveMIDI = -1;
inline constexpr double kMinOctave = -4.0;
inline constexpr double kMaxOctave = 4.0;
// The upper bound of an engine's tempo numerator and denominator.
inline constexpr unsigned kEngineMaxTempoModifier = 16;
// Pixels the pointer moves with a button held before a press becomes a drag.
inline constexpr int kDefaultMinDragDistance = 5;
// The tempo of a fresh instrument, in beats per minute.
inline constexpr double kDefaultTempo = 120.0;
// The level below which a tail counts as silent.
inline constexpr float kVoiceNoiseFloor = 5e-5f;
// The fade of a stopped preview, and of a voice cut by its group, in samples.
inline constexpr int kCutTime = 32;
inline constexpr int kRepeatDeltaCutoff = 250;

// The columns of every modulatable parameter row: column 0 holds the base
// value, the others the depth of one modulation source.
enum QuellixSources : int
{
    ActualParameter = 0,
    AmpEnvelope,
    FreeEnvelope,
    Velocity,
    Random,
    // The 16 global modulation slots: slot s (0 .. 15) is column s + 5.
    Slot1,
    Slot2,
    Slot3,
    Slot4,
    Slot5,
    Slot6,
    Slot7,
    Slot8,
    Slot9,
    Slot10,
    Slot11,
    Slot12,
    Slot13,
    Slot14,
    Slot15,
    Slot16,
    Macro1,
    Macro2,
    Macro3,
    Macro4,
    ModWheel,
    PitchWheel,
    ChannelPress,
    Transport,
    kNumberOfQuellixSources, // 29
};
static_assert(Slot16 == 20 && Transport == 28);

// The kind of chain an effect editor shows; the chain is addressed by
// engine, pad and layer, the indices a kind does not use being -1 (an aux
// bus chain has engine -4 and the bus as pad, the master chain engine -3).
enum GUIEffectType : unsigned
{
    kLayerEffectChain = 0,
    kPadEffectChain,
    kEngineEffectChain,
    kAuxBusEffectChain,
    kMasterEffectChain,
};

// The short names the editor shows: "Src", "A-En", "F-En", "Vel", "Rnd",
// "S 1" .. "S 16", "M 1" .. "M 4", "Mod", "Pch", "Press", "Tprt".
extern const char* const kShortQuellixNames[kNumberOfQuellixSources];

// "ActualParameter" .. "Transport"; the empty text for a value outside the
// table. The texts live for the process. Any thread.
const char* ToString(QuellixSources source) noexcept;

} // namespace Defines
