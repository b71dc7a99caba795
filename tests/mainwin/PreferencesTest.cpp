/*
 * Tests how settings are read and written. They check that defaults are written as text and that
 * values round-trip. They also check that unreadable text falls back to the default, that a switch
 * is taken from its earlier key name, that the cloud password is enciphered and how an unreadable
 * key file is handled, that start-up values have their own writers, and how colours are converted.
 * Every test works on the one native user-scope store reached through Raw(), so values left by one
 * test stay visible to the next. Tests that depend on a clean store clear it first, and the rest
 * write each value before reading it back. Each test builds TPreferences through Defaults() before
 * calling ReadPreferences, so any key that is missing or unreadable reads as the text default.
 */
#include "services/Preferences.h"

#include "texts/LangStrings.h"
#include "services/SecretSetting.h"
#include "services/PreferenceColours.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/RegularFile.h"
#include "support/NonRegularFile.h"
#include "support/QtPrinters.h"
#include "support/TempFolder.h"
#include "support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

// Opens the same native user-scope store that WritePreferences fills, so tests can plant raw text
// or inspect exactly what was stored without going through TPreferences. Each call returns a
// separate QSettings object.
QSettings Raw()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Halvorine", "Talvex");
}

// Every value the close writes, with the text a fresh user's defaults give it (5 January 2026 is a
// Monday: day 2 when Sunday is day 1).
std::map<QString, QString> ExpectedDefaults()
{
    // Maps every key the write is expected to produce to its exact text. Flags appear as "0" or
    // "1" and numbers as decimal text. Labels are built from LoadLangString, so the expectations
    // follow whatever language strings are loaded. The loops below add groups of keys that share a
    // section and a value.
    std::map<QString, QString> v = {
        { "Administration/Operator", "ADMIN" },
        { "Com/Check Interval", "30" },
        { "Com/Day Number", "2" },
        { "Com/VideoAutoCon", "0" },
        { "Com/Day Date", "" },
        { "Preferences/VideoSecPreClip", "10" },
        { "Preferences/VideoSecPostClip", "10" },
        { "Preferences/dbUtilCount", "0" },
        { "Preferences/TransArcFile", "QVTransArc.dbf" },
        { "Preferences/TransArcDir", "" },
        { "Preferences/TransQuerryStr", "" },
        { "Preferences/TransFilterText", LoadLangString(3) + " - " + LoadLangString(4) },
        { "Preferences/TransAlertClr", "255" },
        { "Preferences/TransValidClr", "32768" },
        { "Preferences/TransInfoClr", "0" },
        { "Preferences/lastMessagePane", "0" },
        { "Preferences/dontAskBackup", "0" },
        { "Preferences/dontFlashTaskBar", "0" },
        { "Preferences/turnOnConRout", "0" },
        { "Preferences/turnOffShading", "0" },
        { "Preferences/turnOnEmailNotify", "0" },
        { "Preferences/skipTimeStampCheck", "0" },
        { "Preferences/cfgLogoutOnSend", "1" },
        { "Preferences/PINisOn", "0" },
        { "Preferences/User field 1", LoadLangString(918) + " 1" },
        { "Preferences/User field 2", LoadLangString(918) + " 2" },
        { "Preferences/User field 3", LoadLangString(918) + " 3" },
        { "Preferences/Dept field", LoadLangString(2703) },
        { "Preferences/Title field", LoadLangString(2706) },
        { "Preferences/TelExt field", LoadLangString(2707) },
        { "Preferences/Emp Num field", LoadLangString(3682) },
        { "Preferences/Park field", LoadLangString(2572) },
        { "Preferences/Veh field 1", LoadLangString(2571) + " 1" },
        { "Preferences/Veh field 2", LoadLangString(2571) + " 2" },
        { "Preferences/User sortBy", "1" },
        { "Preferences/ExplorerListView", "3" },
        { "Preferences/DVRType", LoadLangString(1680) },
        { "Preferences/DSFunctionOn", "0" },
        { "Preferences/LockdownOvrStartCard", "0" },
        { "Preferences/LockdownOvrEndCard", "0" },
        { "Preferences/mobileAccessOn", "0" },
        { "Preferences/mobileAccessPassword", "" },
        { "Visibility/DebugVisible", "0" },
        { "Visibility/TransViewOn", "1" },
        { "Visibility/ToolBar", "1" },
        { "Visibility/StatusBar", "1" },
        { "Visibility/NoAskTransArc", "0" },
        { "Visibility/TransArcCount", "0" },
        { "Visibility/savedSpliterPos", "285" },
        { "Visibility/splitHotSpotClosed", "0" },
        { "Visibility/debugHeight", "197" },
        { "Visibility/debugHotSpotClosed", "0" },
        { "Visibility/lastListView", "List View" },
        { "Visibility/windowGeometry", "" },
        { "Visibility/lastUserViewLocation", "" },
        { "Visibility/lastUserViewFilter", "" },
        { "Visibility/lastUserViewFilterString", "" },
        { "Visibility/lastUserViewFilterUserGrp", "" },
        { "Visibility/lastUserViewFilterDept", "" },
        { "Visibility/lastUserViewFilterInOut", "" },
        { "Visibility/lastUserViewFilterInOutOn", "0" },
        { "Visibility/lastUserViewFilterUserGrpOn", "0" },
        { "Visibility/lastUserViewFilterDeptOn", "0" },
        { "Visibility/menuAspect43", "1" },
        { "Visibility/menuAspect169", "0" },
        { "Visibility/viewPictureOn", "1" },
        { "Visibility/showWarningsReminders", "1" },
    };
    // The six transaction font flags all default to off ("0").
    for (const char* name : { "transInvBold", "transInvItalic", "transUseBold", "transUseItalic", "transSysBold",
             "transSysItalic" })
        v[QString("Preferences/") + name] = "0";
    // The nine mobile contact fields all default to empty text.
    for (const char* name : { "MobileLastName", "MobileFirstName", "MobilePhone", "MobileeMail", "MobileCity",
             "MobileStreet", "MobileState", "MobileZip", "MobileCompany" })
        v[QString("Preferences/") + name] = "";
    // Door states: colour, bold, italic.
    const std::vector<std::tuple<const char*, const char*, const char*, const char*, const char*, const char*>> doors = {
        { "DSREXClr", "32768", "DSREXBold", "1", "DSREXItalic", "0" },
        { "DSHeldOpenClr", "128", "DSHeldOpenBold", "1", "DSHeldOpenItalic", "0" },
        { "DSForcedOpenClr", "255", "DSForcedOpenBold", "1", "DSForcedOpenItalic", "1" },
        { "DSOpenClr", "32768", "DSOpenBold", "1", "DSOpenItalic", "0" },
        { "DSRemoteOpenClr", "32768", "DSRemoteOpenBold", "1", "DSRemoteOpenItalic", "0" },
        { "DSActiveClr", "0", "DSActiveBold", "0", "DSActiveItalic", "0" },
        { "DSInactiveUnlClr", "32768", "DSInactiveUnlBold", "1", "DSInactiveUnlItalic", "0" },
        { "DSIncativeInpOpenClr", "0", "DSIncativeInpBold", "0", "DSIncativeInpItalic", "0" },
        { "DSInactiveLockOpenClr", "0", "DSIncativeLockBold", "0", "DSIncativeLockItalic", "0" },
        { "DSFACClr", "0", "DSFACBold", "0", "DSFACItalic", "0" },
        { "DSScheduleOpenClr", "32768", "DSScheduleOpenBold", "1", "DSScheduleOpenItalic", "0" },
        { "DSLockdownL1SelectedClr", "255", "DSLockdownL1Bold", "1", "DSLockdownL1Italic", "1" },
        { "DSLockdownL2SelectedClr", "255", "DSLockdownL2Bold", "1", "DSLockdownL2Italic", "1" },
        { "DSLockdownL3SelectedClr", "255", "DSLockdownL3Bold", "1", "DSLockdownL3Italic", "1" },
    };
    // Each door tuple yields three keys. The bold and italic names do not always share the colour
    // key's stem, so every name is listed in full rather than derived from the colour name.
    for (const auto& [clr, clrValue, bold, boldValue, italic, italicValue] : doors) {
        v[QString("Preferences/") + clr] = clrValue;
        v[QString("Preferences/") + bold] = boldValue;
        v[QString("Preferences/") + italic] = italicValue;
    }
    // All seventeen list columns default to visible ("1").
    for (const char* name : { "ViewColCard", "ViewColLastName", "ViewColFirstName", "ViewColMI", "ViewColAccessGroup",
             "ViewColDepartment", "ViewColTitle", "ViewColVehicle1", "ViewColVehicle2", "ViewColInOut",
             "ViewColInOutTime", "ViewColTelephoneNumber", "ViewColEmployeeNumber", "ViewColParkingID", "ViewColUser1",
             "ViewColUser2", "ViewColUser3" })
        v[QString("Visibility/") + name] = "1";
    return v;
}

// Gives each test a TPreferences with its text defaults applied. The expectations above rely on
// that, because ReadPreferences keeps a member's current value when its key is missing.
TPreferences Defaults()
{
    TPreferences prefs;
    prefs.SetTextDefaults();
    return prefs;
}

} // namespace

TEST(Preferences, FreshUserGetsEveryValueWrittenAsTextWithItsDefault)
{
    // The expected "Com/Day Number" of "2" depends on the day this test clock reports, so the
    // clock must exist before the write.
    vcl::TestClock clock;   // Monday 5 January 2026
    Raw().clear();   // a fresh user, also after other tests of this program wrote settings
    TPreferences prefs = Defaults();
    // Reading before writing checks that an empty store leaves every default in place, rather than
    // replacing members with zero or empty values.
    ReadPreferences(prefs);   // nothing stored yet: every member keeps its default
    WritePreferences(prefs);

    QSettings raw = Raw();
    const std::map<QString, QString> expected = ExpectedDefaults();
    // Each key must be present and hold a QString. A value written as an integer would fail here
    // even if its text matched.
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(raw.contains(key));
        EXPECT_EQ(raw.value(key).typeId(), QMetaType::QString);
        EXPECT_EQ(raw.value(key).toString(), value);
    }
    // Nothing else is written under those sections, and "lastLocation" is left to its own writers.
    for (const QString& key : raw.allKeys())
        EXPECT_TRUE(expected.count(key)) << key.toStdString();
    EXPECT_FALSE(raw.contains("Com/lastLocation"));
}

// This test does not clear the store, because every value it checks is written first.
TEST(Preferences, ValuesComeBackAsWrittenAndBadTextReadsAsTheDefault)
{
    TPreferences written = Defaults();
    written.CheckInterval = 15;
    written.TransQuerryStr = "(DTOS(TRANSDATE) >= '20240301')";
    written.DoorStateStyles[dsHeldOpen] = { 4210752, false, true };
    written.ViewColumns[vcMI] = false;
    // The apostrophes check that quote characters survive storage unchanged.
    written.UserListView.Location = "O'Brien's";
    written.UserListView.FilterDeptOn = true;
    written.MobileeMail = "owner@example.com";
    WritePreferences(written);

    TPreferences read = Defaults();
    ReadPreferences(read);
    EXPECT_EQ(read.CheckInterval, 15);
    EXPECT_EQ(read.TransQuerryStr, written.TransQuerryStr);
    EXPECT_EQ(read.DoorStateStyles[dsHeldOpen].Color, 4210752);
    EXPECT_TRUE(read.DoorStateStyles[dsHeldOpen].Italic);
    EXPECT_FALSE(read.ViewColumns[vcMI]);
    EXPECT_EQ(read.UserListView.Location, "O'Brien's");
    EXPECT_TRUE(read.UserListView.FilterDeptOn);
    EXPECT_EQ(read.MobileeMail, "owner@example.com");

    // Unreadable text keeps the default; any integer but 0 is true and is written back as "1";
    // a saved filter of "0" is no filter.
    vcl::Registry::WriteString("Com", "Check Interval", "abc");
    // Any nonzero integer reads as true, so "2" sets PINisOn.
    vcl::Registry::WriteString("Preferences", "PINisOn", "2");
    // A stored "0" reads as an empty query, not as the literal text "0".
    vcl::Registry::WriteString("Preferences", "TransQuerryStr", "0");
    TPreferences odd = Defaults();
    ReadPreferences(odd);
    // "abc" does not parse as an integer, so CheckInterval keeps the 30 set by Defaults().
    EXPECT_EQ(odd.CheckInterval, 30);
    EXPECT_TRUE(odd.PINisOn);
    EXPECT_TRUE(odd.TransQuerryStr.isEmpty());
    WritePreferences(odd);
    // The write normalises the true flag that was read from "2", so the value comes back as "1".
    EXPECT_EQ(Raw().value("Preferences/PINisOn").toString(), "1");
}

// Starts from an empty store so that only the earlier key name is present.
TEST(Preferences, CardSendLogOutSwitchIsTakenOnceFromItsEarlierName)
{
    QSettings raw = Raw();
    raw.clear();
    // The own key's default is "1" (see ExpectedDefaults). Reading false therefore shows the value
    // came from the earlier name.
    raw.setValue("Preferences/cfgLogoutOnCardSend", "0");
    raw.sync();
    TPreferences read = Defaults();
    ReadPreferences(read);
    EXPECT_FALSE(read.LogoutOnCardSend);

    // Once the value is stored under its own name, the earlier one no longer counts.
    read.LogoutOnCardSend = true;
    // Writing stores the switch under cfgLogoutOnSend. The following read must prefer that key
    // over the earlier name's "0".
    WritePreferences(read);
    TPreferences again = Defaults();
    ReadPreferences(again);
    EXPECT_TRUE(again.LogoutOnCardSend);
    EXPECT_EQ(Raw().value("Preferences/cfgLogoutOnSend").toString(), "1");
}

// Covers three paths: enciphering on write, upgrading a value stored in clear text on read, and
// refusing a value that was altered after it was enciphered.
TEST(Preferences, CloudPasswordIsNeverStoredInClearText)
{
    TPreferences prefs = Defaults();
    prefs.MobileAccessPassword = "s3cret pass";
    WritePreferences(prefs);
    const QString stored = Raw().value("Preferences/mobileAccessPassword").toString();
    // Checks that no fragment of the clear text appears in the stored string.
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_NE(stored, SecretSetting::Encipher("s3cret pass")) << "each write uses a fresh nonce";

    TPreferences read = Defaults();
    ReadPreferences(read);
    EXPECT_EQ(read.MobileAccessPassword, "s3cret pass");

    // A value left in clear text by an older version is read and enciphered in place.
    vcl::Registry::WriteString("Preferences", "mobileAccessPassword", "old clear");
    // Reading clear text returns it as it stands and also rewrites the stored value in enciphered
    // form, as the next check confirms.
    ReadPreferences(read);
    EXPECT_EQ(read.MobileAccessPassword, "old clear");
    EXPECT_FALSE(Raw().value("Preferences/mobileAccessPassword").toString().contains("old clear"));
    // A second read goes through the enciphered form and must give the same password.
    ReadPreferences(read);
    EXPECT_EQ(read.MobileAccessPassword, "old clear");

    // A tampered value is refused rather than read as garbage.
    QString tampered = Raw().value("Preferences/mobileAccessPassword").toString();
    const int inNonce = 10;   // a base64 digit inside the nonce, all of whose bits are used
    // Swaps between 'A' and 'B', so the character always changes whatever it was before.
    tampered[inNonce] = tampered[inNonce] == 'A' ? 'B' : 'A';
    vcl::Registry::WriteString("Preferences", "mobileAccessPassword", tampered);
    TPreferences fresh = Defaults();
    ReadPreferences(fresh);
    // A value that fails to decipher reads as empty, not as the default or as partial text.
    EXPECT_TRUE(fresh.MobileAccessPassword.isEmpty());
}

// For each way the key file can become unreadable, this test checks that the operator is asked
// once. It also checks that a new key replaces the path only when the operator agrees and the
// object there can be replaced. Otherwise the stored secret is left exactly as it was.
TEST(Preferences, AKeyFileThatCannotBeReadIsKeptAndANewKeyIsMadeOnlyWhenTheOperatorSaysSo)
{
    // WritePreferences creates the key at this path. TempFolder other gives the placed cases
    // somewhere else to point.
    const QString keyPath = vcl::WritableFileBesideProgram("secret.key");
    TempFolder other;
    TPreferences prefs = Defaults();
    prefs.MobileAccessPassword = "s3cret pass";
    WritePreferences(prefs);
    QFile keyFile(keyPath);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QByteArray key = keyFile.readAll();
    keyFile.close();
    // A key that can be read is exactly 32 bytes, so the short case below writes 20 bytes to fall
    // below that.
    ASSERT_EQ(key.size(), 32);
    // The ciphertext is kept so later writes can be shown to leave it unchanged while the key is
    // unreadable.
    const QString stored = Raw().value("Preferences/mobileAccessPassword").toString();
    // Removes whatever stands at the key path, whether a directory (recursively) or anything else,
    // then writes back the original 32 bytes. Each case therefore starts from a working key.
    const auto restoreKey = [&] {
        QFileInfo(keyPath).isDir() ? (void)QDir(keyPath).removeRecursively() : (void)QFile::remove(keyPath);
        ASSERT_EQ(vcl::WriteRegularFile(keyPath, key, true).outcome, vcl::RegularFileWrite::Ok);
    };
    const auto passwordRead = [] {
        TPreferences read = Defaults();
        ReadPreferences(read);
        return read.MobileAccessPassword;
    };

    // A key file that reads short, and everything else that can stand in its place.
    struct Case {
        std::string name;
        std::function<Placed()> place;
    };
    // The first case replaces the key with a regular file holding only its first 20 bytes.
    std::vector<Case> cases { { "file that reads short", [&] {
                                   QFile::remove(keyPath);
                                   QFile shortKey(keyPath);
                                   Placed placed;
                                   placed.ok = shortKey.open(QIODevice::WriteOnly) && shortKey.write(key.left(20)) == 20;
                                   return placed;
                               } } };
    // Adds one case per PlacedKind. kind is captured by value so each lambda keeps its own kind
    // after the loop variable ends.
    for (const PlacedKind kind : kPlacedKinds)
        cases.push_back({ PlacedKindName(kind), [&, kind] { return PlaceInstead(kind, keyPath, other.path()); } });

    // Runs every case twice: first the operator declines a new key (mrNo), then accepts it
    // (mrYes).
    for (const bool makeNew : { false, true }) {
        for (const Case& c : cases) {
            const std::string name = c.name + (makeNew ? ", a new key asked for" : ", kept");
            SCOPED_TRACE(name);
            // Restores and proves the key readable before each case, so a later failure belongs
            // only to that case.
            restoreKey();
            ASSERT_EQ(passwordRead(), "s3cret pass");
            const Placed placed = c.place();
            // A case whose place function reports a reason is printed and skipped, rather than
            // counted as a failure.
            if (!placed.skipped.isEmpty()) {
                std::cout << "[  SKIPPED ] " << name << ": " << placed.skipped.toStdString() << '\n';
                continue;
            }
            ASSERT_TRUE(placed.ok);
            // A case counts as replaceable if it is the short file, if its placement left a
            // non-empty other file, or if it is a link to a device. For a link to a device with
            // makeNew true, one box and a regular 0600 file are expected.
            const bool replaceable = c.name == "file that reads short" || placed.otherFile.size() > 0
                || c.name == PlacedKindName(PlacedKind::LinkToDevice);
            vcl::MessageBoxRecorder boxes;
            boxes.Answer(makeNew ? vcl::mrYes : vcl::mrNo);
            {
                const Watchdog watchdog(name.c_str(), 10);
                EXPECT_EQ(passwordRead(), "");
                // Asked once, naming the file; a later read in the same run does not ask again.
                EXPECT_EQ(passwordRead(), "");
            }
            // The first box must be a confirmation that names the key path.
            ASSERT_GE(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].kind, vcl::MsgKind::Confirmation);
            EXPECT_TRUE(boxes.Shown()[0].text.contains(keyPath)) << boxes.Shown()[0].text.toStdString();
            // For example, if a new key is asked for but the case is not replaceable, a second box
            // is expected. Every other combination shows exactly one, because the second read does
            // not ask again.
            EXPECT_EQ(boxes.Shown().size(), makeNew && !replaceable ? 2u : 1u) << boxes.Texts().join('|').toStdString();
            // Whatever the placed object referred to must be unchanged in both branches.
            EXPECT_TRUE(OtherFileUntouched(placed));
            struct stat info { };
            // lstat examines a link standing at the key path itself rather than its target, so
            // S_ISREG fails if a link is still there.
            ASSERT_EQ(::lstat(QFile::encodeName(keyPath).constData(), &info), 0);
            if (makeNew && replaceable) {
                // The new key stands in the file's own place, for this user alone; the old secret is gone.
                EXPECT_TRUE(S_ISREG(info.st_mode));
                // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops
                // the type bits. 0600 therefore means read and write for the owner only.
                EXPECT_EQ(info.st_mode & 07777, 0600u);
                EXPECT_EQ(info.st_size, 32);
                continue;
            }
            // Kept: nothing was stored in place of the secret, and the key, once back, reads it again.
            prefs.MobileAccessPassword = "another";
            WritePreferences(prefs);
            // While the key is unreadable, writing a different password must leave the earlier
            // ciphertext in place.
            EXPECT_EQ(Raw().value("Preferences/mobileAccessPassword").toString(), stored);
            restoreKey();
            // Once the key is restored, the original password must decipher again.
            EXPECT_EQ(passwordRead(), "s3cret pass");
        }
    }
}

TEST(Preferences, StartUpValuesAndTheLastLocationHaveTheirOwnWriters)
{
    WriteLastLocation("North Gate");
    WriteDatabasePath("/srv/talvex/db");
    // Each folder path is the base path plus a fixed subfolder name. For example, the base given
    // here plus "/Backup" is the expected "Config/Backup path".
    WriteDataFolderPaths("/srv/talvex/db");
    QSettings raw = Raw();
    EXPECT_EQ(raw.value("Com/lastLocation").toString(), "North Gate");
    EXPECT_EQ(raw.value("Access/dbPathAdv").toString(), "/srv/talvex/db");
    EXPECT_EQ(raw.value("Config/Backup path").toString(), "/srv/talvex/db/Backup");
    EXPECT_EQ(raw.value("Config/Video clip path").toString(), "/srv/talvex/db/Video Clips");
    EXPECT_EQ(raw.value("Config/photos path").toString(), "/srv/talvex/db/User_photos");
    EXPECT_EQ(raw.value("Config/firmware path").toString(), "/srv/talvex/db/Device_firmware");
    // A default-constructed TPreferences is enough here, because ReadLastLocation is checked only
    // for LastLocation.
    TPreferences prefs;
    ReadLastLocation(prefs);
    EXPECT_EQ(prefs.LastLocation, "North Gate");
}

// Kept colours are 0x00BBGGRR both ways; the top byte of a kept value and a colour's alpha are not kept.
TEST(Preferences, ColoursAreKeptWithRedInTheLowByte)
{
    // Each case pairs a stored integer with its colour. For example, 0x00123456 gives red 0x56,
    // green 0x34 and blue 0x12.
    const struct {
        int value;
        QColor colour;
    } cases[] = {
        { 0x000000FF, QColor(255, 0, 0) },
        { 0x0000FF00, QColor(0, 255, 0) },
        { 0x00FF0000, QColor(0, 0, 255) },
        { 0x00123456, QColor(0x56, 0x34, 0x12) },
        { 0x00FFFFFF, Qt::white },
    };
    for (const auto& c : cases) {
        // Both directions are checked for every case, so the conversion must round-trip exactly.
        EXPECT_EQ(PreferenceColour(c.value), c.colour) << std::hex << c.value;
        EXPECT_EQ(PreferenceColourValue(c.colour), c.value) << std::hex << c.value;
    }
    // The top byte 0x7F is dropped, giving the same colour as 0x00123456.
    EXPECT_EQ(PreferenceColour(0x7F123456), QColor(0x56, 0x34, 0x12));
    // An alpha of 10 is ignored, so the stored value is the same as for an opaque colour.
    EXPECT_EQ(PreferenceColourValue(QColor(0x56, 0x34, 0x12, 10)), 0x00123456);
}
