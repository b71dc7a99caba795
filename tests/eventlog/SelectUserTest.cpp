// The select-user dialog offscreen on card holders of two locations, and the visitor edit of a
// door-opened transaction through the transaction store.
#include "eventlog/SelectUser.h"

#include "eventlog/TransDb.h"
#include "eventlog/TransFilterFixture.h"
#include "eventlog/TransFilterForm.h"
#include "mainwin/MainForm.h"
#include "widgets/DataSetGridModel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <functional>

namespace {

// Holders sit in two locations. Holders 4 and 5 each have one name blank. Holders 3 and 10 are the
// only ones given an access group.
class SelectUserTest : public TransFilterFixture {
protected:
    SelectUserTest()
    {
        AddCardHolder(1, "Adams", "Amy", "North");
        AddCardHolder(2, "Baker", "Bob", "North");
        AddCardHolder(3, "Bakerson", "Ben", "North", "Guests");
        AddCardHolder(4, "", "Ghost", "North"); // blank last name
        AddCardHolder(5, "Blank", "", "North"); // blank first name
        AddCardHolder(6, "O'Brien", "Pat", "North");
        AddCardHolder(10, "Abbot", "Al", "South", "South Staff");
        AddCardHolder(11, "Baker", "Bea", "South");
    }

    // Typed key by key into the find box, each key pressed and released.
    static void Type(TfrmSelectUser& dialog, const QString& text)
    {
        // Each character goes through a real key press and release rather than setText, so the
        // dialog's key handling sees the typing. That handling upper-cases the text and seeks on
        // every key.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(dialog.EdFindValue, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(dialog.EdFindValue, &release);
        }
    }

    // "LAST, FIRST" of every listed card holder, in the dialog's order.
    static QStringList Listed(TfrmSelectUser& dialog)
    {
        // Joined "LAST, FIRST" in the dialog's USERNAME field, padded and therefore trimmed here.
        QStringList names;
        ads::TAdsTable& users = dialog.ApllUsers;
        // Walks the dialog's own table to Eof. The rewind below puts the cursor back on the first
        // row, since tests read the dialog's current holder afterwards.
        for (users.First(); !users.Eof(); users.Next())
            names << users.FieldByName("USERNAME").AsString().trimmed();
        users.First();
        return names;
    }

    // Joined the same way as Listed, so the two can be compared.
    static QString Current(TfrmSelectUser& dialog) { return dialog.UserLastName + ", " + dialog.UserFirstName; }
};

} // namespace

TEST_F(SelectUserTest, ListsNamedHoldersByNameWithinItsScope)
{
    TfrmSelectUser all;
    all.show();
    // "Ghost" and "Blank" are missing, so holders with a blank last or first name are never
    // listed. Names sort by last then first name across locations, which puts "Baker, Bea" (South)
    // before "Baker, Bob" (North).
    const QStringList everyone { "Abbot, Al", "Adams, Amy", "Baker, Bea", "Baker, Bob", "Bakerson, Ben", "O'Brien, Pat" };
    EXPECT_EQ(Listed(all), everyone);
    // The grid shows the same rows: card number, name and location.
    QStringList shown;
    // Column 1 of the grid model is the name. Column 0 is the card number, padded, hence trimmed:
    // row 4 is Bakerson, card 3. Column 2 is the location: row 0 is Abbot, in South.
    for (int row = 0; row < all.GridModel->rowCount(); ++row)
        shown << all.GridModel->index(row, 1).data().toString();
    EXPECT_EQ(shown, everyone);
    EXPECT_EQ(all.GridModel->index(4, 0).data().toString().trimmed(), "3");
    EXPECT_EQ(all.GridModel->index(0, 2).data().toString(), "South");

    TfrmSelectUser north;
    north.ScopeToLocation = true;
    // Blanks around the scope still match "North", and only the four North holders remain.
    north.ScopeLocation = " North ";
    north.show();
    EXPECT_EQ(Listed(north), QStringList({ "Adams, Amy", "Baker, Bob", "Bakerson, Ben", "O'Brien, Pat" }));
    north.btnCancel->click();
    // Cancel closes the users table, so it is open only while the dialog is shown.
    EXPECT_FALSE(north.ApllUsers.Active()); // open only while shown
}

TEST_F(SelectUserTest, PrefixesSeekAsTypedAndNoMatchGoesToTheEnd)
{
    TfrmSelectUser dialog;
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.EdFindValue);
    // The find box accumulates the keys. "B" seeks the first B name, "Baker, Bea", and "BA" stays
    // there. "BAKERS" moves to "Bakerson, Ben". "BAKERSQ" matches nothing, so the current holder
    // moves to the last listed row, "O'Brien, Pat".
    const std::pair<QString, QString> steps[] = {
        { "B", "Baker, Bea" }, { "A", "Baker, Bea" }, { "KERS", "Bakerson, Ben" }, { "Q", "O'Brien, Pat" } };
    for (const auto& [typed, holder] : steps) {
        Type(dialog, typed);
        EXPECT_EQ(Current(dialog), holder) << dialog.EdFindValue->text().toStdString();
        // The label follows every seek with the "Selected User: : " prefix before the holder's
        // name.
        EXPECT_EQ(dialog.Label1->text(), "Selected User: : " + holder);
    }
    EXPECT_EQ(dialog.EdFindValue->text(), "BAKERSQ"); // upper-case input
}

TEST_F(SelectUserTest, OkAtOnceReturnsTheFirstHolderAndAClickWritesTheFindBox)
{
    TfrmSelectUser dialog;
    dialog.show();
    // With nothing typed, OK takes the first listed row: "Abbot, Al", card 10, group "South
    // Staff".
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Current(dialog), "Abbot, Al");
    EXPECT_EQ(dialog.UserCardNumber, 10);
    EXPECT_EQ(dialog.UserAccessGroup, "South Staff");

    TfrmSelectUser clicked;
    clicked.show();
    // Clicks the fifth row. The clicked row's name is written into the find box, along with its
    // card and group.
    clicked.DBGrid1CellClick(4);
    EXPECT_EQ(clicked.EdFindValue->text(), "Bakerson, Ben");
    EXPECT_EQ(clicked.UserCardNumber, 3);
    EXPECT_EQ(clicked.UserAccessGroup, "Guests");
}

TEST_F(SelectUserTest, TheFilterDialogKeepsTheChosenHolderWithinThePageScope)
{
    // The page scope has a trailing blank; the dialog is handed "North" trimmed, with
    // ScopeToLocation set.
    store.scope = "North ";
    TTransFilterForm filter(store, state);
    QString scope;
    bool scoped = false;
    // The hook stands in for running the dialog modally. Within North, typing "O" seeks to
    // "O'Brien, Pat" before OK.
    filter.ExecSelectUser = [&](TfrmSelectUser& dialog) {
        scoped = dialog.ScopeToLocation;
        scope = dialog.ScopeLocation;
        dialog.show();
        Type(dialog, "O");
        dialog.btnOk->click();
        return dialog.result();
    };
    // Single-user mode is chosen before asking for a holder.
    filter.SingleUserButton->click();
    filter.btnChangeUser->click();
    EXPECT_TRUE(scoped);
    EXPECT_EQ(scope, "North");
    EXPECT_EQ(filter.SelectedLastName, "O'Brien");
    EXPECT_EQ(filter.SelectedFirstName, "Pat");
    EXPECT_EQ(filter.SelectedCardNumber, 6);
    // Panel text is "card - LAST, FIRST".
    EXPECT_EQ(filter.PnlName->text(), "6 - O'Brien, Pat");
}

namespace {

// Members initialise in declaration order, so form must stay declared above transStore, which is
// built from it. Full privilege lets EditVisitor open its dialog.
class VisitorEditTest : public SelectUserTest {
protected:
    VisitorEditTest()
        : transStore(form)
    {
        form.UserPriv = PrivFull;
    }

    QString Logged()
    {
        // Newest ACTION in ACTV_LOG, or an empty string when the log has no rows.
        ads::TAdsTable log(DM->TalvexConnection, "ACTV_LOG");
        log.Open();
        log.Last();
        return log.IsEmpty() ? QString() : log.FieldByName("ACTION").AsString();
    }

    // LASTNAME|FIRSTNAME|USER_ID|USRGRP_ID of a row.
    QString Names(qint64 recNo)
    {
        // Reads the row straight from QVTRANS.DBF by record number, independent of the store's own
        // cursor.
        ads::TAdsTable trans(DM->TalvexConnection, "QVTRANS.DBF");
        trans.Open();
        trans.GotoRecord(recNo);
        return QString("%1|%2|%3|%4")
            .arg(trans.FieldByName("LASTNAME").AsString(), trans.FieldByName("FIRSTNAME").AsString())
            .arg(trans.FieldByName("USER_ID").AsInteger())
            .arg(trans.FieldByName("USRGRP_ID").AsString());
    }

    TQVMainForm form;
    TfrmTransDb transStore;
};

// One table-driven case: transaction type, what to do in the shown dialog, EditVisitor's expected
// return, and the row's expected "LAST|FIRST|ID|GROUP" afterwards.
struct VisitorCase {
    const char* name;
    int type;
    std::function<void(TfrmSelectUser&)> act; // in the shown dialog, before OK
    bool handled;
    QString row;
};

} // namespace

TEST_F(VisitorEditTest, DoorOpenedRowsTakeAVisitorOrTheChosenHolder)
{
    // Types 36 and 37 open the dialog; type 12 opens none, returns false and leaves Smith, Ann,
    // card 42. The preset visitor text, in any case and with surrounding blanks, gives "Visitor"
    // with a blank first name, user 0 and no group. A chosen holder brings its names, card and
    // group.
    const VisitorCase cases[] = {
        { "OK on the preset text", 36, [](auto&) {}, true, "Visitor||0|" },
        { "visitor in other letters", 37, [](auto& d) { d.EdFindValue->setText("  visitor "); }, true, "Visitor||0|" },
        { "a chosen holder", 36, [](auto& d) { d.EdFindValue->clear(), Type(d, "BAKERS"); }, true,
            "Bakerson|Ben|3|Guests" },
        // A click writes the holder's name into the find box: never the visitor branch.
        { "a clicked row", 37,
            [](auto& d) { d.DBGrid1CellClick(0); },
            true, "Adams|Amy|1|Staff" },
        { "another type", 12, [](auto&) { ADD_FAILURE() << "no dialog"; }, false, "Smith|Ann|42|" },
    };
    for (const VisitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case adds a fresh North transaction for card 42, "Smith, Ann", of the case's type.
        const qint64 row = AddTransaction({ "v", "North", "Front Door", QDate(2026, 3, 1), 9, 0, 2, 42, "Smith", "Ann", c.type });
        QString scope;
        // Stands in for the modal run and records the dialog's scope, which must be the row's
        // location, North.
        transStore.ExecDialog = [&](QDialog& shown) {
            auto& dialog = dynamic_cast<TfrmSelectUser&>(shown);
            scope = dialog.ScopeLocation;
            dialog.show();
            c.act(dialog);
            dialog.btnOk->click();
            return dialog.result();
        };
        EXPECT_EQ(transStore.EditVisitor("QVTRANS.DBF", row), c.handled);
        EXPECT_EQ(Names(row), c.row);
        if (c.handled) {
            EXPECT_EQ(scope, "North");
            // The log line is the old "LAST, FIRST (ID, GROUP)" arrow the new one, rebuilt from
            // c.row. For example, "Bakerson|Ben|3|Guests" gives "Bakerson, Ben (3, Guests)".
            EXPECT_EQ(Logged(), QString("Transaction edited: QVTRANS.DBF #%1: Smith, Ann (42, ) -> %2")
                                    .arg(row)
                                    .arg(c.row.section('|', 0, 0) + ", " + c.row.section('|', 1, 1) + " ("
                                        + c.row.section('|', 2, 2) + ", " + c.row.section('|', 3, 3) + ")"));
        }
    }
}

TEST_F(VisitorEditTest, CancelLeavesTheRowAndOtherRightsActAsTheDoubleClick)
{
    const qint64 row = AddTransaction({ "v", "North", "Front Door", QDate(2026, 3, 1), 9, 0, 2, 42, "Smith", "Ann", 36 });
    // Cancel still counts as handled (true), but the row and the log stay untouched.
    transStore.ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_TRUE(transStore.EditVisitor("QVTRANS.DBF", row));
    EXPECT_EQ(Names(row), "Smith|Ann|42|");
    EXPECT_EQ(Logged(), QString());

    // With partial privilege no dialog opens and EditVisitor returns false.
    form.UserPriv = PrivPartial;
    transStore.ExecDialog = [](QDialog&) {
        ADD_FAILURE() << "no dialog";
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(transStore.EditVisitor("QVTRANS.DBF", row));
}

TEST_F(VisitorEditTest, TheFilterCommandKeepsOneDialogForTheRun)
{
    int shown = 0;
    TTransFilterForm* first = nullptr;
    // Every run must receive the same TTransFilterForm object, and FilterForm afterwards returns
    // that one.
    transStore.ExecDialog = [&](QDialog& dialog) {
        auto& filter = dynamic_cast<TTransFilterForm&>(dialog);
        if (!first)
            first = &filter;
        EXPECT_EQ(&filter, first);
        ++shown;
        filter.show();
        filter.btnSelectCat->click();
        filter.btnOk->click();
        return filter.result();
    };
    transStore.ShowTransactionFilter();
    transStore.ShowTransactionFilter();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(transStore.FilterForm(), first);
}
