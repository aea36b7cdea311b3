#pragma once
// What a well-formed content file holds, in a musician's words, so that a
// load of the wrong kind of file says what the file is and what was wanted.

#include "SString.h"

namespace VFoundation {
class SerializationNode;
}

namespace ContentFileKinds {

// "a preset", "an engine", "a kit", "a pad", "a pattern", "a pattern bank",
// "MIDI bindings", "an older preset", "an older kit", "an older pattern bank",
// "an older pattern", or "nothing this instrument can load".
VFoundation::SString Describe(const VFoundation::SerializationNode& root);

// "This file holds <what it holds>, not <expected>." for a file that reads
// as XML; unreadable (the caller's own text) for one that does not, or that
// is of the expected kind all the same.
VFoundation::SString WrongKind(const VFoundation::SString& path, const char* expected, const char* unreadable);
VFoundation::SString WrongKind(const VFoundation::SerializationNode& root, const char* expected);

} // namespace ContentFileKinds
