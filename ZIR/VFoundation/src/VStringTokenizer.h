#pragma once
// Splits a text at separator characters, one token at a time or all at once,
// and turns camel-case identifiers into words for display.

#include "VString.h"

#include <string>
#include <vector>

namespace VFoundation {

class VStringTokenizer
{
public:
    VStringTokenizer(const char* text, char separator);
    VStringTokenizer(const SString& text, char separator);
    VStringTokenizer(const SString& text, const SString& separators);
    ~VStringTokenizer();
    VStringTokenizer(const VStringTokenizer&) = delete;
    VStringTokenizer& operator=(const VStringTokenizer&) = delete;

    void SetStringToTokenize(const char* text);
    void SetTokenizationCharacter(char separator);
    void SetTokenizationCharacters(const SString& separators);

    // True when a token starts at start; its length is then in tokenLength.
    bool FindNextToken(unsigned int start);
    bool HasMoreTokens();
    VObjectRef<VString> GetNextToken(bool unused = false);
    bool GetNextToken(SString& out, bool unused = false);
    int GetNumberOfTokens();

    // The byte that ended the last token; 0 at the end of the text.
    char GetLastDelimiter() const { return lastDelimiter; }
    unsigned int GetTokenLength() const { return tokenLength; }

    // Unlike the object, keeps every empty token, also after a final separator.
    static std::vector<std::string> Tokenize(const char* text, char separator);
    // "MorphingLFO" -> "Morphing LFO", "ADEnvelope" -> "AD Envelope".
    static std::string ConvertFromCamelCase(const std::string& identifier);

private:
    bool IsSeparator(char c) const;
    // Advances past the token just found; false when there is none.
    bool TakeToken(unsigned int& start, unsigned int& length);

    int tokenCount = 0;
    int position = 0;
    unsigned int tokenLength = 0;
    VObjectRef<VString> text;
    VObjectRef<VString> separators;
    char lastDelimiter = 0;
};

} // namespace VFoundation
