#pragma once
// How the operator comes to be logged into the database at start.
//
// A new database gets the program's dictionary (table definitions, version 6.2), the operator groups
// as dictionary groups and one operator, ADMIN, in "Administrators", whose password is not set until
// the first start sets it: from the environment variable TALVEX_ADMIN_PASSWORD, or asked twice.
//
// The command line names the operator and, as "-", says the password comes from standard input; a
// password written on the command line itself is refused, since every user of the machine can read it.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextStream;
class TDM;
namespace ads {
class TAdsConnection;
}

// Set by the main window's creation when the database cannot be opened: the program then ends before
// its message loop.
extern bool StartupFailed;

inline constexpr const char* kFirstOperator = "ADMIN";
inline constexpr const char* kFirstOperatorGroup = "Administrators";
inline constexpr const char* kAdminPasswordVariable = "TALVEX_ADMIN_PASSWORD";

// The dictionary groups of the operator groups, in the order of OPGRPPRIV's default rows.
QStringList DefaultOperatorGroupNames();

// On the data module's administrator connection: a new database (dictionary version 0.0) gets the
// dictionary, the groups and ADMIN; a database of 6.2 or later gets the program's current table
// definitions; an older one is left alone (the version check refuses it).
void PrepareDictionary(TDM& dm);

// True when user is a dictionary user without a usable password (ADMIN before the first start).
bool NeedsFirstPassword(ads::TAdsConnection& administrator, const QString& user);

// The first operator's password from the environment (empty when not set). The variable is removed
// on the way, so that no program started later (the start batch, remote support) inherits it.
QString TakeAdminPasswordFromEnvironment();

// Raises EAdsDatabaseError (LoginRefused) unless user is an operator and password is theirs. The data
// layer's reserved names (empty, blank, its administrator) are never operators, whatever the password.
void CheckOperatorLogin(ads::TAdsConnection& administrator, const QString& user, const QString& password);

// The command line's login: both given, or neither.
struct TCommandLineLogin {
    bool Given = false; // skip the login prompt
    QString User;
    QString Password;
    QString Error; // a refused command line: the text to show
};
// arguments without the program's name. "-" as the password reads one line from input.
TCommandLineLogin ParseCommandLineLogin(const QStringList& arguments, QTextStream& input);

// The login prompt (user name and password) and the first-password prompt (password twice).
class TLoginDlg : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Login, FirstPassword };
    TLoginDlg(Mode mode, const QString& user, QWidget* parent = nullptr);

    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* VerifyEdit; // first password only
    QLabel* ErrorLabel;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Checks the entries and closes with OK when they are acceptable; otherwise shows why.
    void btnOkClick();
    QString UserName() const;
    QString Password() const;

private:
    Mode mode_;
};

// Asks for a login or a first password; nullopt when cancelled. Tests replace it.
using LoginPrompt
    = std::function<std::optional<TCommandLineLogin>(TLoginDlg::Mode mode, const QString& user)>;
LoginPrompt DialogLoginPrompt();
