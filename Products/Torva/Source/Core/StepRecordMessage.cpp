#include "StepRecordMessage.h"

V_IMPLEMENT_CLASS(StepRecordMessage, StepRecordMessage::Base)

StepRecordMessage::StepRecordMessage() : Base(TheClass())
{
    m_step.Initialize();
    // No track holds it: a note recorded while the transport runs moves no
    // count the step sequencer keeps its patterns' extents under.
    m_step.SetOutsideTracks();
}

StepRecordMessage::~StepRecordMessage() = default;
