#pragma once
// A groove: a timing offset of -1 .. 1 step for each position of a cycle of
// 1 .. 127 steps (128 when extracted from a pattern), and a name. Engines
// hold one by value; the sequencer shifts step l by the offset of
// (l modulo the number of steps) times the engine's swing depth. Template
// files ("swingtemplate") live in the user's and the factory's folders and
// are read and written on the editor thread.

#include "SelfSerializableObject.h"
#include "VFixedString.h"
#include "VString.h"

#include <vector>

class BindingMap;
class MIDIMap;
class StepPattern;

class SwingTemplate : public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(SwingTemplate)

    static constexpr unsigned kMaxSteps = 128;
    static constexpr const char kEmptyName[] = "Empty Template";

    // Every offset 0, one step, "Empty Template".
    SwingTemplate();
    SwingTemplate(const SwingTemplate& other);
    // All three fields. Audio thread (an engine takes a new template so).
    SwingTemplate& operator=(const SwingTemplate& other) noexcept;
    ~SwingTemplate() override;

    // Offsets to 0 and the name to "Empty Template"; the step count stays.
    void ResetState();

    const VFoundation::VFixedString<64>& GetName() const noexcept { return m_name; }
    void SetName(const VFoundation::VFixedString<64>& name) noexcept { m_name = name; }
    // The last path component without its extension, cut to 63 characters.
    void SetNameFromPath(const VFoundation::VString& path);
    // As stored; 0 is possible from a file (callers index with at least 1).
    // Audio thread.
    unsigned GetNumberOfSteps() const noexcept { return m_numberOfSteps; }
    // 1 .. 127; other values are ignored.
    void SetNumberOfSteps(unsigned steps) noexcept;
    // Offset i for i <= 127, else 0. Audio thread.
    double GetStepValue(unsigned step) const noexcept;
    // Only for i <= 127 and a value in -1 .. 1.
    void SetStepValue(unsigned step, double value) noexcept;
    bool operator==(const SwingTemplate& other) const noexcept;

    // Version 2: child "SwingTemplateName", "NumberOfSteps" always, "S%d"
    // for the offsets off 0 by 1e-6 or more. Reads the older "Step%d" too.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The template files of the user's folder, then of the factory's, each
    // sorted; both folders are made when missing.
    static std::vector<VFoundation::SString> GetSwingTemplatePaths();

    // Groove extraction: per position, the mean offset of the steps that are
    // on across the tracks; saved to the path. False without a pattern or
    // when the save fails.
    static bool ConvertPatternToSwingTemplate(const StepPattern* pattern, const VFoundation::VString& path);
    // A MIDI file's groove into a template file; the loader's reason in an
    // alert when the file does not read.
    static bool ConvertMIDIFileToGridSwingTemplate(const VFoundation::VString& midiPath,
                                                   const VFoundation::VString& path, const MIDIMap* midiMap,
                                                   const BindingMap* bindings);
    // The older product's text templates ("VERSION", "MAX=", "STEP=" lines)
    // into a template file; alerts say what failed.
    static bool ConvertVexo1SwingTemplateToGridSwingTemplate(const VFoundation::VString& sourcePath,
                                                             const VFoundation::VString& path);

private:
    VFoundation::VFixedString<64> m_name;
    unsigned m_numberOfSteps;
    double m_values[kMaxSteps];
};
