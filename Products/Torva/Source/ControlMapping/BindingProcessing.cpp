// The real-time side of the binding map: controller and host values through
// each binding's smoother and law into pooled copies of its prototype.
#include "BindingMap.h"

#include <algorithm>
#include <cmath>

using VFoundation::VObjectRef;
using VMessaging::Message;

namespace {

constexpr float kNear = 1e-6f;
// A fall larger than this is delivered at once instead of smoothed.
constexpr float kLargestSmoothedFall = 0.2f;

// Switch laws work on 0 or 1: a number near either stays, any other is
// rounded (halves away from zero) and held to 0 .. 1.
float Snap(float x) noexcept
{
    if (std::fabs(x) < kNear || std::fabs(x - 1.0f) < kNear) return x;
    return std::clamp(std::round(x), 0.0f, 1.0f);
}

} // namespace

void BindingMap::ProcessMIDICC(unsigned channel, unsigned controller, float value) noexcept
{
    if (channel >= kNumChannels || controller >= kNumControllers) return;
    for (BindingRef& binding : m_slots[ControllerSlot(channel, controller)].bindings)
        PushABindingToInterpolator(binding, value);
}

void BindingMap::ProcessHostAutomation(unsigned index, float value) noexcept
{
    if (index >= kNumHostParameters) return;
    for (BindingRef& binding : m_slots[HostSlot(index)].bindings) PushABindingToInterpolator(binding, value);
}

void BindingMap::PushABindingToInterpolator(BindingRef& binding, float value) noexcept
{
    Binding* b = binding.get();
    if (!b) return;
    BindingInterpolator& smoother = b->GetInterpolator();
    if (b->GetLastValue() - value > kLargestSmoothedFall)
        smoother.Reset(value);
    else
        smoother.Set(value);
    if (!smoother.IsActive())
    {
        ProcessABinding(b, value);
        return;
    }
    if (std::find(m_interpolating.begin(), m_interpolating.end(), b) != m_interpolating.end()) return;
    if (m_interpolating.size() < m_interpolating.capacity()) m_interpolating.push_back(b); // reserved for every binding
}

void BindingMap::UpdateInterpolatedParameters() noexcept
{
    const size_t n = m_interpolating.size();
    for (size_t i = 0; i < n; ++i)
    {
        Binding* b = m_interpolating[i];
        if (b && b->GetInterpolator().IsActive()) ProcessABinding(b, b->GetInterpolator().Process());
    }
    // Backwards, so a binding that landed in this step has sent its last value and goes now.
    for (size_t i = n; i-- > 0;)
        if (!m_interpolating[i] || !m_interpolating[i]->GetInterpolator().IsActive())
            m_interpolating.erase(m_interpolating.begin() + static_cast<std::ptrdiff_t>(i));
}

void BindingMap::ProcessABinding(Binding* binding, float value) noexcept
{
    const Message* prototype = binding ? binding->GetMessagePrototype() : nullptr;
    if (!prototype || !m_port) return;
    // Made messages only: the road that brought the binding made its pool
    // whole (MakePoolReadyFor), so nothing is ever made here.
    VObjectRef<Message> message = m_port->GetMadeMessage(prototype->Class());
    if (!message) return; // the pool is empty: this value is dropped
    message->CopyFrom(*prototype);

    float out = 0.0f;
    bool send = true;
    const Binding::BindingType type = binding->GetBindingType();
    if (type == Binding::kContinuous)
    {
        out = binding->GetMin() + (binding->GetMax() - binding->GetMin()) * value;
        binding->SetLastValue(value);
    }
    else
    {
        const float state = Snap(binding->GetLastValue());
        const float v = Snap(value);
        binding->SetLastValue(state);
        switch (type)
        {
        case Binding::kMomentary:
            binding->SetLastValue(v);
            out = 1.0f - state;
            break;
        case Binding::kLatching:
            send = std::fabs(v - 1.0f) < kNear;
            if (send) binding->SetLastValue(out = 1.0f - state);
            break;
        case Binding::kTrigger:
            binding->SetLastValue(v >= 0.5f ? 1.0f : 0.0f);
            send = v >= 0.5f && state < 0.5f;
            out = 1.0f;
            break;
        case Binding::kGated:
            if (v >= 0.5f && state < 0.5f)
                binding->SetLastValue(out = 1.0f);
            else if (v < 0.5f && state >= 0.5f)
                binding->SetLastValue(out = 0.0f);
            else
            {
                binding->SetLastValue(v >= 0.5f ? 1.0f : 0.0f);
                send = false;
            }
            break;
        case Binding::kFlipFlop:
            binding->SetLastValue(out = 1.0f - state);
            break;
        default:
            out = v;
            break;
        }
    }
    if (!send)
    {
        m_port->DisposeOfMessage(message);
        return;
    }
    if (Binding::Stuffer stuffer = binding->GetStuffer()) stuffer(out, message.get());
    if (binding->IsTargetMode() && binding->IsEnterTargetMode() && m_delegate)
    {
        // The target follows the selection; index 5 stays the message's own.
        const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
        const int32_t indices[5] = {m_delegate->GetCurrentEngineIndex(), pad,
                                    m_delegate->GetCurrentLayerOfCurrentPadOfCurrentEngineIndex(),
                                    m_delegate->GetCurrentPatternOfCurrentEngineIndex(), pad};
        const unsigned long count = std::min<unsigned long>(message->GetNumberOfMessageIndicies(), 5);
        for (unsigned long i = 0; i < count; ++i) message->SetMessageIndex(i, indices[i]);
    }
    message->SetAsAutomationMessage(true); // not reported back to the host
    if (binding->IsEditorOnly())
        m_port->PostMessageToEditor(message);
    else
        m_port->PostMessageToSynth(message);
}
