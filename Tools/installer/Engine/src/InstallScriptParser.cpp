/*
 * Turns a script into lists of variables, pages, sections, pre-run instructions and exclusive
 * names, and expands $NAME$ references in texts. Both Load calls end in LoadFromStream, which
 * drops blank and comment lines and gives each block to a Read method; that method returns the
 * index of the last line it used. The variable list is shared by all steps and its order counts:
 * the constructor puts the built-in folders first, and global setup expands with what is defined
 * by then. RunPreRun executes its list separately, after loading. The constructor and destructor
 * also look after the run's temporary folder.
 */
#include "InstallScriptParser.h"

#include "InstructionFactory.h"
#include "VFileManager.h"
#include "VHostArchitecture.h"
#include "VLog.h"
#include "VPath.h"
#include "VStringTokenizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

const char kVariablesHeader[] = "{Variables}";
const char kGlobalSetupHeader[] = "{GlobalSetup}";
const char kPagesHeader[] = "{Pages}";
const char kPreRunHeader[] = "{PreRun}";
const char kExclusiveHeader[] = "{Exclusive}";
const char kMainInstallHeader[] = "{MainInstall}";
// The headers above are compared with a whole line, but this mark is searched for anywhere in one.
const char kSectionMark[] = "{Section}";

SString Trimmed(const SString& text)
{
    return text.CopyWithWhiteSpaceStripped(SString::kWhiteSpaceBoth);
}

// Splits at the first comma; false (and nothing set) when there is none.
bool SplitAtFirstComma(const SString& text, SString& before, SString& after)
{
    // "a, b, c" gives "a" and " b, c": later commas stay in the second part and neither part is
    // trimmed. The outputs must be other objects than text, which is read again after before is
    // set.
    const size_t comma = text.StdString().find(',');
    if (comma == std::string::npos) return false;
    before = text.StdString().substr(0, comma);
    after = text.StdString().substr(comma + 1);
    return true;
}

bool StartsWithBrace(const SString& line)
{
    // Needs a line with at least one character; LoadFromStream has removed the empty ones.
    return line.GetCharAtIndex(0) == '{';
}

bool ContainsSectionMark(const SString& line)
{
    // An instruction line that contains the mark in its middle therefore also begins a new
    // section.
    return line.GetIndexOfSubString(kSectionMark, 0) >= 0;
}

// The last line of a block: the one before the next line that begins with "{".
size_t BlockEnd(const std::vector<SString>& lines, size_t header)
{
    // With a header at index 4 and the next "{" line at 9 the result is 8. An empty block gives
    // the header's own index, so the caller's loop does not run; a block at the end of the script
    // gives the last index.
    size_t next = header + 1;
    while (next < lines.size() && !StartsWithBrace(lines[next])) ++next;
    return next - 1;
}

// A marker naming a Windows platform, in {Pages} and {PreRun} alike.
bool IsWindowsMarker(const SString& line)
{
    for (const char* marker : {"!WIN32", "!WIN64", "!VISTA", "!VISTA+", "!WIN7", "!WIN7+"})
        if (line == marker) return true;
    return false;
}

// A name not listed here counts as any platform, so a misspelt one keeps the section instead of
// dropping it.
int32_t SectionPlatform(const SString& field)
{
    for (const char* name : {"WIN32", "WIN64", "VISTA", "VISTA+", "WIN7", "WIN7+"})
        if (field == name) return CInstallScriptParser::kPlatformWindows;
    if (field == "MACOSX") return CInstallScriptParser::kPlatformMac;
    // The version decides which platform the section is filed under: with minor version 3,
    // "TIGER-" gives kPlatformMac and "TIGER+" gives kPlatformWindows.
    if (field == "TIGER+")
        return VFoundation::VHostArchitecture::OperatingSystemVersionMinor() >= 4 ? CInstallScriptParser::kPlatformMac
                                                                                   : CInstallScriptParser::kPlatformWindows;
    if (field == "TIGER-")
        return VFoundation::VHostArchitecture::OperatingSystemVersionMinor() <= 3 ? CInstallScriptParser::kPlatformMac
                                                                                   : CInstallScriptParser::kPlatformWindows;
    return CInstallScriptParser::kPlatformAny;
}

// The position of "$name$" at or after from, or npos.
size_t FindReference(const std::string& text, const std::string& name, size_t from)
{
    const size_t length = name.size();
    // The search goes on one character after each "$", because a closing sign can also open the
    // next reference: "$A$B$" holds $A$ at 0 and $B$ at 2.
    for (size_t at = text.find('$', from); at != std::string::npos; at = text.find('$', at + 1))
    {
        // Where the closing sign must be: for AB in "x$AB$" the opening one is at 1, so close is 1
        // + 1 + 2 = 4.
        const size_t close = at + 1 + length;
        if (close < text.size() && text[close] == '$' && text.compare(at + 1, length, name) == 0) return at;
    }
    return std::string::npos;
}

// Every "$name$" replaced left to right; the text put in is not scanned again.
void ReplaceReferencesOf(std::string& text, const std::string& name, const std::string& value)
{
    size_t at = FindReference(text, name, 0);
    if (at == std::string::npos) return;
    std::string result;
    // Room for one replacement; with more of them the string grows as needed.
    result.reserve(text.size() + value.size());
    size_t copied = 0;
    while (at != std::string::npos)
    {
        result.append(text, copied, at - copied);
        result.append(value);
        // The 2 stands for the two dollar signs. For VST in "$VST$/a" copying goes on at 0 + 3 + 2
        // = 5, the "/".
        copied = at + name.size() + 2;
        at = FindReference(text, name, copied);
    }
    result.append(text, copied, std::string::npos);
    text.swap(result);
}

void ReplaceAll(std::string& text, const char* from, const char* to)
{
    const size_t fromLength = std::strlen(from);
    const size_t toLength = std::strlen(to);
    // Goes on behind the inserted text, so a replacement that contained the searched text would
    // not loop.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + toLength))
        text.replace(at, fromLength, to);
}

// Reads the file's lines (line feed removed, one final carriage return
// removed); false when a line is longer than the limit.
bool ReadLines(std::istream& stream, std::vector<SString>& lines)
{
    const size_t limit = CInstallScriptParser::kMaximumLineLength;
    std::string line;
    char buffer[65536];
    // Ends the current line. The carriage return goes before the length is tested, so the limit
    // applies to the text alone.
    auto finish = [&]() {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > limit) return false;
        lines.emplace_back(std::move(line));
        // After the move the string's content is unspecified, so it is emptied before the next
        // line is collected.
        line.clear();
        return true;
    };
    while (stream)
    {
        stream.read(buffer, sizeof buffer);
        // The last read usually fails because it reaches the end, yet may have delivered bytes;
        // they are handled here before the loop tests the stream. A line cut by the buffer's end
        // goes on in line with the next read.
        const std::streamsize got = stream.gcount();
        for (std::streamsize i = 0; i < got; ++i)
        {
            if (buffer[i] == '\n')
            {
                if (!finish()) return false;
                continue;
            }
            // Room for the limit and a carriage return; anything longer fails.
            if (line.size() > limit) return false;
            line.push_back(buffer[i]);
        }
    }
    // A last line without a line feed still counts, while a script that ends in a line feed gets
    // no extra empty line.
    if (!line.empty() && !finish()) return false;
    return true;
}

} // namespace

// The temporary facts object lives only until the other constructor returns, so nothing may keep a
// reference to it.
CInstallScriptParser::CInstallScriptParser(const char* userName)
    : CInstallScriptParser(userName, InstallerFolders::SystemFacts())
{
}

CInstallScriptParser::CInstallScriptParser(const char* userName, const InstallerFolders::IFacts& facts)
    : m_installRoot(VFoundation::Platform::InstallRoot(facts.Process()))
{
    // Under an install root the temporary folder may not be there yet; what
    // the run makes for itself goes again at its end.
    const std::string tempBase = m_installRoot + InstallerFolders::kTemporaryFolder;
    struct stat existing {};
    // Has to be asked before MakeFolderMap: afterwards the folder could be there because of this
    // run, and the destructor must not remove one that was there before.
    const bool baseExisted = stat(tempBase.c_str(), &existing) == 0;
    const InstallerFolders::FolderMap folders = InstallerFolders::MakeFolderMap(facts, userName);
    m_runFolder = folders.temp.StdString();
    // If the run folder is the base itself, it is remembered once, as the run folder.
    if (!baseExisted && m_runFolder != tempBase) m_madeTempBase = tempBase;
    DefineBuiltInVariables(folders, userName);
}

CInstallScriptParser::~CInstallScriptParser()
{
    // Only an empty run folder goes: what a script left in it may still be used.
    if (!m_runFolder.empty()) rmdir(m_runFolder.c_str());
    // The base comes second, because it cannot be empty while the run folder is in it. rmdir
    // refuses a folder that still has something in it.
    if (!m_madeTempBase.empty()) rmdir(m_madeTempBase.c_str());
}

std::string CInstallScriptParser::UnderInstallRoot(const std::string& path) const
{
    // Without an install root nothing changes, and relative or empty paths are never moved.
    if (m_installRoot.empty() || path.empty() || path.front() != '/') return path;
    // A path already under the root is returned as it is, so a second call does no harm. The added
    // "/" keeps similar names apart: with root /tmp/k, the path /tmp/k2/a is not taken as inside
    // and becomes /tmp/k/tmp/k2/a.
    if (path == m_installRoot || path.compare(0, m_installRoot.size() + 1, m_installRoot + "/") == 0) return path;
    return m_installRoot + path;
}

// Runs before a script is read, so these names come first in the list. Lookup and expansion use
// the first variable of a name, so a script cannot override a built-in folder by declaring it
// again.
void CInstallScriptParser::DefineBuiltInVariables(const InstallerFolders::FolderMap& folders, const char* userName)
{
    AddVariable("PROFILE_FOLDER", folders.profile);
    AddVariable("OS_FOLDER", folders.os);
    AddVariable("TEMP_FOLDER", folders.temp);
    AddVariable("DESKTOP_FOLDER", folders.desktop);
    AddVariable("DOCUMENTS_FOLDER", folders.documents);
    AddVariable("RTAS_FOLDER", folders.rtas);
    AddVariable("CWD_FOLDER", folders.cwd);
    AddVariable("SYSTEM_APP_SUPPORT", folders.systemAppSupport);
    AddVariable("USER_APP_SUPPORT", folders.userAppSupport);
    AddVariable("FONT_FOLDER", folders.font);
    AddVariable("PROGRAMFILES_FOLDER", folders.programFiles);
    AddVariable("SYSTEM_FOLDER", folders.system);
    AddVariable("VST_FOLDER", folders.vst);
    AddVariable("AU_FOLDER", folders.au);
    // The install log looks this name up to find the user its files are given to.
    if (userName) AddVariable("UNAME", userName);
}

// Appends without looking for the name, so duplicates can be in the list and the earlier one wins.
void CInstallScriptParser::AddVariable(const SString& name, const SString& value)
{
    variables.AddObjectTyped(VFoundation::MakeRef<CInstallerVariable>(name, value));
}

// False means the file is missing, has another extension, cannot be opened or does not begin as a
// script should. A script with wrong content inside its blocks throws instead, so callers need to
// handle both.
bool CInstallScriptParser::Load(const SString& path)
{
    if (!VFoundation::VFileManager::FileExistsAtPath(path) || !path.HasPathExtension("kro", false)) return false;
    std::ifstream stream;
    VFoundation::VFileManager::OpenUTF8_ifstream(stream, path, std::ios::in | std::ios::binary);
    if (!stream.is_open()) return false;
    return LoadFromStream(stream);
}

bool CInstallScriptParser::Load(const char* text, size_t length)
{
    if (!text) return false;
    // Copies exactly length bytes, so the text needs no terminator.
    std::istringstream stream(std::string(text, length));
    return LoadFromStream(stream);
}

bool CInstallScriptParser::LoadFromStream(std::istream& stream)
{
    Lines raw;
    if (!ReadLines(stream, raw) || raw.empty()) return false;
    // Tests the very first line, before blank lines and comments are dropped, so neither may stand
    // above it.
    if (Trimmed(raw[0]) != "{Dorvane}") return false;

    Lines lines;
    lines.reserve(raw.size());
    for (size_t i = 1; i < raw.size(); ++i)
    {
        SString& line = raw[i];
        // Stripped before the tests, so an indented "#" line is a comment too. The later steps
        // rely on each kept line being non-empty and starting with a visible character; spaces at
        // its end are still there.
        line.StripWhiteSpace(SString::kWhiteSpaceLeading);
        if (line.IsEmpty() || line.GetCharAtIndex(0) == '#') continue;
        lines.push_back(std::move(line));
    }

    bool variablesSeen = false;
    bool globalSetupSeen = false;
    bool pagesSeen = false;
    // Each reader returns the last index it used and the loop's ++i goes on behind it. A line that
    // is no known header, such as one in an unknown block, is passed over.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const SString& line = lines[i];
        if (line == kVariablesHeader)
        {
            variablesSeen = true;
            i = ReadVariables(lines, i);
        }
        else if (line == kGlobalSetupHeader)
        {
            globalSetupSeen = true;
            i = ReadGlobalSetup(lines, i);
        }
        else if (line == kPagesHeader)
        {
            // Breaking the order throws. What earlier blocks added to the lists stays there, so
            // the parser is then only partly filled.
            if (!variablesSeen || !globalSetupSeen)
                throw std::runtime_error("Variables and Global setup must have been defined before the pages section");
            pagesSeen = true;
            i = ReadPages(lines, i);
        }
        else if (line == kPreRunHeader)
            i = ReadPreRun(lines, i);
        else if (line == kExclusiveHeader)
            i = ReadExclusive(lines, i);
        else if (line == kMainInstallHeader)
        {
            if (!variablesSeen || !globalSetupSeen || !pagesSeen)
                throw std::runtime_error(
                    "Variables and Pages and Globals must have been defined before the Main install section");
            i = ReadMainInstall(lines, i);
        }
    }
    return true;
}

size_t CInstallScriptParser::ReadVariables(const Lines& lines, size_t header)
{
    const size_t last = BlockEnd(lines, header);
    for (size_t i = header + 1; i <= last; ++i)
    {
        SString name;
        SString value;
        // "VAR1, $VST_FOLDER$/value 1" becomes VAR1 with "$VST_FOLDER$/value 1", not expanded yet.
        // A name without a comma gets the text NULL, which is not an empty value.
        if (SplitAtFirstComma(lines[i], name, value))
            AddVariable(Trimmed(name), Trimmed(value));
        else
            AddVariable(Trimmed(lines[i]), "NULL");
    }
    return last;
}

size_t CInstallScriptParser::ReadGlobalSetup(const Lines& lines, size_t header)
{
    const size_t last = BlockEnd(lines, header);
    for (size_t i = header + 1; i <= last; ++i)
    {
        SString name;
        SString value;
        // The comma is required of each line in the block, even of one whose name is ignored
        // below.
        if (!SplitAtFirstComma(lines[i], name, value))
            throw std::runtime_error(
                SString::WithFormat<4096>("Parsing global variable %s is missing the defined value", lines[i].CString())
                    .StdString());
        name = Trimmed(name);
        value = Trimmed(value);
        // These five are stored as written and expanded on use. A name in neither group is ignored
        // without a message.
        if (name == "APPLICATION_NAME" || name == "APPLICATION_DEVELOPER" || name == "APPLICATION_VERSION" ||
            name == "APPLICATION_HOMEPAGE" || name == "APPLICATION_UPDATEPAGE")
        {
            AddVariable(name, value);
        }
        else if (name == "APPLICATION_REGISTRY" || name == "APPLICATION_LOGPATH")
        {
            // Expanded now, with only the variables defined so far; the first
            // field is read and not used.
            SString first;
            SString second;
            SString used = value;
            // "x, $USER_APP_SUPPORT$/Logs" uses only the part after the comma; a value without a
            // comma is used whole.
            if (SplitAtFirstComma(value, first, second))
            {
                first = Trimmed(first);
                // Although the result is not used, a reference here that does not settle still
                // throws.
                ExpandVariables(first, true);
                used = Trimmed(second);
            }
            ExpandVariables(used, true);
            // The log and the uninstall record stay inside a test's root.
            if (name == "APPLICATION_LOGPATH") used = SString(UnderInstallRoot(used.StdString()).c_str());
            AddVariable(name, used);
        }
    }
    return last;
}

size_t CInstallScriptParser::ReadPages(const Lines& lines, size_t header)
{
    const size_t last = BlockEnd(lines, header);
    bool inBlock = false;
    int32_t blockPlatform = kPlatformAny;
    int32_t namedPlatform = kPlatformAny;
    for (size_t i = header + 1; i <= last; ++i)
    {
        const SString& line = lines[i];
        if (line.GetCharAtIndex(0) == '!')
        {
            if (line == "!end")
            {
                inBlock = false;
                continue;
            }
            // A marker that is neither known kind leaves namedPlatform alone, so its block takes
            // the platform of the last known marker, or kPlatformAny if there was none.
            if (IsWindowsMarker(line))
                namedPlatform = kPlatformWindows;
            else if (line == "!MACOSX")
                namedPlatform = kPlatformMac;
            inBlock = true;
            blockPlatform = namedPlatform;
            continue;
        }
        // Lines outside a marker block count for each platform.
        if (inBlock && blockPlatform != kHostPlatform) continue;
        SString kind;
        SString options;
        // A page line without a comma is skipped, unlike in global setup, where it throws.
        if (!SplitAtFirstComma(line, kind, options)) continue;
        pages.AddObjectTyped(VFoundation::MakeRef<CInstallerPage>(Trimmed(kind), Trimmed(options)));
    }
    return last;
}

size_t CInstallScriptParser::ReadPreRun(const Lines& lines, size_t header)
{
    const size_t last = BlockEnd(lines, header);
    bool inBlock = false;
    int32_t blockPlatform = kPlatformAny;
    for (size_t i = header + 1; i <= last; ++i)
    {
        const SString& line = lines[i];
        if (line == "!end")
        {
            inBlock = false;
            continue;
        }
        // Only the known markers open a block here; another line that begins with "!" goes to the
        // factory like an instruction.
        if (IsWindowsMarker(line) || line == "!MACOSX")
        {
            inBlock = true;
            blockPlatform = line == "!MACOSX" ? kPlatformMac : kPlatformWindows;
            continue;
        }
        if (inBlock && blockPlatform != kHostPlatform) continue;
        // The factory may make nothing of a line; a null entry must not get into the list, since
        // RunPreRun uses each entry without a test.
        VObjectRef<IInstallerInstruction> instruction = CreateInstructionFromLine(line, this);
        if (instruction) preRunInstructions.AddObjectTyped(instruction);
    }
    return last;
}

size_t CInstallScriptParser::ReadExclusive(const Lines& lines, size_t header)
{
    const size_t last = BlockEnd(lines, header);
    for (size_t i = header + 1; i <= last; ++i)
        exclusiveNames.AddObjectTyped(VFoundation::MakeRef<VFoundation::VString>(Trimmed(lines[i])));
    return last;
}

size_t CInstallScriptParser::ReadMainInstall(const Lines& lines, size_t header)
{
    // Without a section line right after the header the block is empty, and
    // that line is looked at again as a header.
    if (header + 1 >= lines.size() || !ContainsSectionMark(lines[header + 1])) return header;
    // ReadSection returns its section's last line, so adding 1 gives the next section line or the
    // end. Sections take up all remaining lines: a "{...}" header further down is handed to the
    // factory as an instruction, which is why this block has to come last.
    size_t i = header + 1;
    while (i < lines.size()) i = ReadSection(lines, i) + 1;
    return lines.size() - 1;
}

size_t CInstallScriptParser::ReadSection(const Lines& lines, size_t header)
{
    VFoundation::VStringTokenizer tokenizer(lines[header], ',');
    const int count = tokenizer.GetNumberOfTokens();
    // At least five fields are needed: the mark, size, name, description and the optional word. A
    // sixth names the platform, and further ones are not read.
    if (count <= 3) throw std::runtime_error("The section doesnt have the full 3 arguments required!");
    if (count == 4) throw std::runtime_error("Failed to aquire all the arguments");
    std::vector<SString> fields;
    SString field;
    while (fields.size() < 6 && tokenizer.GetNextToken(field)) fields.push_back(field);

    // strtoll skips the space after the comma and gives 0 for a text that is no number.
    const int64_t size = std::strtoll(fields[1].CString(), nullptr, 10);
    // Another word, or another spelling, makes the section required.
    const bool optional = Trimmed(fields[4]) == "Optional";
    const int32_t platform = fields.size() > 5 ? SectionPlatform(Trimmed(fields[5])) : kPlatformAny;
    VObjectRef<CInstallerSection> section =
        VFoundation::MakeRef<CInstallerSection>(fields[2], fields[3], optional, platform);

    size_t i = header + 1;
    // Instructions are made even for a section that is dropped below, so an exception from the
    // factory stops the load whatever the platform.
    for (; i < lines.size() && !ContainsSectionMark(lines[i]); ++i) section->AddInstructionLine(lines[i], this);

    if (platform == kPlatformAny || platform == kHostPlatform)
    {
        section->size = size;
        sections.AddObjectTyped(section);
    }
    // The loop stopped on the next section line or the end, one past this section; with no
    // instructions the result is the header's own index.
    return i - 1;
}

// Returns whether the window is to be shown. An instruction that fails does not end the list,
// except for the abort instruction.
bool CInstallScriptParser::RunPreRun()
{
    if (preRunInstructions.IsEmpty()) return true;
    bool showWindow = true;
    const int64_t count = static_cast<int64_t>(preRunInstructions.Count());
    // Steps can lead backwards, so a list could go round for ever; this is the limit for the whole
    // run.
    const int64_t maximumRuns = MaximumInstructionRunsForList(preRunInstructions.Count());
    int64_t runs = 0;
    int64_t position = 0;
    while (position >= 0 && position < count)
    {
        // Compared before it is raised, so exactly maximumRuns instructions are executed before
        // the list is ended.
        if (runs++ >= maximumRuns)
        {
            VFoundation::VLog::Trace("The {PreRun} list was ended after %lld instructions\n",
                                     static_cast<long long>(maximumRuns));
            break;
        }
        const VObjectRef<IInstallerInstruction> instruction = preRunInstructions[static_cast<uint64_t>(position)];
        const bool isSplash = std::strcmp(instruction->ClassName(), "CShowSplashScreenInstruction") == 0;
        // Hidden before the splash instruction runs and shown again below if that fails, so the
        // user is not left with neither.
        if (isSplash) showWindow = false;
        if (!ExecuteInstruction(*instruction))
        {
            // A failed abort instruction ends the list at once and asks for the window, even if a
            // splash screen had hidden it.
            if (std::strcmp(instruction->ClassName(), "CAbortInstallationInstruction") == 0) return true;
            if (isSplash) showWindow = true;
        }
        const int32_t step = StepAfterInstruction(*instruction);
        // A step of 0 would run the same instruction for ever.
        if (step == 0) break;
        // The step may be negative: from position 3 a step of -2 goes to 1. A position outside the
        // list ends the loop.
        position += step;
    }
    return showWindow;
}

// Gives the first variable of that name or null. The list keeps ownership, so the pointer must not
// be used after the variable is gone.
CInstallerVariable* CInstallScriptParser::FindVariable(const SString& name) const
{
    for (const VObjectRef<CInstallerVariable>& variable : variables)
        if (variable->name == name) return variable.get();
    return nullptr;
}

bool CInstallScriptParser::ReplaceReferences(std::string& text) const
{
    // One pass may not be enough, as variables are replaced in list order. With A = "$B$" listed
    // before B, "$A$" is done in one pass; with B listed first, the $B$ that A brings in waits for
    // the second.
    for (int pass = 0; pass < kMaximumExpansionPasses; ++pass)
    {
        for (const VObjectRef<CInstallerVariable>& variable : variables)
        {
            ReplaceReferencesOf(text, variable->name.StdString(), variable->value.StdString());
            // Tested after each variable, because values that refer to others several times can
            // multiply the text within one pass.
            if (text.size() > kMaximumExpandedLength) return false;
        }
        // Only names in the list count as left over, so an unknown "$UNKNOWN$" stays in the text
        // and expansion still succeeds.
        bool referenceLeft = false;
        for (const VObjectRef<CInstallerVariable>& variable : variables)
        {
            if (FindReference(text, variable->name.StdString(), 0) != std::string::npos)
            {
                referenceLeft = true;
                break;
            }
        }
        if (!referenceLeft) return true;
    }
    // Reached by variables that refer to each other in a circle, such as A = "$A$". The text is
    // half expanded by then, so the caller must not use it.
    return false;
}

// Names a blank variable that the text uses directly or through other values, or gives an empty
// string. With A = "$B$" and B a single space, the text "$A$/x" gives "B".
std::string CInstallScriptParser::EmptyVariableIn(const std::string& text) const
{
    // Each variable is looked into once, so a chain or a cycle ends.
    std::vector<const CInstallerVariable*> seen;
    std::vector<std::string> pending{text};
    while (!pending.empty())
    {
        // Taken out as a separate string, because the push_back below can move the vector's
        // elements.
        const std::string item = std::move(pending.back());
        pending.pop_back();
        if (item.find('$') == std::string::npos) continue;
        for (const VObjectRef<CInstallerVariable>& variable : variables)
        {
            const std::string name = variable->name.StdString();
            if (FindReference(item, name, 0) == std::string::npos) continue;
            const std::string value = variable->value.StdString();
            // A value of white space alone counts as empty; the NULL given to a variable declared
            // without a value does not.
            if (value.find_first_not_of(" \t\r\n") == std::string::npos) return name;
            if (std::find(seen.begin(), seen.end(), variable.get()) != seen.end()) continue;
            seen.push_back(variable.get());
            pending.push_back(value);
        }
    }
    return {};
}

void CInstallScriptParser::ExpandVariables(SString& text, bool hostSeparators) const
{
    // Works on a copy, so the caller's text is unchanged when the expansion throws.
    std::string work = text.StdString();
    if (!variables.IsEmpty() && work.find('$') != std::string::npos && !ReplaceReferences(work))
        throw std::runtime_error(
            SString::WithFormat<4096>("Variable expansion did not settle: %s", text.StdString().substr(0, 64).c_str())
                .StdString());
    // Comes after the references are replaced, so backslashes that a variable's value brought in
    // are changed as well.
    if (hostSeparators)
        for (char& c : work)
            if (c == '\\') c = VFoundation::VPath::kHostSeparator;
    // Stands for a comma in script fields, where a real one would split the field. These three
    // come last, so what they insert is not searched for variables.
    ReplaceAll(work, "$***$", ",");
    ReplaceAll(work, "$comma$", ",");
    ReplaceAll(work, "$newline$", "\n");
    text = std::move(work);
}

// Lists the model in a fixed order, each list in its own order and values unexpanded. Instructions
// appear by class name only, so two that differ just in their arguments look the same.
std::string DumpScriptModel(const CInstallScriptParser& parser)
{
    std::string dump;
    for (const auto& variable : parser.variables)
        dump += "variable " + variable->name.StdString() + "=" + variable->value.StdString() + "\n";
    for (const auto& page : parser.pages)
        dump += "page " + page->kind.StdString() + "|" + page->options.StdString() + "\n";
    for (const auto& section : parser.sections)
    {
        dump += "section " + section->name.StdString() + "|" + section->description.StdString() +
                " size=" + std::to_string(section->size) + " optional=" + (section->optional ? "1" : "0") +
                " platform=" + std::to_string(section->platform) + "\n";
        for (const auto& instruction : section->instructions)
            dump += "  instruction " + std::string(instruction->ClassName()) + "\n";
    }
    for (const auto& instruction : parser.preRunInstructions)
        dump += "prerun " + std::string(instruction->ClassName()) + "\n";
    for (const auto& name : parser.exclusiveNames) dump += "exclusive " + name->StdString() + "\n";
    return dump;
}
