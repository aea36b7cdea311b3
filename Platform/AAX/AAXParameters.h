#pragma once
// The effect-parameters side of our AAX model: parameters with tapers and
// display delegates, the parameter manager (the list and the identifier
// map), the packet dispatcher's dirty marks, the host's controller and
// automation delegate, chunks and the controls chunk, and the base of an
// instance's effect-parameters object. Main thread, except where a member
// says "audio thread".

#include "AAXInterface.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace AAXPort {

// Normalised 0..1 to the parameter's value and back.
template <typename T>
class TaperDelegate
{
public:
    virtual ~TaperDelegate() = default;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T value) const = 0;
    virtual std::unique_ptr<TaperDelegate> Clone() const = 0;
};

class LinearTaperDelegate final : public TaperDelegate<float>
{
public:
    LinearTaperDelegate(float minimum, float maximum) : m_minimum(minimum), m_maximum(maximum) {}
    float NormalizedToReal(double normalized) const override;
    double RealToNormalized(float value) const override;
    std::unique_ptr<TaperDelegate<float>> Clone() const override
    {
        return std::make_unique<LinearTaperDelegate>(*this);
    }

private:
    float m_minimum;
    float m_maximum;
};

// Off below one half, on from it.
class BinaryTaperDelegate final : public TaperDelegate<bool>
{
public:
    bool NormalizedToReal(double normalized) const override { return normalized >= 0.5; }
    double RealToNormalized(bool value) const override { return value ? 1.0 : 0.0; }
    std::unique_ptr<TaperDelegate<bool>> Clone() const override { return std::make_unique<BinaryTaperDelegate>(); }
};

template <typename T>
class DisplayDelegate
{
public:
    virtual ~DisplayDelegate() = default;
    virtual bool ValueToString(T value, std::string* text) const = 0;
    virtual bool ValueToString(T value, int32_t maxChars, std::string* text) const = 0;
    virtual bool StringToValue(const std::string& text, T* value) const = 0;
    virtual std::unique_ptr<DisplayDelegate> Clone() const = 0;
};

// Two fixed texts.
class BinaryDisplayDelegate final : public DisplayDelegate<bool>
{
public:
    BinaryDisplayDelegate(std::string falseText, std::string trueText)
        : m_falseText(std::move(falseText)), m_trueText(std::move(trueText))
    {
    }
    bool ValueToString(bool value, std::string* text) const override;
    bool ValueToString(bool value, int32_t maxChars, std::string* text) const override;
    bool StringToValue(const std::string& text, bool* value) const override;
    std::unique_ptr<DisplayDelegate<bool>> Clone() const override
    {
        return std::make_unique<BinaryDisplayDelegate>(*this);
    }

private:
    std::string m_falseText;
    std::string m_trueText;
};

// The host's side of automation: a plug-in's own change of a parameter goes
// to the host as a set request; touch and release frame a gesture.
class IAutomationDelegate
{
public:
    virtual ~IAutomationDelegate() = default;
    virtual Result PostSetValueRequest(const std::string& id, double normalized) = 0;
    virtual Result PostTouchRequest(const std::string& id) = 0;
    virtual Result PostReleaseRequest(const std::string& id) = 0;
};

class IController
{
public:
    virtual ~IController() = default;
    virtual Result GetSampleRate(float* rate) const = 0;
    virtual Result SetSignalLatency(int32_t samples) = 0;
};

enum class ParameterType
{
    kContinuous,
    kDiscrete,
};

class ParameterBase
{
public:
    ParameterBase(std::string id, std::string name, bool automatable)
        : m_id(std::move(id)), m_name(std::move(name)), m_automatable(automatable)
    {
    }
    virtual ~ParameterBase() = default;
    ParameterBase(const ParameterBase&) = delete;
    ParameterBase& operator=(const ParameterBase&) = delete;

    const std::string& Identifier() const { return m_id; }
    const std::string& Name() const { return m_name; }
    bool Automatable() const { return m_automatable; }
    void SetNumberOfSteps(uint32_t steps) { m_steps = steps; }
    uint32_t NumberOfSteps() const { return m_steps; }
    void SetType(ParameterType type) { m_type = type; }
    ParameterType Type() const { return m_type; }
    double DefaultNormalizedValue() const { return m_default; }
    void SetAutomationDelegate(IAutomationDelegate* delegate) { m_automation = delegate; }

    // Any thread; the audio thread reads the value of switches such as the
    // bypass, the main thread writes.
    double GetNormalizedValue() const noexcept { return m_value.load(std::memory_order_acquire); }
    // The host's own change: taken as it is, nothing posted.
    void UpdateNormalizedValue(double normalized) noexcept;
    // The plug-in's change: posted to the host, which answers with an update;
    // without an automation delegate the value is taken at once.
    void SetNormalizedValue(double normalized);
    void Touch();
    void Release();

    virtual bool GetValueString(int32_t maxChars, std::string* text) const = 0;

protected:
    void SetDefaultNormalized(double normalized) noexcept
    {
        m_default = normalized;
        m_value.store(normalized, std::memory_order_release);
    }

private:
    std::string m_id;
    std::string m_name;
    bool m_automatable;
    uint32_t m_steps = 0;
    ParameterType m_type = ParameterType::kContinuous;
    double m_default = 0.0;
    std::atomic<double> m_value{0.0};
    IAutomationDelegate* m_automation = nullptr;
};

template <typename T>
class Parameter final : public ParameterBase
{
public:
    Parameter(std::string id, std::string name, T defaultValue, const TaperDelegate<T>& taper,
              const DisplayDelegate<T>& display, bool automatable)
        : ParameterBase(std::move(id), std::move(name), automatable), m_taper(taper.Clone()),
          m_display(display.Clone())
    {
        SetDefaultNormalized(m_taper->RealToNormalized(defaultValue));
    }
    // Any thread.
    T GetValue() const noexcept { return m_taper->NormalizedToReal(GetNormalizedValue()); }
    bool GetValueString(int32_t maxChars, std::string* text) const override
    {
        return m_display->ValueToString(GetValue(), maxChars, text);
    }

private:
    std::unique_ptr<TaperDelegate<T>> m_taper;
    std::unique_ptr<DisplayDelegate<T>> m_display;
};

// The parameter list in order of adding, with the identifier map.
class ParameterManager
{
public:
    // False (and the parameter is dropped) when the identifier is taken.
    bool AddParameter(std::unique_ptr<ParameterBase> parameter);
    ParameterBase* GetParameter(const std::string& id) const;
    // -1 when no parameter has the identifier.
    int32_t GetParameterIndex(const std::string& id) const;
    ParameterBase* GetParameterByIndex(int32_t index) const;
    int32_t NumParameters() const { return static_cast<int32_t>(m_list.size()); }

private:
    std::vector<std::unique_ptr<ParameterBase>> m_list;
    std::map<std::string, int32_t> m_indices;
};

// Which parameters changed since the host last sent their packets.
class PacketDispatcher
{
public:
    void SetDirty(const std::string& id) { m_dirty.insert(id); }
    bool IsDirty(const std::string& id) const { return m_dirty.count(id) != 0; }
    void ClearDirty() { m_dirty.clear(); }

private:
    std::set<std::string> m_dirty;
};

// A block of state the host saves: a name of at most 31 characters and the
// bytes. The host makes it with the size it asked for.
struct Chunk
{
    std::string name;
    std::vector<unsigned char> data;
};

// The controls chunk: every parameter's identifier and normalised value in
// list order. Our own format: "elck", a 32-bit count, then per parameter a
// byte of identifier length, the identifier and the value as a 64-bit float,
// all little-endian.
class ChunkParser
{
public:
    static std::vector<unsigned char> Write(const ParameterManager& parameters);
    // False for a damaged chunk; nothing is read from it then.
    static bool Read(const std::vector<unsigned char>& bytes, std::vector<std::pair<std::string, double>>* values);
};

enum class UpdateSource
{
    kUnspecified,
    kHost,
    kChunk,
};

// The base of an instance's effect-parameters object. The host makes one per
// instance through the registered factory, initialises it once with its
// controller and automation delegate, and releases it; the GUI holds a
// reference of its own.
class EffectParameters
{
public:
    EffectParameters() = default;
    virtual ~EffectParameters() = default;
    EffectParameters(const EffectParameters&) = delete;
    EffectParameters& operator=(const EffectParameters&) = delete;

    // Counted references; the object goes with the last release.
    void AddReference() noexcept { m_references.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseReference() noexcept;

    Result Initialize(IController* controller, IAutomationDelegate* automation);
    virtual Result EffectInit() = 0;

    virtual Result UpdateParameterNormalizedValue(const std::string& id, double value, UpdateSource source);
    Result GetParameterNormalizedValue(const std::string& id, double* value) const;
    Result GetParameterValueString(const std::string& id, int32_t maxChars, std::string* text) const;
    Result GetParameterIndex(const std::string& id, int32_t* index) const;
    Result GetParameterIDFromIndex(int32_t index, std::string* id) const;
    Result GetMasterBypassParameter(std::string* id) const;
    // The plug-in's own edits, through the automation delegate.
    Result SetParameterNormalizedValue(const std::string& id, double value);
    Result TouchParameter(const std::string& id);
    Result ReleaseParameter(const std::string& id);
    int32_t NumberOfChanges() const { return m_numberOfChanges; }

    // Fills one private-data field of a new algorithm context.
    virtual Result ResetFieldData(int32_t fieldIndex, void* data, uint32_t size) const;

    virtual Result GetNumberOfChunks(int32_t* count) const;
    virtual Result GetChunkIDFromIndex(int32_t index, uint32_t* id) const;
    virtual Result GetChunkSize(uint32_t id, uint32_t* size);
    virtual Result GetChunk(uint32_t id, Chunk* chunk);
    virtual Result SetChunk(uint32_t id, const Chunk* chunk);

    ParameterManager& Parameters() { return m_parameterManager; }
    const ParameterManager& Parameters() const { return m_parameterManager; }
    PacketDispatcher& Dispatcher() { return m_packetDispatcher; }
    IController* Controller() const { return m_controller; }
    IAutomationDelegate* AutomationDelegate() const { return m_automationDelegate; }

protected:
    void CountChange() { ++m_numberOfChanges; }

private:
    std::atomic<int32_t> m_references{1};
    ParameterManager m_parameterManager;
    PacketDispatcher m_packetDispatcher;
    IController* m_controller = nullptr;
    IAutomationDelegate* m_automationDelegate = nullptr;
    int32_t m_numberOfChanges = 0;
    uint32_t m_controlsChunkSize = 0;
};

constexpr const char* kMasterBypassID = "MasterBypassID";
constexpr const char* kControlsChunkName = "Complete Controls State";

} // namespace AAXPort
