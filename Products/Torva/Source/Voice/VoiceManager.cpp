#include "VoiceManager.h"

#include "LifecycleTrace.h"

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
