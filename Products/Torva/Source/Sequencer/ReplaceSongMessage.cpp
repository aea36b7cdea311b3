#include "ReplaceSongMessage.h"

V_IMPLEMENT_CLASS(ReplaceSongMessage, ReplaceSongMessage::Base)

ReplaceSongMessage::ReplaceSongMessage() : Base(TheClass()) {}

ReplaceSongMessage::~ReplaceSongMessage() = default;
