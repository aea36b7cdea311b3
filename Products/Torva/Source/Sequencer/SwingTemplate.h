#pragma once
// A swing template: a name and per-step timing offsets, loaded from the
// swing-template folders. Stand-in: value object with its own stored form.

#include "SelfSerializableObject.h"
#include "VFixedString.h"

#include <vector>

class SwingTemplate : public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(SwingTemplate)

    static constexpr unsigned kMaxSteps = 32;

    SwingTemplate();
    SwingTemplate(const SwingTemplate& other);
    SwingTemplate& operator=(const SwingTemplate& other);
    ~SwingTemplate() override;

    const VFoundation::VFixedString<64>& GetName() const noexcept { return m_name; }
    void SetName(const VFoundation::VFixedString<64>& name) noexcept { m_name = name; }
    unsigned GetNumberOfSteps() const noexcept { return m_numberOfSteps; }
    // 1 .. 32; other values are ignored.
    void SetNumberOfSteps(unsigned steps) noexcept;
    // Steps outside 0 .. 31 are ignored; the value is limited to -1 .. 1.
    void SetStepValue(unsigned step, float value) noexcept;
    float GetStepValue(unsigned step) const noexcept;
    bool operator==(const SwingTemplate& other) const noexcept;

    // "Name", "NumberOfSteps" (default 16) and "Step%d" (default 0).
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Every file of the factory swing-template folder, then of the user's,
    // each folder in name order. Editor and job threads.
    static std::vector<VFoundation::SString> GetSwingTemplatePaths();

private:
    VFoundation::VFixedString<64> m_name;
    unsigned m_numberOfSteps;
    float m_values[kMaxSteps];
};
