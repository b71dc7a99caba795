// The Dorvelle 46TQ+ properties dialog opened from the shown main window's tree as the operator opens it,
// and driven from its own modal event loop: through every action that shows another window over it (the
// icon chooser, the limited-use question, the card list, the transaction windows, the input editor, the
// time-zone editor, the door schedule, the holidays) it stays shown and modal, what the action stores is
// stored, and after its Close the main window takes input again. The real main window, explorer,
// configuration part, icon chooser and engine against a simulated Dorvelle node on loopback TCP.
#include "ExplorerLineFixture.h"
#include "MainWindowInput.h"

#include "config/ChangeIcon.h"
#include "config/ConfigPart.h"
#include "config/InputSelectDlg.h"
#include "config/Prop47TqForm.h"
#include "config/Prop47TqRegistration.h"
#include "services/DialogOpeners.h"
#include "services/SitePaneTargets.h"
#include "sim/DorvellePanel.h"
#include "sim/ReaderCardStatus.h"
#include "sim/ReaderCards.h"
#include "sim/ReaderConfigMemory.h"
#include "sim/ReaderDoorState.h"
#include "sim/ReaderEventStats.h"
#include "sim/ReaderLimitedUse.h"
#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using sim::Bytes;

// Shared by the simulated reader, its seeded memory and the reader row.
constexpr std::uint8_t Node = 3;
constexpr std::uint16_t Firmware = 230;

// A window the dialog shows over itself, as the program's own: modal, closed from its own event loop.
// Notes each as "<what> over <the modal window below it>".
struct NestedWindows {
    // One note per nested window, in the order the windows were shown.
    QStringList shown;
    void Show(const QString& what)
    {
        // The modal widget at the moment of the call is the one the nested window opens over; its
        // object name goes into the note.
        const QWidget* below = QApplication::activeModalWidget();
        shown << what + " over " + (below ? below->objectName() : QString("nothing"));
        QDialog window;
        // The zero-delay accept runs from inside window.exec(), so this call returns only after a
        // nested event loop has run over the dialog.
        QTimer::singleShot(0, &window, &QDialog::accept);
        window.exec();
    }
};

// Card holders whose holidays window and card status list become nested windows; the note counts
// the listing's lines, so cards 1 to 16 give "card list of 16".
struct NestedCardHolders : RecordingCardHolders {
    NestedWindows& windows;
    explicit NestedCardHolders(NestedWindows& w) : windows(w) { }
    bool ShowReaderHolidays(ReaderHolidaysRequest&) override
    {
        windows.Show("holidays");
        return true;
    }
    void ShowCardStatusList(const CardStatusListing& listing) override
    {
        windows.Show("card list of " + QString::number(listing.Lines.size()));
    }
};

struct NestedTransactions : RecordingTransactions {
    NestedWindows& windows;
    explicit NestedTransactions(NestedWindows& w) : windows(w) { }
    // viewAll picks which of the two notes is made, so the two transaction buttons can be told
    // apart in the list.
    void ShowPanelTransactions(int, int, int, bool viewAll) override
    {
        windows.Show(viewAll ? "all transactions" : "transactions as they occur");
    }
};

struct NestedSitePane : SitePaneTargets {
    NestedWindows& windows;
    explicit NestedSitePane(NestedWindows& w) : windows(w) { }
    void OpenTimeZoneEditor(const TimeZoneEditorRequest& request) override
    {
        // DoorSchedule picks the note, so the time-zone editor and the door schedule appear as two
        // separate entries.
        windows.Show(request.DoorSchedule ? "door schedule" : "time zones");
    }
};

// Counts the times a window was hidden.
struct HideCounter : QObject {
    int hides = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        // Returning false lets every event, the Hide included, reach the dialog unchanged.
        return false;
    }
};

class DorvelleDialogWindowTest : public ExplorerLineFixture {
protected:
    // One operator action: its name goes into the trace and the done list, and act runs on the
    // shown dialog.
    struct Step {
        const char* name;
        std::function<void(TProp47TqForm&)> act;
    };

    DorvelleDialogWindowTest()
        : panels(configMemory, doors)
        , link(bus)
    {
        bus.SetPassword(Password);
        bus.SetResponder([this](const sim::ReceivedMessage& m) {
            // The three simulated stores are asked in this order through their member adapters;
            // the first one with an answer wins, and only messages none of them answers reach the
            // panel.
            for (auto answer : { &DorvelleDialogWindowTest::FromLimitedUse, &DorvelleDialogWindowTest::FromCardStatus,
                     &DorvelleDialogWindowTest::FromEventStats })
                if (auto out = (this->*answer)(m))
                    return *out;
            return panels.Answer(m).value_or(std::vector<Bytes> {});
        });
        sim::DorvellePanel::Identity identity;
        identity.name = "Gate";
        identity.firmware = Firmware;
        panels.AddReader(Node, identity, sim::ReaderConfigMemory::Seeded(1, Firmware, Node));
        cardMemory.AddReader(Node);
        limitedUse.AddReader(Node);
        cardStatus.AddReader(Node);
        eventStats.AddReader(Node, 40, 2);

        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", false } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
        // Opened before the reader row is written, because COM_HANDEL and slot 0 carry the handle
        // it returns.
        const comm::PortHandle port = Open(link);
        form->ConnectionSlots[0].PortHandle = port;
        form->ConnectionSlots[0].GroupName = "Line";
        Add("READERS.DBF",
            { { "READER_ID", "Gate" }, { "NODE_ID", Node }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                { "RDR_IMG", 14 }, { "COMM_OK", true }, { "PC_LOGIN", true }, { "COM_HANDEL", int(port) },
                { "RDR_TYPE", 1 }, { "SW_REV", Firmware } });
        ShowSite(1);

        // The properties dialog is registered with the openers the configuration part uses, and
        // the neighbours route card holders, transactions and the site pane to the Nested classes
        // above, which turn those windows into notes.
        RegisterTqPanelProperties(openers);
        Neighbours.ProtocolEngine = &engine;
        Neighbours.RunState = form.get();
        Neighbours.Shell = form.get();
        Neighbours.ActivityLog = dm.get();
        Neighbours.Config = &config;
        Neighbours.CardHolders = &cardHolders;
        Neighbours.Transactions = &transactions;
        Neighbours.SitePane = &sitePane;

        // The main window is shown, active and exposed before the clock starts, so the dialog
        // opens over a shown window, as it does for the operator.
        form->resize(1000, 700);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        StartTestClock();
        // Every settle of the test clock also settles the loopback line through Settle.
        clock->SetSettle([this] { Settle(); });
    }

    void Settle() override { EXPECT_TRUE(SettleLines({ &link })) << "the line did not settle"; }
    // A predicate that is never true makes RunUntil run out the whole span of ms.
    void Run(std::int64_t ms) { RunUntil([] { return false; }, ms); }

    QTreeWidgetItem* Group() { return explorer->FindLocationChildNode("Line", ConnectionGroupNodeKind, Site); }
    QTreeWidgetItem* Reader()
    {
        QTreeWidgetItem* group = Group();
        // The reader is the group node's first child; the result is null when the group is missing
        // or has no children.
        return group && group->childCount() > 0 ? group->child(0) : nullptr;
    }
    // Reads RDR_IMG of the "Gate" row fresh from the table; returns -1 when there is no such row.
    int ReaderImage()
    {
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        for (readers.First(); !readers.Eof(); readers.Next())
            if (readers.FieldByName("READER_ID").AsString().trimmed() == "Gate")
                return static_cast<int>(readers.FieldByName("RDR_IMG").AsInteger());
        return -1;
    }

    // Acts on the next modal window of that class once it is up (from its own event loop).
    template <class Window>
    void WhenShown(std::function<void(Window&)> act, int tries = 500)
    {
        // Each try is a zero-delay timer, so it runs inside whichever modal loop is spinning;
        // while the active modal widget is not yet a Window it posts itself again, and once its
        // tries run out (500 by default) it fails the test.
        QTimer::singleShot(0, [this, act, tries] {
            if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget()))
                act(*window);
            else if (tries > 0)
                WhenShown<Window>(act, tries - 1);
            else
                ADD_FAILURE() << "the window did not come";
        });
    }

    // Properties on the reader's node, as the operator opens it; the steps run one by one from the
    // dialog's own event loop, as the operator's clicks come, and its Close button ends it.
    void RunProperties(const std::vector<Step>& steps)
    {
        // Selecting the reader node through the window's input, as a click would, gives
        // Properties1Click its target.
        mainwindowinput::ClickNode(*form, Reader());
        ASSERT_EQ(form->QVTreeView->currentItem(), Reader());
        // Runs from inside the dialog's exec: it keeps a guarded pointer, counts the dialog's
        // hides, waits up to 5000 ms for the status, configuration and reader-id requests to
        // finish, and only then queues step 0 on the dialog.
        WhenShown<TProp47TqForm>([this, &steps](TProp47TqForm& shown) {
            properties = &shown;
            shown.installEventFilter(&hidden);
            RunUntil([&] { return !shown.StatusPending && !shown.ConfigPending && !shown.ReaderIdPending; }, 5000);
            QTimer::singleShot(0, &shown, [this, &steps] { RunStep(steps, 0); });
        });
        // Opening the dialog runs its modal loop, so every step and the Close happen inside this
        // call; steps is taken by reference and stays alive until the call returns.
        explorer->Properties1Click();
    }

    void RunStep(const std::vector<Step>& steps, std::size_t index)
    {
        // Past the last step the hide count is checked once more, and closing is set just before
        // Close, so the test can tell a Close from a run that ended early.
        if (index == steps.size()) {
            EXPECT_EQ(hidden.hides, 0);
            closing = true;
            properties->CloseButton->click();
            return;
        }
        const Step& step = steps[index];
        SCOPED_TRACE(step.name);
        step.act(*properties);
        done << step.name;
        // The guarded pointer is null if the step deleted the dialog; the assertion then ends the
        // chain of steps.
        ASSERT_TRUE(properties);
        EXPECT_TRUE(properties->isVisible());
        EXPECT_EQ(hidden.hides, 0);
        // The dialog has to be the modal widget again once the step's nested windows are gone.
        EXPECT_EQ(QApplication::activeModalWidget(), properties.data());
        // The next step is queued with the dialog as its context, so it is dropped if the dialog
        // is destroyed, and it runs from the dialog's own loop, as the next click would.
        QTimer::singleShot(0, properties.data(), [this, &steps, index] { RunStep(steps, index + 1); });
    }

    // Member adapters, so the responder's loop can walk the three stores with a single
    // pointer-to-member type.
    std::optional<std::vector<Bytes>> FromLimitedUse(const sim::ReceivedMessage& m) { return limitedUse.Answer(m); }
    std::optional<std::vector<Bytes>> FromCardStatus(const sim::ReceivedMessage& m) { return cardStatus.Answer(m); }
    std::optional<std::vector<Bytes>> FromEventStats(const sim::ReceivedMessage& m) { return eventStats.Answer(m); }

    sim::PanelBus bus;
    sim::ReaderConfigMemory configMemory;
    sim::ReaderDoorState doors;
    sim::DorvellePanel panels;
    sim::ReaderCards cardMemory;
    sim::ReaderLimitedUse limitedUse;
    // Built over cardMemory and limitedUse, which are declared before it and so are constructed
    // first.
    sim::ReaderCardStatus cardStatus { cardMemory, limitedUse };
    sim::ReaderEventStats eventStats;
    sim::TcpPanelSimulator link;

    DialogOpeners openers;
    TConfigPart config { &openers };
    NestedWindows nested;
    // All three share one NestedWindows, so their notes land in a single list in the order they
    // were shown.
    NestedCardHolders cardHolders { nested };
    NestedTransactions transactions { nested };
    NestedSitePane sitePane { nested };

    // Becomes null again once the dialog is deleted, which the test checks after the Close.
    QPointer<TProp47TqForm> properties;
    HideCounter hidden;
    bool closing = false;
    QStringList done; // the steps that ran
};

} // namespace

TEST_F(DorvelleDialogWindowTest, TheDialogStaysOpenAndModalThroughEveryActionAndTheMainWindowTakesInputAfter)
{
    // Switches the tab and processes pending messages, so the tab change is handled before the
    // next button is pressed.
    const auto on = [](TProp47TqForm& d, QWidget* page) {
        d.PageControl1->setCurrentWidget(page);
        vcl::ProcessMessages();
    };
    const std::vector<Step> steps = {
        { "icon change",
            [&](TProp47TqForm& d) {
                on(d, d.SettingsSheet);
                // Queued before the click, because the click blocks in the chooser's own modal
                // loop until the chooser is closed.
                WhenShown<TfrmChangeIcon>([](TfrmChangeIcon& chooser) {
                    chooser.ListView1->item(13)->setSelected(true); // picture 0
                    chooser.OKBtn->click();
                });
                d.BitBtn1->click();
                // The chosen picture is stored both in the reader row and in the dialog, each
                // under its own number.
                EXPECT_EQ(ReaderImage(), 10);
                EXPECT_EQ(d.IconImageIndex, 20);
            } },
        { "limited use",
            [&](TProp47TqForm& d) {
                on(d, d.CardsSheet);
                d.UsesButton->click();
                d.ProgLimUseStartEdit->setText("10");
                d.ProgLimUseEndEdit->setText("20");
                d.ProgLimUseValueEdit->setText("500");
                // Earlier boxes are cleared and both answers are queued before the click: Yes for
                // the question and Ok for the box after it, whose texts come out in the order 410,
                // 409.
                boxes.Clear();
                boxes.Answer(vcl::mrYes);
                boxes.Answer(vcl::mrOk);
                d.ProgLimUseBtn->click();
                EXPECT_EQ(limitedUse.Entry(Node, 10), (std::pair { 3, 500 }));
                EXPECT_EQ(boxes.Texts(), (QStringList { LoadLangString(410), LoadLangString(409) }));
            } },
        { "card display",
            [&](TProp47TqForm& d) {
                const qsizetype before = nested.shown.size();
                d.DisplayCardStartEdit->setText("1");
                d.DisplayCardEndEdit->setText("16");
                d.DisplayCardBtn->click();
                // The card list follows the node's answers for the 16 cards, so the step waits up
                // to 30000 ms for a new note.
                EXPECT_TRUE(RunUntil([&] { return nested.shown.size() > before; }, 30000));
            } },
        { "transactions",
            [&](TProp47TqForm& d) {
                on(d, d.TransSheet);
                d.ViewAllTransBtn->click();
                d.TransAsOccurBtn->click();
            } },
        { "input editor",
            [&](TProp47TqForm& d) {
                on(d, d.ConfigSheet);
                // The configuration edit button is pressed before and after the first input's
                // change; the input editor is a real dialog, closed with reject, so it makes no
                // note.
                d.ConfigEditBtn->click();
                WhenShown<TInputSelectDlg>([](TInputSelectDlg& editor) { editor.reject(); });
                d.InputChangeBtns[0]->click();
                d.ConfigEditBtn->click();
            } },
        { "zones, schedule and holidays",
            [&](TProp47TqForm& d) {
                // Three nested windows in this order, matching the tail of the expected notes.
                on(d, d.SettingsSheet);
                d.btnTimeZones->click();
                d.btnPropHol->click();
                on(d, d.DoorSheet);
                d.btnDoorSchedule->click();
            } },
    };
    RunProperties(steps);

    EXPECT_EQ(done.size(), qsizetype(steps.size())) << done.join(", ").toStdString();
    EXPECT_TRUE(closing) << "the dialog's modal run ended before its Close";
    const QString over = " over Prop47TqForm";
    // Every note names the dialog's object name as the window below it; the icon chooser and the
    // input editor are real dialogs, so they are not in the list.
    EXPECT_EQ(nested.shown.join(" | ").toStdString(),
        QStringList({ "card list of 16" + over, "all transactions" + over, "transactions as they occur" + over,
                        "time zones" + over, "holidays" + over, "door schedule" + over })
            .join(" | ")
            .toStdString());
    EXPECT_EQ(ReaderImage(), 10);
    EXPECT_TRUE(properties.isNull());
    // The main window takes input again at the reader node.
    mainwindowinput::ExpectTheWindowTakesInput(*form, Reader());
}
