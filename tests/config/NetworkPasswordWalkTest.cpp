// The network password change walking a location on two links, through the real engine and message pump to
// simulated panels behind converters on loopback TCP, on the test clock: panel 1001 with two rows and the
// multi-reader panel K1 of three readers on "North", panel 3001 on "East". Every panel takes the new password
// or none keeps it: what each panel holds is in the database at every moment, and a later change reaches a
// panel the last one left behind.
#include "cards/CardLineFixture.h"
#include "config/ConfigPart.h"
#include "config/PasswordForm.h"

#include "comm/Crc16.h"
#include "data/DefaultRows.h"
#include "data/DownloadSites.h"
#include "data/PanelPasswordRecords.h"
#include "services/DialogOpeners.h"
#include "sim/ReaderPasswords.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Query.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using downloadsites::AddRow;

constexpr char Stored[] = "Secret1"; // the links open with it (CardLine::Password)

struct PanelRow {
    const char* reader;
    int node;
    int model;
    const char* serial;
    const char* panel;
    bool east;
};
// In the walk's order (serial number): 1001, K1, 3001.
const PanelRow Rows[] = {
    { "Door 5", 5, 4, "1001-1", "P5", false },
    { "Door 6", 6, 4, "1001-2", "P5", false },
    { "Hall 7", 7, 6, "2001", "K1", false },
    { "Hall 9", 9, 7, "2002", "K1", false },
    { "Hall 10", 10, 9, "2003", "K1", false },
    { "Gate 12", 12, 4, "3001", "P12", true },
};

class PasswordWalk : public CardLineFixture {
protected:
    PasswordWalk()
    {
        lineSlots.push_back(&east);
        line.bus.SetResponder([this](const sim::ReceivedMessage& m) { return Answer(north, m); });
        east.bus.SetResponder([this](const sim::ReceivedMessage& m) { return Answer(eastPanels, m); });
        north.AddPanel({ 5, 6 }, Stored);
        north.AddPanel({ 7, 9, 10 }, Stored);
        eastPanels.AddReader(12, Stored);
    }
    static std::vector<sim::Bytes> Answer(sim::ReaderPasswords& panels, const sim::ReceivedMessage& m)
    {
        return panels.Answer(m).value_or(std::vector<sim::Bytes> {});
    }

    void SetUpSite() override
    {
        AddRow(db(), "LOCATIONS.DBF", { { "LOCATION", "Main" }, { "PASSWORD", ScrambledLocationPassword(Stored) } });
        for (const PanelRow& row : Rows) {
            AddRow(db(), "READERS.DBF",
                { { "READER_ID", row.reader }, { "NODE_ID", row.node }, { "LOCATION", "Main" },
                    { "GROUP_ID", row.east ? "East" : "North" }, { "COM_HANDEL", row.east ? east.handle : line.handle },
                    { "RDR_TYPE", row.model }, { "SERIAL_NUM", row.serial }, { "PANEL_SN", row.panel },
                    { "COMM_OK", true } });
            AddRow(db(), "RDRCFG.DBF", { { "READER_ID", row.reader }, { "LOCATION", "Main" }, { "NODE_ID", row.node } });
        }
        Neighbours.Config = &config;
        Neighbours.ProtocolEngine = &engine;
        Neighbours.Shell = &main;
        RegisterNetworkPassword(openers, [this](TFrmPassword& dialog) {
            dialog.show();
            act(dialog);
            return 0;
        });
    }

    // Opens the dialog for the connected location as the location dialog does and runs act in it.
    std::optional<QString> Change(std::function<void(TFrmPassword&)> run)
    {
        act = std::move(run);
        NetworkPasswordRequest request;
        request.Location = "Main";
        request.SendToPanels = true;
        request.CurrentPassword = LocationPasswordOf(StoredText());
        openers.Open(request);
        return request.Accepted;
    }
    // Types the password twice, saves and runs the change to its end.
    void Save(TFrmPassword& dialog, const QString& password)
    {
        QTest::keyClicks(dialog.EdtNewPass, password);
        QTest::keyClicks(dialog.edtVerifyNew, password);
        dialog.BitBtnSend->click();
        RunWhile([&] { return dialog.SendRunning(); }, 10 * 60 * 1000);
    }

    QString StoredText()
    {
        ads::TAdsQuery query(db());
        query.SetSQL("SELECT PASSWORD FROM [LOCATIONS.DBF] WHERE LOCATION = 'Main';");
        query.Open();
        return query.FieldByName("PASSWORD").AsString();
    }
    QString StoredPassword() { return LocationPasswordOf(StoredText()); }
    std::optional<std::uint16_t> Recorded(const char* reader) { return panelpasswords::Recorded(db(), "Main", reader); }

    // The password each panel holds (by the node standing for it) and what the database says it holds: the
    // stored one unless its readers have a record, which then is the value of what it holds.
    void ExpectDatabaseSaysWhatEachPanelHolds()
    {
        const QString stored = StoredPassword();
        for (const PanelRow& row : Rows) {
            const sim::ReaderPasswords& panels = row.east ? eastPanels : north;
            const std::string holds = panels.Password(static_cast<std::uint8_t>(row.node));
            const std::optional<std::uint16_t> recorded = Recorded(row.reader);
            if (recorded)
                EXPECT_EQ(*recorded, comm::NetworkPasswordValueOf(holds)) << row.reader;
            else
                EXPECT_EQ(holds, stored.toStdString()) << row.reader;
        }
    }

    // Set Network Password messages on a line: node, carried value, text.
    struct Sent {
        int node;
        std::uint16_t value;
        std::string text;
        bool operator==(const Sent&) const = default;
    };
    static std::vector<Sent> SentOn(const CardLine& link)
    {
        std::vector<Sent> out;
        for (const sim::Bytes& m : link.Sent(comm::MessageType::SetNetworkPassword))
            out.push_back({ m[0], static_cast<std::uint16_t>((m[4] << 8) | m[5]),
                std::string(reinterpret_cast<const char*>(&m[6])) });
        return out;
    }

    CardLine east { "East" };
    sim::ReaderPasswords north;
    sim::ReaderPasswords eastPanels;
    DialogOpeners openers;
    TConfigPart config { &openers };
    std::function<void(TFrmPassword&)> act;
};

// One message per panel on its own link, each after the previous acknowledgement; then every panel and the
// location hold the new password, read back exactly (the scramble of "ab<" ends in a blank), and the next
// message on each link carries it.
TEST_F(PasswordWalk, EveryPanelOnBothLinksTakesItAndThenItIsStoredAndSpoken)
{
    for (const char* password : { "NewPass9", "ab<" }) {
        SCOPED_TRACE(password);
        const std::string before = StoredPassword().toStdString();
        const std::uint16_t old = comm::NetworkPasswordValueOf(before);
        line.bus.Clear();
        east.bus.Clear();
        bool accepted = false;
        const std::optional<QString> toStore = Change([&](TFrmPassword& dialog) {
            Save(dialog, password);
            accepted = dialog.Accepted;
        });
        EXPECT_TRUE(accepted);
        EXPECT_FALSE(toStore) << "a send stores the password itself";
        EXPECT_EQ(SentOn(line), (std::vector<Sent> { { 5, old, password }, { 7, old, password } }));
        EXPECT_EQ(SentOn(east), (std::vector<Sent> { { 12, old, password } }));
        EXPECT_EQ(StoredPassword(), password);
        for (std::uint8_t node : { 5, 7 })
            EXPECT_EQ(north.Password(node), password);
        EXPECT_EQ(eastPanels.Password(12), password);
        for (const PanelRow& row : Rows)
            EXPECT_FALSE(Recorded(row.reader)) << row.reader;
        for (comm::PortHandle handle : { line.handle, east.handle })
            EXPECT_EQ(engine.NetworkPasswordValue(handle), comm::NetworkPasswordValueOf(password));
    }
    const std::vector<std::uint8_t> walked = north.Order();
    EXPECT_EQ(walked, (std::vector<std::uint8_t> { 5, 7, 5, 7 }));
}

// Each way a change can fail: the panels that took it are set back, nothing is stored, the links keep the
// stored password, and the database says what each panel holds; a panel that could not be set back is named
// and keeps its record.
TEST_F(PasswordWalk, AFailedChangeSetsThePanelsBackAndTheDatabaseSaysWhatEachHolds)
{
    struct Case {
        const char* what;
        std::function<void()> arrange; // the panels' behaviour
        std::function<void(TFrmPassword&)> during; // what the operator does once Save was clicked
        std::vector<const char*> leftWithNew; // readers whose panel keeps the new password
    };
    auto abortAfter = [this](sim::ReaderPasswords& panels, std::uint8_t node) {
        return [this, &panels, node](TFrmPassword& dialog) {
            const int before = panels.Received(node);
            StepUntil([&] { return panels.Received(node) > before; }, 60000);
            ASSERT_TRUE(job->AbortRunningJob());
            RunWhile([&] { return dialog.SendRunning(); }, 60000);
        };
    };
    const Case cases[] = {
        { "a silent panel", [this] { north.SetSilent(7, true); }, nullptr, {} },
        { "a refusing panel", [this] { eastPanels.SetRefusing(12, true); }, nullptr, {} },
        { "Abort at the first panel", [] { }, abortAfter(north, 5), {} },
        { "Abort at the second panel", [] { }, abortAfter(north, 7), {} },
        { "Abort at the last panel", [] { }, abortAfter(eastPanels, 12), {} },
        { "a set-back that fails",
            [this] {
                north.SetSilent(7, true);
                north.SetAnswersLeft(5, 1);
            },
            nullptr, { "Door 5", "Door 6" } },
        { "Abort while setting back",
            [this] {
                eastPanels.SetSilent(12, true);
                north.SetAnswersLeft(5, 1);
            },
            [this](TFrmPassword& dialog) {
                const int before = north.Received(5);
                StepUntil([&] { return north.Received(5) > before + 2; }, 120000);
                ASSERT_TRUE(job->AbortRunningJob());
                RunWhile([&] { return dialog.SendRunning(); }, 60000);
            },
            // Door 5's panel is set back first; K1 is not reached any more.
            { "Door 5", "Door 6", "Hall 7", "Hall 9", "Hall 10" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every panel answers and holds the stored password again.
        for (sim::ReaderPasswords* panels : { &north, &eastPanels })
            for (std::uint8_t node : { 5, 7, 12 }) {
                panels->SetSilent(node, false);
                panels->SetRefusing(node, false);
                panels->SetAnswersLeft(node, -1);
            }
        ASSERT_EQ(north.Password(5), Stored);
        ASSERT_EQ(north.Password(7), Stored);
        ASSERT_EQ(eastPanels.Password(12), Stored);
        c.arrange();
        bool accepted = true;
        bool openAfter = false;
        Change([&](TFrmPassword& dialog) {
            QTest::keyClicks(dialog.EdtNewPass, "Other8");
            QTest::keyClicks(dialog.edtVerifyNew, "Other8");
            dialog.BitBtnSend->click();
            if (c.during)
                c.during(dialog);
            RunWhile([&] { return dialog.SendRunning(); }, 10 * 60 * 1000);
            accepted = dialog.Accepted;
            openAfter = dialog.isVisible();
            dialog.BitBtnCncl->click();
        });
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(openAfter);
        EXPECT_EQ(StoredPassword(), Stored);
        for (comm::PortHandle handle : { line.handle, east.handle })
            EXPECT_EQ(engine.NetworkPasswordValue(handle), comm::NetworkPasswordValueOf(Stored));
        ExpectDatabaseSaysWhatEachPanelHolds();
        for (const PanelRow& row : Rows) {
            const bool keepsNew = std::find(c.leftWithNew.begin(), c.leftWithNew.end(), std::string_view(row.reader))
                != c.leftWithNew.end();
            EXPECT_EQ(Recorded(row.reader).has_value(), keepsNew) << row.reader;
        }
        if (!c.leftWithNew.empty()) {
            // The next change reaches the panel left behind with the value it holds, and then clears its record.
            north.SetSilent(7, false);
            eastPanels.SetSilent(12, false);
            north.SetAnswersLeft(5, -1);
            line.bus.Clear();
            Change([&](TFrmPassword& dialog) {
                Save(dialog, Stored);
                EXPECT_TRUE(dialog.Accepted);
            });
            const std::vector<Sent> sent = SentOn(line);
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), (Sent { 5, comm::NetworkPasswordValueOf("Other8"), Stored }));
            ExpectDatabaseSaysWhatEachPanelHolds();
            for (const PanelRow& row : Rows)
                EXPECT_FALSE(Recorded(row.reader)) << row.reader;
        }
    }
}

// The database says what each panel holds while the walk runs: if the program ended there, the next start
// knows which panels took the new password.
TEST_F(PasswordWalk, EachAcknowledgementIsRecordedAtOnceSoThatAnEndedProgramLosesNothing)
{
    north.SetSilent(7, true);
    Change([&](TFrmPassword& dialog) {
        QTest::keyClicks(dialog.EdtNewPass, "Other8");
        QTest::keyClicks(dialog.edtVerifyNew, "Other8");
        dialog.BitBtnSend->click();
        StepUntil([&] { return north.Received(7) > 0; }, 60000);
        EXPECT_EQ(Recorded("Door 5"), comm::NetworkPasswordValueOf("Other8"));
        EXPECT_EQ(Recorded("Door 6"), comm::NetworkPasswordValueOf("Other8"));
        EXPECT_FALSE(Recorded("Hall 7"));
        EXPECT_EQ(StoredPassword(), Stored);
        ExpectDatabaseSaysWhatEachPanelHolds();
        // The program ends here: no set-back runs.
        dialog.tmrPass->SetEnabled(false);
        dialog.tmrGen->SetEnabled(false);
    });
    north.SetSilent(7, false);
    line.bus.Clear();
    Change([&](TFrmPassword& dialog) {
        Save(dialog, "Final3");
        EXPECT_TRUE(dialog.Accepted);
    });
    EXPECT_EQ(SentOn(line).front(), (Sent { 5, comm::NetworkPasswordValueOf("Other8"), "Final3" }));
    EXPECT_EQ(StoredPassword(), "Final3");
    ExpectDatabaseSaysWhatEachPanelHolds();
}

// The step time-out's question answered No: the panels that took the password are set back.
TEST_F(PasswordWalk, NoToTheTimeOutQuestionSetsThePanelsBack)
{
    boxes.Answer(vcl::mrNo);
    Change([&](TFrmPassword& dialog) {
        QTest::keyClicks(dialog.EdtNewPass, "Other8");
        QTest::keyClicks(dialog.edtVerifyNew, "Other8");
        north.SetSilent(7, true);
        dialog.BitBtnSend->click();
        StepUntil([&] { return north.Received(7) > 0; }, 60000);
        // No resend comes (the reply timer is lost): the step times out after 25 s.
        dialog.tmrGen->SetEnabled(false);
        StepUntil([&] { return !boxes.Texts().isEmpty(); }, 30000);
        ASSERT_EQ(boxes.Texts(), QStringList { LoadLangString(201) });
        RunWhile([&] { return dialog.SendRunning(); }, 60000);
        EXPECT_FALSE(dialog.Accepted);
        dialog.BitBtnCncl->click();
    });
    EXPECT_EQ(north.Password(5), Stored);
    EXPECT_EQ(StoredPassword(), Stored);
    ExpectDatabaseSaysWhatEachPanelHolds();
    EXPECT_FALSE(Recorded("Door 5"));
}

} // namespace
