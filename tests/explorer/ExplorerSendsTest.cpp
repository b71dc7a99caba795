// Send Time Zones and Send Users from the explorer: the questions, the refusals and what the card-holder
// engine is asked to do, with the real explorer on the connected location.
#include "DoorLineFixture.h"

#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"

namespace {

class ExplorerSends : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        // Hooked in after the base SetUp, so every card-holder request the explorer makes during a
        // test lands in cards, which lives as long as the fixture.
        Neighbours.CardHolders = &cards;
    }
    // The site tree's node of that text, whatever its kind.
    QTreeWidgetItem* Named(const QString& name)
    {
        const QList<QTreeWidgetItem*> found = form->QVTreeView->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        // With several nodes of the same text the first match is used; with none this gives
        // nullptr.
        return found.isEmpty() ? nullptr : found.first();
    }

    RecordingCardHolders cards;
};

} // namespace

TEST_F(ExplorerSends, AskThenHandTheSendToTheCardHolderEngineOrRefuse)
{
    const QString port = QString::number(handle);
    // A tree item outside the site tree, used as a different connected location; it is declared
    // before cases because one case's lambda captures it by reference.
    QTreeWidgetItem elsewhere(QStringList { "Annex" });
    struct Case {
        const char* name;
        const char* reader; // the selected reader; none: the location
        void (TQVExplForm::*command)();
        // Returned by the message-box recorder for each question the command asks.
        int answer;
        std::function<void()> prepare;
        // Expected message-box texts in the order shown; an empty list means the command shows
        // none.
        QStringList boxes;
        // Expected card-holder calls in order, e.g. "SendUsersToReader <port> 6" for Door 6 on
        // this test's handle.
        QStringList calls;
    } cases[] = {
        { "zones to all, no", nullptr, &TQVExplForm::TZAllReadersClick, vcl::mrNo, {}, { LoadLangString(275) }, {} },
        { "zones to all", nullptr, &TQVExplForm::TZAllReadersClick, vcl::mrYes, {}, { LoadLangString(275) },
            { "PrepareTimeZoneSend Main", "SendTimeZonesToAllReaders" } },
        { "zones to one", "Door 5", &TQVExplForm::TZSingleReaderClick, vcl::mrYes, {},
            { LoadLangString(277) + "Door 5?" }, { "PrepareTimeZoneSend Main", "SendZonesToReader " + port + " 5 Door 5" } },
        { "users to all", nullptr, &TQVExplForm::AllReaders5Click, vcl::mrYes, {}, {}, { "SendUsersToAllReaders" } },
        { "users to one", "Door 6", &TQVExplForm::SingleReader5Click, vcl::mrYes, {}, { LoadLangString(4095) + "Door 6?" },
            { "SendUsersToReader " + port + " 6" } },
        { "users to one without a link", "Door 8", &TQVExplForm::SingleReader5Click, vcl::mrYes, {},
            { LoadLangString(4095) + "Door 8?", LoadLangString(123) + "'Door 8'" }, {} },
        { "nothing connected", nullptr, &TQVExplForm::TZAllReadersClick, vcl::mrYes,
            [] { ConnectedLocationNode = nullptr; }, { LoadLangString(275), LoadLangString(270) },
            { "PrepareTimeZoneSend Main" } },
        { "another location connected", "Door 6", &TQVExplForm::SingleReader5Click, vcl::mrYes,
            [&] { ConnectedLocationNode = &elsewhere; }, { LoadLangString(4095) + "Door 6?", LoadLangString(123) + "Main" },
            {} },
        { "view-only rights", "Door 5", &TQVExplForm::TZSingleReaderClick, vcl::mrYes,
            [&] { form->ExpPriv = PrivViewOnly; }, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.reader ? Named(c.reader) : explorer->FindLocationNode(Site));
        // Runs after selecting, so the changed connected location or rights are what the command
        // sees.
        if (c.prepare)
            c.prepare();
        // Recordings are cleared per case so each expectation covers only this command.
        boxes.Clear();
        cards.calls.clear();
        boxes.Answer(c.answer);
        (explorer.get()->*c.command)();
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_EQ(cards.calls, c.calls);
        // The connected location and full rights are restored each time, because the last three
        // cases change them and the next case assumes the defaults.
        ConnectedLocationNode = explorer->FindLocationNode(Site);
        form->ExpPriv = PrivFull;
    }
}
