#pragma once
// Stand-in: the extensions of the older product's files. The importer of those
// files replaces this header in place.

class VexoFileImporter
{
public:
    static constexpr const char kFileExtensionVexoPattern[] = "V01";
    static constexpr const char kFileExtensionVexoPatternBank[] = "V24";
    static constexpr const char kFileExtensionVexoKit[] = "KIT";
    static constexpr const char kFileExtensionVexoPreset[] = "VXO";
};
