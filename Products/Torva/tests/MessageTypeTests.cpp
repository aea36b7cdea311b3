// The message-type vocabulary: its numbers are positions, its names are file format.
#include "Message.h"
#include "MessageType.h"
#include "Startup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using VMessaging::Message;
using namespace MessageType;

// Pins the message numbers to the positions of their names in kMessageTypeStrings, then checks the
// conversions of Message in both directions. The first test indexes the table directly, while the
// second calls Torva2Startup::Start() before it converts anything. In the second, a name that does
// not stand for a message converts to 0, the number of e_noMessage.
TEST(MessageType, NamesStandInEnumerationOrderAndAreUnique)
{
    std::set<std::string> seen;
    for (const char* name : kMessageTypeStrings)
    {
        ASSERT_NE(name, nullptr);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(std::string(name).rfind("e_", 0), 0u) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // Indices 0 to 514 are messages and 515 is the name of the count itself, which makes 516.
    EXPECT_EQ(seen.size(), 516u);

    struct Row
    {
        uint32_t type;
        const char* name;
    };
    // One entry of each block of ten and the range markers the dispatcher forwards by.
    const Row rows[] = {{e_noMessage, "e_noMessage"},
                        {e_lockSynthThread, "e_lockSynthThread"},
                        {e_unlockSynthThread, "e_unlockSynthThread"},
                        {e_setFXParameter, "e_setFXParameter"},
                        {e_setAllFXParameters, "e_setAllFXParameters"},
                        {e_selectPattern, "e_selectPattern"},
                        {e_samplerMessagesStart, "e_samplerMessagesStart"},
                        {e_samplerMessagesEnd, "e_samplerMessagesEnd"},
                        {e_sceneMessagesStart, "e_sceneMessagesStart"},
                        {e_sceneMessagesEnd, "e_sceneMessagesEnd"},
                        {e_songMessagesStart, "e_songMessagesStart"},
                        {e_songMessagesEnd, "e_songMessagesEnd"},
                        {e_controlSurfaceMessagesEnd, "e_controlSurfaceMessagesEnd"},
                        {e_undoRedoCheckpoint, "e_undoRedoCheckpoint"},
                        {e_updateAutomationReceieved, "e_updateAutomationReceieved"},
                        {e_undoRedoComplete, "e_undoRedoComplete"},
                        {e_totalNumberOfMessageTypes, "e_totalNumberOfMessageTypes"}};
    // Stands in step with rows, entry by entry. The literals catch a shift: were
    // e_sceneMessagesStart to move from 261 to 262, its row would fail even if its name had moved
    // along in the table.
    const uint32_t numbers[] = {0, 9, 10, 89, 90, 169, 235, 260, 261, 277, 278, 293, 298, 299, 509, 511, 515};
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        EXPECT_EQ(rows[i].type, numbers[i]) << rows[i].name;
        EXPECT_STREQ(kMessageTypeStrings[rows[i].type], rows[i].name);
    }
}

TEST(MessageType, ConversionsUseTheRegisteredTable)
{
    Torva2Startup::Start();
    // Covers 0 to 514; the count is left out because its name does not convert back.
    for (uint32_t type = 0; type < e_totalNumberOfMessageTypes; ++type)
        ASSERT_EQ(Message::ConvertStringToMessageType(Message::ConvertMessageTypeToString(type)), type);

    // The count has a name but is no message; unknown and differently cased names are no message.
    EXPECT_STREQ(Message::ConvertMessageTypeToString(e_totalNumberOfMessageTypes).CString(),
                 "e_totalNumberOfMessageTypes");
    EXPECT_EQ(Message::ConvertStringToMessageType("e_totalNumberOfMessageTypes"), 0u);
    EXPECT_EQ(Message::ConvertStringToMessageType("e_setfxparameter"), 0u);
    EXPECT_EQ(Message::ConvertStringToMessageType(""), 0u);
    // 516 is one past the last name, at 515, and an empty text comes back.
    EXPECT_STREQ(Message::ConvertMessageTypeToString(516).CString(), "");
}

} // namespace
