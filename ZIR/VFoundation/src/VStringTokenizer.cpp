/*
 * Cuts a text into tokens by moving a position past one token and its separator at a time.
 * FindNextToken measures the token at a given start, TakeToken records it and advances, and both
 * GetNextToken forms copy the bytes out. Counting uses the same scan without moving the position.
 * Tokenize and ConvertFromCamelCase are static and share none of this state.
 */
#include "VStringTokenizer.h"

#include <cstring>

namespace VFoundation {

VStringTokenizer::VStringTokenizer(const char* source, char separator)
{
    SetStringToTokenize(source);
    SetTokenizationCharacter(separator);
    GetNumberOfTokens();
}

VStringTokenizer::VStringTokenizer(const SString& source, char separator)
{
    SetStringToTokenize(source.CString());
    SetTokenizationCharacter(separator);
    GetNumberOfTokens();
}

VStringTokenizer::VStringTokenizer(const SString& source, const SString& separatorSet)
{
    SetStringToTokenize(source.CString());
    SetTokenizationCharacters(separatorSet);
    GetNumberOfTokens();
}

VStringTokenizer::~VStringTokenizer() = default;

void VStringTokenizer::SetStringToTokenize(const char* source)
{
    if (!text) text = VString::NewString(nullptr);
    *text = source;
    position = 0;
    tokenLength = 0;
}

void VStringTokenizer::SetTokenizationCharacter(char separator)
{
    if (!separators) separators = VString::NewString(nullptr);
    *separators = separator;
}

void VStringTokenizer::SetTokenizationCharacters(const SString& separatorSet)
{
    if (!separators) separators = VString::NewString(nullptr);
    *separators = separatorSet;
}

bool VStringTokenizer::IsSeparator(char c) const
{
    if (!separators) return false;
    const std::string& set = separators->StdString();
    return set.find(c) != std::string::npos;
}

bool VStringTokenizer::FindNextToken(unsigned int start)
{
    if (!text) return false;
    const char* bytes = text->CString();
    const size_t length = std::strlen(bytes);
    // A start at the end finds nothing, so "a,b," yields two tokens, while the empty one inside
    // "a,,b" still counts.
    if (start >= length) return false;
    tokenLength = 0;
    for (size_t i = start; i < length; ++i)
    {
        if (IsSeparator(bytes[i])) return true;
        ++tokenLength;
    }
    // The last token is ended by the text itself instead of a separator.
    return true;
}

bool VStringTokenizer::HasMoreTokens()
{
    return FindNextToken(static_cast<unsigned int>(position));
}

bool VStringTokenizer::TakeToken(unsigned int& start, unsigned int& length)
{
    if (!FindNextToken(static_cast<unsigned int>(position)))
    {
        if (text) lastDelimiter = 0;
        return false;
    }
    start = static_cast<unsigned int>(position);
    length = tokenLength;
    const size_t end = static_cast<size_t>(start) + length;
    lastDelimiter = end < text->GetLength() ? text->GetCharAtIndex(static_cast<unsigned int>(end)) : '\0';
    // The extra 1 steps over the separator. In "ab,c" the first token has length 2, lastDelimiter
    // becomes ',' and position 3; after "c" position is 5, past the text's length of 4, and the
    // next search fails.
    position += static_cast<int>(tokenLength) + 1;
    return true;
}

VObjectRef<VString> VStringTokenizer::GetNextToken(bool)
{
    unsigned int start = 0, length = 0;
    if (!TakeToken(start, length)) return VObjectRef<VString>();
    VObjectRef<VString> token = VString::NewString(nullptr);
    token->Set(text->CString() + start, length);
    return token;
}

bool VStringTokenizer::GetNextToken(SString& out, bool)
{
    unsigned int start = 0, length = 0;
    // Without a further token, out keeps its earlier text.
    if (!TakeToken(start, length)) return false;
    out.Set(text->CString() + start, length);
    return true;
}

int VStringTokenizer::GetNumberOfTokens()
{
    // FindNextToken overwrites tokenLength, so the value is put back afterwards and GetTokenLength
    // is unaffected by counting.
    const unsigned int savedLength = tokenLength;
    int count = 0;
    unsigned int start = 0;
    while (FindNextToken(start))
    {
        ++count;
        start += tokenLength + 1;
    }
    tokenLength = savedLength;
    tokenCount = count;
    return count;
}

std::vector<std::string> VStringTokenizer::Tokenize(const char* source, char separator)
{
    std::vector<std::string> tokens;
    std::string current;
    for (const char* p = source; *p != '\0'; ++p)
    {
        if (*p == separator)
        {
            tokens.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it must be cleared before it is
            // filled again.
            current.clear();
        }
        else
        {
            current.push_back(*p);
        }
    }
    // Pushed even when empty: "a," gives "a" and "", and an empty source gives one empty string.
    tokens.push_back(std::move(current));
    return tokens;
}

std::string VStringTokenizer::ConvertFromCamelCase(const std::string& identifier)
{
    // Words start at upper-case ASCII letters; leading bytes before the first
    // one stay together as a word of their own.
    std::vector<std::string> words;
    const char* p = identifier.c_str();
    for (; *p != '\0'; ++p)
    {
        const bool upper = *p >= 'A' && *p <= 'Z';
        if (upper || words.empty()) words.emplace_back();
        words.back().push_back(*p);
    }

    std::string result;
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (i > 0)
        {
            const std::string& earlier = words[i - 1];
            const bool earlierIsLetter = earlier.size() == 1 && earlier[0] >= 'A' && earlier[0] <= 'Z';
            // Neighbouring single capitals stay joined. "ADEnvelope" splits into A, D and
            // Envelope: A and D are one letter each and get no space, but Envelope is longer and
            // gets one. Words after the first start with a capital, so for words[i] the size alone
            // is enough.
            if (!(earlierIsLetter && words[i].size() == 1)) result.push_back(' ');
        }
        result += words[i];
    }
    return result;
}

} // namespace VFoundation
