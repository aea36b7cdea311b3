// Variable references: chains, unknown names, the three escapes, host
// separators, built-ins that scripts cannot shadow, the read-time settings and
// the bound on texts that never settle.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using VFoundation::SString;

// Returns the expanded text and leaves the argument alone: ExpandVariables works in place, so it
// gets a copy. An exception from it passes through, which the last test relies on.
std::string Expanded(const CInstallScriptParser& parser, const std::string& text, bool hostSeparators = false)
{
    SString work = text;
    parser.ExpandVariables(work, hostSeparators);
    return work.StdString();
}

// Puts the {Dorvane} heading in front of the body, so tests write only their own sections. A
// failed load is reported but does not stop the test.
CInstallScriptParser& Loaded(CInstallScriptParser& parser, const std::string& body)
{
    EXPECT_TRUE(parser.Load(EngineTests::WriteScript("expand.kro", "{Dorvane}\n" + body)));
    return parser;
}

TEST(Expansion, ReferencesEscapesAndSeparators)
{
    CInstallScriptParser parser("tester");
    // C takes two steps to settle: $A$-$A$ becomes x$B$-x$B$ and then xy-xy.
    Loaded(parser, "{Variables}\nA, x$B$\nB, y\nC, $A$-$A$\nD, a\\b\n");
    struct Case
    {
        const char* text;
        bool hostSeparators;
        std::string expected;
    };
    // Names are case-sensitive, so $a$ stays although A exists, and a dollar sign without a
    // partner stays too. $comma$ and $***$ both give a comma. Host separators turn backslashes
    // into slashes in the value of D as well as in the text around it.
    const Case cases[] = {
        {"$A$", false, "xy"},
        {"[$C$]", false, "[xy-xy]"},
        {"$NOPE$ and $a$ stay", false, "$NOPE$ and $a$ stay"},
        {"$$ $ $B", false, "$$ $ $B"},
        {"one$comma$two$***$three$newline$four", false, "one,two,three\nfour"},
        {"$D$\\c", false, "a\\b\\c"},
        {"$D$\\c", true, "a/b/c"},
        {"$UNAME$", false, "tester"},
        {"", false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Expanded(parser, c.text, c.hostSeparators), c.expected) << c.text;
}

// The first definition of a name wins, and the built-ins are there before the script is read, so
// its TEMP_FOLDER and UNAME have no effect.
TEST(Expansion, BuiltInsAndEarlierVariablesWin)
{
    CInstallScriptParser parser("tester");
    Loaded(parser, "{Variables}\nTEMP_FOLDER, /evil\nUNAME, root\nX, first\nX, second\n");
    EXPECT_EQ(Expanded(parser, "$TEMP_FOLDER$"), parser.FindVariable("TEMP_FOLDER")->value.StdString());
    EXPECT_NE(Expanded(parser, "$TEMP_FOLDER$"), "/evil");
    EXPECT_EQ(Expanded(parser, "$UNAME$"), "tester");
    EXPECT_EQ(Expanded(parser, "$X$"), "first");
    EXPECT_EQ(parser.FindVariable("x"), nullptr);

    // A value set later changes what the reference gives from then on.
    parser.FindVariable("X")->SetValue("changed $UNAME$");
    // References are resolved on each expansion and not stored, and the new value's own reference
    // is expanded in turn.
    EXPECT_EQ(Expanded(parser, "<$X$>"), "<changed tester>");
}

// The log path uses its second field, trimmed and with host separators, and drops the first.
TEST(Expansion, GlobalPathsExpandAtReadTimeWithEarlierVariablesOnly)
{
    CInstallScriptParser parser("tester");
    Loaded(parser, "{Variables}\nPRODUCT, Torva2\n{GlobalSetup}\n"
                   "APPLICATION_LOGPATH, ignored $PRODUCT$, $USER_APP_SUPPORT$\\Vendrasil\\$PRODUCT$ \n"
                   "APPLICATION_REGISTRY, $LATER$/x\nAPPLICATION_HOMEPAGE, $PRODUCT$\n{Variables}\nLATER, y\n");
    const std::string userData = parser.FindVariable("USER_APP_SUPPORT")->value.StdString();
    EXPECT_EQ(parser.FindVariable("APPLICATION_LOGPATH")->value, userData + "/Vendrasil/Torva2");
    // One field is used whole; LATER was not known yet, so it stays a reference.
    EXPECT_EQ(parser.FindVariable("APPLICATION_REGISTRY")->value, "$LATER$/x");
    // Other settings keep their value as written.
    EXPECT_EQ(parser.FindVariable("APPLICATION_HOMEPAGE")->value, "$PRODUCT$");
}

// Covers a text that grows by one character a pass, a cycle of constant length and a text that
// doubles, so a limit on length alone would not be enough.
TEST(Expansion, TextsThatNeverSettleRaiseTheBoundsError)
{
    CInstallScriptParser parser("tester");
    Loaded(parser, "{Variables}\nSELF, $SELF$x\nPING, $PONG$\nPONG, $PING$\nGROW, $GROW$$GROW$\n");
    // 106 characters long, to show that the message is cut: it quotes $PING$ and 58 of the 100
    // z's.
    const std::string longText = "$PING$" + std::string(100, 'z');
    for (const std::string& text : {std::string("a $SELF$"), std::string("$PING$"), longText, std::string("$GROW$")})
    {
        try
        {
            Expanded(parser, text);
            ADD_FAILURE() << text << " settled";
        }
        catch (const std::runtime_error& error)
        {
            // The message quotes the text as it was passed in, not the partly expanded one.
            EXPECT_EQ(std::string(error.what()), "Variable expansion did not settle: " + text.substr(0, 64));
        }
    }
    // A reference that only looks circular settles.
    EXPECT_EQ(Expanded(parser, "$PONG"), "$PONG");
}

} // namespace
