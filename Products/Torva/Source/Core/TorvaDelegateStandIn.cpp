/*
 * Gives StartVoiceDelayed an empty body, so calling it has no effect.
 */
#include "Torva.h"

void Torva::StartVoiceDelayed(int, unsigned, unsigned, unsigned, double, double) noexcept {}
