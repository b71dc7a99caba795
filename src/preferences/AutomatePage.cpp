// The preferences dialog's Automate page: the daily card send to all locations, which the card-holder
// engine's automation timer reads from this page while the program runs, and the hidden Notifications
// group with its test mail.
#include "preferences/TestMail.h"
#include "preferences/TransColorsForm.h"

#include "services/CardHolderServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"
#include "widgets/Named.h"
#include "platform/vcl/MessageBoxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

void TTransColorsForm::BuildAutomatePage()
{
    rzGrpBoxCardSend = Named(new QGroupBox(LoadLangString(4483)), "rzGrpBoxCardSend");
    cBoxAutoTS = Named(new QCheckBox(LoadLangString(4425)), "cBoxAutoTS");
    RzDateTimeEdit1 = Named(new QTimeEdit(QTime(1, 0)), "RzDateTimeEdit1");
    RzDateTimeEdit1->setEnabled(false);
    auto* send = new QFormLayout(rzGrpBoxCardSend);
    send->addRow(cBoxAutoTS);
    send->addRow(Named(new QLabel(LoadLangString(4426)), "lblStartTime"), RzDateTimeEdit1);

    // Notifications: kept hidden; its switch is only stored, and its Test button sends one mail.
    rzGrpBxNotify = Named(new QGroupBox(LoadLangString(4484)), "rzGrpBxNotify");
    rzChkBxTurnOnEmail = Named(new QCheckBox(LoadLangString(4486)), "rzChkBxTurnOnEmail");
    rzEdtSubject = Named(new QLineEdit(LoadLangString(4485)), "rzEdtSubject");
    rzEdtEmailRecipient = Named(new QLineEdit, "rzEdtEmailRecipient");
    rzEdtEmailRecipient->setToolTip(LoadLangString(4490));
    rzEdtEmailCC = Named(new QLineEdit, "rzEdtEmailCC");
    rzEdtEmailCC->setToolTip(LoadLangString(4490));
    btnTestEmail = Named(new QPushButton("Test"), "btnTestEmail");
    btnTestEmail->setToolTip("Test the email connection");
    auto* notify = new QFormLayout(rzGrpBxNotify);
    notify->addRow(rzChkBxTurnOnEmail);
    notify->addRow(Named(new QLabel(LoadLangString(4487)), "rzLblSubject"), rzEdtSubject);
    notify->addRow(Named(new QLabel(LoadLangString(4488)), "lblEmailRecipient"), rzEdtEmailRecipient);
    notify->addRow(Named(new QLabel(LoadLangString(4489)), "lblEmailCC"), rzEdtEmailCC);
    notify->addRow(btnTestEmail);
    rzGrpBxNotify->setVisible(false);

    auto* layout = new QVBoxLayout(sheetAutomate);
    layout->addWidget(rzGrpBoxCardSend);
    layout->addWidget(rzGrpBxNotify);
    layout->addStretch();

    connect(cBoxAutoTS, &QCheckBox::toggled, this, &TTransColorsForm::cBoxAutoTSClick);
    connect(rzChkBxTurnOnEmail, &QCheckBox::clicked, this, &TTransColorsForm::cBoxAutoTSClick);
    connect(RzDateTimeEdit1, &QTimeEdit::timeChanged, this, &TTransColorsForm::RzDateTimeEdit1Change);
    connect(btnTestEmail, &QPushButton::clicked, this, &TTransColorsForm::btnTestEmailClick);
}

bool TTransColorsForm::AutoSendEnabled() const
{
    return cBoxAutoTS->isChecked();
}

QTime TTransColorsForm::AutoSendTime() const
{
    return RzDateTimeEdit1->time();
}

void TTransColorsForm::SetAutoSend(bool enabled, const QTime& time)
{
    // Loading the stored time is no change of the send time.
    const QSignalBlocker block(RzDateTimeEdit1);
    cBoxAutoTS->setChecked(enabled);
    if (time.isValid())
        RzDateTimeEdit1->setTime(time);
    cBoxAutoTSClick();
}

void TTransColorsForm::cBoxAutoTSClick()
{
    RzDateTimeEdit1->setEnabled(cBoxAutoTS->isChecked());
}

void TTransColorsForm::RzDateTimeEdit1Change()
{
    // No day has had the send at the new time yet, so it runs again today when that time comes.
    Prefs().AutoSendDay = 8;
}

void TTransColorsForm::WriteDailySend()
{
    if (CardHolderServices* cards = Neighbours.CardHolders)
        cards->WriteDailySend(Neighbours.RunState ? Neighbours.RunState->ProgramFolder : QString(),
            cBoxAutoTS->isChecked(), RzDateTimeEdit1->time());
}

void TTransColorsForm::btnTestEmailClick()
{
    TestMailMessage message;
    message.Subject = rzEdtSubject->text();
    message.Recipients = rzEdtEmailRecipient->text();
    bool sent = false;
    {
        const TBusyCursor busy;
        sent = SendTestMail(MailRelaySettings::FromSettings(), message);
    }
    vcl::ShowMessage(sent ? "Message sent!" : "Unable to send message!", this);
}
