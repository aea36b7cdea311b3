#pragma once
// The interface language: a table from each English constant the program
// shows to its display text, read at start-up from a ".qvlang" file of the
// bundle's language folder. Filled once on the main thread before any window;
// read-only afterwards, from any thread.

#include "ISerializable.h"
#include "VObject.h"
#include "VString.h"

#include <map>
#include <string>

class Language : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Language)

    static constexpr const char kFileExtension[] = "qvlang";
    static constexpr const char kEnglish[] = "en";
    static constexpr const char kAutomatic[] = "Automatic";

    explicit Language(VFoundation::VClass* cls = nullptr);

    // Chooses the language, loads its file and runs the self-test when the
    // "TestLanguage" setting asks for it. Main thread, once.
    void InitializeLanguage();
    // The display text, or the empty text when the table has no such key.
    // Any thread once initialised.
    VFoundation::VString ConvertConstantToString(const char* constant) const;

    // Restore: "languageName" and every "LanguagePair" child (a later key
    // wins). Store: "languageName" only.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Logs each constant of the list without a display text.
    void TestLanguage();
    void TestConstant(const char* constant);

    const VFoundation::VString& GetLanguageName() const { return m_languageName; }
    size_t CountEntries() const { return m_table.size(); }

    // The code whose file is loaded for the stored "LanguageType": the
    // stored value itself, or for "Automatic" the locale's first two letters
    // lower-cased (LC_ALL, LC_MESSAGES, then LANG; English without any).
    // A code that is no plain language code ([a-z]{2,3}, optionally "_"
    // and two capitals) gives English: it names a file.
    static std::string ChooseLanguageCode(const std::string& stored, const char* lcAll, const char* lcMessages,
                                          const char* lang);
    static bool IsLanguageCode(const std::string& code);
    // The language file for a code, English when the code has none.
    static VFoundation::SString LanguageFilePath(const std::string& code);

    // The constants the English file must translate, in the self-test's order.
    static const char* const* TestConstants(size_t& count);

    static constexpr const char kLoadFailedText[] =
        "We have failed to locate the default language tools. This probably means that your installation is "
        "corrupt. Please re-install to continue";

private:
    VFoundation::VString m_languageName;
    std::map<std::string, std::string> m_table;
};
