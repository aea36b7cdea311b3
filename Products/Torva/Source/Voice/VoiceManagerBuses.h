#pragma once
// Bus buffers of the main object's scratch set, as the voice manager's
// stages use them (each a left and right pair).

namespace VoiceManagerBuses {
inline constexpr int kVoiceLeft = 0;
inline constexpr int kSendScratch = 5;
inline constexpr int kLayerBus = 7;
inline constexpr int kPadBus = 9;
inline constexpr int kEngineBus = 11;
inline constexpr int kMasterInput = 13;
inline constexpr int kChainOutput = 15;
inline constexpr int kChainScratch = 17;
} // namespace VoiceManagerBuses
