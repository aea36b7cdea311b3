/*
 * Registers the message's class and lets go of its file when the message is recycled.
 */
#include "PlaybackMessage.h"

V_IMPLEMENT_CLASS(PlaybackMessage, PlaybackMessage::Base)

PlaybackMessage::PlaybackMessage() : Base(TheClass()) {}

PlaybackMessage::~PlaybackMessage() = default;

void PlaybackMessage::Uninitialize()
{
    Base::Uninitialize();
    m_file.reset();
}
