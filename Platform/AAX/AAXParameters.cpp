/*
 * Keeps the parameter values of one plug-in instance and answers the host about them by identifier
 * or index. A host change goes through UpdateParameterNormalizedValue, which stores the value,
 * marks the identifier dirty and counts the change. A plug-in edit goes through
 * SetParameterNormalizedValue, which posts a request when the parameter has an automation delegate
 * and is automatable, and stores the value directly otherwise. Saving takes two calls in order,
 * GetChunkSize and then GetChunk, both serialising the whole list. SetChunk parses a whole block
 * before it sends any value down the host's path.
 */
#include "AAXParameters.h"

#include <algorithm>
#include <cstring>

namespace AAXPort {

float LinearTaperDelegate::NormalizedToReal(double normalized) const
{
    const double clamped = std::clamp(normalized, 0.0, 1.0);
    // In a range of 20 to 100, 0.25 gives 20 + 0.25 * 80 = 40.
    return static_cast<float>(m_minimum + clamped * (static_cast<double>(m_maximum) - m_minimum));
}

double LinearTaperDelegate::RealToNormalized(float value) const
{
    // A range of zero width would divide by zero below, so every value maps to 0.
    if (m_maximum == m_minimum) return 0.0;
    return std::clamp((static_cast<double>(value) - m_minimum) / (static_cast<double>(m_maximum) - m_minimum), 0.0,
                      1.0);
}

bool BinaryDisplayDelegate::ValueToString(bool value, std::string* text) const
{
    if (!text) return false;
    *text = value ? m_trueText : m_falseText;
    return true;
}

bool BinaryDisplayDelegate::ValueToString(bool value, int32_t maxChars, std::string* text) const
{
    if (!ValueToString(value, text)) return false;
    // A negative limit means no limit, and 0 leaves an empty text. The limit counts bytes.
    if (maxChars >= 0 && text->size() > static_cast<size_t>(maxChars)) text->resize(static_cast<size_t>(maxChars));
    return true;
}

bool BinaryDisplayDelegate::StringToValue(const std::string& text, bool* value) const
{
    if (!value) return false;
    // The match is exact, case included. Any other text returns false and leaves *value as it was.
    if (text == m_trueText) *value = true;
    else if (text == m_falseText) *value = false;
    else return false;
    return true;
}

void ParameterBase::UpdateNormalizedValue(double normalized) noexcept
{
    // The release store pairs with the acquire load in GetNormalizedValue, so the audio thread can
    // read while the main thread writes.
    m_value.store(std::clamp(normalized, 0.0, 1.0), std::memory_order_release);
}

void ParameterBase::SetNormalizedValue(double normalized)
{
    // Posting does not store anything here: GetNormalizedValue returns the old value until the
    // host's update comes back. The direct branch bypasses EffectParameters, so it sets no dirty
    // mark and counts no change.
    if (m_automation && m_automatable)
        m_automation->PostSetValueRequest(m_id, std::clamp(normalized, 0.0, 1.0));
    else
        UpdateNormalizedValue(normalized);
}

void ParameterBase::Touch()
{
    if (m_automation && m_automatable) m_automation->PostTouchRequest(m_id);
}

void ParameterBase::Release()
{
    if (m_automation && m_automatable) m_automation->PostReleaseRequest(m_id);
}

bool ParameterManager::AddParameter(std::unique_ptr<ParameterBase> parameter)
{
    // The manager owns what it is given, so a refused parameter is destroyed on return. A caller
    // that kept a raw pointer must check the result before using it.
    if (!parameter || m_indices.count(parameter->Identifier())) return false;
    // The index is the list size before the push, so this must come first: the third parameter
    // gets 2. Indices stay valid because the manager never removes or reorders entries.
    m_indices[parameter->Identifier()] = static_cast<int32_t>(m_list.size());
    m_list.push_back(std::move(parameter));
    return true;
}

ParameterBase* ParameterManager::GetParameter(const std::string& id) const
{
    const int32_t index = GetParameterIndex(id);
    return index < 0 ? nullptr : m_list[static_cast<size_t>(index)].get();
}

int32_t ParameterManager::GetParameterIndex(const std::string& id) const
{
    const auto found = m_indices.find(id);
    return found == m_indices.end() ? -1 : found->second;
}

ParameterBase* ParameterManager::GetParameterByIndex(int32_t index) const
{
    if (index < 0 || index >= NumParameters()) return nullptr;
    return m_list[static_cast<size_t>(index)].get();
}

namespace {

void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

uint32_t GetU32(const unsigned char* in)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
           (static_cast<uint32_t>(in[3]) << 24);
}

constexpr unsigned char kChunkMagic[4] = {'e', 'l', 'c', 'k'};

} // namespace

// The size depends on the number and length of the identifiers and not on the values, which
// GetChunk relies on. One parameter with a 14-character identifier takes 8 + 1 + 14 + 8 = 31
// bytes.
std::vector<unsigned char> ChunkParser::Write(const ParameterManager& parameters)
{
    std::vector<unsigned char> out(std::begin(kChunkMagic), std::end(kChunkMagic));
    PutU32(out, static_cast<uint32_t>(parameters.NumParameters()));
    for (int32_t i = 0; i < parameters.NumParameters(); ++i)
    {
        const ParameterBase* parameter = parameters.GetParameterByIndex(i);
        const std::string& id = parameter->Identifier();
        // The length has to fit the single byte written in front of the identifier.
        const size_t length = std::min<size_t>(id.size(), 255);
        out.push_back(static_cast<unsigned char>(length));
        out.insert(out.end(), id.begin(), id.begin() + static_cast<std::ptrdiff_t>(length));
        const double value = parameter->GetNormalizedValue();
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // The low half goes first, so the two 32-bit writes together form one little-endian 64-bit
        // value.
        PutU32(out, static_cast<uint32_t>(bits));
        PutU32(out, static_cast<uint32_t>(bits >> 32));
    }
    return out;
}

bool ChunkParser::Read(const std::vector<unsigned char>& bytes, std::vector<std::pair<std::string, double>>* values)
{
    // The magic and the count take 8 bytes, so a shorter block is refused before either is read.
    if (!values || bytes.size() < 8 || std::memcmp(bytes.data(), kChunkMagic, 4) != 0) return false;
    // The count is only a loop limit and reserves no memory; one larger than the data supports
    // fails at a bounds check below.
    const uint32_t count = GetU32(bytes.data() + 4);
    std::vector<std::pair<std::string, double>> read;
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (at >= bytes.size()) return false;
        const size_t length = bytes[at++];
        // After the increment, at is no greater than the size, so the subtraction cannot wrap. The
        // 8 is the value after the identifier: a length of 14 needs 22 more bytes.
        if (bytes.size() - at < length + 8) return false;
        std::string id(reinterpret_cast<const char*>(bytes.data() + at), length);
        at += length;
        const uint64_t bits = GetU32(bytes.data() + at) | (static_cast<uint64_t>(GetU32(bytes.data() + at + 4)) << 32);
        at += 8;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        if (!(value >= 0.0 && value <= 1.0)) return false; // NaN included
        read.emplace_back(std::move(id), value);
    }
    // Bytes left over after the last counted parameter make the block invalid. *values is assigned
    // only after this check, so a failed read leaves it unchanged.
    if (at != bytes.size()) return false;
    *values = std::move(read);
    return true;
}

void EffectParameters::ReleaseReference() noexcept
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The ordering makes the other holders' earlier writes visible to the destructor. The count
    // starts at 1, which belongs to the creator.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

Result EffectParameters::Initialize(IController* controller, IAutomationDelegate* automation)
{
    if (!controller) return kNotInitialized;
    // Both pointers are stored before EffectInit so that a derived class can use them there. The
    // automation delegate may be null. It is not passed on to the parameters, which use the one
    // given to SetAutomationDelegate.
    m_controller = controller;
    m_automationDelegate = automation;
    return EffectInit();
}

Result EffectParameters::UpdateParameterNormalizedValue(const std::string& id, double value, UpdateSource)
{
    ParameterBase* parameter = m_parameterManager.GetParameter(id);
    if (!parameter) return kInvalidParameterID;
    parameter->UpdateNormalizedValue(value);
    // The mark and the count follow every accepted call, even one that repeats the present value.
    m_packetDispatcher.SetDirty(id);
    CountChange();
    return kSuccess;
}

Result EffectParameters::GetParameterNormalizedValue(const std::string& id, double* value) const
{
    const ParameterBase* parameter = m_parameterManager.GetParameter(id);
    if (!parameter) return kInvalidParameterID;
    // The output pointer may be null, which makes the call a plain test that the identifier
    // exists.
    if (value) *value = parameter->GetNormalizedValue();
    return kSuccess;
}

Result EffectParameters::GetParameterValueString(const std::string& id, int32_t maxChars, std::string* text) const
{
    const ParameterBase* parameter = m_parameterManager.GetParameter(id);
    if (!parameter) return kInvalidParameterID;
    if (!text) return kNullObject;
    parameter->GetValueString(maxChars, text);
    return kSuccess;
}

Result EffectParameters::GetParameterIndex(const std::string& id, int32_t* index) const
{
    const int32_t found = m_parameterManager.GetParameterIndex(id);
    if (found < 0) return kInvalidParameterID;
    if (index) *index = found;
    return kSuccess;
}

Result EffectParameters::GetParameterIDFromIndex(int32_t index, std::string* id) const
{
    const ParameterBase* parameter = m_parameterManager.GetParameterByIndex(index);
    if (!parameter) return kInvalidParameterID;
    if (id) *id = parameter->Identifier();
    return kSuccess;
}

Result EffectParameters::GetMasterBypassParameter(std::string* id) const
{
    if (id) *id = kMasterBypassID;
    return kSuccess;
}

Result EffectParameters::SetParameterNormalizedValue(const std::string& id, double value)
{
    ParameterBase* parameter = m_parameterManager.GetParameter(id);
    if (!parameter) return kInvalidParameterID;
    // Success means only that the identifier exists; the host's answer to a posted request is not
    // reported.
    parameter->SetNormalizedValue(value);
    return kSuccess;
}

Result EffectParameters::TouchParameter(const std::string& id)
{
    ParameterBase* parameter = m_parameterManager.GetParameter(id);
    if (!parameter) return kInvalidParameterID;
    parameter->Touch();
    return kSuccess;
}

Result EffectParameters::ReleaseParameter(const std::string& id)
{
    ParameterBase* parameter = m_parameterManager.GetParameter(id);
    if (!parameter) return kInvalidParameterID;
    parameter->Release();
    return kSuccess;
}

Result EffectParameters::ResetFieldData(int32_t, void* data, uint32_t size) const
{
    // The base zeroes the field whatever its index; a derived class overrides this to supply its
    // own data.
    if (data && size) std::memset(data, 0, size);
    return kSuccess;
}

Result EffectParameters::GetNumberOfChunks(int32_t* count) const
{
    if (count) *count = 1;
    return kSuccess;
}

Result EffectParameters::GetChunkIDFromIndex(int32_t index, uint32_t* id) const
{
    if (index != 0) return kInvalidChunkIndex;
    if (id) *id = kControlsChunkID;
    return kSuccess;
}

Result EffectParameters::GetChunkSize(uint32_t id, uint32_t* size)
{
    if (id != kControlsChunkID)
    {
        if (size) *size = 0;
        return kInvalidChunkID;
    }
    // Measured by serialising the list, and remembered because GetChunk compares against it.
    m_controlsChunkSize = static_cast<uint32_t>(ChunkParser::Write(m_parameterManager).size());
    if (size) *size = m_controlsChunkSize;
    return kSuccess;
}

Result EffectParameters::GetChunk(uint32_t id, Chunk* chunk)
{
    if (id != kControlsChunkID) return kInvalidChunkID;
    if (!chunk) return kNullObject;
    std::vector<unsigned char> bytes = ChunkParser::Write(m_parameterManager);
    // The size starts at 0 and a written block has at least 8 bytes, so GetChunk fails until
    // GetChunkSize has run, and again if a parameter is added in between. A changed value does no
    // harm, since it keeps the size.
    if (bytes.size() != m_controlsChunkSize || bytes.empty()) return kIncorrectChunkSize;
    chunk->name = kControlsChunkName;
    chunk->data = std::move(bytes);
    return kSuccess;
}

Result EffectParameters::SetChunk(uint32_t id, const Chunk* chunk)
{
    if (id != kControlsChunkID) return kInvalidChunkID;
    if (!chunk) return kNullObject;
    std::vector<std::pair<std::string, double>> values;
    // Reading finishes before the first update, so a damaged chunk changes no parameter.
    if (!ChunkParser::Read(chunk->data, &values)) return kIncorrectChunkSize;
    // Identifiers this instance does not have (a chunk of another version)
    // are skipped; the others take their saved value as a host change would.
    for (const auto& [parameterID, value] : values)
        if (m_parameterManager.GetParameter(parameterID))
            UpdateParameterNormalizedValue(parameterID, value, UpdateSource::kChunk);
    // Parameters the chunk does not mention keep their present values and are not reset to
    // defaults.
    return kSuccess;
}

} // namespace AAXPort
