// The interface language on real ".qvlang" files in the test's bundle: the
// lookup, the choice of the file, a file that cannot load, the self-test and
// the shipped English file.
#include "BracklinFixture.h"

#include "GUIHelper.h"
#include "Language.h"
#include "ScriptedDialogs.h"
#include "SerializationNode.h"
#include "VRegistry.h"
#include "VXMLFile.h"

using namespace BracklinTest;
using VFoundation::SString;

namespace {

// Key and value go into the XML as they are, so a caller must not pass quotes, ampersands or angle
// brackets. Every pair has the same name, "p", which does not matter because lookup goes by key.
std::string Pair(const std::string& key, const std::string& value)
{
    return "  <LanguagePair name=\"p\" key=\"" + key + "\" value=\"" + value + "\"/>\n";
}

std::string LanguageFile(const std::string& name, const std::string& pairs)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n <Language name=\"Language\" languageName=\"" + name +
           "\">\n" + pairs + " </Language>\n</root>\n";
}

class LanguageTest : public BundleTest
{
protected:
    // The setting "TestLanguage" is removed before and after each test, since a value left at
    // "True" would make every later InitializeLanguage run the self-test and write to the log.
    void SetUp() override
    {
        BundleTest::SetUp();
        setenv("XDG_STATE_HOME", (Home() + "/state").c_str(), 1);
        m_settings.DeletePreferenceValue("TestLanguage");
    }
    void TearDown() override
    {
        m_settings.DeletePreferenceValue("TestLanguage");
        BundleTest::TearDown();
    }
    void WriteEnglish(const std::string& pairs) { WriteAll(Resources() + "/Languages/en.qvlang", LanguageFile("en", pairs)); }

    VFoundation::VRegistry m_settings{SString(Bracklin::kPreferenceDomain)};
    VCtrl::ScriptedDialogs m_dialogs;
};

} // namespace

// A key in other capitals or with a space at its end finds nothing. A miss gives an empty string,
// as does "Blank", whose text really is empty, so the result alone does not tell the two apart.
// The "~" comes back unchanged.
TEST_F(LanguageTest, LookupIsExactAndTheLaterOfTwoEqualKeysWins)
{
    WriteEnglish(Pair("Retry", "Try again") + Pair("Offline", "first") + Pair("Offline", "Work offline") +
                 Pair("Lines", "one~two") + Pair("Blank", ""));
    VFoundation::VObjectRef<Language> language = Language::NewTyped();
    language->InitializeLanguage();
    struct Case
    {
        const char* constant;
        const char* text;
    } cases[] = {
        {"Retry", "Try again"}, {"Offline", "Work offline"}, {"Lines", "one~two"}, {"Blank", ""},
        {"retry", ""},          {"Retry ", ""},              {"", ""},           {"Missing", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(language->ConvertConstantToString(c.constant).StdString(), c.text) << c.constant;
    EXPECT_EQ(language->GetLanguageName().StdString(), "en");
    EXPECT_TRUE(m_dialogs.Calls().empty());
    // The default passed here is empty, so "en" can only come from the store.
    EXPECT_EQ(m_settings.ReadStringForKey("LanguageType", "").StdString(), "en");
}

// A stored code of the right form wins over the locale. With "Automatic" the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides, and its language part is put in small
// letters: "JA_JP" gives "ja". A stored "pt_BR" keeps its region, whereas the locale "pt_BR.UTF-8"
// gives "pt". Anything else, including a stored value with a path in it, gives "en".
TEST(LanguageChoice, TheCodeFromTheSettingOrTheLocaleNamesOnlyPlainCodes)
{
    struct Case
    {
        const char* stored;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    } cases[] = {
        {"en", nullptr, nullptr, "de_DE.UTF-8", "en"},
        {"de", nullptr, nullptr, nullptr, "de"},
        {"pt_BR", nullptr, nullptr, nullptr, "pt_BR"},
        {"Automatic", nullptr, nullptr, "pt_BR.UTF-8", "pt"},
        {"Automatic", "fr_FR.UTF-8", "de_DE", "it_IT", "fr"},
        {"Automatic", "", "de_DE", "it_IT", "de"},
        {"Automatic", nullptr, nullptr, "JA_JP", "ja"},
        {"Automatic", nullptr, nullptr, nullptr, "en"},
        {"Automatic", nullptr, nullptr, "C", "en"},
        {"../../etc/passwd", nullptr, nullptr, nullptr, "en"},
        {"de/../en", nullptr, nullptr, nullptr, "en"},
        {"pt_br", nullptr, nullptr, nullptr, "en"},
        {"e", nullptr, nullptr, nullptr, "en"},
        {"", nullptr, nullptr, nullptr, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Language::ChooseLanguageCode(c.stored, c.lcAll, c.lcMessages, c.lang), c.code) << c.stored;
}

// German has a file and gets its path. French has none, so the path of the English file is given
// in its place.
TEST_F(LanguageTest, ACodeWithoutAFileLoadsEnglish)
{
    WriteAll(Resources() + "/Languages/de.qvlang", LanguageFile("de", Pair("Retry", "Wiederholen")));
    EXPECT_EQ(Language::LanguageFilePath("de").StdString(), Resources() + "/Languages/de.qvlang");
    EXPECT_EQ(Language::LanguageFilePath("fr").StdString(), Resources() + "/Languages/en.qvlang");
}

TEST_F(LanguageTest, AFileThatCannotLoadGivesTheAlertAndAnEmptyTable)
{
    // Cut off inside a tag, so the file is there but cannot be parsed.
    WriteAll(Resources() + "/Languages/en.qvlang", "<root><Language name=\"Language\"");
    VFoundation::VObjectRef<Language> language = Language::NewTyped();
    language->InitializeLanguage();
    const std::vector<VCtrl::ScriptedDialogs::Call> alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "");
    EXPECT_EQ(alerts[0].text, Language::kLoadFailedText);
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    // Nothing is kept from the broken file, and a lookup then gives an empty string and not the
    // key.
    EXPECT_EQ(language->CountEntries(), 0u);
    EXPECT_EQ(language->ConvertConstantToString("Retry").StdString(), "");
}

// The file written here has a text for each constant but "Beta", so the self-test has exactly one
// to report.
TEST_F(LanguageTest, TheSelfTestLogsEachConstantWithoutAText)
{
    size_t count = 0;
    const char* const* constants = Language::TestConstants(count);
    std::string pairs;
    for (size_t i = 0; i < count; ++i)
        if (std::string(constants[i]) != "Beta") pairs += Pair(constants[i], "x");
    WriteEnglish(pairs);
    Bracklin::Initialize();
    m_settings.WriteStringForKey("TestLanguage", "True");
    VFoundation::VObjectRef<Language> language = Language::NewTyped();
    language->InitializeLanguage();
    LogFile* log = Bracklin::GetBracklin()->GetLogFile();
    // The log has to be flushed before its text is read, or lines still held back would be missing
    // from it.
    log->FlushLogFile();
    const std::string text = LogText();
    EXPECT_NE(text.find("\nFailed to get lang conv string!\nBeta\n"), std::string::npos) << text;
    // The first and the last place of the message are the same, so it was logged once and no other
    // constant was reported.
    EXPECT_EQ(text.find("Failed to get lang conv string!"), text.rfind("Failed to get lang conv string!"));

    // Any other value than "True" runs no self-test.
    m_settings.WriteStringForKey("TestLanguage", "true");
    // The value is compared with its capitals, so "true" leaves the log exactly as it was.
    language->InitializeLanguage();
    log->FlushLogFile();
    EXPECT_EQ(LogText(), text);
}

TEST_F(LanguageTest, StoringWritesOnlyTheLanguageName)
{
    VFoundation::VObjectRef<Language> language = Language::NewTyped();
    language->InitializeLanguage();
    // The table must hold entries here, or the lack of child nodes below would prove nothing.
    ASSERT_GT(language->CountEntries(), 0u);
    VFoundation::SerializationNode node("Language", "Language", 1);
    language->Serialize(node, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(node.GetChildCount(), 0u);
    ASSERT_EQ(node.GetAttributes().size(), 1u);
    EXPECT_EQ(node.GetAttributeAsString("languageName").StdString(), "en");
}

// No file is written first, so the one already in the bundle is loaded. The count is fixed at 75:
// whoever adds a constant to the list changes it here and gives the constant a text in the English
// file.
TEST_F(LanguageTest, TheShippedEnglishFileTranslatesEveryConstant)
{
    VFoundation::VObjectRef<Language> language = Language::NewTyped();
    language->InitializeLanguage();
    EXPECT_TRUE(m_dialogs.Calls().empty());
    size_t count = 0;
    const char* const* constants = Language::TestConstants(count);
    EXPECT_EQ(count, 75u);
    for (size_t i = 0; i < count; ++i)
        EXPECT_FALSE(language->ConvertConstantToString(constants[i]).IsEmpty()) << constants[i];
    // And those the menus and the other windows look up beside the list.
    for (const char* constant : {"About Bracklin", "Licenses", "Scan System...", "Open Download Ticket",
                                 "Check For Software Updates", "Log In", "Log Out", "Download History",
                                 "Checking for product updates...", "Please select which updates to download...",
                                 "Multiple"})
        EXPECT_FALSE(language->ConvertConstantToString(constant).IsEmpty()) << constant;
    // The symbolic keys have prompts of their own.
    for (const char* key : {"UnableToLaunch", "BracklinUpdatePrompt", "DeChooseFolder"})
        EXPECT_NE(language->ConvertConstantToString(key).StdString(), key);
}
