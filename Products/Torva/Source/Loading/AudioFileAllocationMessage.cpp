#include "AudioFileAllocationMessage.h"

V_IMPLEMENT_CLASS(AudioFileAllocationMessage, AudioFileAllocationMessage::Base)

AudioFileAllocationMessage::AudioFileAllocationMessage() : Base(TheClass()) {}

AudioFileAllocationMessage::~AudioFileAllocationMessage() = default;
