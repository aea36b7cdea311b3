#include "StepPattern.h"

#include <cstdio>
#include <utility>

using VFoundation::VFixedString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(StepPattern, VFoundation::VObject)

namespace {
VFixedString<64> DefaultName(unsigned index)
{
    return VFixedString<64>::WithFormat("Pattern %u", index + 1);
}
} // namespace

StepPattern::StepPattern(Engine* engine, unsigned index)
    : VObject(TheClass())
    , m_engine(engine)
    , m_index(index)
    , m_numberOfSteps(kDefaultNumberOfSteps)
    , m_name(DefaultName(index))
{
}

StepPattern::~StepPattern() = default;

void StepPattern::Initialize(Engine* engine, unsigned index, bool) noexcept
{
    m_engine = engine;
    m_index = index;
}

void StepPattern::SetNameOfPattern(const VFixedString<64>& name) noexcept
{
    m_name = name;
}

bool StepPattern::IsNameDefault() const noexcept
{
    char text[64];
    std::snprintf(text, sizeof text, "Pattern %u", m_index + 1);
    return m_name == text;
}

void StepPattern::SetNameOfPatternToDefault() noexcept
{
    char text[64];
    std::snprintf(text, sizeof text, "Pattern %u", m_index + 1);
    m_name.SetText(text);
}

Track* StepPattern::GetTrackPtr(unsigned index) const noexcept
{
    return index < kMaxTracks ? m_tracks[index].get() : nullptr;
}

void StepPattern::SetTrack(VObjectRef<Track>& incoming, unsigned index, VObjectRef<Track>& outgoing) noexcept
{
    if (index >= kMaxTracks) return;
    outgoing = std::move(m_tracks[index]);
    m_tracks[index] = std::move(incoming);
}

void StepPattern::TurnOffAllSteps() noexcept
{
    for (auto& track : m_tracks)
        if (track) track->TurnOffAllSteps();
}

void StepPattern::UpdateGraphToReflectEffectMove(int, const int*) noexcept {}

void StepPattern::CopyFrom(const StepPattern& other, bool allocate)
{
    if (&other == this) return;
    CopyLockFrom(other);
    m_numberOfSteps = other.m_numberOfSteps;
    if (other.IsNameDefault())
        SetNameOfPatternToDefault();
    else
        m_name = other.m_name;
    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        const Track* source = other.m_tracks[t].get();
        if (source && m_tracks[t])
            m_tracks[t]->CopyFrom(*source, allocate);
        else if (allocate && source)
        {
            m_tracks[t] = VFoundation::MakeRef<Track>(source->GetNumberOfSteps());
            m_tracks[t]->CopyFrom(*source, allocate);
        }
        else if (allocate && !source)
            m_tracks[t] = nullptr;
    }
}

void StepPattern::SwapWith(StepPattern& other, bool)
{
    if (&other == this) return;
    SwapLockWith(other);
    std::swap(m_numberOfSteps, other.m_numberOfSteps);
    const bool mineDefault = IsNameDefault(), otherDefault = other.IsNameDefault();
    if (!mineDefault || !otherDefault)
    {
        const VFixedString<64> mine(m_name);
        m_name = other.m_name;
        other.m_name = mine;
        if (otherDefault) SetNameOfPatternToDefault();
        if (mineDefault) other.SetNameOfPatternToDefault();
    }
    for (unsigned t = 0; t < kMaxTracks; ++t) std::swap(m_tracks[t], other.m_tracks[t]);
}

void StepPattern::ResetState(bool)
{
    m_numberOfSteps = kDefaultNumberOfSteps;
    SetNameOfPatternToDefault();
    for (auto& track : m_tracks)
        if (track) track->ResetState(false);
}
