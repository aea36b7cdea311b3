#include "StepRecordMessage.h"

V_IMPLEMENT_CLASS(StepRecordMessage, StepRecordMessage::Base)

StepRecordMessage::StepRecordMessage() : Base(TheClass())
{
    m_step.Initialize();
}

StepRecordMessage::~StepRecordMessage() = default;
