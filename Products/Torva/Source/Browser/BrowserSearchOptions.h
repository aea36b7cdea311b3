#pragma once
// One search criterion: a search type, its operator (the sub-option) and the
// term as typed; with the class operations that list the types and
// operators and check a typed term. MatchesFile runs on the search thread
// while a search holds the criterion, so nothing may change it meanwhile.

#include "SString.h"
#include "VFileInfo.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

#include <cstdint>

class BrowserSearchOptions : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(BrowserSearchOptions)

    enum ESearchTypes : int32_t
    {
        kSearchTypeFileName = 0,
        kSearchTypeAudioLength = 1,
        kSearchTypeFileSize = 2,
        kSearchTypeFileType = 3,
        kNumberOfSearchTypes = 4,
    };

    static constexpr const char kUnknownTypeName[] = "ERROR!";
    static constexpr const char kTermTooSmallError[] = "The value entered must be greater than zero";
    static constexpr const char kTermSuggestion[] = "1.0";
    // "File size" counts megabytes of this many bytes.
    static constexpr float kBytesPerMegabyte = 1048576.0f;

    explicit BrowserSearchOptions(VFoundation::VClass* cls = nullptr);
    ~BrowserSearchOptions() override;

    // The display name; "ERROR!" for a value outside the table.
    static VFoundation::SString SearchTypeAsString(ESearchTypes type);
    // Exact, case-sensitive; any other text is "File name".
    static ESearchTypes SearchTypeFromString(const VFoundation::SString& name);
    // Both append.
    static void GetSearchTypes(VFoundation::VObjectArrayTmpl<VFoundation::VString>& names);
    static void GetSubOptionsForSearchType(ESearchTypes type, VFoundation::VObjectArrayTmpl<VFoundation::VString>& names);
    static void GetSubOptionsForSearchType(const VFoundation::SString& typeName,
                                           VFoundation::VObjectArrayTmpl<VFoundation::VString>& names);
    // False for "File type" only.
    static bool DoesTypeSupportSearchTerm(const VFoundation::SString& typeName);
    // For "Audio length" and "File size" a term whose number is not above
    // zero is refused with kTermTooSmallError and kTermSuggestion; anything
    // else passes and leaves both outputs as they were.
    static bool IsSearchTermValid(const VFoundation::SString& term, const VFoundation::SString& typeName,
                                  const VFoundation::SString& subOption, VFoundation::SString& error,
                                  VFoundation::SString& suggestion);
    // The term read as a C-locale decimal number (leading blanks skipped,
    // reading stops where the number does, 0 without one), then made single
    // precision. Any thread.
    static float TermNumber(const VFoundation::SString& term);

    // Search thread or editor thread; changes nothing and never fails.
    bool MatchesFile(const VFoundation::VFileInfo& entry) const;

    // "SearchFor", "SubOption" and "SearchType" (by its display name) as
    // VString children; a missing child leaves its field as it was.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The term exactly as typed; empty for "File type".
    VFoundation::VString SearchFor;
    // One of the type's operator texts.
    VFoundation::VString SubOption;
    ESearchTypes SearchType = kSearchTypeFileName;

private:
    bool MatchesName(const VFoundation::VFileInfo& entry) const;
    bool MatchesAudioLength(const VFoundation::VFileInfo& entry) const;
    bool MatchesSize(const VFoundation::VFileInfo& entry) const;
    bool MatchesKind(const VFoundation::VFileInfo& entry) const;
};
