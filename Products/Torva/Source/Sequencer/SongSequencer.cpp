#include "SongSequencer.h"

#include "LifecycleTrace.h"
#include "Message.h"
#include "Torva.h"

SongSequencer::SongSequencer()
{
    LifecycleTrace::Record("+SongSequencer");
}

SongSequencer::~SongSequencer()
{
    LifecycleTrace::Record("-SongSequencer");
}

void SongSequencer::ProcessStartOfBlock(double position, unsigned frames, unsigned start) noexcept
{
    const bool jumped = m_torva && m_torva->GetTimeInfo()->HasPositionJumped();
    m_calls.Add(jumped ? kStartOfBlockAfterJump : kStartOfBlock, position, frames, start);
}

void SongSequencer::HandleMessage(VMessaging::Message* message) noexcept
{
    if (message)
        m_calls.Add(kMessage, message->GetMessageType(), message->GetMessageValue(0).ValueAsDouble(),
                    message->GetMessageValue(1).ValueAsDouble());
}
