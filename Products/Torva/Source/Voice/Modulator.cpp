#include "Modulator.h"

V_IMPLEMENT_CLASS(Modulator, VFoundation::VObject)

Modulator::Modulator() : VObject(TheClass()) {}

Modulator::~Modulator() = default;
