/*
 * Checks that settings are stored as text in the platform's native settings store and read back as
 * typed values. A missing or unparsable value returns the caller's default.
 */
#include "platform/vcl/Registry.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace vcl;

TEST(Registry, StoresEveryValueAsTextAndReadsDefaultsForMissingOrBadValues)
{
    Registry::WriteInteger("Preferences", "CheckInterval", 15);
    Registry::WriteBool("Preferences", "AutoTime", true);
    Registry::WriteString("Com", "lastLocation", "O'Brien's");
    // Flushing first makes the written values visible to the separate QSettings object below.
    Registry::Flush();

    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Halvorine", "Talvex");
    EXPECT_EQ(raw.value("Preferences/CheckInterval").toString(), "15");
    // True is stored as the text "1".
    EXPECT_EQ(raw.value("Preferences/AutoTime").toString(), "1");

    EXPECT_EQ(Registry::ReadInteger("Preferences", "CheckInterval", 0), 15);
    EXPECT_TRUE(Registry::ReadBool("Preferences", "AutoTime", false));
    EXPECT_EQ(Registry::ReadString("Com", "lastLocation"), "O'Brien's");
    EXPECT_EQ(Registry::ReadInteger("Preferences", "Missing", 7), 7);

    Registry::WriteString("Preferences", "Garbled", "x12");
    // "x12" does not parse as an integer, so the default 5 comes back.
    EXPECT_EQ(Registry::ReadInteger("Preferences", "Garbled", 5), 5);
    Registry::DeleteValue("Preferences", "Garbled");
    EXPECT_FALSE(Registry::ValueExists("Preferences", "Garbled"));
}
