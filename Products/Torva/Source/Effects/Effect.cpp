#include "Effect.h"

#include <utility>

V_IMPLEMENT_CLASS(Effect, VFoundation::VObject)

Effect::Effect() : VObject(TheClass()), m_isActive(true) {}

Effect::~Effect() = default;

void Effect::CopyFrom(const Effect& other, bool)
{
    m_isActive = other.m_isActive;
}

void Effect::SwapWith(Effect& other, bool)
{
    std::swap(m_isActive, other.m_isActive);
}

void Effect::ResetState(bool)
{
    m_isActive = true;
}
