#include "PlaybackMessage.h"

V_IMPLEMENT_CLASS(PlaybackMessage, PlaybackMessage::Base)

PlaybackMessage::PlaybackMessage() : Base(TheClass()) {}

PlaybackMessage::~PlaybackMessage() = default;
