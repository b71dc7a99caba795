// The Users page's badge commands from every menu: rights, the question before a selection, the range
// dialog and what reaches the badge service.
#include "data/DataModule.h"
#include "mainwin/MainForm.h"
#include "platform/vcl/MessageBoxes.h"
#include "services/BadgeServices.h"
#include "services/NeighbourServices.h"
#include "services/UsersPageServices.h"
#include "support/OpenDataModule.h"
#include "support/RecordingNeighbours.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

// Records each badge service call as text so tests can compare what reached the service; the
// designer call always reports success.
struct RecordingBadges : BadgeServices {
    QStringList calls;
    void ShowBadgeTemplates() override { calls << "Templates"; }
    bool ShowBadgeDesignerForHolder(std::function<void()>, std::function<void()>) override { return true; }
    void PrintSelectedBadges(const QList<qint64>& records) override
    {
        QStringList numbers;
        for (qint64 record : records)
            numbers << QString::number(record);
        // Record numbers are joined with commas in the order given, so an empty list records
        // "Selected ".
        calls << "Selected " + numbers.join(',');
    }
    void PrintBadgeRange(quint16 first, quint16 last, const QString& location) override
    {
        calls << QString("Range %1 %2 %3").arg(first).arg(last).arg(location);
    }
    void PrintUserProperties(QWidget*) override { }
};

// The Users page here only answers its selected records; it reports no selected card, and its
// other calls do nothing.
struct SelectionPage : UsersPageServices {
    QList<qint64> selected;
    void SetUsersGridColumnVisible(const QString&, bool) override { }
    bool UsersGridColumnVisible(const QString&) const override { return true; }
    void SetUsersColumnCaption(const QString&, const QString&) override { }
    QList<qint64> SelectedUserRecords() const override { return selected; }
    std::optional<int> FirstSelectedUserCard() const override { return std::nullopt; }
    void SortUsersBy(int) override { }
    void Edit3Click() override { }
};

struct BadgeCommandsTest : ::testing::Test {
    TempFolder folder;
    // The data module is opened in member order, before the form is built, and published through
    // the global DM. The destructor clears DM in its body, before any member is destroyed.
    std::unique_ptr<TDM> dm = [this] {
        auto module = OpenDataModule(folder.path());
        DM = module.get();
        return module;
    }();
    NeighbourScope neighbours;
    RecordingBadges badges;
    SelectionPage page;
    vcl::MessageBoxRecorder boxes;
    TQVMainForm form;

    // Points the global neighbour services at the recorder and gives the form this page, the
    // operator group Guards and full rights. The listed location Main is the one the range prints
    // pass on.
    BadgeCommandsTest()
    {
        Neighbours.Badges = &badges;
        form.UsersPage = &page;
        form.OperatorGroup = "Guards";
        form.UserPriv = PrivFull;
        neighbours.cards.listedLocation = "Main";
    }
    ~BadgeCommandsTest() override { DM = nullptr; }
};

} // namespace

// Each of the eight menu items must exist, be enabled and, with boxes answered OK, reach the
// service. The selection items print records 7,3,9 in order, the range items print 100 to 105 at
// Main from the chosen range, and both template items open the templates. The range dialog is
// asked with string 4575.
TEST_F(BadgeCommandsTest, EveryPlaceOfEachCommandReachesTheBadgeService)
{
    struct Case {
        const char* item;
        QString call;
    };
    neighbours.cards.cardRange = std::pair<quint16, quint16> { 100, 105 };
    page.selected = { 7, 3, 9 };
    for (const Case& c : { Case { "BadgeSelectedUsers", "Selected 7,3,9" }, Case { "BadgeSelectedUsers4", "Selected 7,3,9" },
             Case { "BadgeSelectedUsers5", "Selected 7,3,9" }, Case { "BadgeRange", "Range 100 105 Main" },
             Case { "BadgeRange2", "Range 100 105 Main" }, Case { "BadgeRange11", "Range 100 105 Main" },
             Case { "BadgeTemplates1", "Templates" }, Case { "BadgeTemplates2", "Templates" } }) {
        SCOPED_TRACE(c.item);
        // Calls and boxes are cleared for each item, so each item is checked on its own.
        badges.calls.clear();
        boxes.Clear();
        boxes.Answer(vcl::mrOk);
        ASSERT_NE(form.Item(c.item), nullptr);
        EXPECT_TRUE(form.Item(c.item)->isEnabled());
        form.Item(c.item)->trigger();
        EXPECT_EQ(badges.calls, QStringList { c.call });
    }
    EXPECT_TRUE(neighbours.cards.calls.contains("ChooseCardRange " + LoadLangString(4575) + " 1 1"));
}

// With two rows selected, string 4574 asks first, and Cancel stops the print. With no row selected
// no question is asked and the print runs with an empty list. With no card range set, the range
// item prints nothing.
TEST_F(BadgeCommandsTest, ASelectionIsConfirmedFirstAndACancelledRangePrintsNothing)
{
    page.selected = { 4, 5 };
    boxes.Answer(vcl::mrCancel);
    form.Item("BadgeSelectedUsers4")->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4574) });
    // One row or none: no question, the current holder.
    page.selected.clear();
    form.Item("BadgeSelectedUsers4")->trigger();
    EXPECT_EQ(boxes.Texts().size(), 1);
    form.Item("BadgeRange2")->trigger(); // the range dialog cancelled
    EXPECT_EQ(badges.calls, QStringList { "Selected " });
}

// Partial rights refuse each of the three items with the same text naming the operator group;
// nothing reaches the service and the range dialog is never opened.
TEST_F(BadgeCommandsTest, AnOperatorWithPartialUserRightsIsRefusedByEveryBadgeCommand)
{
    form.UserPriv = PrivPartial;
    for (const char* item : { "BadgeSelectedUsers5", "BadgeRange11", "BadgeTemplates2" })
        form.Item(item)->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList(3, BadgeRefusalText("Guards")));
    EXPECT_TRUE(badges.calls.isEmpty());
    EXPECT_FALSE(neighbours.cards.calls.join(' ').contains("ChooseCardRange"));
}
