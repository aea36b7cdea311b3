/*
 * Keeps a groove's name, step count and 128 offsets, moves them to and from a serialization node,
 * and builds template files out of patterns, MIDI files and older text files. The converters fill
 * a local SwingTemplate and save that, so no template already in use changes. The MIDI route only
 * loads a pattern and hands it to the pattern route. Offsets read from a node or a text file are
 * clamped to -1 .. 1 on the way in, and positions without a value stay at 0. The converters write
 * the step count directly, because the public setter stops at 127.
 */
#include "SwingTemplate.h"

#include "Defines.h"
#include "FileDialog.h"
#include "NodeValues.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "VFileManager.h"
#include "VPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(SwingTemplate, SelfSerializableObject)

namespace {

// Offsets smaller than this in size are left out of the stored form and so come back as exactly 0.
constexpr double kStoredTolerance = 1e-6;
// The older text files: lines longer than this are cut (the rest skipped).
constexpr size_t kMaxLineLength = 4096;

// Both name sets share one vector built on the first call: entries 0 .. 127 are "S0" .. "S127",
// entries 128 .. 255 the older "Step0" .. "Step127". Index 5 with older set therefore reads entry
// 133, "Step5". The index must be below kMaxSteps, as nothing checks it here.
const SString& OffsetName(unsigned index, bool older)
{
    static const auto names = [] {
        std::vector<SString> made;
        char text[16];
        for (unsigned i = 0; i < SwingTemplate::kMaxSteps; ++i)
        {
            std::snprintf(text, sizeof text, "S%u", i);
            made.emplace_back(text);
        }
        for (unsigned i = 0; i < SwingTemplate::kMaxSteps; ++i)
        {
            std::snprintf(text, sizeof text, "Step%u", i);
            made.emplace_back(text);
        }
        return made;
    }();
    return names[index + (older ? SwingTemplate::kMaxSteps : 0)];
}

// The format must hold exactly one %s, which takes the path. snprintf cuts a path too long for the
// buffer rather than overrunning it.
void Alert(const char* format, const SString& path)
{
    char text[4096 + 128];
    std::snprintf(text, sizeof text, format, path.CString());
    VCtrl::FileDialog::AlertBox(text);
}

// Reads one line of at most kMaxLineLength characters; false at the end.
bool ReadBoundedLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF)
    {
        // Set before the newline test, so a blank line still counts as a line, and a last line
        // without a newline is returned too.
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
    }
    return any;
}

// The leading decimal digits of the text, saturating; 0 when there are none.
unsigned long LeadingDigits(const char* text)
{
    unsigned long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + static_cast<unsigned long>(*text - '0');
        // Stopping here keeps the next multiplication far below the range of a 32-bit unsigned
        // long, however many digits follow.
        if (value > 1000000) return 1000000;
    }
    return value;
}

} // namespace

SwingTemplate::SwingTemplate() : SelfSerializableObject(TheClass()), m_numberOfSteps(1), m_values{}
{
    ResetState();
}

// Delegating first gives the base class its class record and the members valid values, so the
// assignment only has to overwrite them.
SwingTemplate::SwingTemplate(const SwingTemplate& other) : SwingTemplate()
{
    *this = other;
}

SwingTemplate& SwingTemplate::operator=(const SwingTemplate& other) noexcept
{
    if (this == &other) return *this;
    // Byte by byte: the editor reads an engine's template name meanwhile.
    m_name.StoreRelaxed(other.m_name);
    // Copied as it stands, without the setter's range check, so a count of 128 survives the copy.
    m_numberOfSteps = other.m_numberOfSteps;
    std::copy(std::begin(other.m_values), std::end(other.m_values), std::begin(m_values));
    return *this;
}

SwingTemplate::~SwingTemplate() = default;

void SwingTemplate::ResetState()
{
    std::fill(std::begin(m_values), std::end(m_values), 0.0);
    m_name.SetText(kEmptyName);
}

void SwingTemplate::SetNameFromPath(const VString& path)
{
    SString name = VFoundation::VPath::GetLastPathComponent(SString(path.CString()));
    VFoundation::VPath::DeletePathExtension(name);
    m_name.SetText(name.CString());
}

void SwingTemplate::SetNumberOfSteps(unsigned steps) noexcept
{
    if (steps >= 1 && steps <= kMaxSteps - 1) m_numberOfSteps = steps;
}

double SwingTemplate::GetStepValue(unsigned step) const noexcept
{
    return step < kMaxSteps ? m_values[step] : 0.0;
}

void SwingTemplate::SetStepValue(unsigned step, double value) noexcept
{
    if (step < kMaxSteps && value >= -1.0 && value <= 1.0) m_values[step] = value;
}

bool SwingTemplate::operator==(const SwingTemplate& other) const noexcept
{
    // Offsets are compared exactly, over all 128 positions and not just those within the step
    // count. An offset of 1e-7 makes two templates differ, although the stored form drops it.
    return std::strcmp(m_name.CString(), other.m_name.CString()) == 0 && m_numberOfSteps == other.m_numberOfSteps &&
           std::equal(std::begin(m_values), std::end(m_values), std::begin(other.m_values));
}

void SwingTemplate::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString nameChild("SwingTemplateName"), stepsName("NumberOfSteps");
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(2);
        node.AddChildNode(SString("FixedString"), nameChild, 1)->SetAttribute(SString("string"), m_name.CString());
        node.SetAttribute(stepsName, m_numberOfSteps);
        for (unsigned i = 0; i < kMaxSteps; ++i)
            if (std::fabs(m_values[i]) >= kStoredTolerance)
                node.SetAttribute(OffsetName(i, false), m_values[i], std::numeric_limits<double>::max(), 16);
        return;
    }
    const SerializationNode* name = node.GetChildWithInstanceName(nameChild);
    // A node without the name child gives an empty name, not kEmptyName.
    m_name.SetText(name ? name->GetAttributeAsString(SString("string")).CString() : "");
    uint64_t steps = 0;
    // The limit is applied before the cast, so a huge stored count saturates instead of wrapping
    // round to a small one. Without the attribute the current count stays.
    if (NodeValues::ReadUnsigned(node, stepsName, steps))
        m_numberOfSteps = static_cast<unsigned>(std::min<uint64_t>(steps, std::numeric_limits<unsigned>::max()));
    for (unsigned i = 0; i < kMaxSteps; ++i)
    {
        double value = 0.0;
        // The newer name wins when both are present. Neither being there means 0, which is how the
        // offsets skipped when storing come back.
        if (!NodeValues::ReadDouble(node, OffsetName(i, false), value) &&
            !NodeValues::ReadDouble(node, OffsetName(i, true), value))
            value = 0.0;
        m_values[i] = std::clamp(value, -1.0, 1.0); // outside input
    }
}

std::vector<SString> SwingTemplate::GetSwingTemplatePaths()
{
    std::vector<SString> paths;
    // The false pass is the user's folder and comes first, so its files precede the factory's in
    // the result. A folder that is empty as a path or cannot be listed is passed over without an
    // error.
    for (bool factory : {false, true})
    {
        const SString folder = Paths::GetSwingTemplatePath(factory);
        if (folder.IsEmpty()) continue;
        auto listing = VFoundation::VFileManager::DirectoryContentsAtPath(
            folder.CString(), Defines::kFileExtensionSwingTemplate, true, true, true, false);
        if (!listing) continue;
        for (const auto& info : *listing)
            if (info && !info->isDirectory) paths.push_back(info->filename);
    }
    return paths;
}

bool SwingTemplate::ConvertPatternToSwingTemplate(const StepPattern* pattern, const VString& path)
{
    if (!pattern) return false;
    SwingTemplate groove;
    groove.SetNameFromPath(path);
    const unsigned n = pattern->GetNumberOfSteps();
    groove.m_numberOfSteps = std::clamp(n, 1u, kMaxSteps);
    // Long patterns are sampled evenly across at most 128 positions. With 256 steps the stride is
    // 2 and position 5 reads step 10; with 200 steps the stride is 1, so only steps 0 .. 127 are
    // read.
    const unsigned stride = n >= kMaxSteps + 1 ? n / kMaxSteps : 1;
    for (unsigned i = 0; stride * i < n && i < kMaxSteps && i < n; ++i)
    {
        double sum = 0.0;
        int on = 0;
        for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
        {
            const Track* track = pattern->GetTrackPtr(t);
            const Step* step = track ? track->GetStep(static_cast<int>(stride * i)) : nullptr;
            if (!step || !step->IsStepOn()) continue;
            // Maps the graph's 0 .. 1 onto -1 .. 1, with 0.5 as no offset. Two steps that are on
            // with 0.75 and 0.5 give 0.5 and 0, a mean of 0.25.
            sum += step->GetGraphStatus(Step::Shift) * 2.0 - 1.0;
            ++on;
        }
        // The test avoids dividing by zero at a position where no track has a step on.
        groove.m_values[i] = on ? sum / on : 0.0;
    }
    return groove.SaveToFile(SString(path.CString()));
}

bool SwingTemplate::ConvertMIDIFileToGridSwingTemplate(const VString& midiPath, const VString& path,
                                                       const MIDIMap* midiMap, const BindingMap* bindings)
{
    VFoundation::VObjectRef<StepPattern> pattern;
    SString error;
    if (!StepPattern::LoadFromMIDIFile(midiPath, pattern, error, midiMap, bindings))
    {
        VCtrl::FileDialog::AlertBox(error.CString());
        return false;
    }
    return ConvertPatternToSwingTemplate(pattern.get(), path);
}

bool SwingTemplate::ConvertVexo1SwingTemplateToGridSwingTemplate(const VString& sourcePath, const VString& path)
{
    const SString source(sourcePath.CString());
    std::FILE* file = std::fopen(source.CString(), "rb");
    if (!file)
    {
        Alert("Failed to open the Vexo file on path %s", source);
        return false;
    }
    bool foundVersion = false;
    // The step count used when the file has no "MAX=" line.
    unsigned long count = 32;
    std::vector<double> offsets;
    std::string line;
    // The size test comes first, so reading stops at 128 offsets and m_values cannot be overrun
    // below.
    while (offsets.size() < kMaxSteps && ReadBoundedLine(file, line))
    {
        if (line.find("VERSION") != std::string::npos)
        {
            foundVersion = true;
            continue;
        }
        // A line that contains "MAX=" has at least four characters, so the pointer passed on is at
        // worst at the terminator, which reads as 0 and is clamped to 1.
        if (line.find("MAX=") != std::string::npos)
            count = std::clamp<unsigned long>(LeadingDigits(line.c_str() + 4), 1, kMaxSteps);
        // The value sits in the six characters from index 9; a shorter line has none.
        if (line.find("STEP=") != std::string::npos && line.size() > 9)
        {
            // Zeroed and one longer than the most that is copied, so strtod always finds a
            // terminator. Text that is no number gives 0.
            char field[7] = {};
            std::memcpy(field, line.c_str() + 9, std::min<size_t>(6, line.size() - 9));
            double value = std::strtod(field, nullptr);
            if (!std::isfinite(value)) value = 0.0;
            offsets.push_back(std::clamp(value, -1.0, 1.0));
        }
    }
    // Closed before the version test, so both ways out leave no open file. The version line may
    // stand anywhere among the lines read.
    std::fclose(file);
    if (!foundVersion)
    {
        VCtrl::FileDialog::AlertBox("This doesnt appear to be a valid Vexo swing template");
        return false;
    }
    SwingTemplate converted;
    converted.SetNameFromPath(path);
    converted.m_numberOfSteps = static_cast<unsigned>(count);
    // Offsets beyond the count are dropped, and positions the file did not fill stay 0. With
    // MAX=16 and 20 values, 16 are used.
    for (size_t i = 0; i < std::min<size_t>(count, offsets.size()); ++i) converted.m_values[i] = offsets[i];
    const SString destination(path.CString());
    if (!converted.SaveToFile(destination))
    {
        Alert("Failed to save Torva swing template to path %s", destination);
        return false;
    }
    return true;
}
