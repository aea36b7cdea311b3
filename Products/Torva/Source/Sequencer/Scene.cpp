/*
 * Reads, writes, copies and stores a scene and its eight engine entries. Copying goes through the
 * same getters and setters as other access, one field at a time, so a reader on another thread can
 * see a copy half done. Serialize handles both directions, and an unused scene is stored without
 * its start mode and engines.
 */
#include "Scene.h"

#include "SerializationNode.h"

#include <cstring>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(SceneEngine, VFoundation::VObject)
V_IMPLEMENT_CLASS(Scene, VFoundation::VObject)

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// These texts go into the file and must match the ones Scene::Serialize compares on loading. A
// value outside the enum is stored as "imm".
const char* StartName(Scene::Start start)
{
    switch (start)
    {
    case Scene::kBeat: return "beat";
    case Scene::kBar: return "bar";
    default: return "imm";
    }
}

} // namespace

// --- SceneEngine

SceneEngine::SceneEngine() : VObject(TheClass()) {}

// Atomic members cannot be copied by a default constructor, so the base is built afresh and the
// values follow through CopyFrom.
SceneEngine::SceneEngine(const SceneEngine& other) : VObject(TheClass()) { CopyFrom(other); }

SceneEngine& SceneEngine::operator=(const SceneEngine& other) noexcept
{
    CopyFrom(other);
    return *this;
}

SceneEngine::~SceneEngine() = default;

void SceneEngine::Clear() noexcept
{
    SetPattern(0);
    SetPatternPower(false);
}

void SceneEngine::CopyFrom(const SceneEngine& other) noexcept
{
    SetPattern(other.GetPattern());
    SetPatternPower(other.IsPatternPowerOn());
}

void SceneEngine::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString pattern("patt"), power("pattpower");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(pattern, GetPattern());
        node.SetAttribute(power, IsPatternPowerOn());
        return;
    }
    // A missing attribute leaves its field unchanged, and only the exact text "true" turns the
    // power on.
    if (node.HasAttributeNamed(pattern)) SetPattern(node.GetAttribute<uint32_t>(pattern));
    if (node.HasAttributeNamed(power)) SetPatternPower(node.GetAttributeAsString(power) == "true");
}

// --- Scene

Scene::Scene() : VObject(TheClass()) {}

Scene::Scene(const Scene& other) : VObject(TheClass()) { CopyFrom(other); }

Scene& Scene::operator=(const Scene& other) noexcept
{
    CopyFrom(other);
    return *this;
}

Scene::~Scene() = default;

VFoundation::TFixedString<64> Scene::GetName() const noexcept
{
    char text[kNameCapacity + 1];
    unsigned n = 0;
    for (; n < kNameCapacity; ++n)
    {
        // The const_cast is there because atomic_ref needs a non-const char; the byte is only
        // loaded.
        text[n] = std::atomic_ref<char>(const_cast<char&>(m_name[n])).load(kRelaxed);
        if (text[n] == '\0') break;
    }
    text[n] = '\0';
    return VFoundation::TFixedString<64>(text);
}

void Scene::SetName(const char* name) noexcept
{
    // At most 63 bytes count, and all 64 are written, so no tail of a longer old name remains. A
    // 70-byte name fills indices 0 to 62 and index 63 gets the terminator; a null name clears the
    // text.
    const size_t n = name ? ::strnlen(name, kNameCapacity) : 0;
    for (size_t i = 0; i <= kNameCapacity; ++i)
        std::atomic_ref<char>(m_name[i]).store(i < n ? name[i] : '\0', kRelaxed);
}

void Scene::Clear() noexcept
{
    SetUsed(false);
    SetStart(kImmediate);
    SetName("");
    for (SceneEngine& engine : m_engines) engine.Clear();
}

void Scene::CopyFrom(const Scene& other) noexcept
{
    if (&other == this) return;
    SetUsed(other.IsUsed());
    SetStart(other.GetStart());
    SetName(other.GetName().CString());
    for (int i = 0; i < kNumEngines; ++i) m_engines[i].CopyFrom(other.m_engines[i]);
}

void Scene::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString used("used"), start("start"), name("name");
    VFoundation::VFixedString<64> text(GetName().CString());
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(used, IsUsed());
        node.SerializeChild(name, text, mode);
        if (!IsUsed()) return;
        node.SetAttribute(start, StartName(GetStart()));
        for (int i = 0; i < kNumEngines; ++i)
        {
            char child[16];
            std::snprintf(child, sizeof child, "Eng%d", i);
            node.SerializeChild(SString(child), m_engines[i], mode);
        }
        return;
    }
    if (node.HasAttributeNamed(used)) SetUsed(node.GetAttributeAsString(used) == "true");
    // Clear drops what the object held before the load, so no old engine entries survive in an
    // unused scene.
    if (!IsUsed())
    {
        Clear();
        return;
    }
    if (node.SerializeChild(name, text, mode)) SetName(text.CString());
    const SString& startText = node.GetAttributeAsString(start);
    // A missing or unknown text falls back to an immediate start.
    SetStart(startText == "beat" ? kBeat : startText == "bar" ? kBar : kImmediate);
    for (int i = 0; i < kNumEngines; ++i)
    {
        char child[16];
        std::snprintf(child, sizeof child, "Eng%d", i);
        node.SerializeChild(SString(child), m_engines[i], mode);
    }
}
