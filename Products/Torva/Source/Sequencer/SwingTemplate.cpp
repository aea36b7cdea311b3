#include "SwingTemplate.h"

#include "NodeValues.h"
#include "Paths.h"
#include "SerializationNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <system_error>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(SwingTemplate, SelfSerializableObject)

SwingTemplate::SwingTemplate() : SelfSerializableObject(TheClass()), m_numberOfSteps(16), m_values{} {}

SwingTemplate::SwingTemplate(const SwingTemplate& other) : SwingTemplate()
{
    *this = other;
}

SwingTemplate& SwingTemplate::operator=(const SwingTemplate& other)
{
    if (this == &other) return *this;
    m_name = other.m_name;
    m_numberOfSteps = other.m_numberOfSteps;
    std::copy(std::begin(other.m_values), std::end(other.m_values), std::begin(m_values));
    return *this;
}

SwingTemplate::~SwingTemplate() = default;

void SwingTemplate::SetNumberOfSteps(unsigned steps) noexcept
{
    if (steps >= 1 && steps <= kMaxSteps) m_numberOfSteps = steps;
}

void SwingTemplate::SetStepValue(unsigned step, float value) noexcept
{
    if (step >= kMaxSteps) return;
    m_values[step] = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

float SwingTemplate::GetStepValue(unsigned step) const noexcept
{
    return step < kMaxSteps ? m_values[step] : 0.0f;
}

bool SwingTemplate::operator==(const SwingTemplate& other) const noexcept
{
    return std::strcmp(m_name.CString(), other.m_name.CString()) == 0 && m_numberOfSteps == other.m_numberOfSteps &&
           std::equal(std::begin(m_values), std::end(m_values), std::begin(other.m_values));
}

void SwingTemplate::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    char name[16];
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(SString("Name"), m_name.CString());
        node.SetAttribute(SString("NumberOfSteps"), m_numberOfSteps, 16u);
        for (unsigned s = 0; s < kMaxSteps; ++s)
        {
            std::snprintf(name, sizeof name, "Step%u", s);
            node.SetAttribute(SString(name), m_values[s], 0.0f, 16);
        }
        return;
    }
    m_name.SetText(node.GetAttributeAsString(SString("Name")).CString());
    m_numberOfSteps = 16;
    SetNumberOfSteps(NodeValues::UInt32Or(node, SString("NumberOfSteps"), 16));
    for (unsigned s = 0; s < kMaxSteps; ++s)
    {
        std::snprintf(name, sizeof name, "Step%u", s);
        m_values[s] = 0.0f;
        SetStepValue(s, NodeValues::FloatOr(node, SString(name), 0.0f));
    }
}

std::vector<SString> SwingTemplate::GetSwingTemplatePaths()
{
    std::vector<SString> paths;
    for (bool factory : {true, false})
    {
        const SString folder = Paths::GetSwingTemplatePath(factory);
        if (folder.IsEmpty()) continue;
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder.StdString(), error))
        {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name[0] == '.' || !entry.is_regular_file(error)) continue;
            found.push_back(entry.path().string());
        }
        std::sort(found.begin(), found.end());
        for (auto& path : found) paths.emplace_back(std::move(path));
    }
    return paths;
}
