// The Utilities page of the Dorvelle 46TQ+ panel dialog: self test, backup and restore, serial number and
// service hours.
#include "config/Prop47TqForm.h"
#include "config/Prop47TqPageTexts.h"
#include "config/Prop47TqTexts.h"

#include "comm/DorvelleReports.h"
#include "comm/TQVProtocolForm.h"
#include "services/ExplorerServices.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tqprops;

// The page has one result row per DorvelleSelfTest::Items, with captions from consecutive ids
// starting at kClockRam. labelNames has six entries, so Items must not exceed six. The Refresh
// button sits in the row below the last result.
void TProp47TqForm::BuildUtilSheet()
{
    auto* layout = new QVBoxLayout(UtilSheet);

    GroupBox8 = new QGroupBox(LoadLangString(kSelfTestBox), UtilSheet);
    GroupBox8->setObjectName("GroupBox8");
    auto* results = new QGridLayout(GroupBox8);
    const char* const labelNames[] = { "STLbl9", "STLblA", "STLblB", "STLblC", "STLblD", "STLblE" };
    for (int i = 0; i < comm::DorvelleSelfTest::Items; ++i) {
        results->addWidget(new QLabel(LoadLangString(kClockRam + i) + " :", GroupBox8), i, 0);
        SelfTestLabels[std::size_t(i)] = new QLabel(GroupBox8);
        SelfTestLabels[std::size_t(i)]->setObjectName(labelNames[i]);
        results->addWidget(SelfTestLabels[std::size_t(i)], i, 1);
    }
    RefreshSelfTestBtn = new QPushButton(LoadLangString(kRefresh), GroupBox8);
    RefreshSelfTestBtn->setObjectName("RefreshSelfTestBtn");
    RefreshSelfTestBtn->setToolTip(LoadLangString(kSelfTestHint));
    results->addWidget(RefreshSelfTestBtn, comm::DorvelleSelfTest::Items, 1);
    layout->addWidget(GroupBox8);

    GroupBox9 = new QGroupBox(LoadLangString(kBackupRestoreBox) + ": ", UtilSheet);
    GroupBox9->setObjectName("GroupBox9");
    auto* backup = new QHBoxLayout(GroupBox9);
    // Backup and Restore read their captions and tooltips from the four consecutive ids starting
    // at kBackup.
    BackupSettingsBtn = new QPushButton(LoadLangString(kBackup), GroupBox9);
    BackupSettingsBtn->setObjectName("BackupSettingsBtn");
    BackupSettingsBtn->setToolTip(LoadLangString(kBackup + 1));
    RestoreSettingsBtn = new QPushButton(LoadLangString(kBackup + 2), GroupBox9);
    RestoreSettingsBtn->setObjectName("RestoreSettingsBtn");
    RestoreSettingsBtn->setToolTip(LoadLangString(kBackup + 3));
    backup->addWidget(BackupSettingsBtn);
    backup->addWidget(RestoreSettingsBtn);
    layout->addWidget(GroupBox9);

    GroupBox11 = new QGroupBox(LoadLangString(kReaderDataBox) + ": ", UtilSheet);
    GroupBox11->setObjectName("GroupBox11");
    auto* data = new QGridLayout(GroupBox11);
    ServiceHoursEdit = new QLineEdit("0", GroupBox11);
    ServiceHoursEdit->setObjectName("ServiceHoursEdit");
    SerialNumberEdit = new QLineEdit("0", GroupBox11);
    SerialNumberEdit->setObjectName("SerialNumberEdit");
    // The serial number travels as ten bytes.
    SerialNumberEdit->setMaxLength(10);
    // Both fields are display only and cannot be typed into.
    for (QLineEdit* edit : { ServiceHoursEdit, SerialNumberEdit }) {
        edit->setReadOnly(true);
        SetTqEditable(edit, false);
    }
    data->addWidget(new QLabel(LoadLangString(kServiceHours) + ": ", GroupBox11), 0, 0);
    data->addWidget(ServiceHoursEdit, 0, 1);
    data->addWidget(new QLabel(LoadLangString(kSerialNumber) + ": ", GroupBox11), 1, 0);
    data->addWidget(SerialNumberEdit, 1, 1);
    layout->addWidget(GroupBox11);
    layout->addStretch();

    connect(RefreshSelfTestBtn, &QPushButton::clicked, this, [this] { RefreshSelfTestBtnClick(); });
    connect(BackupSettingsBtn, &QPushButton::clicked, this, [this] { BackupSettingsBtnClick(); });
    connect(RestoreSettingsBtn, &QPushButton::clicked, this, [this] { RestoreSettingsBtnClick(); });
}

// Two replies are expected, one for the configuration and one for the self test, and ReplyCounted
// takes one off for each. Only ConfigPending is set here. SelfTestPending is cleared in
// ShowSelfTestReport.
void TProp47TqForm::RefreshSelfTestBtnClick()
{
    SetBusyCursor();
    UtilRepliesDue = 2;
    if (links_.Engine) {
        const auto port = static_cast<comm::PortHandle>(Port);
        links_.Engine->TxRequestConfig(port, NodeId);
        links_.Engine->TxRequestSelfTest(port, NodeId, 0);
    }
    ConfigPending = true;
}

// A report that cannot be read changes nothing and counts no reply. Otherwise each label shows the
// Pass or Fail string for its item.
void TProp47TqForm::ShowSelfTestReport(const std::uint8_t* m)
{
    const auto result = comm::DorvelleSelfTest::Read(m, ReportLength);
    if (!result)
        return;
    for (int i = 0; i < comm::DorvelleSelfTest::Items; ++i)
        SelfTestLabels[std::size_t(i)]->setText(LoadLangString(result->Failed[std::size_t(i)] ? kFail : kPass));
    SelfTestPending = false;
    ReplyCounted(UtilRepliesDue);
}

// Without send rights an error box appears and nothing is sent. Restore below follows the same
// rule.
void TProp47TqForm::BackupSettingsBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (links_.Explorer)
        links_.Explorer->BackupSingleReader(ReaderName, NodeId);
}

void TProp47TqForm::RestoreSettingsBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (links_.Explorer)
        links_.Explorer->RestoreSingleReader(ReaderName, NodeId);
}
