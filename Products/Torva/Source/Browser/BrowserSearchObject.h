#pragma once
// One search and its results: the criteria, the places, the match-all switch
// and the matched directory entries; saved whole as a "searchcache" file.
// The arrays are shared references: a search job reads the criteria and
// places and appends to the matched entries on the search thread, so nobody
// changes them while that search runs.

#include "BrowserSearchLocations.h"
#include "BrowserSearchOptions.h"
#include "SelfSerializableObject.h"
#include "VFileInfo.h"
#include "VObjectArray.h"
#include "VString.h"

class BrowserSearchObject : public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(BrowserSearchObject)

    using LocationArray = VFoundation::VObjectArrayTmpl<BrowserSearchLocations>;
    using OptionArray = VFoundation::VObjectArrayTmpl<BrowserSearchOptions>;
    using FileInfoArray = VFoundation::VObjectArrayTmpl<VFoundation::VFileInfo>;

    static constexpr const char kFileExtension[] = "searchcache";
    static constexpr const char kNewSearchName[] = "New Search";

    // An empty matched-entries array and no criteria or places.
    explicit BrowserSearchObject(VFoundation::VClass* cls = nullptr);
    ~BrowserSearchObject() override;

    // The first criterion's term that is neither empty nor all white space,
    // as typed; "New Search" when there is none.
    VFoundation::VString GetCurrentSearchTerm() const;

    // The file's root holds this object under its class name as instance
    // name too. False when the file cannot be written.
    bool SaveToFile(const VFoundation::SString& path) const;
    using SelfSerializableObject::LoadFromFile;

    // The match-all switch, the criteria, the places, the matched entries.
    // Restoring gives each array that the node holds a fresh array (a
    // running search may share the old one); a missing node or attribute
    // leaves its field as it was.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    VFoundation::VObjectRef<LocationArray> SearchPaths;
    VFoundation::VObjectRef<OptionArray> SearchOptions;
    bool MatchAllTerms = false;
    VFoundation::VObjectRef<FileInfoArray> MatchedItems;
};
