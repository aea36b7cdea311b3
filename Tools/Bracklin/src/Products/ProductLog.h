#pragma once
// The installed-products code's lines in the application log. Any thread:
// the log takes lines without a lock; without an application object (tests
// of a single record) the lines go nowhere.

#include "SString.h"

namespace ProductLog {

void Line(const char* text);
inline void Line(const VFoundation::SString& text)
{
    Line(text.CString());
}
// A phase's opening: the title line (63 characters, blanks included, as the
// caller gives it) between two rules of "+", 61 "-" and "+".
void Banner(const char* titleLine);

} // namespace ProductLog
