// The result file's line format and the device kinds.
#include "linksetup/ConverterRecord.h"
#include "linksetup/ResultFile.h"

#include <gtest/gtest.h>

// Each line is @, then the enabled flag as 1 or 0, the state, both image indexes as three digits
// or --- for -1, then the text and CRLF; an empty text still keeps the space before it.
TEST(ResultFileLine, FormatsFlagsIndexesAndText)
{
    struct Case {
        bool enabled;
        int state, image, disabledImage;
        const char* text;
        const char* line;
    };
    for (const Case& c : {
             Case { true, 0, -1, -1, "//Devices Found", "@1 0 --- --- //Devices Found\r\n" },
             Case { false, 2, 7, 123, "10.0.0.9: Gateway Not Present", "@0 2 007 123 10.0.0.9: Gateway Not Present\r\n" },
             Case { true, 1, 0, -1, "", "@1 1 000 --- \r\n" },
         })
        EXPECT_EQ(linksetup::ResultFileLine(c.enabled, c.state, c.image, c.disabledImage, c.text), QByteArray(c.line));
}

// Only 0xAA and 0xAB have their own names; any other first byte, 0xAC included, gives LANTRONIX.
TEST(DeviceKind, FollowsTheFirstByteOfTheReply)
{
    EXPECT_EQ(linksetup::DeviceKindText(0xAA), "QV-LPXE");
    EXPECT_EQ(linksetup::DeviceKindText(0xAB), "QV-KELD");
    EXPECT_EQ(linksetup::DeviceKindText(0x00), "LANTRONIX");
    EXPECT_EQ(linksetup::DeviceKindText(0xAC), "LANTRONIX");
}
