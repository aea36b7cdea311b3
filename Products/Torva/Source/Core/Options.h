#pragma once
// The product's typed settings in its preference domain. Every call opens the
// store and closes it again, so instances (and processes) that share the
// preference file see each other's writes. Editor and job threads; never the
// audio thread (each call reads or writes a file).

#include "SString.h"

#include <cstdint>

class Options
{
public:
    // The stored text, or the default when the key is absent (not stored).
    static VFoundation::SString ReadString(const VFoundation::SString& key, const VFoundation::SString& defaultValue);
    // The stored integer; when the key is absent, the default, which is then stored.
    static int32_t ReadInteger(const VFoundation::SString& key, int32_t defaultValue);
    // True exactly for the texts "True", "true", "Yes", "yes", "1" and "y";
    // an absent key counts as the default's text. Writes nothing.
    static bool ReadBoolean(const VFoundation::SString& key, bool defaultValue);
    // The stored text as a number; absent gives the default exactly.
    static double ReadFloat(const VFoundation::SString& key, double defaultValue);

    // Each stores the value and flushes the domain at once.
    static bool WriteString(const VFoundation::SString& key, const VFoundation::SString& value);
    static bool WriteInteger(const VFoundation::SString& key, int32_t value);
    static bool WriteFloat(const VFoundation::SString& key, double value);
    // Stored as the text "True" or "False".
    static bool WriteBoolean(const VFoundation::SString& key, bool value);

    static constexpr const char kTrueText[] = "True";
    static constexpr const char kFalseText[] = "False";
};
