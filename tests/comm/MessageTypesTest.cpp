/*
 * Checks the message-type table: how long a message is, read from its type and a few of its bytes,
 * whether a type carries a password, and the reply length used for a type. Rule builds a zeroed
 * 12-byte message and asks MessageLengthRule for a verdict through a byte accessor, which may
 * report a length, ask to wait for more bytes, or reject the type.
 */
#include "comm/MessageTypes.h"

#include <gtest/gtest.h>
#include <vector>

using namespace comm;

namespace {

// The verdict for a message whose bytes [2] and [6..11] are given, with frameAvail bytes present.
LengthVerdict Rule(
    std::uint8_t type, std::uint8_t m2, std::vector<std::uint8_t> m6to11 = {}, std::size_t frameAvail = 2000)
{
    // Bytes not given stay zero; bytes 4 and 5 are never set, so no rule tested here depends on
    // them.
    std::vector<std::uint8_t> message(12, 0);
    message[2] = m2;
    message[3] = type;
    for (std::size_t i = 0; i < m6to11.size(); ++i)
        message[6 + i] = m6to11[i];
    // The accessor uses at(), so a rule that read past byte 11 would throw instead of reading
    // garbage; the frameAvail default of 2000 is large enough that no rule waits.
    return MessageLengthRule([&](std::size_t k) { return message.at(k); }, frameAvail);
}

} // namespace

TEST(MessageLengthRule, GivesTheLengthOfEveryRule)
{
    struct Case {
        const char* what;
        LengthVerdict verdict;
        std::size_t length;
    };
    // Holidays show the arithmetic: 2 holidays give 16, and 3 give 10 + 9 = 19, raised to the even
    // 20; 0x42 gives 16 because only its low count bits are read.
    const Case cases[] = {
        { "request node id", Rule(0, 0), 6 },
        { "ack", Rule(MessageType::Ack, 0x8C), 6 },
        { "set lockdown", Rule(MessageType::SetLockdownMode, 0), 14 },
        { "transaction report with 5 records", Rule(MessageType::TransactionReport, 0x14), 36 },
        { "reader software block", Rule(MessageType::DownloadReaderSw, 7), 19 },
        { "card status, doubled count", Rule(MessageType::CardStatusReport, 0, { 200, 1 }), 12 + 144 },
        { "card status, halved count", Rule(MessageType::CardStatusReport, 0, { 9, 0 }), 12 + 4 },
        { "set card status, doubled count", Rule(MessageType::SetCardStatus, 0, { 0, 0, 130, 1 }), 14 + 4 },
        { "set card status from odd card 1, 4 cards",
            Rule(MessageType::SetCardStatus, 0, { 0, 0, 4, 0, 0, 1 }), 14 + 2 },
        { "set card status from even card 2, 4 cards",
            Rule(MessageType::SetCardStatus, 0, { 0, 0, 4, 0, 0, 2 }), 14 + 4 },
        { "input config, long form", Rule(MessageType::InputConfigReport, 0x80), 120 },
        { "set input config, short form", Rule(MessageType::SetInputConfig, 0x00), 94 },
        { "holidays, odd total raised", Rule(MessageType::SetHolidays, 0, { 3 }), 20 },
        { "holidays, flag bits ignored", Rule(MessageType::SetHolidays, 0, { 0x42 }), 16 },
        { "tag report", Rule(MessageType::TagReport, 0x41), 12 },
        { "pin range, fixed form", Rule(MessageType::SetPinRange, 0x80), 12 },
        { "pin range 1..3", Rule(MessageType::SetPinRange, 0x00, { 0, 1, 0, 3 }), 24 },
        { "pin range, bit 0 set", Rule(MessageType::SetPinRange, 0x01, { 0, 1, 0, 3 }), 12 },
        { "fac report, long form", Rule(MessageType::FacReport, 3), 40 },
        { "fac report, short form", Rule(MessageType::FacReport, 2), 12 },
        { "lpx id report, all extras", Rule(MessageType::PanelIdReport, 0xE0), 42 },
        { "output config, k = 0 counts as 1", Rule(MessageType::OutputConfigReport, 0x80), 18 },
        { "set output config, longest", Rule(MessageType::SetOutputConfig, 0xFF), 1532 },
        { "output config, plain", Rule(MessageType::OutputConfigReport, 0x02), 16 },
        { "pass-through text", Rule(MessageType::PassThroughText, 4), 10 },
        { "tcp report, long form", Rule(MessageType::TcpReport, 0x80), 90 },
        { "device status", Rule(MessageType::DeviceStatusReport, 3), 24 },
        { "input event", Rule(MessageType::InputEventReport, 0), 40 },
        { "firmware block", Rule(MessageType::DownloadFirmware, 10), 30 },
        { "tcp parameters", Rule(MessageType::SetTcpParameters, 0), 74 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.verdict.kind, LengthVerdict::Length) << c.what;
        EXPECT_EQ(c.verdict.length, c.length) << c.what;
    }
    // Type 70 is 0x46, set output config, whose longest form with byte 2 at 0xFF gives 1532 bytes,
    // the most any received message may be.
    EXPECT_EQ(MaxReceivedMessageLength, Rule(70, 0xFF).length);
}

TEST(MessageLengthRule, WaitsForTheBytesARuleNeedsAndRejectsUnknownTypes)
{
    // Type 18 needs 12 bytes before its length is known: 11 available means wait, 12 gives a
    // length.
    EXPECT_EQ(Rule(18, 0, {}, 11).kind, LengthVerdict::WaitAtOnce);
    EXPECT_EQ(Rule(18, 0, {}, 12).kind, LengthVerdict::Length);
    EXPECT_EQ(Rule(19, 0, {}, 15).kind, LengthVerdict::WaitAtOnce);
    EXPECT_EQ(Rule(37, 0, {}, 10).kind, LengthVerdict::WaitAtOnce);
    // Unassigned types are rejected rather than given a default length.
    for (int type : { 103, 150, 188, 198, 199, 204, 255 })
        EXPECT_EQ(Rule(static_cast<std::uint8_t>(type), 0).kind, LengthVerdict::BadType) << type;
}

TEST(MessageTypes, PasswordFieldAndBackoffClass)
{
    for (int type : { 4, 12, 15, 43, 76, 189 })
        EXPECT_FALSE(HasPasswordField(static_cast<std::uint8_t>(type))) << type;
    for (int type : { 0, 7, 21, 30, 191 })
        EXPECT_TRUE(HasPasswordField(static_cast<std::uint8_t>(type))) << type;
    // ReplyLength gives 0 for a type with no entry, such as the unassigned 103.
    EXPECT_EQ(ReplyLength(28), 76u);
    EXPECT_EQ(ReplyLength(103), 0u);
}
