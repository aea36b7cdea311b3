#pragma once
// One scene: the pattern each engine plays and whether its pattern power is
// on, with when a switch to it takes effect. The scenes page reads live
// scenes while the audio thread edits them, so every field goes through an
// atomic view; a name read during a rename may mix the two texts, never
// more.

#include "SString.h"
#include "VFixedString.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>

class SceneEngine : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SceneEngine)

    SceneEngine();
    SceneEngine(const SceneEngine& other);
    SceneEngine& operator=(const SceneEngine& other) noexcept;
    ~SceneEngine() override;

    // Any thread.
    uint32_t GetPattern() const noexcept { return m_pattern.load(std::memory_order_relaxed); }
    bool IsPatternPowerOn() const noexcept { return m_patternPower.load(std::memory_order_relaxed); }
    // Audio thread (or a scene no other thread sees).
    void SetPattern(uint32_t pattern) noexcept { m_pattern.store(pattern, std::memory_order_relaxed); }
    void SetPatternPower(bool on) noexcept { m_patternPower.store(on, std::memory_order_relaxed); }
    void Clear() noexcept;
    void CopyFrom(const SceneEngine& other) noexcept;

    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    std::atomic<uint32_t> m_pattern{0};
    std::atomic<bool> m_patternPower{false};
};

class Scene : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Scene)

    static constexpr int kNumEngines = 8;
    static constexpr unsigned kNameCapacity = 63;

    enum Start : int
    {
        kImmediate = 0, // "imm"
        kBeat,          // "beat"
        kBar,           // "bar"
    };

    Scene();
    Scene(const Scene& other);
    Scene& operator=(const Scene& other) noexcept;
    ~Scene() override;

    // Any thread.
    bool IsUsed() const noexcept { return m_used.load(std::memory_order_relaxed); }
    Start GetStart() const noexcept { return static_cast<Start>(m_start.load(std::memory_order_relaxed)); }
    VFoundation::TFixedString<64> GetName() const noexcept;
    // Null outside 0 to 7.
    const SceneEngine* GetEngine(int engine) const noexcept
    {
        return engine >= 0 && engine < kNumEngines ? &m_engines[engine] : nullptr;
    }
    SceneEngine* GetEngine(int engine) noexcept
    {
        return engine >= 0 && engine < kNumEngines ? &m_engines[engine] : nullptr;
    }

    // Audio thread (or a scene no other thread sees).
    void SetUsed(bool used) noexcept { m_used.store(used, std::memory_order_relaxed); }
    // Not checked: a start the page does not know switches at once.
    void SetStart(Start start) noexcept { m_start.store(start, std::memory_order_relaxed); }
    // Cut to 63 bytes.
    void SetName(const char* name) noexcept;
    void Clear() noexcept;
    void CopyFrom(const Scene& other) noexcept;

    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    std::atomic<bool> m_used{false};
    std::atomic<int> m_start{kImmediate};
    SceneEngine m_engines[kNumEngines];
    char m_name[kNameCapacity + 1] = {};
};
