// The Door Controls, Settings and Configuration pages of the Dorvelle 46TQ+ panel dialog against a
// simulated 46TQ+: each page's Refresh shows the panel's memory; Edit, a change and Send put exactly the
// expected messages on the line, followed by the requests of the matching reports, and the reports then
// show what the panel took.
#include "Prop47TqFixture.h"

#include "config/InputSelectDlg.h"
#include "texts/LangStrings.h"

#include <QCheckBox>
#include <QGroupBox>

namespace tqtest {
namespace {

class Prop47TqPagesTest : public Prop47TqLine { };

namespace MT = comm::MessageType;
using Bytes = sim::Bytes;

// Formats a date in the current locale's short format, as the Settings page is expected to show
// the panel date, so the check holds in any locale.
QString Today(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

TEST_F(Prop47TqPagesTest, EachPageShowsTheMemoryAndSendsItsEditsWithTheFollowUpRequests)
{
    // One row per page: the loop opens a fresh dialog for it, checks what the Refresh shows, runs
    // the edit, then compares the messages sent and what the page shows afterwards.
    struct Page {
        const char* name;
        QWidget* TProp47TqForm::*sheet;
        std::function<void(TProp47TqForm&)> shows; // what the Refresh shows of the start memory
        std::function<void(TProp47TqForm&)> edit; // Edit, changes, Send
        std::vector<int> sent; // what the panel receives, in order
        std::vector<std::pair<int, Bytes>> data; // the data of the set messages among them
        std::function<void(TProp47TqForm&)> after; // the memory and what the reports show after the Send
    };
    const Page pages[] = {
        { "Settings", &TProp47TqForm::SettingsSheet,
            [](TProp47TqForm& f) {
                EXPECT_EQ(f.pnlDate->text(), Today(QDate(2026, 12, 15)));
                EXPECT_EQ(f.pnlTime->text(), "09:30");
                EXPECT_EQ(f.LatchTimeEdit->text(), "5");
                EXPECT_EQ(f.TapbTimeEdit->text(), "12");
                EXPECT_EQ(f.BaudComboBox->currentText(), "9600");
                EXPECT_EQ(f.IDEdit->text(), "Gate");
                EXPECT_EQ(f.SoftwareVersionPanel->text(), "2.23");
                EXPECT_TRUE(f.RemoteOutButton->isChecked());
                EXPECT_EQ(f.SettingsRepliesDue, 0);
            },
            [](TProp47TqForm& f) {
                f.SettingsEditBtn->click();
                f.LatchTimeEdit->setText("7");
                f.TapbTimeEdit->setText("3");
                // Index 5 of the baud list is expected to read 19200 once the reports come back.
                f.BaudComboBox->setCurrentIndex(5);
                // The trailing space is dropped before the name is used: both the panel and the
                // dialog end up with North Gate.
                f.IDEdit->setText("North Gate ");
                f.SettingsSendBtn->click();
            },
            { MT::TimeSynch, MT::SetConfiguration, MT::RequestConfiguration, MT::SetReaderId, MT::RequestReaderId },
            { { MT::TimeSynch, { 0, 0x45, 0x10, 0, 0x15, 0x12, 0x26 } },
                { MT::SetConfiguration, { 3 << 3, 0x80 | 7, 5 << 5, 0, 0, 100, 0, 199, 0, 6 } } },
            [this](TProp47TqForm& f) {
                EXPECT_EQ(panels.Name(Tq), "North Gate");
                EXPECT_EQ(f.ReaderName, "North Gate");
                EXPECT_EQ(f.LatchTimeEdit->text(), "7");
                EXPECT_EQ(f.TapbTimeEdit->text(), "3");
                EXPECT_EQ(f.BaudComboBox->currentText(), "19200");
                EXPECT_EQ(panels.ClockOf(Tq).hour, 10);
                // The explorer is told to rename the reader from Gate to North Gate, with the port
                // handle, location Main and icon index 24 that the dialog holds.
                EXPECT_EQ(explorer.calls.last(), QString("RenameReader %1 Gate North Gate 7 Main 24").arg(line.handle));
                EXPECT_TRUE(f.SettingsChanged);
                EXPECT_TRUE(f.LatchTimeEdit->isReadOnly());
            } },
        { "Configuration", &TProp47TqForm::ConfigSheet,
            [](TProp47TqForm& f) {
                EXPECT_EQ(f.InputPanels[0]->text(), LoadLangString(1243));
                EXPECT_EQ(f.InputPanels[1]->text(), LoadLangString(1241));
                EXPECT_EQ(f.InputPanels[2]->text(), LoadLangString(1247));
                EXPECT_EQ(f.Inputs[2].text, "Lobby");
                EXPECT_TRUE(f.Inputs[2].remoteOpen && f.Inputs[2].bell);
                EXPECT_FALSE(f.Inputs[0].remoteOpen || f.Inputs[0].bell);
                EXPECT_EQ(f.LimUseStartEdit->text(), "100");
                EXPECT_EQ(f.LimUseEndEdit->text(), "199");
                EXPECT_EQ(f.DialyRAPBHourEdit->text(), "6");
                EXPECT_TRUE(f.DailyRAPBOnButton->isChecked());
                EXPECT_EQ(f.NodeIDEdit->text(), "7");
                EXPECT_TRUE(f.PrimaryOutButton->isChecked());
                EXPECT_EQ(f.ConfigRepliesDue, 0);
            },
            [this](TProp47TqForm& f) {
                f.ConfigEditBtn->click();
                // Input 2 becomes a Door Bell with OK.
                nestedShown = [](QDialog& d) {
                    auto& input = static_cast<TInputSelectDlg&>(d);
                    input.TypeButton(4)->click();
                    return QDialog::Accepted;
                };
                // Index 1 is the second input.
                f.InputChangeBtns[1]->click();
                f.LimUseStartEdit->setText("10");
                f.LimUseEndEdit->setText("4009");
                f.DailyRAPBOffButton->click();
                f.PrimaryInButton->click();
                f.ConfigSendBtn->click();
            },
            { MT::SetInputConfig, MT::RequestInputConfig, MT::SetConfiguration, MT::RequestConfiguration,
                MT::RequestGroupReport },
            { { MT::SetConfiguration, { 12 << 3, 0x80 | 5, 4 << 5, 0, 0, 10, 0x0F, 0xA9, 0, 24 } } },
            [this](TProp47TqForm& f) {
                const sim::ReaderConfig memory = configMemory.Memory(Tq);
                EXPECT_EQ(memory.inputs[0], (3 << 5) | (4 << 2) | 3);
                EXPECT_EQ(memory.inputs[1], 0x80 | 0x06);
                EXPECT_EQ(Bytes(memory.inputs.begin() + 58, memory.inputs.begin() + 64), Bytes({ 'L', 'o', 'b', 'b', 'y', 0 }));
                EXPECT_EQ(f.InputPanels[1]->text(), LoadLangString(1244));
                EXPECT_TRUE(f.DailyRAPBOffButton->isChecked());
                // With DailyRAPB off, the hour edit reads 00 rather than the 6 shown before.
                EXPECT_EQ(f.DialyRAPBHourEdit->text(), "00");
                EXPECT_EQ(f.LimUseEndEdit->text(), "4009");
                EXPECT_EQ(explorer.calls.last(), QString("SetReaderInOutGroup %1 224 Gate 7 24").arg(line.handle));
                EXPECT_TRUE(f.PrimaryInButton->isChecked());
                EXPECT_FALSE(f.InputsChanged || f.PrimaryTypeChanged);
                EXPECT_TRUE(f.SettingsChanged);
            } },
        { "Door Controls", &TProp47TqForm::DoorSheet,
            [](TProp47TqForm& f) {
                EXPECT_EQ(f.lblDoorState->text(), LoadLangString(1712) + " " + LoadLangString(1207));
                EXPECT_FALSE(f.chkBxDoorZonDis->isChecked());
            },
            [](TProp47TqForm& f) {
                f.btnEditDZD->click();
                // During an edit the button carries text 1651; after the Send it shows 4419.
                EXPECT_EQ(f.btnEditDZD->text(), LoadLangString(1651));
                f.chkBxDoorZonDis->click();
                f.btnSendDZD->click();
            },
            { MT::SetDoorMode, MT::RequestReaderStatus }, { { MT::SetDoorMode, { 0, 0x30 } } },
            [this](TProp47TqForm& f) {
                EXPECT_TRUE(doors.Get(Tq).scheduleDisabled);
                EXPECT_TRUE(f.chkBxDoorZonDis->isChecked());
                // The checkbox keeps the ticked state but is disabled again after the Send.
                EXPECT_FALSE(f.chkBxDoorZonDis->isEnabled());
                EXPECT_EQ(f.btnEditDZD->text(), LoadLangString(4419));
            } },
    };
    // Each page starts from a fresh dialog, and the end of the loop restores the panel memory, so
    // one page's Send does not change what the next page's Refresh shows.
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        TProp47TqForm& form = Open();
        form.PageControl1->setCurrentWidget(form.*page.sheet);
        Answered(form);
        page.shows(form);
        EXPECT_FALSE(form.BusyCursorShown());
        // Messages are compared from this mark on, so the requests made while opening and turning
        // to the page are left out.
        const std::size_t mark = Mark();
        page.edit(form);
        Answered(form);
        EXPECT_EQ(TypesSince(mark), page.sent);
        for (const auto& [type, data] : page.data) {
            const std::vector<Bytes> got = DataSince(mark, type);
            ASSERT_EQ(got.size(), 1u) << type;
            // Only the leading bytes listed in the row are compared; anything after them in the
            // message is not checked.
            EXPECT_EQ(Bytes(got[0].begin(), got[0].begin() + data.size()), data) << type;
        }
        page.after(form);
        // Every request the edit made has been answered: no report is still awaited.
        EXPECT_FALSE(form.StatusPending || form.ConfigPending || form.ReaderIdPending || form.InputConfigPending
            || form.GroupPending);
        // No message box was shown during the page; if one was, its texts are printed with the
        // failure.
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("\n").toStdString();
        dialog.reset();
        // Re-adds the Dorvelle node with its start memory and groups for the next page.
        panels.AddReader(Tq, { "Gate", "TQ00000007", 223, 0x19 }, StartMemory());
        panels.SetGroups(Tq, false, true);
    }
}

} // namespace
} // namespace tqtest
