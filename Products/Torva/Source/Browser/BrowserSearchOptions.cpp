/*
 * Turns a criterion of type, operator text and typed term into a yes or no for one directory
 * entry. MatchesFile picks a test by SearchType; the test looks SubOption up in that type's
 * operator table and switches on the index, so table order and case numbers belong together. The
 * same tables supply the lists given to callers and the type name that is saved, which ties
 * display text, matching and saved data to one spelling.
 */
#include "BrowserSearchOptions.h"

#include "FileTypes.h"
#include "ISoundIO.h"
#include "SerializationNode.h"
#include "VSound.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string_view>

using VFoundation::ESerializationMode;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VString;
using StringArray = VFoundation::VObjectArrayTmpl<VString>;

V_IMPLEMENT_CLASS(BrowserSearchOptions, VFoundation::VObject)

namespace {

// Indexed by ESearchTypes, so the order must follow the enum. Serialize stores these texts; after
// a rewording, criteria already saved under the old text would come back as File name.
constexpr const char* kTypeNames[BrowserSearchOptions::kNumberOfSearchTypes] = {"File name", "Audio length",
                                                                                "File size", "File type"};

// MatchesName switches on positions in this list: 0 to 3 are the positive tests, 4 to 7 their
// negations in the same order. SubOption is saved as text, so a reworded entry no longer fits
// saved criteria.
constexpr const char* kNameOperators[] = {"Contains",         "Starts with",         "Ends with",
                                          "Is",               "Does not contain",    "Does not start with",
                                          "Does not end with", "Is not"};
constexpr const char* kLengthOperators[] = {"Greater than (sec)", "Less than (sec)", "Is (sec)"};
constexpr const char* kSizeOperators[] = {"Greater than (Mb)", "Less than (Mb)", "Is (Mb)"};
constexpr const char* kKindOperators[] = {"Audio", "MIDI / Patterns", "Torva Files", "Folder"};

template <size_t N>
void AppendAll(const char* const (&texts)[N], StringArray& names)
{
    for (const char* text : texts) names.AddObjectTyped(VString::NewString(text));
}

// The operator's place in its list; -1 when it is not one of them.
template <size_t N>
int IndexOf(const SString& text, const char* const (&texts)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (text.StdString() == texts[i]) return static_cast<int>(i);
    return -1;
}

// The last path component, without copying.
std::string_view NameOf(const VFileInfo& entry)
{
    const std::string_view path(entry.filename.StdString());
    // The view borrows the entry's string and must not outlive it. In /Loops/kick.wav the last
    // slash is at 6 and the name starts at 7; a path ending in a slash gives an empty name.
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// ASCII letters only, as the case-insensitive compares elsewhere; no locale
// call per character, since every entry of a search passes here.
constexpr char Folded(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(char a, char b)
{
    return Folded(a) == Folded(b);
}

// An empty term is found in everything, so Contains accepts every name and Does not contain
// rejects every name. For kick in 808Kick.wav, starts 0 to 7 are possible and start 3 matches.
bool ContainsIgnoringCase(std::string_view text, std::string_view term)
{
    if (term.empty()) return true;
    if (term.size() > text.size()) return false;
    const char first = Folded(term[0]);
    for (size_t start = 0; start + term.size() <= text.size(); ++start)
    {
        if (Folded(text[start]) != first) continue;
        size_t i = 1;
        while (i < term.size() && EqualIgnoringCase(text[start + i], term[i])) ++i;
        if (i == term.size()) return true;
    }
    return false;
}

// Greater, less or equal by the operator's place in its list; false for -1.
bool Compare(int operatorIndex, float value, float number)
{
    // Equality is exact in single precision: 66150 frames at a rate of 44100 give 1.5 and meet a
    // term of 1.5, while one frame more does not.
    switch (operatorIndex)
    {
    case 0: return value > number;
    case 1: return value < number;
    case 2: return value == number;
    default: return false;
    }
}

// Null when newlocale fails, which TermNumber checks. The language has the static initialised once
// even if the search thread and the editor thread make the first call together.
locale_t CLocale()
{
    // Made once and kept: a host may have set a decimal comma for its own use.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

BrowserSearchOptions::BrowserSearchOptions(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

BrowserSearchOptions::~BrowserSearchOptions() = default;

SString BrowserSearchOptions::SearchTypeAsString(ESearchTypes type)
{
    // The enum has an int32_t base, so it can hold a value outside the table, which would index
    // past the end without this test.
    if (type < 0 || type >= kNumberOfSearchTypes) return SString(kUnknownTypeName);
    return SString(kTypeNames[type]);
}

BrowserSearchOptions::ESearchTypes BrowserSearchOptions::SearchTypeFromString(const SString& name)
{
    for (int type = 0; type < kNumberOfSearchTypes; ++type)
        if (name.StdString() == kTypeNames[type]) return static_cast<ESearchTypes>(type);
    return kSearchTypeFileName;
}

void BrowserSearchOptions::GetSearchTypes(StringArray& names)
{
    AppendAll(kTypeNames, names);
}

void BrowserSearchOptions::GetSubOptionsForSearchType(ESearchTypes type, StringArray& names)
{
    switch (type)
    {
    case kSearchTypeFileName: AppendAll(kNameOperators, names); break;
    case kSearchTypeAudioLength: AppendAll(kLengthOperators, names); break;
    case kSearchTypeFileSize: AppendAll(kSizeOperators, names); break;
    case kSearchTypeFileType: AppendAll(kKindOperators, names); break;
    default: break;
    }
}

void BrowserSearchOptions::GetSubOptionsForSearchType(const SString& typeName, StringArray& names)
{
    // An unknown type name gets the file name operators, because SearchTypeFromString falls back
    // to that type.
    GetSubOptionsForSearchType(SearchTypeFromString(typeName), names);
}

bool BrowserSearchOptions::DoesTypeSupportSearchTerm(const SString& typeName)
{
    return typeName.StdString() != kTypeNames[kSearchTypeFileType];
}

// The sub-option has no influence. For the numeric types 0, abc and nan are refused, and so is
// 1e-50, which becomes 0 in single precision; 1.5 passes.
bool BrowserSearchOptions::IsSearchTermValid(const SString& term, const SString& typeName, const SString&,
                                             SString& error, SString& suggestion)
{
    const bool numeric = typeName.StdString() == kTypeNames[kSearchTypeAudioLength] ||
                         typeName.StdString() == kTypeNames[kSearchTypeFileSize];
    // Written so that a NaN is refused too.
    if (!numeric || TermNumber(term) > 0.0f) return true;
    error = SString(kTermTooSmallError);
    suggestion = SString(kTermSuggestion);
    return false;
}

float BrowserSearchOptions::TermNumber(const SString& term)
{
    const locale_t locale = CLocale();
    // With the C locale 1,5 reads as 1, because the number ends at the comma. If that locale could
    // not be made, the process locale decides the decimal sign.
    const double number = locale ? strtod_l(term.CString(), nullptr, locale) : std::strtod(term.CString(), nullptr);
    return static_cast<float>(number);
}

bool BrowserSearchOptions::MatchesFile(const VFileInfo& entry) const
{
    switch (SearchType)
    {
    case kSearchTypeFileName: return MatchesName(entry);
    case kSearchTypeAudioLength: return MatchesAudioLength(entry);
    case kSearchTypeFileSize: return MatchesSize(entry);
    case kSearchTypeFileType: return MatchesKind(entry);
    default: return false;
    }
}

bool BrowserSearchOptions::MatchesName(const VFileInfo& entry) const
{
    const std::string_view name = NameOf(entry);
    const std::string_view term(SearchFor.StdString());
    const bool startsWith = name.substr(0, term.size()) == term;
    // The length test must come first: for a name shorter than the term the subtraction would wrap
    // around and substr would throw.
    const bool endsWith = name.size() >= term.size() && name.substr(name.size() - term.size()) == term;
    // Only the two contains operators ignore ASCII case; the others compare bytes exactly. Unknown
    // operator text yields -1 and matches nothing, not even as a negation.
    switch (IndexOf(SubOption, kNameOperators))
    {
    case 0: return ContainsIgnoringCase(name, term);
    case 1: return startsWith;
    case 2: return endsWith;
    case 3: return name == term;
    case 4: return !ContainsIgnoringCase(name, term);
    case 5: return !startsWith;
    case 6: return !endsWith;
    case 7: return name != term;
    default: return false;
    }
}

// The checks run from cheap to costly, so a file is opened only when the operator is known, the
// extension is an audio one and a reader class is found. A failure on the way counts as no match.
bool BrowserSearchOptions::MatchesAudioLength(const VFileInfo& entry) const
{
    const int operatorIndex = IndexOf(SubOption, kLengthOperators);
    if (operatorIndex < 0) return false;
    if (!FileTypes::IsSupportedAudioFile(entry.filename.GetPathExtension())) return false;
    VFoundation::VClass* reader = VAudio::ISoundIO::FindSoundIOClassThatSupportsFile(entry.filename);
    if (!reader) return false;
    // Open reads the header only; no sample data is read.
    auto sound = VFoundation::MakeRef<VAudio::VSound>(VAudio::VSound::TheClass(), reader);
    if (!sound->Open(entry.filename.CString())) return false;
    const float rate = sound->GetSampleRate();
    if (!(rate > 0.0f)) return false;
    const float seconds = static_cast<float>(sound->GetLengthInSampleFrames()) / rate;
    return Compare(operatorIndex, seconds, TermNumber(SearchFor));
}

bool BrowserSearchOptions::MatchesSize(const VFileInfo& entry) const
{
    const int operatorIndex = IndexOf(SubOption, kSizeOperators);
    if (operatorIndex < 0) return false;
    // A file of 1572864 bytes gives 1.5 and so passes Greater than (Mb) with a term of 1.
    const float megabytes = static_cast<float>(entry.lengthInBytes) / kBytesPerMegabyte;
    return Compare(operatorIndex, megabytes, TermNumber(SearchFor));
}

bool BrowserSearchOptions::MatchesKind(const VFileInfo& entry) const
{
    const int operatorIndex = IndexOf(SubOption, kKindOperators);
    // Decided before the extension is read, since a folder is recognised from the entry itself;
    // the other kinds go by extension alone.
    if (operatorIndex == 3) return FileTypes::CanFileIdentifiedBeTreatedAsFolder(entry);
    if (operatorIndex < 0) return false;
    const SString extension = entry.filename.GetPathExtension();
    switch (operatorIndex)
    {
    case 0: return FileTypes::IsSupportedAudioFile(extension);
    case 1: return FileTypes::IsSupportedPatternFile(extension);
    default: return FileTypes::IsSupportedFile(extension);
    }
}

void BrowserSearchOptions::Serialize(SerializationNode& node, ESerializationMode mode)
{
    node.SerializeChild(SString("SearchFor"), SearchFor, mode);
    node.SerializeChild(SString("SubOption"), SubOption, mode);
    // Filled with the current type so that storing writes it. Restoring overwrites it, and
    // SearchType changes only if the child was there.
    VString typeName(SearchTypeAsString(SearchType));
    if (node.SerializeChild(SString("SearchType"), typeName, mode) && !VFoundation::IsStoring(mode))
        SearchType = SearchTypeFromString(typeName);
}
