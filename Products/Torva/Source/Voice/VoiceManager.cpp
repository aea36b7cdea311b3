#include "VoiceManager.h"

#include "IVoiceDelegate.h"
#include "LifecycleTrace.h"
#include "TimeInfo.h"

#include <cfenv>
#include <xmmintrin.h>

#include <utility>

VoiceManager::VoiceManager()
{
    LifecycleTrace::Record("+VoiceManager");
}

VoiceManager::~VoiceManager()
{
    LifecycleTrace::Record("-VoiceManager");
}

void VoiceManager::SetMetronomeSamples(VFoundation::VObjectRef<VFoundation::VObject> first,
                                       VFoundation::VObjectRef<VFoundation::VObject> second)
{
    m_firstSample = std::move(first);
    m_secondSample = std::move(second);
}

void VoiceManager::StartMetronomeVoice(bool first, double offset) noexcept
{
    if (m_clickCount >= kMaxRecordedClicks) return;
    m_clicks[m_clickCount++] = {first, offset, first ? m_firstSample.get() : m_secondSample.get()};
}

void VoiceManager::RecordSubBlock(unsigned start, unsigned end) noexcept
{
    const int environment = std::fegetround() | static_cast<int>((_mm_getcsr() & 0x8040u) << 16);
    const TimeInfo* time = m_delegate ? m_delegate->GetTimeInfo() : nullptr;
    m_subBlocks.Add(environment, start, end, time ? time->GetSubBlockPosition() : 0.0);
}
