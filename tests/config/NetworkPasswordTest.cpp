// The network password change from the location dialog, through the real engine to simulated panels
// behind a converter on loopback TCP, on the test clock: one message per panel carrying the value the
// panels know, the walk on their acknowledgements, resends and give-ups, and what is stored.
#include "explorer/DoorLineFixture.h"
#include "explorer/JobDialogLines.h"

#include "comm/Crc16.h"
#include "config/ConfigPart.h"
#include "config/PasswordForm.h"
#include "config/PropLocForm.h"
#include "data/DefaultRows.h"
#include "services/DialogOpeners.h"
#include "sim/ReaderPasswords.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace MessageType = comm::MessageType;

namespace {

// Builds a connected location on the door line, with simulated panels that answer password
// messages from sim::ReaderPasswords. The database rows are edited in place, and each test's act
// runs inside the password dialog opened through the openers.
class NetworkPassword : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        Neighbours.Shell = form.get();
        Neighbours.ProtocolEngine = &engine;
        Neighbours.Config = &config;
        Neighbours.Dialogs = &openers;
        // The job dialog is made global through frmTagUpdateWait, and its lines are kept in
        // jobLines so tests can read what the change reported.
        jobDialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
        frmTagUpdateWait = jobDialog.get();
        KeepJobDialogLines(*jobDialog, jobLines);
        // The opener shows the dialog and runs the current act in it, so act runs inside the call
        // that opened the dialog.
        RegisterNetworkPassword(openers, [this](TFrmPassword& dialog) {
            dialog.show();
            act(dialog);
            return 0;
        });
        // Two rows of one panel, two readers behind one multi-reader panel, a reader without a link.
        Reader("Door 9", 9, "Line", handle, 7);
        // Door 5 and Door 6 carry serials 1001-1 and 1001-2, and Door 7 and Door 9 share panel K1.
        // Door 8 with serial 3001 sorts last.
        Panel("Door 5", 4, "1001-1", "P5");
        Panel("Door 6", 4, "1001-2", "P6");
        Panel("Door 7", 6, "2001", "K1");
        Panel("Door 9", 7, "2002", "K1");
        Panel("Door 8", 4, "3001", "P8");
        SetStoredPassword(Site, Password);
        // A second, unconnected location whose password is Old1, for the Save cases that store
        // without sending.
        Add("LOCATIONS.DBF", { { "LOCATION", "Annex" }, { "PASSWORD", ScrambledLocationPassword("Old1") } });
        // Nodes 5 and 6 form one simulated panel and nodes 7 and 9 another, both holding Password.
        // Node 8 gets no simulated panel.
        passwords.AddPanel({ 5, 6 }, Password);
        passwords.AddPanel({ 7, 9 }, Password);
        // A message the simulated panels do not answer yields an empty reply list. handled counts
        // every message whatever the answer.
        bus.SetResponder([this](const sim::ReceivedMessage& m) {
            std::vector<sim::Bytes> answers = passwords.Answer(m).value_or(std::vector<sim::Bytes> {});
            ++handled;
            return answers;
        });
    }
    void TearDown() override
    {
        // The global is cleared before the dialog it points at is destroyed.
        frmTagUpdateWait = nullptr;
        jobDialog.reset();
        DoorLineFixture::TearDown();
    }

    // Finds the reader row of Site by the RDRLR index and sets its type, serial and panel number.
    // If the row is missing, the ASSERT ends only this helper and fails the test.
    void Panel(const QString& reader, int model, const QString& serial, const QString& panel)
    {
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.SetIndexName("RDRLR");
        readers.Open();
        ASSERT_TRUE(readers.FindKey({ QString(Site), reader }));
        readers.Edit();
        readers.FieldByName("RDR_TYPE").SetInteger(model);
        readers.FieldByName("SERIAL_NUM").SetString(serial);
        readers.FieldByName("PANEL_SN").SetString(panel);
        readers.Post();
    }
    ads::TAdsTable& Location(const QString& location)
    {
        // The table lives in a member so the returned reference outlives the call. Each call
        // replaces it, which invalidates any reference from an earlier call.
        locations = std::make_unique<ads::TAdsTable>(dm->TalvexConnection, "LOCATIONS.DBF");
        locations->SetIndexName("Locations");
        locations->Open();
        EXPECT_TRUE(locations->FindKey({ location }));
        return *locations;
    }
    void SetStoredPassword(const QString& location, const QString& password)
    {
        ads::TAdsTable& row = Location(location);
        row.Edit();
        row.FieldByName("PASSWORD").SetString(ScrambledLocationPassword(password));
        row.Post();
    }
    void RemoveReader(const QString& reader)
    {
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.SetIndexName("RDRLR");
        readers.Open();
        ASSERT_TRUE(readers.FindKey({ QString(Site), reader }));
        readers.Delete();
    }
    // Returns the scrambled text as stored, so checks compare it with ScrambledLocationPassword of
    // the expected password.
    QString StoredPassword(const QString& location)
    {
        return Location(location).FieldByName("PASSWORD").AsString();
    }

    // Types the new password twice and saves; runs the send to its end on the test clock.
    static void Enter(TFrmPassword& dialog, const QString& first, const QString& second)
    {
        QTest::keyClicks(dialog.EdtNewPass, first);
        QTest::keyClicks(dialog.edtVerifyNew, second);
    }
    void SaveAndRun(TFrmPassword& dialog)
    {
        // Waits until SendRunning turns false, with the given limit, so checks after it see the
        // finished change.
        dialog.BitBtnSend->click();
        vcl::WaitUntil([&] { return !dialog.SendRunning(); }, 10 * 60 * 1000);
    }

    // Opens the location dialog of that location and presses its password button.
    void ChangeFrom(const QString& location)
    {
        // The location dialog is built on the shell and explorer, and FormShow must succeed before
        // the button works. The click reaches the opener registered in SetUp, so act has finished
        // when this returns.
        TPropLocForm dialog(form.get(), explorer.get());
        dialog.LocationName = location;
        ASSERT_TRUE(dialog.FormShow());
        dialog.btnPassword->click();
    }

    // The Set Network Password messages the panels received: node, carried value, text.
    struct Sent {
        int node;
        std::uint16_t value;
        std::string text;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> SentPasswords() const
    {
        std::vector<Sent> out;
        // The byte layout read here puts the node in byte 0 and the message type in byte 3. The
        // carried value sits in bytes 4 and 5, high byte first, so 0x12 and 0x34 give 0x1234. The
        // text runs from byte 6 to its terminating zero.
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes[3] == MessageType::SetNetworkPassword)
                out.push_back({ m.bytes[0], static_cast<std::uint16_t>((m.bytes[4] << 8) | m.bytes[5]),
                    std::string(reinterpret_cast<const char*>(&m.bytes[6])) });
        return out;
    }

    // openers must be declared before config, because config takes its address when it is
    // constructed.
    DialogOpeners openers;
    TConfigPart config { &openers };
    sim::ReaderPasswords passwords;
    std::unique_ptr<TfrmTagUpdateWait> jobDialog;
    QStringList jobLines;
    std::unique_ptr<ads::TAdsTable> locations;
    // By default act does nothing, so a dialog opened without a test's act returns at once.
    std::function<void(TFrmPassword&)> act = [](TFrmPassword&) { };
};

TEST_F(NetworkPassword, EachPanelOfTheConnectedLocationTakesTheNewPasswordOnceAndItIsStored)
{
    // Without Door 8, every panel left in the walk has a simulated panel that answers.
    RemoveReader("Door 8");
    bool accepted = false;
    act = [&](TFrmPassword& dialog) {
        EXPECT_TRUE(dialog.SendToPanels);
        EXPECT_FALSE(dialog.BitBtnSend->isEnabled());
        Enter(dialog, "NewPass9", "NewPass9");
        EXPECT_TRUE(dialog.BitBtnSend->isEnabled());
        SaveAndRun(dialog);
        accepted = dialog.Accepted;
        EXPECT_FALSE(dialog.isVisible()) << "a completed send closes the dialog";
    };
    ChangeFrom(Site);
    ASSERT_TRUE(accepted);
    // Each message carries the value of the password the panels hold now, not the new one.
    const std::uint16_t old = comm::NetworkPasswordValueOf(Password);
    // Index order by serial number: panel 1001 by its first row, the multi-reader panel K1 once.
    EXPECT_EQ(SentPasswords(), (std::vector<Sent> { { 5, old, "NewPass9" }, { 7, old, "NewPass9" } }));
    EXPECT_EQ(passwords.Password(5), "NewPass9");
    EXPECT_EQ(passwords.Password(7), "NewPass9");
    EXPECT_EQ(StoredPassword(Site), ScrambledLocationPassword("NewPass9"));
    EXPECT_FALSE(jobLines.contains("WARNING: There were error(s) sending the new password, scroll down to view!"));
    // The last job line is language string 205, and the error warning never appears.
    EXPECT_EQ(jobLines.last(), LoadLangString(205));
    // The link now speaks the new password.
    EXPECT_EQ(engine.NetworkPasswordValue(handle), comm::NetworkPasswordValueOf("NewPass9"));
}

// A panel the change cannot reach ends it: the panels that took the new password are set back, nothing is
// stored, and the links keep the password every panel holds.
TEST_F(NetworkPassword, APanelWithoutAnOpenLinkEndsTheChangeAndThePanelsAreSetBack)
{
    // Door 8 keeps its row here and has no answering panel.
    act = [&](TFrmPassword& dialog) {
        Enter(dialog, "NewPass9", "NewPass9");
        SaveAndRun(dialog);
        EXPECT_FALSE(dialog.Accepted);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open after a failed change";
        dialog.BitBtnCncl->click();
    };
    ChangeFrom(Site);
    // Door 8 (serial 3001) comes last in the walk.
    EXPECT_TRUE(jobLines.contains(LoadLangString(4226) + "Door 8"));
    // Door 5 and Door 7, which took the new password before the walk reached Door 8, each get a
    // job line with string 2996. The simulated panels confirm they are back on Password.
    EXPECT_TRUE(jobLines.contains(LoadLangString(2996) + "Door 5"));
    EXPECT_TRUE(jobLines.contains(LoadLangString(2996) + "Door 7"));
    EXPECT_TRUE(jobLines.contains(LoadLangString(2998)));
    EXPECT_EQ(passwords.Password(5), Password);
    EXPECT_EQ(passwords.Password(7), Password);
    EXPECT_EQ(StoredPassword(Site), ScrambledLocationPassword(Password));
    EXPECT_EQ(engine.NetworkPasswordValue(handle), comm::NetworkPasswordValueOf(Password));
}

TEST_F(NetworkPassword, ASilentPanelGetsFiveResendsThenIsNamedAndNothingIsStored)
{
    passwords.SetSilent(5, true);
    act = [&](TFrmPassword& dialog) {
        Enter(dialog, "Abc", "Abc");
        // Six messages to node 5, each given its reply time, move the test clock by at least 6 *
        // 5000.
        const std::int64_t start = clock->Elapsed();
        SaveAndRun(dialog);
        EXPECT_GE(clock->Elapsed() - start, 6 * 5000);
        EXPECT_TRUE(dialog.ErrorsOccurred);
        dialog.BitBtnCncl->click();
    };
    ChangeFrom(Site);
    // Six is the first send plus five resends. Node 7 is never reached.
    EXPECT_EQ(passwords.Received(5), 6);
    EXPECT_EQ(passwords.Received(7), 0) << "the walk ends at the first panel that does not take it";
    // Exactly one line with string 4225 per resend, and a final line with string 4226 naming the
    // panel.
    EXPECT_EQ(jobLines.filter(LoadLangString(4225) + "Door 5").size(), 5);
    EXPECT_TRUE(jobLines.contains(LoadLangString(4226) + "Door 5"));
    EXPECT_EQ(StoredPassword(Site), ScrambledLocationPassword(Password));
}

TEST_F(NetworkPassword, AbortBeforeAnyPanelTookItStoresNothingAndKeepsTheDialogOpen)
{
    passwords.SetSilent(5, true);
    act = [&](TFrmPassword& dialog) {
        Enter(dialog, "Abc", "Abc");
        dialog.BitBtnSend->click();
        // After 1000 on the clock the first message is still waiting for its reply, so the change
        // is still running when it is aborted.
        vcl::WaitUntil([] { return false; }, 1000);
        EXPECT_TRUE(config.PasswordSendRunning());
        EXPECT_TRUE(jobDialog->AbortRunningJob());
        // The message on its way is given its reply time (it may be taken), without a resend.
        vcl::WaitUntil([] { return false; }, 1000);
        EXPECT_TRUE(dialog.SendRunning());
        // By 6500 after the click the change has ended. Node 5 got only the first message, so the
        // abort added no resend.
        vcl::WaitUntil([] { return false; }, 4500);
        EXPECT_FALSE(dialog.SendRunning());
        EXPECT_TRUE(dialog.isVisible());
        dialog.BitBtnCncl->click();
    };
    ChangeFrom(Site);
    EXPECT_EQ(passwords.Received(5), 1);
    EXPECT_EQ(passwords.Received(7), 0);
    // No panel took it: nothing is stored.
    EXPECT_EQ(StoredPassword(Site), ScrambledLocationPassword(Password));
}

// What Save does with each entry, for a location that is connected and one that is not.
TEST_F(NetworkPassword, SaveAcceptsOnlyTwoMatchingPrintableEntries)
{
    struct Case {
        const char* what;
        const char* location;
        // The box answer queued before the location dialog asks its question. vcl::mrNone queues
        // none.
        int answer459; // vcl::mrNone: not asked
        std::function<void(TFrmPassword&)> type;
        QString told;
        const char* stored; // the password stored afterwards
        bool sent;
    };
    // The Annex cases are not connected. Answered No, the dialog never opens and type stays null.
    // Answered Yes, it opens with SendToPanels false and stores New2 without sending. The empty
    // case types and erases one character in each edit.
    const Case cases[] = {
        { "verify left untouched", Site, vcl::mrNone,
            [](TFrmPassword& d) { QTest::keyClicks(d.EdtNewPass, "Abc"); }, "", "Secret1", false },
        { "entries differ", Site, vcl::mrNone, [](TFrmPassword& d) { Enter(d, "Abc", "Abd"); }, LoadLangString(4222),
            "Secret1", false },
        { "not printable", Site, vcl::mrNone, [](TFrmPassword& d) { Enter(d, "Äbc", "Äbc"); }, LoadLangString(4842),
            "Secret1", false },
        { "another location, answered No", "Annex", vcl::mrNo, nullptr, "", "Old1", false },
        { "another location, stored only", "Annex", vcl::mrYes, [](TFrmPassword& d) { Enter(d, "New2", "New2"); },
            "", "New2", false },
        { "an empty password", Site, vcl::mrNone,
            [](TFrmPassword& d) {
                QTest::keyClicks(d.EdtNewPass, "x");
                QTest::keyClick(d.EdtNewPass, Qt::Key_Backspace);
                QTest::keyClicks(d.edtVerifyNew, "x");
                QTest::keyClick(d.edtVerifyNew, Qt::Key_Backspace);
            },
            LoadLangString(2995), "Secret1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same stored passwords, an empty bus and no recorded boxes.
        SetStoredPassword(Site, Password);
        SetStoredPassword("Annex", "Old1");
        bus.Clear();
        boxes.Clear();
        bool opened = false;
        act = [&](TFrmPassword& dialog) {
            opened = true;
            EXPECT_EQ(dialog.SendToPanels, QString(c.location) == Site);
            c.type(dialog);
            // Clearing again here drops the location dialog's question, so only the messages from
            // Save are compared.
            boxes.Clear();
            dialog.BitBtnSend->click();
            vcl::WaitUntil([&] { return !dialog.SendRunning(); }, 10 * 60 * 1000);
            EXPECT_EQ(boxes.Texts(), c.told.isEmpty() ? QStringList {} : QStringList { c.told });
        };
        if (c.answer459 != vcl::mrNone)
            boxes.Answer(c.answer459);
        ChangeFrom(c.location);
        // The dialog opened exactly in the cases that give type.
        EXPECT_EQ(opened, c.type != nullptr);
        EXPECT_EQ(StoredPassword(c.location), ScrambledLocationPassword(c.stored));
        EXPECT_EQ(!SentPasswords().empty(), c.sent);
    }
}

TEST_F(NetworkPassword, OnlyFullRightsReachThePasswordButton)
{
    // ExpPriv 1 is below the rights the password button needs.
    form->ExpPriv = 1;
    TPropLocForm dialog(form.get(), explorer.get());
    dialog.LocationName = Site;
    ASSERT_TRUE(dialog.FormShow());
    EXPECT_FALSE(dialog.btnPassword->isEnabled());
    bool opened = false;
    act = [&](TFrmPassword&) { opened = true; };
    // Calling the handler directly goes round the disabled button, so this checks that the handler
    // also refuses to open the dialog.
    dialog.btnPasswordClick();
    EXPECT_FALSE(opened);
}

} // namespace
