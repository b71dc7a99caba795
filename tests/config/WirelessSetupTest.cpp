// The wireless reader set-up: panel discovery and the panel reader scan, the hub's reader list, the
// provisioning commands and their outcome in the site, the refusals, the hub's failures, the wireless
// function's acknowledgement wait and the site key.
#include "WirelessSetupFixture.h"

#include <QFile>
#include <sys/stat.h>
#include <QToolBar>
#include <QToolButton>
#include <QMenu>
#include <QLineEdit>

namespace wirelesstest {

namespace {

// Formats an id the way StoredKeyHex formats the stored key, so the two can be compared as text.
std::string Hex(std::int64_t id)
{
    // The quint32 cast makes a negative id print as its 32-bit pattern. For example, -2 gives
    // "FFFFFFFE", and 0x1A pads to "0000001A".
    return QString("%1").arg(quint32(id), 8, 16, QChar('0')).toUpper().toStdString();
}

} // namespace

// Each panel request is answered twice here, yet the tree must still list each panel once and
// PanelCount must stay 2.
TEST_F(WirelessSetup, FindsThePanelsAndScansTheirReaders)
{
    wireless.AnswerTwice(true);
    Open();
    // Each line reads text, kind/state image/data. Children are indented two spaces per level
    // beneath the "Line" group root.
    EXPECT_EQ(Tree(),
        QStringList({ "Line 12/4/0", "  1000001 58/10/2", "    H000001 57/1/128", "      R000001 24/-1/14",
            "    W000001 24/-1/13", "  1000002 58/-1/1", "    W000002 24/-1/6" }));
    EXPECT_EQ(dialog->PanelCount, 2);
    std::vector<std::string> sent;
    // Only messages in the wireless type range are kept. The code is appended only when the
    // decoded message carries one.
    for (const sim::DecodedMessage& m : WirelessSent())
        sent.push_back(std::to_string(m.type) + " " + std::to_string(m.node) + " " + m.Text("serial")
            + (m.Has("code") ? " " + std::to_string(m.Number("code")) : ""));
    // Two broadcasts with an all-zero serial, then one type-193 request per discovered panel, in
    // panel order, each with code 64.
    EXPECT_EQ(sent,
        (std::vector<std::string> { "195 0 0000000", "195 0 0000000", "193 0 1000001 64", "193 0 1000002 64" }));
    EXPECT_EQ(dialog->lblConnected->text(), " Connected Location: Main");

    // Hover texts of the tree's nodes.
    dialog->ShowPanelHover(TreeNode("1000001"));
    // The hover text goes to the status bar, so Status() reads what each hover produced.
    EXPECT_EQ(Status(), "Zelt.16: Wireless ON/Enabled, total readers: 2");
    dialog->ShowPanelHover(TreeNode("H000001"));
    EXPECT_EQ(Status(), "QV-NEX: Provisioned");
    dialog->ShowPanelHover(TreeNode("W000002"));
    EXPECT_EQ(Status(), "Wired reader: Tovel8");

    // While it is open the line is not idle for periodic work.
    EXPECT_FALSE(form->IsCommIdle());
    dialog->CancelBtn->click();
    EXPECT_TRUE(form->IsCommIdle());
}

TEST_F(WirelessSetup, AReaderGroupOrASilentLineListsNoPanel)
{
    // A nonzero group node, opened without waiting for a refresh. A WaitUntil that never succeeds
    // simply pumps the full ten seconds.
    Open(226, false);
    vcl::WaitUntil([] { return false; }, 10000);
    EXPECT_EQ(Tree(), QStringList {});
    EXPECT_TRUE(WirelessSent().empty());

    // The first dialog is destroyed before the second Open replaces it.
    dialog.reset();
    // With no panel answering the config request, only the group root is listed. The refresh still
    // completes after the two broadcasts.
    wireless.Silence(MessageType::RequestPanelConfig);
    Open();
    EXPECT_EQ(Tree(), QStringList { "Line 12/4/0" });
    EXPECT_EQ(WirelessSent().size(), 2u);
    EXPECT_EQ(Status(), "Refresh complete");
}

TEST_F(WirelessSetup, APanelSilentInTheScanIsGivenUpAfterTenSeconds)
{
    // Both panels are discovered, but neither sends its reader list. The scan gives up on each,
    // names both in the status, and leaves four messages sent.
    wireless.Silence(MessageType::RequestWirelessReaders);
    Open();
    EXPECT_EQ(Status(), "Refresh complete; no reader list from the Zelt.16 1000001, 1000002");
    EXPECT_EQ(WirelessSent().size(), 4u);
}

TEST_F(WirelessSetup, RefreshingDuringTheScanStartsOver)
{
    wireless.Silence(MessageType::RequestWirelessReaders);
    Open(0, false);
    // Waits until the scan has reached the reader-list stage, so that the refresh below interrupts
    // a scan in progress.
    ASSERT_TRUE(RunUntil([&] { return dialog->PanelReadersWanted; }, 20000));
    wireless.Unsilence(MessageType::RequestWirelessReaders);
    // The refresh is clicked through the toolbar button rather than the action, so the toolbar
    // wiring is exercised too.
    static_cast<QToolButton*>(dialog->tbPanels->widgetForAction(dialog->ActionRefreshPanels))->click();
    ASSERT_TRUE(RunUntil([&] { return Status().startsWith("Refresh complete"); }, 30000));
    EXPECT_EQ(Status(), "Refresh complete");
    // Seven lines is the full tree of the first test, which shows the restarted scan finished
    // normally.
    EXPECT_EQ(Tree().size(), 7);
}

TEST_F(WirelessSetup, TheHubListsItsReadersFromEveryWayIn)
{
    Open();
    SelectNode("H000001");
    ASSERT_TRUE(dialog->ActionShowCurrentReaders->isEnabled());
    // Each entry is a label for SCOPED_TRACE plus a way of asking the selected hub for its reader
    // list.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        { "tool bar", [&] { static_cast<QToolButton*>(dialog->tbPanels->widgetForAction(dialog->ActionShowCurrentReaders))->click(); } },
        { "pop-up", [&] { ASSERT_TRUE(dialog->pmPanels->actions().contains(dialog->ActionShowCurrentReaders)); dialog->ActionShowCurrentReaders->trigger(); } },
        { "double click", [&] { dialog->panelTreeViewDblClick(); } },
        { "refresh", [&] { static_cast<QToolButton*>(dialog->tbPanels->widgetForAction(dialog->ActionRefreshReaderList))->click(); } },
    };
    for (const auto& [way, run] : ways) {
        SCOPED_TRACE(way);
        // Recording the bus count first makes WirelessSent(mark) count only what this way sent.
        const std::size_t mark = Mark();
        run();
        ASSERT_TRUE(RunUntil([&] { return !dialog->ReaderListWanted; }, 5000));
        const auto sent = WirelessSent(mark);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Text("serial"), "1000001");
        // The refresh button sends code 0xA1. The other three ways send 0x81, always to the hub's
        // panel serial.
        EXPECT_EQ(sent[0].Number("code"), std::string(way) == "refresh" ? 0xA1 : 0x81);
        // Each row is serial, state, strength, strength label, then state image/data, which is the
        // strength again.
        EXPECT_EQ(List(),
            QStringList({ "R000001 Active 200 Strong 1/200", "R000002 Ready 185 Good 3/185",
                "R000003 Not Ready 170 Weak 0/170" }));
        EXPECT_EQ(dialog->lblReaderList->text(), " Reader List: 3 Items");
        EXPECT_EQ(Status(), "Refresh complete");
    }

    // R000002 is the ready, un-provisioned reader, so adding it is allowed and removing it is not.
    SelectRow("R000002");
    EXPECT_TRUE(dialog->ActionAddSelectedReader->isEnabled());
    EXPECT_FALSE(dialog->ActionRemoveSelectedReader->isEnabled());
    EXPECT_TRUE(dialog->ActionAddAllReaders->isEnabled() && dialog->ActionRemoveAllReaders->isEnabled());
    dialog->ShowReaderHover(dialog->readerListView->currentItem());
    EXPECT_EQ(Status(), "Wireless reader: un-provisioned, signal strength: 185 Good");
    EXPECT_EQ(dialog->readerListView->toolTip(), "Provisioned: NO - Signal Strength: 185 Good");
}

TEST_F(WirelessSetup, ProvisioningAReaderPutsTheSiteKeyOnTheLineAndAsksForADiscoveryAtClose)
{
    Open();
    ShowHubReaders();
    SelectRow("R000002");
    // Queues Yes for the confirmation box. The second box shown is the outcome, which is why the
    // wait below is for two boxes.
    boxes.Answer(vcl::mrYes);
    const std::size_t mark = Mark();
    static_cast<QToolButton*>(dialog->tbReaders->widgetForAction(dialog->ActionAddSelectedReader))->click();
    EXPECT_EQ(Status(), "Add selected reader command was sent to the QV-NEX");
    ASSERT_TRUE(RunUntil([&] { return boxes.Shown().size() == 2; }, 8000));
    EXPECT_EQ(boxes.Texts().last(), "SUCCESS: Reader provisioned.");

    const auto sent = WirelessSent(mark);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, MessageType::ModifyWirelessReaders);
    EXPECT_EQ(sent[0].node, 0);
    EXPECT_EQ(sent[0].Text("serial"), "1000001");
    EXPECT_EQ(sent[0].Number("code"), 1);
    // The command's id is the site key held in the key file, compared as eight upper-case hex
    // digits.
    EXPECT_EQ(Hex(sent[0].Number("id")), StoredKeyHex().toStdString());
    EXPECT_EQ(sent[0].Text("secondSerial"), "R000002");
    EXPECT_EQ(wireless.LastSiteKey(), StoredKeyHex().toStdString());
    // Index 2 is R000002 in the panel's reader order W000001, R000001, R000002, R000003, as set up
    // by the fixture.
    EXPECT_EQ(wireless.PanelState("1000001").readers[2].state, Provisioning::Here);
    EXPECT_EQ(List()[1], "R000002 Active 185 Good 1/185");
    EXPECT_TRUE(Tree().contains("      R000002 24/-1/14"));
    // The panel's count rises to 3, up from the "total readers: 2" of its hover text in the first
    // test.
    EXPECT_EQ(dialog->Panels[0].ReaderCount, 3);

    // Close asks whether to search or find the new readers; Yes searches.
    boxes.Answer(vcl::mrYes);
    dialog->CancelBtn->click();
    EXPECT_TRUE(boxes.Texts().last().startsWith("Adding new wireless readers to TALVEX.\n\r"));
    EXPECT_TRUE(explorer->ReaderJobRunning(ReaderJob::Search));
}

TEST_F(WirelessSetup, UnprovisioningRemovesTheReaderFromTheSiteAndAsksNothingAtClose)
{
    Open();
    ShowHubReaders();
    // The fixture's READERS row makes R000001 a site reader, both in the explorer and as node
    // "Wireless 1".
    ASSERT_TRUE(explorer->FindReaderBySerial("R000001"));
    ASSERT_NE(Node("Wireless 1", 24), nullptr);
    SelectRow("R000001");
    boxes.Answer(vcl::mrYes);
    dialog->pmReaders->actions().at(2)->trigger(); // Remove selected reader
    ASSERT_TRUE(RunUntil([&] { return boxes.Shown().size() == 2; }, 8000));
    EXPECT_EQ(boxes.Texts().last(), "SUCCESS: Reader un-provisioned.");
    // After the un-provision succeeds, the last wireless message is a fresh reader-list request.
    EXPECT_EQ(WirelessSent().back().type, MessageType::RequestWirelessReaders);
    EXPECT_FALSE(explorer->FindReaderBySerial("R000001"));
    EXPECT_EQ(Node("Wireless 1", 24), nullptr);
    EXPECT_FALSE(Tree().contains("      R000001 24/-1/14"));
    // The panel's count drops to 1 once R000001 is gone.
    EXPECT_EQ(dialog->Panels[0].ReaderCount, 1);

    // No box may appear at close, since only removals happened.
    const std::size_t shown = boxes.Shown().size();
    dialog->CancelBtn->click();
    EXPECT_EQ(boxes.Shown().size(), shown);
    EXPECT_FALSE(explorer->ReaderJobRunning(ReaderJob::Search) || explorer->ReaderJobRunning(ReaderJob::Find));
}

TEST_F(WirelessSetup, ReplacingAPanelNamesTheSelectedPanelAndThePreviousOne)
{
    // A third panel whose only reader is provisioned elsewhere, so it qualifies for replacement.
    wireless.AddPanel({ "1000003", true, "H000003", true, { { "R000009", 14, 199, Provisioning::Elsewhere } }, "", 3 });
    Open();
    SelectNode("1000003");
    ASSERT_TRUE(dialog->ActionReplacePanel->isEnabled());
    // Stands in for the modal previous-serial dialog: it fills in a seven-digit serial and
    // accepts.
    previousSerialAnswer = [](QDialog& shown) {
        static_cast<TenterPanelSnDlg&>(shown).edtPreviousSN->setText("7654321");
        return int(QDialog::Accepted);
    };
    boxes.Answer(vcl::mrYes);
    const std::size_t mark = Mark();
    dialog->ActionReplacePanel->trigger();
    ASSERT_TRUE(RunUntil([&] { return dialog->ReadersAdded; }, 5000));
    const auto sent = WirelessSent(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].Text("serial"), "1000003");
    // Replacement is code 5, with the previous panel's serial as the second serial. The simulator
    // then records that serial and takes over R000009.
    EXPECT_EQ(sent[0].Number("code"), 5);
    EXPECT_EQ(sent[0].Text("secondSerial"), "7654321");
    EXPECT_EQ(wireless.PanelState("1000003").replacedPanel, "7654321");
    EXPECT_EQ(wireless.PanelState("1000003").readers[0].state, Provisioning::Here);
    EXPECT_EQ(Status(), "Replace panel command complete");
}

TEST_F(WirelessSetup, AReaderThatStaysReadyOrAFailedCommandIsReported)
{
    // The simulator leaves R000002 ready after the provision command, so the outcome box reports
    // failure.
    wireless.KeepReady("R000002");
    Open();
    ShowHubReaders();
    SelectRow("R000002");
    boxes.Answer(vcl::mrYes);
    dialog->ActionAddSelectedReader->trigger();
    ASSERT_TRUE(RunUntil([&] { return boxes.Shown().size() == 2; }, 8000));
    EXPECT_EQ(boxes.Texts().last(), "ERROR: Reader not provisioned.  Check signal strength.");

    // The hub refuses: the status text, and no list follows.
    wireless.SetStatus(4);
    boxes.Answer(vcl::mrYes);
    const std::size_t mark = Mark();
    dialog->ActionAddAllReaders->trigger();
    // Pumps five seconds so that any list request would have gone out by now.
    vcl::WaitUntil([] { return false; }, 5000);
    EXPECT_EQ(Status(), "ERROR: Provision all readers command failed");
    const auto sent = WirelessSent(mark);
    ASSERT_EQ(sent.size(), 1u);
    // Add-all is code 2, sent with an all-zero second serial. It is the only message, because
    // status 4 stops the follow-up list.
    EXPECT_EQ(sent[0].Number("code"), 2);
    EXPECT_EQ(sent[0].Text("secondSerial"), "0000000");
}

TEST_F(WirelessSetup, ReportTextsStayInTheirFieldsAndTheTableHoldsAHundredPanels)
{
    Open(0, false);
    // A panel report filled with 'A' beyond its header tests that each text is cut at its field
    // width: 13 characters for the panel node and 9 for its child.
    sim::Bytes report(62, 'A');
    report[0] = comm::PcNode;
    report[1] = 1;
    report[3] = MessageType::PanelConfigReport;
    ASSERT_TRUE(DialogReplies.Deliver(ReplyDialog::WirelessReaders, report.data(), handle));
    EXPECT_EQ(TreeNode(QString(13, 'A'))->child(0)->text(0), QString(9, 'A'));

    // The all-'A' panel already holds one slot. Serials 2000001 to 2000099 fill the table to 100,
    // so 2000100 is refused and never listed.
    for (int panel = 1; panel <= 100; ++panel) {
        const std::string serial = QString("%1").arg(2000000 + panel).toStdString();
        std::copy(serial.begin(), serial.end(), report.begin() + 24);
        // Byte 31 ends the seven-digit serial written at bytes 24 to 30.
        report[31] = 0;
        report[41] = 0;
        DialogReplies.Deliver(ReplyDialog::WirelessReaders, report.data(), handle);
    }
    EXPECT_EQ(dialog->PanelCount, TfrmManageCon::MaxPanels);
    EXPECT_EQ(Status(), "More than 100 panels answered; the others are not listed");
    EXPECT_EQ(TreeNode("2000100"), nullptr);
}

TEST_F(WirelessSetup, RefusedCommandsSendNothing)
{
    struct Case {
        const char* name;
        // Written into Panels[0] before the action runs, so the 16-reader limit checks can be
        // reached.
        int readersOnPanel; // the panel table's count
        const char* row; // the selected list row
        // A pointer to the action member, applied to the live dialog in the loop.
        QAction* TfrmManageCon::*action;
        std::vector<int> answers;
        QString text;
        const char* previousSerial = nullptr;
    };
    const Case cases[] = {
        { "add one to a full panel", 16, "R000002", &TfrmManageCon::ActionAddSelectedReader, {},
            "This Zelt.16 has the maximum number of readers.\n\rYou would need to remove a reader from the panel "
            "before adding another one." },
        { "add all beyond 16", 16, nullptr, &TfrmManageCon::ActionAddAllReaders, { vcl::mrYes },
            "This Zelt.16 has too many readers to add, total will be more than 16.\n\rYou would need to remove a "
            "reader(s) from the panel before adding all." },
        { "add one answered No", 3, "R000002", &TfrmManageCon::ActionAddSelectedReader, { vcl::mrNo },
            "Add the selected reader to the secure wireless network now?" },
        { "remove one answered No", 3, "R000001", &TfrmManageCon::ActionRemoveSelectedReader, { vcl::mrNo },
            "Remove the selected reader from TALVEX. Are you sure?" },
        { "remove all answered No", 3, nullptr, &TfrmManageCon::ActionRemoveAllReaders, { vcl::mrNo },
            "Remove all of the readers from TALVEX.  Are you sure?" },
        { "replace with six digits", 3, nullptr, &TfrmManageCon::ActionReplacePanel, { vcl::mrYes },
            "Incorrect serial number, must be 7 digits.", "765432" },
    };
    Open();
    ShowHubReaders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the recorder makes boxes.Texts().last() this case's message.
        boxes.Clear();
        dialog->Panels[0].ReaderCount = c.readersOnPanel;
        if (c.row)
            SelectRow(c.row);
        if (c.previousSerial) {
            SelectNode("1000001");
            previousSerialAnswer = [&](QDialog& shown) {
                static_cast<TenterPanelSnDlg&>(shown).edtPreviousSN->setText(c.previousSerial);
                return int(QDialog::Accepted);
            };
        }
        for (int answer : c.answers)
            boxes.Answer(answer);
        const std::size_t mark = Mark();
        QAction* action = dialog.get()->*c.action;
        // The action is forced on so the handler's own refusal is reached, even where the dialog
        // would have disabled it.
        action->setEnabled(true);
        action->trigger();
        vcl::WaitUntil([] { return false; }, 500);
        EXPECT_EQ(boxes.Texts().last(), c.text);
        EXPECT_TRUE(WirelessSent(mark).empty());
        // Every refusal leaves no command pending and sends no wireless message.
        EXPECT_EQ(dialog->PendingCommand, 0);
    }
}

TEST_F(WirelessSetup, TheHubsFailuresShowTheirTexts)
{
    struct Case {
        int status;
        // The PendingCommand in force when the report arrives. Only status 4 depends on it,
        // choosing among the five command texts.
        int pending;
        QString text;
    };
    const Case cases[] = {
        { 1, 0, "ERROR: Commanding QV-NEX to search for readers" },
        { 2, 0, "ERROR: Getting reader count from QV-NEX" },
        { 3, 0, "ERROR: Getting reader list from QV-NEX" },
        { 4, 1, "ERROR: Provision reader command failed" },
        { 4, 2, "ERROR: Provision all readers command failed" },
        { 4, 3, "ERROR: Un-provision reader command failed" },
        { 4, 4, "ERROR: Un-provision all readers command failed" },
        { 4, 5, "ERROR: Replace panel command failed" },
        { 5, 6, "ERROR: Loading QV-NEX" },
    };
    Open();
    dialog->SelectedPanelSerial = "1000001";
    // Builds a 40-byte wireless report with the status at byte 6 and panel serial 1000001 at bytes
    // 8 to 14.
    auto report = [](int status) {
        sim::Bytes m(40, 0);
        m[0] = comm::PcNode;
        m[1] = 1;
        m[2] = 1;
        m[3] = MessageType::WirelessReport;
        m[6] = std::uint8_t(status);
        for (int i = 0; i < 7; ++i)
            m[8 + i] = std::uint8_t("1000001"[i]);
        return m;
    };
    // Another link's report reaches nobody.
    dialog->StatusBar->clearMessage();
    // Delivered on a port other than the dialog's, the report is refused and the status bar stays
    // empty.
    EXPECT_FALSE(DialogReplies.Deliver(ReplyDialog::WirelessReaders, report(1).data(), handle + 1));
    EXPECT_EQ(Status(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        dialog->StatusBar->clearMessage();
        dialog->PendingCommand = c.pending;
        SendFromReader(report(c.status));
        ASSERT_TRUE(RunUntil([&] { return !Status().isEmpty(); }, 1000));
        EXPECT_EQ(Status(), c.text);
        // Pumps three seconds to confirm that no reader-list request follows a failure.
        vcl::WaitUntil([] { return false; }, 3000);
        EXPECT_FALSE(dialog->ReaderListWanted); // no follow-up list
    }
}

TEST_F(WirelessSetup, TurningWirelessOnWaitsForTheAcknowledgementThenRefreshes)
{
    Open();
    SelectNode("1000002");
    ASSERT_TRUE(dialog->actTurnOnWireless->isEnabled());
    const std::size_t mark = Mark();
    dialog->actTurnOnWireless->trigger();
    // Checked straight after trigger with no pumping, so the handler has already waited for and
    // received the acknowledgement before returning.
    const auto sent = WirelessSent(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].type, MessageType::SetWirelessConfig);
    EXPECT_EQ(sent[0].Text("serial"), "1000002");
    EXPECT_EQ(sent[0].Number("code"), 1);
    EXPECT_EQ(Hex(sent[0].Number("id")), StoredKeyHex().toStdString());
    EXPECT_TRUE(dialog->AckReceived);
    EXPECT_TRUE(wireless.PanelState("1000002").wirelessOn);
    EXPECT_EQ(Status(), "Refreshing panel list");
    ASSERT_TRUE(RunUntil([&] { return Status() == "Refresh complete"; }, 20000));
    // Panel 1000002's middle field is now 10, the value 1000001 showed with wireless on in the
    // first test.
    EXPECT_TRUE(Tree().contains("  1000002 58/10/1"));
}

TEST_F(WirelessSetup, TheWirelessWaitEndsAfterTenSecondsOfSilenceOrAtClose)
{
    Open();
    wireless.Silence(MessageType::SetWirelessConfig);
    SelectNode("1000001");
    // The tick count comes from the test clock, so the measured time is the handler's silence
    // wait.
    const std::int64_t start = vcl::TickCount();
    dialog->actTurnOffWireless->trigger();
    EXPECT_GE(vcl::TickCount() - start, TfrmManageCon::SilenceMs);
    EXPECT_EQ(Status(), "No answer from the Zelt.16 1000001");

    // Close inside the wait ends it; the dialog stays whole until the handler has returned.
    QTimer::singleShot(0, dialog.get(), [&] { dialog->CancelBtn->click(); });
    const std::int64_t again = vcl::TickCount();
    dialog->actTurnOffWireless->trigger();
    // Closing cuts the wait short of SilenceMs and hides the dialog, and trigger still returns
    // normally.
    EXPECT_LT(vcl::TickCount() - again, TfrmManageCon::SilenceMs);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(WirelessSetup, HubFirmwareGoesToTheSenderWhenItsDefinitionHolds)
{
    struct Case {
        const char* name;
        QByteArray definitions;
        const char* file; // written into the firmware folder
        QByteArray content;
        QString text; // the last message shown
        bool sends;
    };
    // The question shown when a definition names a usable file and a version. Answering Yes sends
    // it.
    const QString question = "Firmware version 1.07 is available. Load it now?";
    const Case cases[] = {
        { "no file named", "[QV-NEX]\r\nfw_ver=1.07\r\n", nullptr, {}, "Firmware update is not available.", false },
        { "no version", "[QV-NEX]\r\nfw_file=hub.bin\r\n", "hub.bin", "x", "Firmware update is not available.", false },
        { "missing file", "[QV-NEX]\r\nfw_file=gone.bin\r\nfw_ver=1.07\r\n", nullptr, {}, "Firmware file can not be found.", false },
        { "empty file", "[QV-NEX]\r\nfw_file=hub.bin\r\nfw_ver=1.07\r\n", "hub.bin", "", "Firmware file can not be found.", false },
        { "path outside", "[QV-NEX]\r\nfw_file=../siteKey.ini\r\nfw_ver=1.07\r\n", nullptr, {}, "Firmware file can not be found.", false },
        { "good", "[QV-NEX]\r\nfw_file=hub.bin\r\nfw_date=2026-01-01\r\nfw_ver=1.07\r\n", "hub.bin", "image", question, true },
    };
    Open();
    QDir(folder.path()).mkpath("Device_firmware");
    SelectNode("H000001");
    ASSERT_TRUE(dialog->ActionCheck4HubFirmware->isEnabled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        sender.calls.clear();
        // Removing hub.bin before each case stops an earlier case's file from satisfying a later
        // one. Only the last case leaves it behind for the check after the loop.
        QFile::remove(folder.file("Device_firmware/hub.bin"));
        folder.write("Device_firmware/qv_fw_defs.ini", c.definitions);
        if (c.file)
            folder.write(QString("Device_firmware/") + c.file, c.content);
        boxes.Answer(vcl::mrYes);
        // Action 4 of the panel pop-up, as the comment names it.
        dialog->pmPanels->actions().at(4)->trigger(); // Check for new QV-NEX Firmware
        EXPECT_EQ(boxes.Texts().value(0), c.text);
        EXPECT_EQ(sender.calls.size(), c.sends ? 1 : 0);
    }
    // The one recorded call is port, full file path, kind 30 and the hub's panel serial.
    EXPECT_EQ(sender.calls.value(0),
        QString("%1 %2 30 1000001").arg(handle).arg(folder.file("Device_firmware/hub.bin")));
    EXPECT_EQ(Status(), "QV-NEX firmware was sent to the QV-KELD");
    // Six is the pending value that TheHubsFailuresShowTheirTexts pairs with the status 5 "Loading
    // QV-NEX" text.
    EXPECT_EQ(dialog->PendingCommand, 6);

    sender.sends = false;
    boxes.Answer(vcl::mrYes);
    dialog->ActionCheck4HubFirmware->trigger();
    EXPECT_EQ(Status(), "Error sending QV-NEX firmware to the QV-KELD");
    // After a failed send the dialog is enabled again.
    EXPECT_TRUE(dialog->isEnabled());

    config.sender = nullptr;
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    dialog->ActionCheck4HubFirmware->trigger();
    // With no sender from the config, Yes produces this box instead of a call.
    EXPECT_EQ(boxes.Texts().last(), "QV-NEX firmware cannot be loaded: this program has no firmware sender.");
}

TEST_F(WirelessSetup, TheSiteKeyIsMadeOnceOwnerOnlyAndKept)
{
    const QString file = SiteKeyFile(folder.path());
    ASSERT_FALSE(QFile::exists(file));
    // Opening with no key file makes a key. It must be nonzero and written owner-read/write only.
    Open(0, false);
    const std::uint32_t made = dialog->SiteKey;
    EXPECT_NE(made, 0u);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The key is stored as a signed integer, so comparing against the cast of the made key matches
    // the exact bit pattern.
    EXPECT_EQ(vcl::TIniFile(file).ReadInteger("Site", "key", 0), static_cast<std::int32_t>(made));
    // A second dialog reads the same key back instead of making a new one.
    dialog.reset();
    Open(0, false);
    EXPECT_EQ(dialog->SiteKey, made);

    // A key stored before, negative as numbers of 2^31 and above are, is kept.
    dialog.reset();
    vcl::TIniFile(file).WriteInteger("Site", "key", -2);
    Open(0, false);
    // The stored -2 reads back as 0xFFFFFFFE, the same 32 bits taken as unsigned.
    EXPECT_EQ(dialog->SiteKey, 0xFFFFFFFEu);
}

} // namespace wirelesstest
