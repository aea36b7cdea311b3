/*
 * Resetting a message runs the base cleanup first, then drops whatever reference is still held.
 */
#include "DeallocationMessage.h"

V_IMPLEMENT_CLASS(DeallocationMessage, DeallocationMessage::Base)

DeallocationMessage::DeallocationMessage() : Base(TheClass()) {}

DeallocationMessage::~DeallocationMessage() = default;

void DeallocationMessage::Uninitialize()
{
    Base::Uninitialize();
    m_object.reset();
}
