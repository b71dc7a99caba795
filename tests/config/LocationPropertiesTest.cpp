// The location properties dialog on the offscreen platform, through the real explorer and engine against
// simulated readers behind a converter on loopback TCP, on the test clock: what it stores, the lockdown
// defaults it sends on close, and the daylight-saving page it sends to each reader.
#include "explorer/DoorLineFixture.h"

#include "config/ConfigPart.h"
#include "config/PropLocForm.h"
#include "services/DialogOpeners.h"
#include "sim/ReaderHolidays.h"
#include "support/OpenDataModule.h"
#include "texts/LangStrings.h"


#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace MessageType = comm::MessageType;

namespace {

// Three simulated readers, nodes 5, 6 and 7, answer through holidays. Annex and an access group at
// Site are added to the tables.
class LocationProperties : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        for (std::uint8_t node : { 5, 6, 7 })
            holidays.AddReader(node);
        bus.SetResponder([this](const sim::ReceivedMessage& message) {
            // Messages the reader simulation does not answer get an empty reply.
            std::vector<sim::Bytes> answers = holidays.Answer(message).value_or(std::vector<sim::Bytes> {});
            // Counts every message the bus delivered, whether answered or not.
            ++handled;
            return answers;
        });
        Neighbours.Shell = form.get();
        // A second location, not connected, with a group of the same name as the connected one's.
        Add("LOCATIONS.DBF", { { "LOCATION", "Annex" } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", "Annex" }, { "GRP_NODE", 0 } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Yard" }, { "LOCATION", "Annex" }, { "GRP_NODE", 227 } });
        // Gives the access groups grid its single row at Site.
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Staff" }, { "LOCATION", Site }, { "TIME_ZONE", 3 } });
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
    }

    // Closes the dialog and gives the engine time to send what the close queued.
    void Close(TPropLocForm& dialog, std::size_t recordsBefore)
    {
        dialog.btnClose->click();
        // Waits up to 2000 ms for a new Set Panel config record. When none is expected, such as
        // under restricted rights or for Annex, the wait simply runs out.
        vcl::WaitUntil([&] { return LockdownRecords().size() > recordsBefore; }, 2000);
    }

    // Edits one LOCATIONS row found by key and posts it. A null QVariant stores an empty field,
    // which the level cases use.
    void SetLocation(const QString& location, const QVariantMap& values)
    {
        ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
        locations.SetIndexName("Locations");
        locations.Open();
        ASSERT_TRUE(locations.FindKey({ location }));
        locations.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            locations.FieldByName(it.key()).SetValue(it.value());
        locations.Post();
    }
    QVariant Stored(const QString& location, const char* field)
    {
        ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
        locations.SetIndexName("Locations");
        locations.Open();
        EXPECT_TRUE(locations.FindKey({ location }));
        return locations.FieldByName(field).Value();
    }

    std::unique_ptr<TPropLocForm> Dialog(const QString& location)
    {
        auto dialog = std::make_unique<TPropLocForm>(form.get(), explorer.get());
        dialog->LocationName = location;
        EXPECT_TRUE(dialog->FormShow());
        dialog->show();
        return dialog;
    }

    // The Set Panel config messages the panels received.
    std::vector<sim::Bytes> LockdownRecords() const
    {
        // Byte 3 holds the message type, as in the expected header in the close test. The size
        // check keeps shorter messages out of the index.
        std::vector<sim::Bytes> out;
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes.size() > 3 && m.bytes[3] == MessageType::SetPanelConfig)
                out.push_back(m.bytes);
        return out;
    }

    sim::ReaderHolidays holidays;
};

// Every page's tab shows its whole title, in English, French and German: the dialog opens wide enough.
TEST_F(LocationProperties, EveryTabShowsItsWholeTitleInEachLanguage)
{
    // LanguageOffset is global, so it is saved here and put back after the loop.
    const int saved = LanguageOffset;
    for (int language : { 0, 2, 3 }) {
        SCOPED_TRACE(language);
        LanguageOffset = language * LanguageBlockSize;
        auto dialog = Dialog("Main");
        // Lets the tab bar lay itself out before its tab rectangles are measured.
        QApplication::processEvents();
        QTabBar* tabs = dialog->PageControl1->tabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            SCOPED_TRACE(tabs->tabText(i).toStdString());
            const QRect place = tabs->tabRect(i);
            EXPECT_GE(place.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
            EXPECT_LE(place.right(), tabs->width());
        }
    }
    LanguageOffset = saved;
}

TEST_F(LocationProperties, ShowingFillsThePagesFromTheRow)
{
    SetLocation(Site,
        { { "ADDRESS", "1 High St" }, { "CITY", "Leeds" }, { "TIME_SYNC", true }, { "DL_MODE", 1 },
            { "DL_STRT", QDate(2026, 3, 29) }, { "DEF_LD_GRP", "Lobby" }, { "DEF_LD_ORS", 10 }, { "DEF_LD_ORE", 20 } });
    struct LevelCase {
        QVariant stored;
        const char* checked;
    };
    // Stored 0, 1 and 2 check Level1, Level2 and Level3. The out-of-range 7 and a null value both
    // fall back to Level1.
    for (const LevelCase& c : { LevelCase { 0, "btnLevel1" }, LevelCase { 1, "btnLevel2" }, LevelCase { 2, "btnLevel3" },
             LevelCase { 7, "btnLevel1" }, LevelCase { QVariant(), "btnLevel1" } }) {
        SCOPED_TRACE(c.checked);
        SetLocation(Site, { { "DEF_LD_MDE", c.stored } });
        auto dialog = Dialog(Site);
        EXPECT_TRUE(dialog->findChild<QRadioButton*>(c.checked)->isChecked());
    }
    auto dialog = Dialog(Site);
    EXPECT_EQ(dialog->windowTitle(), LoadLangString(373) + ": Main");
    EXPECT_EQ(dialog->edtAddress->text(), "1 High St");
    EXPECT_EQ(dialog->edtCity->text(), "Leeds");
    EXPECT_TRUE(dialog->chkTimeSync->isChecked());
    // Dates are shown month first, so 29 March 2026 appears as 03/29/2026.
    EXPECT_EQ(dialog->edtBeginDate->text(), "03/29/2026");
    EXPECT_EQ(dialog->edtEndDate->text(), "");
    EXPECT_FALSE(dialog->edtBeginDate->isHidden());
    EXPECT_EQ(dialog->cmbLockdownGroup->currentText(), "Lobby");
    EXPECT_EQ(dialog->cmbLockdownGroup->count(), 3); // Line, Spare, Lobby: connection groups too
    EXPECT_EQ(dialog->edtOverrideStart->text(), "10");
    // The reader group grid lists the connected Site's three groups.
    EXPECT_EQ(dialog->grdReaderGroups->rowCount(), 3);
    EXPECT_EQ(dialog->grdAccessGroups->rowCount(), 1);
    // Daylight send is enabled only on the connected location; Annex has it disabled.
    EXPECT_TRUE(dialog->btnDaylightSend->isEnabled());

    // Another location: no daylight send, and a stored group that is not there selects the first.
    SetLocation("Annex", { { "DEF_LD_GRP", "Gone" } });
    auto annex = Dialog("Annex");
    EXPECT_EQ(annex->cmbLockdownGroup->currentText(), "Line");
    EXPECT_FALSE(annex->btnDaylightSend->isEnabled());
    EXPECT_TRUE(annex->edtBeginDate->isHidden());
}

TEST_F(LocationProperties, CloseStoresTheEditsAndSendsTheDefaultsToEveryPanel)
{
    SetLocation(Site, { { "LD_ENBL", true } });
    auto dialog = Dialog(Site);
    dialog->edtAddress->setText("9 Mill Lane");
    dialog->chkTimeSync->setChecked(true);
    dialog->cmbDaylightMode->setCurrentIndex(1);
    dialog->edtBeginDate->setText("03/29/2026");
    dialog->edtEndDate->setText("10/25/2026");
    dialog->btnLevel3->setChecked(true);
    dialog->cmbLockdownGroup->setCurrentText("Lobby");
    dialog->edtOverrideStart->setText("300");
    dialog->edtOverrideEnd->setText("4660");
    // No Set Panel config record exists before this close.
    Close(*dialog, 0);

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Stored(Site, "ADDRESS").toString().trimmed(), "9 Mill Lane");
    EXPECT_EQ(Stored(Site, "DL_MODE").toInt(), 1);
    EXPECT_EQ(Stored(Site, "DL_STRT").toDate(), QDate(2026, 3, 29));
    EXPECT_EQ(Stored(Site, "DL_END").toDate(), QDate(2026, 10, 25));
    EXPECT_EQ(Stored(Site, "DEF_LD_MDE").toInt(), 2);
    EXPECT_EQ(Stored(Site, "DEF_LD_GRP").toString().trimmed(), "Lobby");
    EXPECT_EQ(Stored(Site, "DEF_LD_ORS").toInt(), 300);
    EXPECT_EQ(Stored(Site, "DEF_LD_ORE").toInt(), 4660);
    // The stored signature must be non-zero, and it goes out in the message.
    const auto signature = static_cast<std::uint32_t>(Stored(Site, "SIGNATURE1").toLongLong());
    EXPECT_NE(signature, 0u);
    EXPECT_TRUE(explorer->AutoTimeSyncOn());

    const std::vector<sim::Bytes> records = LockdownRecords();
    ASSERT_EQ(records.size(), 1u);
    const sim::Bytes& m = records[0];
    // Of the 60 bytes, the first 58 are compared. They hold the header with the network password
    // high byte first, then seven '0' characters, then 0, 3 and 226. Next come override start 300
    // as 0x01 0x2C and end 4660 as 0x12 0x34, the signature big-endian, and zero padding.
    ASSERT_EQ(m.size(), 60u);
    const std::uint16_t password = engine.NetworkPasswordValue(handle);
    sim::Bytes expected { 0, comm::PcNode, 0, MessageType::SetPanelConfig, static_cast<std::uint8_t>(password >> 8),
        static_cast<std::uint8_t>(password & 0xFF) };
    for (char c : std::string("0000000"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.insert(expected.end(),
        { 0, 3, 226, 0x01, 0x2C, 0x12, 0x34, static_cast<std::uint8_t>(signature >> 24),
            static_cast<std::uint8_t>(signature >> 16), static_cast<std::uint8_t>(signature >> 8),
            static_cast<std::uint8_t>(signature) });
    expected.resize(58, 0);
    EXPECT_EQ(sim::Bytes(m.begin(), m.begin() + 58), expected);
}

TEST_F(LocationProperties, OnlyFullRightsOnTheConnectedLocationStoreAndSend)
{
    struct RightsCase {
        int expPriv;
        const char* location;
        bool stored;
        bool sent;
        bool timeSyncTaken;
    };
    const RightsCase cases[] = {
        { 0, Site, true, true, true },
        { 1, Site, false, false, false },
        // Another location's defaults never reach the connected location's panels, even through a group
        // of the same name.
        { 0, "Annex", true, false, false },
    };
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.expPriv).arg(c.location).toStdString());
        // Records pile up across cases on the same bus, so each case counts only what its own
        // close adds.
        const std::size_t recordsBefore = LockdownRecords().size();
        // Reset every case, so AutoTimeSyncOn reflects only this case's close.
        explorer->SetAutoTimeSync(false);
        SetLocation(c.location, { { "CITY", "Old" }, { "DEF_LD_GRP", "Line" } });
        form->ExpPriv = c.expPriv;
        auto dialog = Dialog(c.location);
        // The city field is enabled only with full rights. setText still changes it, so the
        // restricted case checks that closing stores nothing.
        EXPECT_EQ(dialog->edtCity->isEnabled(), c.expPriv == 0);
        dialog->edtCity->setText("New");
        dialog->chkTimeSync->setChecked(true);
        Close(*dialog, recordsBefore);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Stored(c.location, "CITY").toString().trimmed(), c.stored ? "New" : "Old");
        EXPECT_EQ(LockdownRecords().size() - recordsBefore, c.sent ? 1u : 0u);
        EXPECT_EQ(explorer->AutoTimeSyncOn(), c.timeSyncTaken);
    }
}

TEST_F(LocationProperties, BadEntriesAndAFailedStoreKeepTheDialogOpen)
{
    struct EntryCase {
        const char* begin;
        const char* start;
        const char* end;
        const char* focus;
    };
    // A begin date with month 13; a start of 200 above an end of 100; and starts or ends of 70000
    // and 99999, both over 65535, the largest the two bytes carrying 4660 can hold. Each rejected
    // entry takes the focus.
    const EntryCase cases[] = {
        { "13/45/2026", "1", "2", "edtBeginDate" },
        { "", "200", "100", "edtOverrideStart" },
        { "", "70000", "", "edtOverrideStart" },
        { "", "1", "99999", "edtOverrideEnd" },
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.focus);
        boxes.Clear();
        auto dialog = Dialog(Site);
        dialog->edtCity->setText("Kept");
        dialog->cmbDaylightMode->setCurrentIndex(1);
        // Called directly, as a page switch would call it, after the daylight mode changes.
        dialog->TabChange();
        dialog->edtBeginDate->setText(c.begin);
        dialog->edtOverrideStart->setText(c.start);
        dialog->edtOverrideEnd->setText(c.end);
        dialog->btnClose->click();
        EXPECT_TRUE(dialog->isVisible());
        // Each bad entry gives exactly one message. Nothing is stored and nothing is sent.
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(dialog->focusWidget()->objectName(), c.focus);
        EXPECT_NE(Stored(Site, "CITY").toString().trimmed(), "Kept");
        EXPECT_TRUE(LockdownRecords().empty());
    }

    // The row is being edited elsewhere: the failure is reported and the edits stay in the dialog.
    boxes.Clear();
    auto dialog = Dialog(Site);
    dialog->edtCity->setText("Kept");
    // A second connection holds the Site row in edit, so the dialog's post fails.
    ads::TAdsConnection second;
    second.SetConnectPath(folder.path());
    second.SetUsername(ads::kAdministratorUser);
    second.Connect();
    ads::TAdsTable other(second, "LOCATIONS.DBF");
    other.SetIndexName("Locations");
    other.Open();
    ASSERT_TRUE(other.FindKey({ QString(Site) }));
    other.Edit();
    dialog->btnClose->click();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The failure is reported with text 4677, and the dialog keeps the typed city.
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(LoadLangString(4677)));
    EXPECT_EQ(dialog->edtCity->text(), "Kept");
    // Once the other edit is released, the same Close stores the row and hides the dialog.
    other.Cancel();
    dialog->btnClose->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Stored(Site, "CITY").toString().trimmed(), "Kept");
}

TEST_F(LocationProperties, DaylightSendPutsThePageInEveryReaderAndNamesTheSilentOne)
{
    Add("HOLIDAYS.DBF", { { "NUMBER", 23 }, { "DATE", QDate(2026, 12, 25) }, { "YEARLY", true }, { "LOCATION", Site } });
    Add("HOLIDAYS.DBF", { { "NUMBER", 30 }, { "DATE", QDate(2027, 1, 2) }, { "YEARLY", false }, { "LOCATION", Site } });
    Add("HOLIDAYS.DBF", { { "NUMBER", 5 }, { "DATE", QDate(2026, 7, 4) }, { "LOCATION", Site } });
    Add("HOLIDAYS.DBF", { { "NUMBER", 24 }, { "DATE", QDate(2026, 8, 1) }, { "LOCATION", "Annex" } });
    // Reader 7 stops answering, so its send is retried.
    holidays.SetSilent(7, true);
    auto dialog = Dialog(Site);
    dialog->cmbDaylightMode->setCurrentIndex(1);
    dialog->edtBeginDate->setText("03/29/2026");
    dialog->edtEndDate->setText(""); // no end date goes out as 0, 0, 0

    // Timed on vcl::Now, the fixture's test clock.
    const qint64 before = vcl::Now().toMSecsSinceEpoch();
    dialog->btnDaylightSend->click();
    const qint64 spent = vcl::Now().toMSecsSinceEpoch() - before;

    std::array<std::uint8_t, 36> page {};
    page[0] = 12, page[1] = 25, page[2] = 121; // holiday 23, every year
    page[21] = 1, page[22] = 2, page[23] = 27; // holiday 30
    page[30] = 3, page[31] = 29, page[32] = 26; // daylight saving starts
    for (std::uint8_t node : { 5, 6 }) {
        SCOPED_TRACE(int(node));
        // Bytes 66 to 101 of each answering reader's holiday memory must equal page exactly.
        // Holiday 5 and Annex's holiday 24 leave those bytes zero.
        const sim::ReaderHolidays::Memory memory = holidays.HolidayMemory(node);
        EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + 66, memory.begin() + 102),
            std::vector<std::uint8_t>(page.begin(), page.end()));
        EXPECT_EQ(holidays.DaylightMode(node), 1);
        // Each answering reader gets a single 46-byte set message.
        ASSERT_EQ(holidays.SetMessages(node).size(), 1u);
        EXPECT_EQ(holidays.SetMessages(node)[0].size(), 46u);
    }
    // The silent reader is tried 4 times.
    EXPECT_EQ(holidays.SetMessages(7).size(), 4u);
    // The four tries to reader 7 take at least 4 × 3000 ms of test clock, with less than a second
    // more.
    EXPECT_GE(spent, 4 * 3000);
    EXPECT_LT(spent, 4 * 3000 + 1000);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // A single message names the reader that stayed silent, "Door 7".
    EXPECT_EQ(boxes.Shown()[0].text, LoadLangString(4676) + "Door 7");
    // The mode is kept on the form and stored in the row.
    EXPECT_EQ(form->DaylightSavingMode, 1);
    EXPECT_EQ(Stored(Site, "DL_MODE").toInt(), 1);
}

TEST_F(LocationProperties, TickingTheLockdownFeatureExplainsItAndShowsTheButtonForTheConnectedLocation)
{
    auto* lockdownButton = form->findChild<QToolButton*>("btnLockdown");
    ASSERT_NE(lockdownButton, nullptr);
    struct TickCase {
        const char* location;
        bool shownBefore;
        bool shownTicked;
        bool shownCleared;
    };
    // Another location's box leaves the connected location's button as it is.
    for (const TickCase& c : { TickCase { "Annex", false, false, false }, TickCase { "Annex", true, true, true },
             TickCase { Site, false, true, false } }) {
        SCOPED_TRACE(c.location);
        boxes.Clear();
        SetToolButtonVisible(lockdownButton, c.shownBefore);
        auto dialog = Dialog(c.location);
        dialog->chkLockdownEnabled->click();
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_TRUE(boxes.Shown()[0].text.startsWith("TALVEX 6.0 and above has been upgraded"));
        EXPECT_EQ(ToolButtonVisible(lockdownButton), c.shownTicked);
        dialog->chkLockdownEnabled->click();
        EXPECT_EQ(ToolButtonVisible(lockdownButton), c.shownCleared);
        EXPECT_EQ(boxes.Shown().size(), 1u);
    }
    // Opening on a location whose feature is on explains nothing.
    boxes.Clear();
    SetLocation(Site, { { "LD_ENBL", true } });
    // The feature is already on when the dialog opens, so no explanation is shown.
    auto dialog = Dialog(Site);
    EXPECT_TRUE(dialog->chkLockdownEnabled->isChecked());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(LocationProperties, TheExplorersPropertiesAndNewLocationOpenIt)
{
    DialogOpeners openers;
    RegisterLocationProperties(openers);
    Neighbours.Dialogs = &openers;
    TConfigPart config(&openers);
    Neighbours.Config = &config;
    QString shown;
    // Queued before each blocking open. Inside the dialog's modal loop it records the title and
    // closes the dialog.
    const auto closeWhenUp = [&] {
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<TPropLocForm*>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle();
                dialog->btnClose->click();
            }
        });
    };
    closeWhenUp();
    // Opened through the config part.
    EXPECT_TRUE(config.ShowLocationProperties(Site));
    EXPECT_EQ(shown, LoadLangString(373) + ": Main");

    shown.clear();
    Select(explorer->FindLocationNode("Annex"));
    closeWhenUp();
    // Opened through the explorer's Properties for the selected Annex node.
    explorer->Properties1Click();
    EXPECT_EQ(shown, LoadLangString(373) + ": Annex");
}

} // namespace
