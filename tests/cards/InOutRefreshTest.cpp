// Refresh IN/OUT on the real engine, the main window's message pump and simulated readers behind a
// converter on loopback TCP, every timer on the test clock. "Main" has a 46TQ+ (node 5, firmware 2.08),
// a QV-LPX (node 7) and an older 46TQ+ (node 9, firmware 2.07) that cannot report; the card holders
// span four blocks of 400 cards, the top of the 46TQ+ range and numbers no reader keeps.
#include "cards/CardLineFixture.h"
#include "cards/HolderRows.h"
#include "data/DownloadSites.h"
#include "sim/ReaderInOut.h"
#include "texts/LangStrings.h"

using namespace downloadsites;

namespace {

// Matches LOCATION case-insensitively against the parameter padded with spaces to 30 characters.
// "Main" and "main   " both match.
const char* const kLocationFilter = "UPPER(LOCATION)=UPPER(Padr(?,30,' '))";

// A card holder: card, USER_6 before, the reader's state, USER_6 after a QV-LPX's refresh.
struct Holder {
    int card;
    const char* before;
    std::uint8_t state;
    const char* after;
};

// Blocks 1-400, 401-800, 801-1200, 65097-65496 and 65501-65900. Card 5's reader state 0 empties its
// IN without a pane line; 399's state 3 leaves it empty; 400 is already IN.
const Holder kHolders[] = {
    { 0, "IN", 2, "IN" },
    { 1, "", 1, "IN" },
    { 2, "", 2, "OUT" },
    { 5, "IN", 0, "" },
    { 399, "", 3, "" },
    { 400, "IN", 1, "IN" },
    { 401, "IN", 2, "OUT" },
    { 402, "", 1, "IN" },
    { 803, "", 2, "OUT" },
    { 1200, "OUT", 1, "IN" },
    { 65100, "", 2, "OUT" },
    { 65496, "", 1, "IN" },
    { 65504, "OUT", 1, "IN" },
    { 65535, "", 2, "OUT" },
    { 70000, "IN", 0, "IN" },
};

// Wires the simulated readers to the converter line and gives the host full rights and the test
// folder. "Annex" is set up as the location the card list shows while the refresh runs on "Main".
class InOutLine : public CardLineFixture {
protected:
    InOutLine()
    {
        line.gatewayType = 1;
        line.AnswerFrom(inOut);
        host.state.UserPriv = PrivFull;
        host.state.DatabaseFolder = folder.path() + '/';
        host.state.ProgramFolder = folder.path() + '/';
    }

    void SetUpSite() override
    {
        // The explorer finds a reader by filtering dm->ApllReaders to the site and locating
        // READER_ID. The table is opened on first use only.
        neighbours.explorer.findReader = [this](const QString& name, const QString& site) {
            ads::TAdsTable& readers = dm->ApllReaders;
            readers.SetFilter(kLocationFilter, { site });
            readers.SetFiltered(true);
            if (!readers.Active())
                readers.Open();
            return readers.Locate("READER_ID", { name });
        };

        AddLocation(db(), "Main");
        AddLocation(db(), "Annex");
        AddSiteReader("Front", 5, 1, 208);
        AddSiteReader("Back", 7, 3, 100);
        AddSiteReader("Old", 9, 1, 207);
        // Each holder gets a CARDUS2 row with USER_4/USER_5 set. Only card numbers 1 to 65535 get
        // a reader state, so card 0 and card 70000 are never reported.
        for (const Holder& h : kHolders) {
            AddRow(db(), "CARDUS2.DBF",
                { { "LOCATION", "Main" }, { "USERNUM", h.card }, { "USRGRP_ID", "Staff" },
                    { "USER_6", h.before }, { "USER_4", "1/2/26" }, { "USER_5", "08:00" } });
            if (h.card >= 1 && h.card <= 65535)
                for (std::uint8_t node : { 5, 7, 9 })
                    inOut.SetState(node, h.card, h.state);
        }
        // An "Annex" holder keeps the card list non-empty. The refresh of "Main" must leave it
        // alone.
        AddRow(db(), "CARDUS2.DBF", { { "LOCATION", "Annex" }, { "USERNUM", 1 }, { "USER_6", "OUT" } });

        // The list shows Annex by name, on its holder: the job must give that back.
        ads::TAdsTable& users = dm->AplCrdUsr;
        // The list's index, filter and record are put in a known state so ExpectListGivenBack can
        // check the refresh restored them.
        users.Open();
        users.SetIndexName("Name");
        users.SetFilter(kLocationFilter, { "Annex" });
        users.SetFiltered(true);
        users.First();
        listRecord = users.RecNo();
    }

    // Adds a reader row on the test line, connected, with model and firmware revision, and
    // registers its node with the simulator. The simulator then answers for it.
    void AddSiteReader(const QString& name, int node, int model, int revision)
    {
        AddRow(db(), "READERS.DBF",
            { { "LOCATION", "Main" }, { "READER_ID", name }, { "NODE_ID", node }, { "GROUP_ID", "North" },
                { "COM_HANDEL", line.handle }, { "COMM_OK", true }, { "RDR_TYPE", model },
                { "SW_REV", revision } });
        inOut.AddReader(std::uint8_t(node));
    }

    // Makes a reader a member of the group named by language string `group`. Membership decides
    // which readers the refresh may ask.
    void AddMember(const QString& reader, int node, int group)
    {
        AddRow(db(), "GRP_RDR.DBF",
            { { "LOCATION", "Main" }, { "READER_ID", reader }, { "NODE_ID", node },
                { "GROUP_ID", LoadLangString(group) } });
    }

    // "card:USER_6:USER_4:USER_5" of Main's holders in card order.
    QStringList States() { return HolderRows(db(), "Main", { "USER_6", "USER_4", "USER_5" }); }

    // Answers the confirmation with Yes, starts the refresh, and pumps until the job ends, with a
    // 120000 bound on the wait.
    void Refresh()
    {
        boxes.Answer(vcl::mrYes);
        cards->RefreshInOut();
        RunWhile([&] { return cards->InOutRefreshRunning(); }, 120000);
    }

    // After a refresh, finished or failed, the card list must have its index, filter, parameters
    // and record back. Its controls must be enabled and the bulk-operation flag cleared.
    void ExpectListGivenBack()
    {
        ads::TAdsTable& users = dm->AplCrdUsr;
        EXPECT_EQ(users.IndexName(), "Name");
        EXPECT_EQ(users.Filter(), kLocationFilter);
        EXPECT_EQ(users.FilterParams(), QVariantList { "Annex" });
        EXPECT_TRUE(users.Filtered());
        EXPECT_EQ(users.RecNo(), listRecord);
        EXPECT_FALSE(users.ControlsDisabled());
        EXPECT_FALSE(host.state.BulkOperationBusy);
    }

    // What States() should return. A holder counts as reported if its card lies from 1 to 65535,
    // or to 65503 when only a 46TQ+ is asked. Reported holders take the reader's USER_6 and have
    // USER_4/USER_5 emptied if it changed. Everyone else keeps the old values.
    QStringList Expected(bool extended)
    {
        QStringList out;
        for (const Holder& h : kHolders) {
            // Example: card 65504 is reported by the QV-LPX, turning OUT into IN. For the 46TQ+ it
            // is above 65503 and stays OUT.
            const bool kept = h.card >= 1 && h.card <= (extended ? 65535 : 65503);
            out << QString("%1:%2:%3:%4")
                       .arg(h.card)
                       .arg(kept ? h.after : h.before)
                       .arg(kept && QString(h.after) != h.before ? "" : "1/2/26",
                           kept && QString(h.after) != h.before ? "" : "08:00");
        }
        return out;
    }

    QStringList PaneLines(bool extended)
    {
        QStringList out;
        // A pane line only for reported holders whose state changed to something non-empty. Card 5
        // going from IN to "" changes without a line.
        for (const Holder& h : kHolders)
            if (h.card >= 1 && h.card <= (extended ? 65535 : 65503) && QString(h.after) != h.before
                && *h.after)
                out << QString("Card number %1 is %2").arg(h.card).arg(h.after);
        return out;
    }

    // Simulated reader memory: per node and card, a state. It records the first card of each
    // request.
    sim::ReaderInOut inOut;
    qint64 listRecord = 0;
};

TEST_F(InOutLine, AQvLpxReportsEveryBlockOnceAndTheLastMemberOfTheGroupsIsAsked)
{
    // "Old" and "Front" share group 130 and "Back" is alone in 131. Only node 7 must be asked.
    AddMember("Old", 9, 130);
    AddMember("Front", 5, 130);
    AddMember("Back", 7, 131);
    host.cloudOn = true;
    Refresh();

    // One request per block that holds a reported card, each starting at the lowest such card: 1,
    // 401, 803, 65100, 65504. The 801-1200 block starts at 803 because no holder lies from 801 to
    // 802.
    EXPECT_EQ(inOut.Requests(7), (std::vector<int> { 1, 401, 803, 65100, 65504 }));
    // Neither 46TQ+ is asked while the QV-LPX answers.
    EXPECT_TRUE(inOut.Requests(5).empty());
    EXPECT_TRUE(inOut.Requests(9).empty());
    EXPECT_EQ(States(), Expected(true));
    EXPECT_EQ(host.netMessages, PaneLines(true));
    EXPECT_EQ(job->DetailLines().first(), LoadLangString(205));
    // Card 5 emptied its IN, so the cloud gets an update with empty values.
    EXPECT_TRUE(neighbours.cloud.calls.contains("CloudUpdateUserInOut 5 Main '' '' ''"));
    EXPECT_TRUE(neighbours.cloud.calls.contains("CloudUpdateUserInOut 65535 Main 'OUT' '' ''"));
    // Card 400 was already IN and its report did not change it, so no cloud update is sent.
    EXPECT_FALSE(neighbours.cloud.calls.contains("CloudUpdateUserInOut 400 Main 'IN' '' ''"));
    ExpectListGivenBack();
}

TEST_F(InOutLine, A46TqPlusIsNeverAskedForCardsAboveItsTop)
{
    AddMember("Front", 5, 130);
    Refresh();

    // With only the 46TQ+ in a group, the 65501-65900 block starts above its top of 65503 and is
    // not requested.
    EXPECT_EQ(inOut.Requests(5), (std::vector<int> { 1, 401, 803, 65100 }));
    EXPECT_EQ(States(), Expected(false));
    EXPECT_EQ(host.netMessages, PaneLines(false));
    EXPECT_EQ(job->DetailLines().first(), LoadLangString(205));
    ExpectListGivenBack();
}

// Node 7 is made unusable twice, once by not answering and once by answering as node 8. Each time
// the refresh must give up and leave every holder as it was.
TEST_F(InOutLine, AReaderThatStaysSilentOrAnswersAsAnotherNodeIsRetriedThreeTimesAndSetOffline)
{
    for (const bool silent : { true, false }) {
        SCOPED_TRACE(silent ? "silent" : "answers as node 8");
        const QStringList before = States();
        // GRP_RDR is emptied at the end of each round, so membership is added again here.
        AddMember("Back", 7, 131);
        if (silent)
            inOut.SetSilent(7, true);
        else
            inOut.SetAnswerNode(7, 8);
        const std::size_t asked = inOut.Requests(7).size();
        neighbours.explorer.calls.clear();
        Refresh();

        // Four requests: the first and three retries, each retry logging string 217 once.
        EXPECT_EQ(inOut.Requests(7).size() - asked, 4u);
        const QStringList lines = job->DetailLines();
        EXPECT_EQ(lines.count(LoadLangString(217)), 3);
        EXPECT_EQ(lines.count(LoadLangString(367)), 1);
        // A failed job starts its detail lines with string 253; a finished one starts with 205.
        EXPECT_EQ(lines.first(), LoadLangString(253));
        EXPECT_TRUE(neighbours.explorer.calls.contains("SetReaderOnline Back 7 0"));
        EXPECT_EQ(States(), before);
        ExpectListGivenBack();
        int rows = 0;
        // Clears memberships so the next round starts from none.
        ASSERT_TRUE(dm->ExecSql("test", "DELETE FROM [GRP_RDR.DBF]", {}, rows));
    }
}

TEST_F(InOutLine, AReportThatFailsToWriteChangesNoHolderOfItsBlockAndEndsTheJob)
{
    // The report of 401-800 turns 402 IN, then 401 OUT, which the table refuses.
    AddMember("Back", 7, 131);
    // A SQLite trigger aborts any update of card 401. Writing the 401-800 report therefore fails
    // partway, after 402 has already been set IN.
    dm->TalvexConnection.Execute("CREATE TRIGGER refuse_card BEFORE UPDATE ON CARDUS2 WHEN NEW.USERNUM = 401 "
                                 "BEGIN SELECT RAISE(ABORT, 'card 401 refused'); END;");
    Refresh();

    const QStringList all = Expected(true);
    QStringList expected, lines;
    for (std::size_t i = 0; i < std::size(kHolders); ++i) {
        const Holder& h = kHolders[i];
        const bool firstBlock = h.card >= 1 && h.card <= 400;
        // The first block's results stand. Every holder from 401 on keeps its old USER_6, date and
        // time, so the partial block was not kept. Card 0 is outside any block and unchanged too.
        expected << (firstBlock ? all[int(i)] : QString("%1:%2:1/2/26:08:00").arg(h.card).arg(h.before));
        if (firstBlock && QString(h.after) != h.before && *h.after)
            lines << QString("Card number %1 is %2").arg(h.card).arg(h.after);
    }
    EXPECT_EQ(States(), expected);
    EXPECT_EQ(host.netMessages, lines);
    // After the failed block, no further block is requested.
    EXPECT_EQ(inOut.Requests(7), (std::vector<int> { 1, 401 }));
    EXPECT_EQ(job->DetailLines().first(), LoadLangString(253));
    EXPECT_TRUE(job->DetailLines().join("\n").contains("card 401 refused"));
    ExpectListGivenBack();
}

// Each case stops the job before any reader is asked. The cases run in order and their database
// changes add up, so each one builds on the previous one's rows.
TEST_F(InOutLine, WithoutAReaderOrHoldersTheJobEndsWithItsMessageAndAsksNothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    // First, readers exist but none is in a group. Second, only "Old" is a member, and it cannot
    // report, with every other reader disconnected. Third, "Back" becomes a member and every
    // reader is connected again, but "Main" has no holders.
    const Case cases[] = {
        { "able readers outside both groups", [] {}, "ERROR: No IN/OUT readers defined." },
        { "members that cannot report",
            [&] {
                AddMember("Old", 9, 130);
                int rows = 0;
                ASSERT_TRUE(dm->ExecSql(
                    "test", "UPDATE [READERS.DBF] SET COMM_OK = ? WHERE NODE_ID <> ?", { false, 9 }, rows));
            },
            LoadLangString(319) },
        { "no holders",
            [&] {
                AddMember("Back", 7, 130);
                int rows = 0;
                ASSERT_TRUE(dm->ExecSql("test", "UPDATE [READERS.DBF] SET COMM_OK = ?", { true }, rows));
                ASSERT_TRUE(
                    dm->ExecSql("test", "DELETE FROM [CARDUS2.DBF] WHERE LOCATION = ?", { "Main" }, rows));
            },
            LoadLangString(318) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const QStringList before = States();
        boxes.Clear();
        Refresh();
        // Two boxes: the Yes/No question answered by Refresh(), then the message that ended the
        // job.
        ASSERT_EQ(boxes.Shown().size(), 2u); // the question, then the refusal
        EXPECT_EQ(boxes.Shown()[1].text, c.message);
        EXPECT_EQ(job->DetailLines().first(), LoadLangString(253));
        for (std::uint8_t node : { 5, 7, 9 })
            EXPECT_TRUE(inOut.Requests(node).empty()) << int(node);
        // Nothing was written to any holder.
        EXPECT_EQ(States(), before);
        ExpectListGivenBack();
    }
}

} // namespace
