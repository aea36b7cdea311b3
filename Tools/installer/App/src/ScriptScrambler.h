#pragma once
// The scrambled form of install scripts ("krox"): every byte moved up by a
// fixed offset, modulo 256, with no header and no dependence on position.
// It only hides the text from casual reading. The file routines write the
// transformed bytes up to the first that became zero, then one line feed.
// Any thread; nothing is kept between calls.

#include "SString.h"

#include <cstdint>
#include <string>

// Shared with every tool that makes scrambled scripts. No byte of valid
// UTF-8 text moves to zero, and the line feed the write adds moves back to
// zero, so unscrambling a scrambled script gives back exactly the text and
// one line feed.
constexpr uint8_t kScriptScrambleOffset = 0x0A;

// False, with nothing written, when the source cannot be read; false when
// the destination cannot be written in full.
bool ScrambleScriptFile(const VFoundation::SString& source, const VFoundation::SString& destination);
bool UnscrambleScriptFile(const VFoundation::SString& source, const VFoundation::SString& destination);

// The transformation alone, byte for byte.
std::string ScrambleScriptText(const std::string& text);
std::string UnscrambleScriptText(const std::string& text);

// The whole file; false when it cannot be opened or its length read.
bool ReadWholeFile(const VFoundation::SString& path, std::string& bytes);
