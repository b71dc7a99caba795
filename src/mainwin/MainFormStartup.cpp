// The main window's creation: the work that opens the run before the window is first shown.
#include "mainwin/MainForm.h"

#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "texts/LangStrings.h"
#include "services/NeighbourServices.h"
#include "data/SchemaUpgrade.h"
#include "services/SplashServices.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Dictionary.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <cstdlib>

namespace {

constexpr int LoginRefusedText = 4966;

// Runs the start batch named in "startADS.ini" as a program (no shell), without waiting for it.
// Returns the line for the activity log (empty when no batch is named).
QString RunStartBatch(TQVMainForm& form)
{
    const vcl::TIniFile ini(vcl::FileBesideProgram("startADS.ini"));
    const QString batch = ini.ReadString("ADS_START", "ADS_START_BAT", {}).trimmed();
    if (batch.isEmpty() || batch == "0")
        return {};
    form.ShowSplashStatus("Executing ADS batch file");
    const bool started = QProcess::startDetached(batch, {});
    if (Neighbours.Splash)
        Neighbours.Splash->ShowStatus("ADS batch file was run");
    return (started ? "ADS batch file was run: " : "ADS batch file could not be started: ") + batch;
}

// The files beside the program that this start read and refused (a FIFO, a device, a directory or a
// file too large in their place), each named once with the reason, for the activity log.
QStringList RefusedStartFiles()
{
    QStringList notes;
    for (const char* name : { "qv_language.ini", "startADS.ini", "quillow.ini" }) {
        const vcl::TIniFile ini(vcl::FileBesideProgram(name));
        if (ini.Refused())
            notes << ini.FileName() + " was not read: it " + ini.RefusalReason() + ".";
    }
    return notes;
}

// Why the start cannot go on: in a box, and on standard error for starts from scripts.
void ShowStartFailure(QWidget* parent, const QString& text)
{
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, parent);
    QTextStream(stderr) << text << Qt::endl;
}

void Fail(QWidget* parent, const QString& text)
{
    if (!text.isEmpty())
        ShowStartFailure(parent, text);
    StartupFailed = true;
}

// A failed connection: the server's (or the data layer's) reason first, then text 4475. A database
// file refused for what it holds (two rows of a unique index the case-blind rule takes for one) was
// connected to: its reason alone.
QString ConnectionFailureText(const std::exception& error)
{
    const auto* refused = dynamic_cast<const ads::EAdsDatabaseError*>(&error);
    if (refused && refused->Kind() == ads::AdsErrorKind::DuplicateKey)
        return QString::fromUtf8(error.what());
    return QString::fromUtf8(error.what()) + "\n" + LoadLangString(4475);
}

} // namespace

void TQVMainForm::FormCreate()
{
    ShuttingDown = false;
    TransWriteOn = false;
    QuillowFeedConnected = false;
    const QString firstPassword = TakeAdminPasswordFromEnvironment();
    if (QFileInfo::exists(vcl::FileBesideProgram("quillow.ini"))) {
        const vcl::TIniFile quillow(vcl::FileBesideProgram("quillow.ini"));
        TransWriteOn = quillow.ReadBool("QUILLOW_STATUS", "TRANS_WRITE_ON", false);
    }
    const QString batchNote = RunStartBatch(*this);
    const QStringList refusedFiles = RefusedStartFiles();
    ads::TAdsConnection::SetShowDeleted(false);

    ads::TAdsConnection& connection = DM->TalvexConnection;
    QString user = vcl::Registry::ReadString("Administration", "Operator", kFirstOperator);
    QString password;
    QTextStream standardInput(stdin);
    const TCommandLineLogin commandLine
        = ParseCommandLineLogin(CommandLineArguments, PasswordInput ? *PasswordInput : standardInput);
    if (!commandLine.Error.isEmpty())
        return Fail(this, commandLine.Error);
    if (commandLine.Given) {
        user = commandLine.User;
        password = commandLine.Password;
    }
    if (!AskLogin)
        AskLogin = DialogLoginPrompt();

    try {
        PrepareDictionary(*DM);
        bool loginKnown = commandLine.Given;
        if (NeedsFirstPassword(DM->AdsDictionary1, kFirstOperator)
            && (user.compare(kFirstOperator, Qt::CaseInsensitive) == 0 || !commandLine.Given)) {
            // The first start: ADMIN gets its password.
            QString first = firstPassword;
            if (first.isEmpty()) {
                const auto answer = AskLogin(TLoginDlg::Mode::FirstPassword, kFirstOperator);
                if (!answer || answer->Password.isEmpty())
                    return Fail(this, {});
                first = answer->Password;
            }
            // Another workstation starting at the same moment may have given it first: then this one
            // logs in as usual.
            const bool given = DM->AdsDictionary1.Dictionary().SetFirstPassword(kFirstOperator, first);
            if (given && !commandLine.Given) {
                user = kFirstOperator;
                password = first;
                loginKnown = true;
            }
        }
        if (!loginKnown) {
            const auto answer = AskLogin(TLoginDlg::Mode::Login, user);
            if (!answer)
                return Fail(this, {});
            user = answer->User;
            password = answer->Password;
        }
        CheckOperatorLogin(DM->AdsDictionary1, user, password);
        connection.SetUsername(user);
        connection.SetPassword(password);
        if (!CheckDatabaseVersion())
            return Fail(this, {});
    } catch (const ads::EAdsDatabaseError& error) {
        // A refused login says so in the operator's language, whichever way the password came.
        const bool refused = error.Kind() == ads::AdsErrorKind::LoginRefused;
        return Fail(this, refused ? LoadLangString(LoginRefusedText) + "\n" + LoadLangString(4475)
                                  : ConnectionFailureText(error));
    } catch (const std::exception& error) {
        return Fail(this, ConnectionFailureText(error));
    }

    QStringList groups;
    try {
        ads::TAdsDictionary& dictionary = DM->AdsDictionary1.Dictionary();
        groups = dictionary.UserGroups(connection.Username());
        // A registered procedure counts only when its library loads.
        DM->InstallProcedureHost();
        HasAbortDownloadProc = DM->HasServerProcedure("AbortDownload");
        HasUpdateAnswerBlockProc = DM->HasServerProcedure("UpdateAnswerBlock");
    } catch (const std::exception& error) {
        return Fail(this, ConnectionFailureText(error));
    }
    OperatorGroup = groups.value(0);

    try {
        UpgradeDatabaseSchema();
    } catch (const std::exception& error) {
        // Nothing of a failed upgrade is kept; the program cannot work on the old layout.
        return Fail(this, LoadLangString(4981) + QString::fromUtf8(error.what()));
    }

    QStringList notes = refusedFiles;
    notes << batchNote;
    for (const QString& note : std::as_const(notes)) {
        if (note.isEmpty())
            continue;
        try {
            DM->LogActivity(note);
        } catch (const std::exception& error) {
            AddNetMessage(QString::fromUtf8(error.what()));
        }
    }
    WriteDatabasePath(DatabaseFolder);
    const std::pair<const char*, const char*> dataFolders[] = {
        { "Backup", "Backup path" },
        { "Video Clips", "Video clip path" },
        { "User_photos", "photos path" },
        { "Device_firmware", "firmware path" },
    };
    for (const auto& [name, setting] : dataFolders) {
        const QString path = QDir(DatabaseFolder).filePath(name);
        if (QFileInfo::exists(path) || !QDir().mkpath(path))
            continue;
        vcl::Registry::WriteString("Config", setting, path);
    }
    vcl::Registry::Flush();
    // The operator dialogs connect the dictionary again when they need it.
    DM->AdsDictionary1.Disconnect();
}

bool TQVMainForm::CheckDatabaseVersion()
{
    if (CheckDictionaryVersion(DM->TalvexConnection, DatabaseRetryCount))
        return true;
    ShowStartFailure(this, LoadLangString(4547));
    return false;
}

void TQVMainForm::UpgradeDatabaseSchema()
{
    TSchemaUpgrade upgrade(
        *DM, *this, [this](const QString& text) { ShowSplashStatus(text); },
        [this](const QString& text) {
            AddNetMessage(text);
            if (!Unattended)
                vcl::MessageDlg(text, vcl::MsgKind::Warning, vcl::mbOK, this);
        });
    if (!DM->AdsDictionary1.IsConnected())
        DM->AdsDictionary1.Connect();
    upgrade.SetOperatorGroups(DM->AdsDictionary1.Dictionary().UserGroups(DM->TalvexConnection.Username()));
    upgrade.Run();
}

void TQVMainForm::CreateDefaultTimeZones(const QString& location)
{
    ::CreateDefaultTimeZones(DM->TalvexConnection, location);
}
