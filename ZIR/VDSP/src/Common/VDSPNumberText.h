#pragma once
// Number texts shared by every converter, and the left-to-right expression
// language in which typed values are read.

#include "StringFixed.h"

namespace VDSP {

// Fixed-decimal text (rounded half up); "+big"/"-big" when it does not fit.
// Answers the length written.
int f2s(char* buffer, int size, double value, int decimals, bool plus);
// "1.50 s" from one second on, else "250.00 ms"; 8 decimals when exact.
void time2s(StringFixed<64>& text, double seconds, bool exact);
// Appends the note name and octave (60 gives " C5").
void note2s(StringFixed<64>& text, double note, bool flag);

// Position after an optional signed decimal number with surrounding blanks.
int NextNonNumberPos(int position, const char* text);
// A number with an optional SI multiplier letter, "%" or exponent.
float NextConvertFromTextSI(int position, int& next, const char* text);
// Numbers combined strictly left to right with * + - / ^ and the note marks
// "t" (triplet) and "d" (dotted).
float ConvertFromTextExpression(const char* text);

// Helpers of the converters' text rules.
bool IsWhiteSpaceChar(char c);
// Copies at most 63 characters of the text (none counts as empty) and, when
// asked, removes all white space from the copy.
void CopyTextForParsing(StringFixed<64>& out, const char* text, bool stripWhiteSpace);
// Index of the first occurrence of the word ignoring ASCII case, or -1.
int FindIgnoringCase(const char* text, const char* word);
bool HasPrefixIgnoringCase(const char* text, const char* prefix);

} // namespace VDSP
