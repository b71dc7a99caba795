// The frame of the panel properties dialog: the opening requests one after another, the re-requests of
// withheld replies, reports only from its own reader, the operator lock, Close ending the waits, the
// node change, the sub-dialogs it opens for its reader and the opener the explorer reaches it by.
#include "config/PanelPropsFixture.h"
#include "config/PanelPropsRegistration.h"

#include "cards/PropHolidays.h"

#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/FirmwareVersions.h"
#include "support/ChosenLanguage.h"
#include "texts/LangStrings.h"
#include "widgets/SiteImages.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

using namespace panelpropstest;

namespace {

TEST(FirmwareVersionsTest, CompareAsNumbersWithEmptyLowest)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        { "10.00", "3.14", 1 }, // a text compare puts it below
        { "3.11", "3.11", 0 },
        { "3.10", "3.11", -1 },
        { "3.1", "3.10", 0 },
        { "", "0.01", -1 },
        { "", "", 0 },
        { "2.00", "", 1 },
        { "junk", "1.00", -1 },
    };
    for (const Case& c : cases) {
        const int result = CompareFirmwareVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(FirmwareText(1000), "10.00");
    EXPECT_EQ(FirmwareText(311), "3.11");
}

class PanelPropsFrameTest : public PanelPropsLine { };

TEST_F(PanelPropsFrameTest, OpensWithItsRequestsInOrderEachAfterTheReply)
{
    struct Case {
        std::uint8_t node;
        int model;
        std::vector<int> requests;
        QString firmware, controller, name;
    } cases[] = {
        // The QV-LPX is no gateway panel: no panel ID request.
        { Lpx, 3, { 7, 56, 53 }, "2.30", "", "Front Door" },
        { Lpxe, 4, { 65, 7, 56, 53 }, "3.14", "3.11", "Loading Bay" },
    };
    for (const Case& c : cases) {
        line.bus.Clear();
        TfrmPropQVACB& form = Make(c.node, c.model);
        EXPECT_EQ(TypesSent(c.node), c.requests) << int(c.node);
        // Each request went out after the reply to the one before: never two without a reply between.
        EXPECT_EQ(settings.Received(c.node, 7), 1);
        EXPECT_EQ(form.FirmwareVersion, c.firmware);
        EXPECT_EQ(form.ControllerFirmware, c.controller);
        EXPECT_EQ(form.IDEdit->text(), c.name);
        EXPECT_EQ(form.ReaderName, c.name);
        EXPECT_EQ(form.PageControl1->currentWidget(), form.SettingsSheet);
        EXPECT_FALSE(std::any_of(form.Waiting.begin(), form.Waiting.end(), [](bool w) { return w; }));
    }
    const std::vector<Bytes> panelId = line.Sent(MessageType::RequestCtrlId, Lpxe);
    ASSERT_EQ(panelId.size(), 1u);
    EXPECT_EQ(panelId[0][2], 0xE0);
}

TEST_F(PanelPropsFrameTest, EventTypeListFollowsTheModel)
{
    struct Case {
        int model;
        int items;
        QString last;
    } cases[] = { { 3, 15 + 26 + 16, "Type 74: " }, { 4, 15 + 26 + 29, "Type 87: " }, { 6, 15 + 57, "Type 87: " } };
    for (const Case& c : cases) {
        TfrmPropQVACB& form = Make(Lpx, c.model, false);
        form.FormShow();
        ASSERT_EQ(form.chkLstBxTransLogTypes->count(), c.items) << c.model;
        EXPECT_TRUE(form.chkLstBxTransLogTypes->item(c.items - 1)->text().startsWith(c.last));
        EXPECT_EQ(form.chkLstBxTransLogTypes->item(0)->text(), "Type 0: " + LoadLangString(1000));
    }
}

TEST_F(PanelPropsFrameTest, WithheldRepliesAreAskedAgainEvery2100MsThenDropped)
{
    recordSent = true;
    settings.Withhold(Lpx, MessageType::RequestConfiguration, sim::ReaderSettings::Never);
    main.ShowNetMessages = true;
    Make(Lpx, 3);
    std::vector<std::int64_t> asked;
    for (const SentFrame& frame : sent)
        if (frame.message.type == MessageType::RequestConfiguration)
            asked.push_back(frame.at);
    // The request and five re-sends, a full interval apart; then the flag is dropped with a line in the
    // messages pane, and the opening goes on with the next request.
    ASSERT_EQ(asked.size(), 1u + TfrmPropQVACB::MaxResends);
    for (std::size_t i = 1; i < asked.size(); ++i)
        EXPECT_NEAR(asked[i] - asked[i - 1], TfrmPropQVACB::RespondInterval, 100) << i; // the line's back-off
    EXPECT_EQ(TypesSent(Lpx), (std::vector<int> { 7, 7, 7, 7, 7, 7, 56, 53 }));
    EXPECT_TRUE(main.RawDataMemo->toPlainText().contains(LoadLangString(2961) + " 'Front': " + LoadLangString(2962) + " 7"));
    EXPECT_TRUE(dialog->FirmwareVersion.isEmpty());
}

TEST_F(PanelPropsFrameTest, ReRequestsGoInFlagOrderOnePerTick)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    line.bus.Clear();
    settings.Withhold(Lpx, MessageType::RequestConfiguration, 2);
    settings.Withhold(Lpx, MessageType::RequestReaderId, 1);
    form.Waiting[int(PendingReply::Config)] = true;
    form.Waiting[int(PendingReply::ReaderId)] = true;
    // The reader ID comes before the configuration in the order; each tick sends one request.
    for (int tick = 0; tick < 3; ++tick) {
        form.tmrRespond->Fire();
        Run(300);
    }
    EXPECT_EQ(TypesSent(Lpx), (std::vector<int> { 53, 53, 7 }));
    EXPECT_FALSE(form.Waiting[int(PendingReply::ReaderId)]);
    EXPECT_TRUE(form.Waiting[int(PendingReply::Config)]);

    // Model 9 has no output configuration: its pending flag holds back every later one, unsent.
    form.ModelCode = 9;
    Run(300);
    line.bus.Clear();
    form.Waiting.fill(false);
    form.Waiting[int(PendingReply::OutputConfig)] = true;
    form.Waiting[int(PendingReply::Wiegand)] = true;
    for (int tick = 0; tick < 8; ++tick)
        form.tmrRespond->Fire();
    Run(100);
    EXPECT_TRUE(TypesSent(Lpx).empty());
    EXPECT_TRUE(form.Waiting[int(PendingReply::OutputConfig)]);
}

class PanelPropsTwoLines : public PanelPropsLine {
protected:
    PanelPropsTwoLines() { lineSlots.push_back(&south); }
    CardLine south { "South" };
};

TEST_F(PanelPropsTwoLines, ReportsFromAnotherNodeOrLinkChangeNothing)
{
    TfrmPropQVACB& form = Make(Lpxe, 4);
    const QString before = form.ControllerFirmware;
    Bytes name(26, 0);
    name[0] = comm::PcNode, name[2] = 4, name[3] = MessageType::ReaderIdReport;
    const std::string text = "Intruder";
    std::copy(text.begin(), text.end(), name.begin() + 4);
    Bytes panelId(42, 0);
    panelId[0] = comm::PcNode, panelId[2] = 0xE0, panelId[3] = MessageType::PanelIdReport;
    panelId[34] = 0x03, panelId[35] = 0xE8; // 10.00
    Bytes card(12 + 5, 0);
    card[0] = comm::PcNode, card[2] = 1, card[3] = MessageType::CardStatusReport, card[6] = 10, card[9] = 1;

    for (Bytes report : { name, panelId, card }) {
        report[1] = Lpx; // another node of the same line
        Inject(report, line);
        report[1] = Lpxe; // the dialog's node on another link
        Inject(report, south);
    }
    EXPECT_EQ(form.IDEdit->text(), "Loading Bay");
    EXPECT_EQ(form.ReaderName, "Loading Bay");
    EXPECT_EQ(form.ControllerFirmware, before);
    EXPECT_TRUE(line.Sent(MessageType::Ack).empty());

    // The same report from the dialog's own reader is taken.
    name[1] = Lpxe;
    Inject(name, line);
    EXPECT_EQ(form.ReaderName, "Intruder");
}

TEST_F(PanelPropsFrameTest, RestrictedOperatorFindsControlsOffAndHandlersRefusing)
{
    struct Case {
        int priv;
        bool settings, doors;
    } cases[] = { { PrivFull, true, true }, { 1, false, true }, { 2, false, false } };
    for (const Case& c : cases) {
        main.ExpPriv = c.priv;
        TfrmPropQVACB& form = Make(Lpx, 3);
        for (QWidget* control : std::initializer_list<QWidget*> {
                 form.SendProgCardsBtn, form.ProgLimUseBtn, form.btnEditDZD, form.BitBtn1, form.BackupSettingsBtn,
                 form.RestoreSettingsBtn })
            EXPECT_EQ(control->isEnabled(), c.settings) << c.priv << " " << control->objectName().toStdString();
        for (QWidget* control : std::initializer_list<QWidget*> {
                 form.OpenDoorBtn, form.UnlockDoorBtn, form.LockDoorBtn, form.NormalDoorBtn })
            EXPECT_EQ(control->isEnabled(), c.doors) << c.priv << " " << control->objectName().toStdString();
        EXPECT_TRUE(form.RefreshDoorBtn->isEnabled());
        EXPECT_TRUE(form.DisplayCardBtn->isEnabled());
        EXPECT_TRUE(form.RefreshBtn->isEnabled());
    }
    // Reached without the buttons, the handlers refuse too.
    line.bus.Clear();
    boxes.Clear();
    dialog->ProgLimUseStartEdit->setText("1");
    dialog->ProgLimUseEndEdit->setText("2");
    dialog->SendProgCardsBtnClick();
    dialog->ProgLimUseBtnClick();
    dialog->OpenDoorBtnClick();
    dialog->btnSendDZDClick();
    const int explorerCalls = explorer.calls.size();
    dialog->BackupSettingsBtnClick();
    dialog->RestoreSettingsBtnClick();
    EXPECT_EQ(explorer.calls.size(), explorerCalls);
    Run(100);
    EXPECT_TRUE(TypesSent(Lpx).empty());
    EXPECT_EQ(boxes.Texts(), QStringList(4, LoadLangString(2965)));
}

TEST_F(PanelPropsFrameTest, CloseEndsTheOpeningWait)
{
    settings.Withhold(Lpx, MessageType::RequestConfiguration, sim::ReaderSettings::Never);
    TfrmPropQVACB& form = Make(Lpx, 3, false);
    QTimer::singleShot(0, &form, [&form] { form.CloseButton->click(); });
    form.FormShow();
    Run(3 * TfrmPropQVACB::RespondInterval);
    // Nothing after the first request: the wait ended and no re-send followed.
    EXPECT_EQ(TypesSent(Lpx), std::vector<int> { 7 });
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(DialogReplies.IsOpen(ReplyDialog::PanelLpx));
}

TEST_F(PanelPropsFrameTest, NodeChangeMovesTheDialogToTheNewAddress)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    form.NodeIDEdit->setText("7");
    form.NodeIDEdit->setModified(true);
    form.SendNodeIdChange();
    EXPECT_EQ(explorer.calls.last(), QString("ChangeReaderNodeId %1 7 LPX0000005").arg(line.handle));
    EXPECT_EQ(form.NodeAddress, 7);
    EXPECT_FALSE(form.NodeIDEdit->isModified());

    // A failed change, or an address outside 1-223, keeps the address.
    explorer.changeSucceeds = false;
    form.NodeIDEdit->setText("8");
    form.NodeIDEdit->setModified(true);
    form.SendNodeIdChange();
    EXPECT_EQ(form.NodeAddress, 7);
    const int calls = explorer.calls.size();
    form.NodeIDEdit->setText("224");
    form.NodeIDEdit->setModified(true);
    form.SendNodeIdChange();
    EXPECT_EQ(explorer.calls.size(), calls);
    EXPECT_EQ(form.NodeAddress, 7);
}

TEST_F(PanelPropsFrameTest, SubDialogsOpenForThisReader)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    form.FirmwareVersion = "1.90";

    form.btnTimeZones->click();
    form.btnDoorSchedule->click();
    ASSERT_EQ(sitePane.editors.size(), 2u);
    const TimeZoneEditorRequest& zones = sitePane.editors[0];
    EXPECT_TRUE(zones.ReaderMode);
    EXPECT_FALSE(zones.DoorSchedule);
    EXPECT_EQ(zones.Port, line.handle);
    EXPECT_EQ(zones.Node, Lpx);
    EXPECT_EQ(zones.ReaderModel, 3);
    EXPECT_FALSE(zones.DelayGroupShown);
    EXPECT_EQ(zones.Caption, LoadLangString(427) + "'Front Door'");
    const TimeZoneEditorRequest& schedule = sitePane.editors[1];
    EXPECT_TRUE(schedule.DoorSchedule && schedule.ReaderMode);
    EXPECT_EQ(schedule.Caption, LoadLangString(4194) + " 'Front Door'");

    // While a time-zone form is open, neither opens another.
    main.TimeZoneFormOpen = true;
    form.btnTimeZones->click();
    form.btnDoorSchedule->click();
    EXPECT_EQ(sitePane.editors.size(), 2u);
    main.TimeZoneFormOpen = false;

    // The holidays of this reader; its Send brings the backup offer.
    int holidaysShown = 0;
    viewShown = [&](QDialog& view) {
        ++holidaysShown;
        EXPECT_EQ(view.windowTitle(), LoadLangString(440) + ": 'Front Door'");
        EXPECT_TRUE(view.findChild<QPushButton*>("btnSend")->isEnabled());
        static_cast<TfrmPropHolidays&>(view).Sent = true;
        return 0;
    };
    EXPECT_FALSE(form.SettingsChanged);
    form.btnPropHol->click();
    EXPECT_EQ(holidaysShown, 1);
    EXPECT_TRUE(form.SettingsChanged);
    form.SettingsChanged = false;

    // The icon chooser starts on the reader's icon; a new one goes to the explorer.
    neighbours.config.chosenIcon = 5;
    form.BitBtn1->click();
    EXPECT_EQ(neighbours.config.calls.last(), "ChooseIcon:" + LoadLangString(278) + "Front Door");
    EXPECT_EQ(explorer.calls.last(), "SetReaderIcon 30 Front Door 24 Main 5");
    EXPECT_EQ(form.IconIndex, 30);
    EXPECT_EQ(form.Image1->pixmap().toImage(), SiteImage(30, 32).toImage());

    // A zone send in the editor counts as a change of the reader's settings.
    sitePane.sendInEditor = true;
    form.btnTimeZones->click();
    EXPECT_TRUE(form.SettingsChanged);

    // Backup and Restore run the explorer's single-reader jobs for this reader.
    form.BackupSettingsBtn->click();
    EXPECT_EQ(explorer.calls.last(), "BackupSingleReader Front Door 5");
    form.RestoreSettingsBtn->click();
    EXPECT_EQ(explorer.calls.last(), "RestoreSingleReader Front Door 5");
}

// The Settings tab as it opens: the reader's icon drawn, the panel's clock captioned with today's date
// until the panel answers, and no button over the icon box.
TEST_F(PanelPropsFrameTest, SettingsTabShowsTheIconTheClockAndItsButtonsApart)
{
    settings.Withhold(Lpx, MessageType::RequestTimeDate, sim::ReaderSettings::Never);
    dialog = std::make_unique<TfrmPropQVACB>(Links());
    TfrmPropQVACB& form = *dialog;
    form.ModelCode = 3;
    form.Port = line.handle;
    form.NodeAddress = Lpx;
    form.ReaderName = "Front";
    form.LocationName = "Main";
    form.IconIndex = 24;
    form.resize(form.sizeHint());
    form.show();
    QTimer::singleShot(0, &form, [&] { form.close(); }); // ends the opening wait for the clock
    form.FormShow();
    EXPECT_EQ(form.Image1->pixmap().toImage(), SiteImage(24, 32).toImage());
    EXPECT_EQ(form.pnlDate->text(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    for (const char* name : { "lblPanelTime", "lblPanelDate" }) {
        auto* label = form.findChild<QLabel*>(name);
        ASSERT_TRUE(label) << name;
        EXPECT_TRUE(label->text() == LoadLangString(1752) + ": " || label->text() == LoadLangString(552) + ": ");
        EXPECT_EQ(label->parentWidget(), form.pnlDate->parentWidget());
    }
    form.show();
    form.PageControl1->setCurrentWidget(form.SettingsSheet);
    QApplication::processEvents();
    for (QWidget* button : std::initializer_list<QWidget*> { form.SettingsEditBtn, form.SettingsSendBtn, form.RefreshBtn,
             form.btnTCP }) {
        if (!button->isVisibleTo(&form))
            continue;
        EXPECT_FALSE(button->geometry().intersects(form.GroupBox1->geometry())) << button->objectName().toStdString();
        EXPECT_FALSE(button->geometry().intersects(form.gboxSettingsPanel->geometry()))
            << button->objectName().toStdString();
    }
    EXPECT_TRUE(form.BitBtn1->isVisibleTo(&form));
}

TEST_F(PanelPropsFrameTest, OpenerAnswersTheLpxRequestAndLeavesTheOther)
{
    DialogOpeners openers;
    RegisterPanelPropertiesDialogs(openers);
    PanelPropertiesOpening other;
    other.Request.Dialog = PanelPropertiesDialog::Dorvelle46Tq;
    EXPECT_FALSE(openers.Open(other));

    PanelPropertiesOpening opening;
    opening.Request.ReaderName = "Front";
    opening.Request.Location = "Main";
    opening.Request.Model = 3;
    opening.Request.Port = line.handle;
    opening.Request.Node = Lpx;
    opening.Request.Caption = "QV-LPX : Front";
    PanelPropsLinks links = Links();
    QString shownName;
    links.Exec = [&](TfrmPropQVACB& form) {
        EXPECT_EQ(form.windowTitle(), "QV-LPX : Front");
        shownName = form.IDEdit->text();
        form.show();
        form.FormShow();
        sitePane.sendInEditor = true;
        form.btnTimeZones->click();
        form.close();
        return 0;
    };
    EXPECT_TRUE(OpenLpxPanelProperties(opening, links));
    EXPECT_EQ(shownName, "Front"); // the reader's name, not the location
    EXPECT_EQ(opening.Outcome.ReaderName, "Front Door");
    EXPECT_TRUE(opening.Outcome.SettingsChanged);
    EXPECT_FALSE(DialogReplies.IsOpen(ReplyDialog::PanelLpx));
}

// The tab bar holds every tab whole and without scroll arrows, and the icon's Change button reads in the
// chosen language, in each language.
TEST_F(PanelPropsFrameTest, EveryTabAndTheChangeButtonShowWholeInEachLanguage)
{
    for (const CheckedLanguage& language : CheckedLanguages) {
        SCOPED_TRACE(language.name);
        ChosenLanguage chosen(language.number);
        TfrmPropQVACB form(Links());
        form.show();
        QApplication::processEvents();
        QTabBar* tabs = form.PageControl1->tabBar();
        EXPECT_LE(tabs->sizeHint().width(), tabs->width());
        for (int i = 0; i < tabs->count(); ++i) {
            SCOPED_TRACE(tabs->tabText(i).toStdString());
            const QRect tab = tabs->tabRect(i);
            EXPECT_TRUE(tabs->rect().contains(tab));
            EXPECT_LE(TextWidth(tabs->font(), tabs->tabText(i)), tab.width());
        }
        EXPECT_EQ(form.BitBtn1->text(), LoadLangString(1809));
        EXPECT_LE(TextWidth(form.BitBtn1->font(), form.BitBtn1->text()), form.BitBtn1->contentsRect().width());
    }
}

// The caption, the model's prefix and the reader's name, follows the name the reader reports and a rename.
TEST_F(PanelPropsFrameTest, TheCaptionFollowsTheReadersNewName)
{
    TfrmPropQVACB& form = Make(Lpx, 3, false);
    form.setWindowTitle("QV-LPX : Front");
    form.FormShow();
    EXPECT_EQ(form.ReaderName, "Front Door");
    EXPECT_EQ(form.windowTitle(), "QV-LPX : Front Door");
    form.IDEdit->setText("Side Gate");
    ASSERT_TRUE(form.SendReaderIdChange());
    EXPECT_EQ(form.windowTitle(), "QV-LPX : Side Gate");
    EXPECT_EQ(explorer.calls.filter("RenameReader"), QStringList { QString("RenameReader %1 Front Door Side Gate 5 Main 24").arg(line.handle) });
}

} // namespace
