// The started program told to end by a logout or a service stop: the window's ordinary close runs
// without its questions, and what the operator confirmed in the preferences dialog is in the settings
// file, while what a dialog still open holds is not.
#include "app/Startup.h"

#include "ScriptedAdministrator.h"

#include "preferences/TransColorsForm.h"
#include "mainwin/MainForm.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Sends SIGTERM and SIGHUP to the test's own process while a started program runs, and checks what
// its close leaves in the settings file and beside the program. StartedProgram gives each run a
// new database folder, removes the preference values, grid layout files and operator name that the
// close writes, and records message boxes. Start has to succeed before Form, Dialog or Type are
// used, since they dereference pointers the program holds. The first test confirms the preferences
// dialog through a scripted ExecDialog before signalling; the second signals from inside the
// dialog's own loop.
constexpr char Email[] = "night-desk@example.com";
constexpr char Password[] = "typed-and-confirmed-7";
// These are removed before each start, so finding them after the signal shows the close wrote
// them.
const char* const GridLayoutFiles[] = { "transViewColumnSettings", "transColumnSettings", "usersColumnSettings" };

// Flushing first puts values still held in memory into the file; a file that cannot be opened
// gives an empty array, in which no search below matches.
QByteArray SettingsFile()
{
    vcl::Registry::Flush();
    QFile file(vcl::Registry::FileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A started program on a new database, with the close's traces cleared from the settings and files.
struct StartedProgram {
    TempFolder database;
    vcl::MessageBoxRecorder boxes;
    ScriptedAdministratorStart start;
    TTalvexProgram program;

    StartedProgram()
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted"); // the first start takes it and clears it
        // With these values removed and the operator set to a placeholder, a stored email or an
        // operator of ADMIN afterwards points to this program's close.
        for (const char* name : { "MobileeMail", "mobileAccessPassword", "dontAskBackup" })
            vcl::Registry::DeleteValue("Preferences", name);
        vcl::Registry::WriteString("Administration", "Operator", "nobody yet");
        vcl::Registry::Flush();
        for (const char* file : GridLayoutFiles)
            QFile::remove(vcl::WritableFileBesideProgram(file));
    }
    ~StartedProgram() { qunsetenv("TALVEX_DATABASE"); }

    bool Start()
    {
        const TStartResult result = start(program, QString("EndSignalTest-%1").arg(QCoreApplication::applicationPid()));
        EXPECT_EQ(result, TStartResult::Running) << boxes.Texts().join('\n').toStdString();
        return result == TStartResult::Running;
    }
    TQVMainForm& Form() { return *program.MainForm; }
    TTransColorsForm& Dialog() { return *program.Preferences; }
    void Type(const QString& email, const QString& password)
    {
        Dialog().findChild<QLineEdit*>("edtMobileeMail")->setText(email);
        Dialog().findChild<QLineEdit*>("edtMobileAccessPassword")->setText(password);
    }
    bool Closed()
    {
        return vcl::WaitUntil([&] { return !Form().isVisible(); }, 10000);
    }
};

} // namespace

TEST(EndSignalTest, ConfirmedPreferencesAreStoredByTheCloseASignalRuns)
{
    for (const int signalNumber : { SIGTERM, SIGHUP }) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
        StartedProgram started;
        ASSERT_TRUE(started.Start());
        // Replaces the modal loop: it types the values, clicks OK and returns the dialog's result,
        // so Preferences1Click returns with the dialog accepted and no loop left running.
        started.Dialog().ExecDialog = [&started](QDialog& shown) {
            started.Type(Email, Password);
            started.Dialog().OKButton->click();
            return shown.result();
        };
        started.Form().Preferences1Click();
        ASSERT_EQ(started.Dialog().result(), QDialog::Accepted);
        ASSERT_FALSE(SettingsFile().contains(Email)) << "kept in memory until the close";

        // An operator's close would ask about a backup, and an unanswered question keeps the window open.
        ASSERT_EQ(::kill(::getpid(), signalNumber), 0);
        EXPECT_TRUE(started.Closed());

        // Text 4012 is the backup question an operator's close asks; not finding it shows the
        // signal's close skipped its questions.
        EXPECT_FALSE(started.boxes.Texts().contains(LoadLangString(4012)))
            << started.boxes.Texts().join('\n').toStdString();
        for (const char* file : GridLayoutFiles)
            EXPECT_TRUE(QFile::exists(vcl::WritableFileBesideProgram(file))) << file;
        const QByteArray settings = SettingsFile();
        EXPECT_TRUE(settings.contains(QByteArray("MobileeMail=") + Email)) << settings.toStdString();
        EXPECT_EQ(vcl::Registry::ReadString("Administration", "Operator"), "ADMIN");
        // The password is absent from the file as typed, yet a fresh form reading the registry
        // below gets it back, so the close stored it, just not as typed text.
        EXPECT_FALSE(settings.contains(Password));

        TQVMainForm fresh;
        fresh.SetTextDefaults();
        fresh.ReadRegistryPreferences();
        EXPECT_EQ(fresh.EditedPreferences().MobileAccessPassword, Password);
    }
}

TEST(EndSignalTest, ADialogOpenAtTheSignalIsCancelledAndTheCloseRunsAfterItsLoopReturned)
{
    StartedProgram started;
    ASSERT_TRUE(started.Start());
    bool visibleWhenTheDialogReturned = false;
    // Here the real modal loop runs, and SIGTERM is sent just before it starts, so the signal
    // arrives while the dialog is open.
    started.Dialog().ExecDialog = [&started, &visibleWhenTheDialogReturned](QDialog& shown) {
        started.Type("unconfirmed@example.com", "unconfirmed-password");
        EXPECT_EQ(::kill(::getpid(), SIGTERM), 0);
        // Bounds the dialog's loop should the signal not end it.
        QTimer::singleShot(10000, &shown, &QDialog::reject);
        const int result = shown.exec();
        // Read straight after the loop returns: a still visible window shows the close waited for
        // the dialog to end.
        visibleWhenTheDialogReturned = started.Form().isVisible();
        return result;
    };
    started.Form().Preferences1Click();
    EXPECT_EQ(started.Dialog().result(), QDialog::Rejected);
    EXPECT_TRUE(visibleWhenTheDialogReturned);
    EXPECT_TRUE(started.Closed());

    const QByteArray settings = SettingsFile();
    // Both typed values contain "unconfirmed", so one search covers the email and the password.
    EXPECT_FALSE(settings.contains("unconfirmed")) << settings.toStdString();
    EXPECT_EQ(vcl::Registry::ReadString("Administration", "Operator"), "ADMIN");
}
