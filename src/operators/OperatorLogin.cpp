/*
 * PrepareDictionary brings the data module's dictionary to the program's definitions inside a
 * transaction and under the schema lock. On a new database it also adds the default groups and the
 * first operator, without a password. The other functions serve the login: the command line or a
 * TLoginDlg prompt supplies user and password, NeedsFirstPassword tells when the first-password
 * form is due, and CheckOperatorLogin turns a bad pair into an exception. DialogLoginPrompt wraps
 * the dialog as a replaceable LoginPrompt.
 */
#include "operators/OperatorLogin.h"

#include "data/DataModule.h"
#include "widgets/DialogLayout.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Schema.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

QStringList DefaultOperatorGroupNames()
{
    return { "Administrators", "Supervisors", "Card Issuer", "Receptionists", "Guards" };
}

// Starts false; only the database-open failure path sets it.
bool StartupFailed = false;

void PrepareDictionary(TDM& dm)
{
    ads::TAdsConnection& administrator = dm.AdsDictionary1;
    if (!administrator.IsConnected())
        administrator.Connect();
    ads::TAdsDictionary& dictionary = administrator.Dictionary();
    // Combines the two parts into one number, for example 6.1 as 61 and 6.2 as 62; 0 means a
    // dictionary not yet prepared.
    const auto version = [&dictionary] { return dictionary.VersionMajor() * 10 + dictionary.VersionMinor(); };
    // Versions 0.1 to 6.1 return untouched. 0 and 62 or more go on to be prepared.
    if (const int found = version(); found != 0 && found <= 61)
        return;
    ads::TAdsTransaction transaction(administrator);
    // Another workstation starting at the same moment on a new database prepares the same
    // dictionary: under the schema lock one does, and the other finds it prepared.
    ads::LockSchemaChanges(administrator);
    // Read under the lock and before DeliverDictionary, so it reflects the database as found
    // rather than as delivered.
    const bool isNew = version() == 0;
    dm.DeliverDictionary();
    if (isNew) {
        const QStringList existing = dictionary.Groups();
        for (const QString& group : DefaultOperatorGroupNames()) {
            // The comparison ignores case, so a group already present in another spelling of case
            // is not created twice.
            if (!existing.contains(group, Qt::CaseInsensitive))
                dictionary.CreateGroup(group);
        }
        if (!dictionary.UserExists(kFirstOperator)) {
            // Created with an empty password, which makes NeedsFirstPassword true for this user on
            // the first start.
            dictionary.CreateUser(kFirstOperator, {});
            dictionary.AddUserToGroup(kFirstOperator, kFirstOperatorGroup);
        }
    }
    transaction.Commit();
}

bool NeedsFirstPassword(ads::TAdsConnection& administrator, const QString& user)
{
    ads::TAdsDictionary& dictionary = administrator.Dictionary();
    return dictionary.UserExists(user) && !dictionary.HasUsablePassword(user);
}

QString TakeAdminPasswordFromEnvironment()
{
    const QString password = qEnvironmentVariable(kAdminPasswordVariable);
    // The variable is removed once read, so a second call returns an empty string.
    qunsetenv(kAdminPasswordVariable);
    return password;
}

void CheckOperatorLogin(ads::TAdsConnection& administrator, const QString& user, const QString& password)
{
    // A reserved name is refused before its password is checked, and both refusals raise the same
    // error with the same text.
    if (ads::IsReservedUserName(user) || !administrator.Dictionary().CheckPassword(user, password))
        throw ads::EAdsDatabaseError(ads::AdsErrorKind::LoginRefused,
            QString("The user name or password is not valid for user \"%1\"").arg(user));
}

TCommandLineLogin ParseCommandLineLogin(const QStringList& arguments, QTextStream& input)
{
    TCommandLineLogin login;
    // Fewer than two arguments, such as a user name alone, is no command-line login and no error:
    // the prompt is used.
    if (arguments.size() < 2)
        return login;
    // A second argument other than "-" (a password written out) is refused with a message, and
    // Given stays false.
    if (arguments.at(1) != "-") {
        login.Error = LoadLangString(4987);
        return login;
    }
    login.Given = true;
    login.User = arguments.at(0);
    // Reads one line from input; arguments after the second are ignored.
    login.Password = input.readLine();
    return login;
}

TLoginDlg::TLoginDlg(Mode mode, const QString& user, QWidget* parent)
    : QDialog(parent)
    , mode_(mode)
{
    setObjectName("TLoginDlg");
    setWindowTitle(mode == Mode::Login ? QString("TALVEX") : LoadLangString(4982));
    UserNameEdit = new QLineEdit(user, this);
    UserNameEdit->setObjectName("UserNameEdit");
    // In the first-password form the user is fixed by the caller and only the password is entered.
    UserNameEdit->setReadOnly(mode == Mode::FirstPassword);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    VerifyEdit = new QLineEdit(this);
    VerifyEdit->setObjectName("VerifyEdit");
    VerifyEdit->setEchoMode(QLineEdit::Password);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName("ErrorLabel");
    btnOk = new QPushButton(LoadLangString(1650), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(LoadLangString(1651), this);
    btnCancel->setObjectName("btnCancel");

    auto* form = new QFormLayout;
    form->addRow(LoadLangString(421), UserNameEdit);
    form->addRow(LoadLangString(1967), PasswordEdit);
    // Only the first-password form shows the verify field; in the login form it exists but stays
    // hidden.
    if (mode == Mode::FirstPassword)
        form->addRow(LoadLangString(4246), VerifyEdit);
    else
        VerifyEdit->hide();
    auto* layout = new QVBoxLayout(this);
    if (mode == Mode::FirstPassword) {
        auto* heading = new QLabel(LoadLangString(4982), this);
        heading->setObjectName("HeadingLabel");
        layout->addWidget(heading);
    }
    layout->addLayout(form);
    layout->addWidget(ErrorLabel);
    layout->addLayout(ButtonRow({ btnOk, btnCancel }));
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (mode == Mode::FirstPassword)
        PasswordEdit->setFocus();
}

void TLoginDlg::btnOkClick()
{
    if (mode_ == Mode::FirstPassword) {
        // In the first-password form, an empty password or a mismatch shows its reason in
        // ErrorLabel and keeps the dialog open.
        if (PasswordEdit->text().isEmpty()) {
            ErrorLabel->setText(LoadLangString(4986));
            return;
        }
        if (VerifyEdit->text() != PasswordEdit->text()) {
            ErrorLabel->setText(LoadLangString(4248));
            return;
        }
    } else if (UserNameEdit->text().trimmed().isEmpty()) {
        return;
    }
    accept();
}

QString TLoginDlg::UserName() const
{
    return UserNameEdit->text().trimmed();
}

QString TLoginDlg::Password() const
{
    return PasswordEdit->text();
}

LoginPrompt DialogLoginPrompt()
{
    return [](TLoginDlg::Mode mode, const QString& user) -> std::optional<TCommandLineLogin> {
        // The dialog is built without a parent for each call and lives only for that call.
        TLoginDlg dialog(mode, user);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        TCommandLineLogin login;
        login.Given = true;
        login.User = dialog.UserName();
        login.Password = dialog.Password();
        return login;
    };
}
