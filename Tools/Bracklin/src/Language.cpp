/*
 * Picks a language code, loads the matching file into an in-memory table and answers look-ups from
 * it. InitializeLanguage drives the start-up path: ChooseLanguageCode reduces the setting and the
 * environment to a plain code, LanguageFilePath turns that into an existing file or the English
 * one, and Serialize fills the table. ConvertConstantToString then only reads the table, so
 * look-ups made before loading give empty text. TestLanguage runs after loading and logs the
 * listed constants whose text comes out empty.
 */
#include "Language.h"

#include "Bracklin.h"
#include "LogFile.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "SystemDialog.h"
#include "VFileManager.h"
#include "VRegistry.h"
#include "VXMLFile.h"

#include <cctype>
#include <cstdlib>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(Language, VObject)

namespace {

// Look-ups match these strings byte for byte against the table's keys, so respelling one here
// makes it a different key that the language files must carry as well.
constexpr const char* kTestConstants[] = {
    "Retry", "Offline", "Online", "User name", "Password", "Yes", "No", "Done", "Cancel", "Send",
    "Checking internet connection...", "An error has occurred while connecting",
    "Please check you have internet connectivity", "Please log in", "Logging in... please wait...",
    "Remember my details", "Log in", "I don't have an Vendrasil user account", "I forgot my password!",
    "Please enter a password", "Please enter a username", "An error has occurred, please check that",
    "your username and password are valid", "you have an active internet connection", "Language", "Preferences",
    "Language Changed?",
    "You must restart Bracklin to apply the language change~Would you like to restart now?", "Status",
    "Logged in as", "Not logged in", "Name", "Version", "System scan in progress...",
    "We are currently scanning your system, this should only take a moment...", "Scanning",
    "Vendrasil user name", "Contact email address", "Message", "Details", "Sending request... please wait...",
    "Support Request", "Your support request has been submitted and will be handled shortly",
    "You have an existing ticket in our support system. We will contact you soon",
    "An error was encounted. Please try again later, or via our website", "Awaiting scan...",
    "Software not installed properly!! Please reinstall!!", "Checking for updated definition files",
    "Checking for Bracklin updates", "Checking for update to", "Please choose a download location",
    "Updates include beta versions", "Download location", "Bracklin Update", "Install and Restart",
    "Downloading Update", "Something went wrong!", "Success!",
    "The download did not complete properly. Please try again later!", "Downloading", "UnableToLaunch",
    "Updates", "Checking status of files already downloaded...", "Downloaded", "Number of downloads", "Beta",
    "BracklinUpdatePrompt", "Check complete", "All software is up to date", "DeChooseFolder", "Help",
    "Products", "User", "View", "Downloads",
};

// Plain ASCII ranges, so the result does not change with the C locale as std::islower may.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The locale in effect for messages, as the C library orders the variables.
const char* LocaleFrom(const char* lcAll, const char* lcMessages, const char* lang)
{
    // A variable set to an empty string counts as unset, so the next one is tried.
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value) return value;
    return nullptr;
}

} // namespace

Language::Language(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()), m_languageName(kEnglish) {}

bool Language::IsLanguageCode(const std::string& code)
{
    // Counts the leading lower-case letters, then accepts either nothing more or exactly three
    // further characters: en_GB has 2 letters and size 5. Dots and slashes do not pass, so the
    // code stays a bare file name.
    size_t letters = 0;
    while (letters < code.size() && IsLower(code[letters])) ++letters;
    if (letters < 2 || letters > 3) return false;
    if (letters == code.size()) return true;
    return code.size() == letters + 3 && code[letters] == '_' && IsUpper(code[letters + 1]) &&
           IsUpper(code[letters + 2]);
}

std::string Language::ChooseLanguageCode(const std::string& stored, const char* lcAll, const char* lcMessages,
                                         const char* lang)
{
    std::string code = stored;
    if (stored == kAutomatic)
    {
        // A locale of de_DE.UTF-8 gives de; C gives the single letter c, which the check below
        // turns into English. Only this branch lower-cases: a stored FR is refused and becomes
        // English.
        const char* locale = LocaleFrom(lcAll, lcMessages, lang);
        code = locale ? std::string(locale).substr(0, 2) : std::string(kEnglish);
        for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return IsLanguageCode(code) ? code : std::string(kEnglish);
}

SString Language::LanguageFilePath(const std::string& code)
{
    const SString folder = Paths::GetLanguageFolder();
    SString path = folder.CopyWithPathComponentAppended((code + "." + kFileExtension).c_str());
    if (VFoundation::VFileManager::FileExistsAtPath(path)) return path;
    // Returned without a check: a missing English file shows up as a failed load in
    // InitializeLanguage.
    return folder.CopyWithPathComponentAppended((std::string(kEnglish) + "." + kFileExtension).c_str());
}

void Language::InitializeLanguage()
{
    VFoundation::VRegistry& settings = Bracklin::Settings();
    settings.WriteStringForKey("LanguageType", kEnglish, true);
    const SString stored = settings.ReadStringForKey("LanguageType", kAutomatic, true);
    const std::string code =
        ChooseLanguageCode(stored.StdString(), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));

    SerializationNode root("root", "", 1);
    if (VFoundation::VXMLFile::Load(LanguageFilePath(code), root))
    {
        // A file that loads but has no such node leaves the name and the empty table unchanged,
        // and no alert appears.
        if (SerializationNode* node = root.GetChildWithClassAndInstanceName("Language", "Language"))
            Serialize(*node, kSerializeRestore);
    }
    else
    {
        // The table is still empty: the title comes out empty, as it would
        // in any language without a file.
        SystemDialog::ShowAlertDialog(ConvertConstantToString("Something went wrong!").CString(), kLoadFailedText);
    }
    if (settings.ReadStringForKey("TestLanguage", "False", true) == SString("True")) TestLanguage();
}

VString Language::ConvertConstantToString(const char* constant) const
{
    // A null constant is looked up as the empty key, because building a std::string from a null
    // pointer is undefined.
    const auto found = m_table.find(constant ? constant : "");
    return found == m_table.end() ? VString() : VString(found->second.c_str());
}

void Language::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute("languageName", m_languageName);
        return;
    }
    m_languageName = node.GetAttributeAsString("languageName");
    // Cleared first, so that restoring a second time does not keep keys from the previous
    // language.
    m_table.clear();
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        const SerializationNode* pair = node.GetChildAtIndex(i);
        if (!pair || pair->GetClassName() != SString("LanguagePair")) continue;
        m_table[pair->GetAttributeAsString("key").StdString()] = pair->GetAttributeAsString("value").StdString();
    }
}

void Language::TestLanguage()
{
    for (const char* constant : kTestConstants) TestConstant(constant);
}

void Language::TestConstant(const char* constant)
{
    // An entry with an empty value counts as missing too, since both give empty text.
    if (!ConvertConstantToString(constant).IsEmpty()) return;
    LogFile* log = Bracklin::GetBracklin()->GetLogFile();
    log->AddStringToLogFile("Failed to get lang conv string!");
    log->AddStringToLogFile(constant);
}

const char* const* Language::TestConstants(size_t& count)
{
    // The size comes from the array itself, so adding a constant needs no other change here.
    count = sizeof(kTestConstants) / sizeof(kTestConstants[0]);
    return kTestConstants;
}
