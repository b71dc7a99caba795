// The transaction filter dialog offscreen on transactions in two locations: the expression, description
// and row set of each choice against a plain SQL query, the refused fields, the control rules, the pair
// written for the live table or an archive, and the live expression kept in the settings.
#include "eventlog/TransFilterForm.h"

#include "eventlog/SelectUser.h"
#include "eventlog/TransFilterFixture.h"
#include "services/Preferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

class TransFilterFormTest : public TransFilterFixture {
protected:
    // Every test works on the fixture's ten tagged transactions, r1 to r10.
    TransFilterFormTest() { AddTransactions(); }

    // The dialog as the Filter command shows it.
    std::unique_ptr<TTransFilterForm> ShowDialog()
    {
        // The dialog works on the fixture's FilterStore and TMainFormState. It is shown so that
        // visibility and focus can be checked. The view-only test shows that rights changed while
        // it is hidden take effect at the next show.
        auto dialog = std::make_unique<TTransFilterForm>(store, state);
        dialog->show();
        return dialog;
    }

};

// The choose function sets the controls. The expression and description are the exact strings the
// dialog must hand over. The sql condition over QVTRANS selects the same rows, with "1" meaning
// every row.
struct FilterCase {
    const char* name;
    std::function<void(TTransFilterForm&)> choose;
    QString expression;
    QString description;
    QString sql; // the same rows in plain SQL
};

// Typed key by key, as the operator types.
void Type(QWidget* edit, const QString& text)
{
    for (QChar c : text) {
        // Each character is sent as its own key press carrying only text, so the edit's key
        // handling runs as for an operator, which setText would bypass. For example, a typed "-"
        // becomes "/".
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Select with a chosen card holder: the select-user dialog answers OK on that row.
void ChooseUser(TTransFilterForm& d, const QString& last, const QString& first, int card)
{
    // Single User comes first because the change-user button is disabled under All Users.
    d.SingleUserButton->click();
    // The hook replaces the modal select-user dialog and must be set before the button is clicked.
    // It fills in the name and card as if that row were chosen and returns Accepted.
    d.ExecSelectUser = [=](TfrmSelectUser& s) {
        s.UserLastName = last, s.UserFirstName = first, s.UserCardNumber = card;
        return int(QDialog::Accepted);
    };
    d.btnChangeUser->click();
}

void SetTimes(TTransFilterForm& d, const QString& from, const QString& thru)
{
    // The time edits stay disabled until Time Range is chosen, so the button is clicked first.
    d.btnTimeRng->click();
    d.FromTimeEdit->setText(from);
    d.ThruTimeEdit->setText(thru);
}

void SetDates(TTransFilterForm& d, const QString& from, const QString& thru)
{
    // Each date edit needs its own "events on" button first.
    d.FromEventsOnButton->click();
    d.FromDateEdit->setText(from);
    d.ThruEventsOnButton->click();
    d.ThruDateEdit->setText(thru);
}

// One row per choice: the expression and description it gives, and its rows in plain SQL.
std::vector<FilterCase> FilterCases()
{
    // HOUR * 100 + MINUTE turns a time into a number that compares in time order, e.g. 23:59
    // becomes 2359, for the SQL side of the time cases.
    const QString clock = "(HOUR * 100 + MINUTE)";
    return {
        { "violations only",
            [](auto& d) {
                // Unticking Valid Use and System leaves only category 1, violations.
                d.btnSelectCat->click();
                d.chkBxValidUse->click();
                d.chkBxSystem->click();
            },
            "((STR(TRANS_CAT)='1'))", "Filter by -trans category ", "TRANS_CAT = 1" },
        { "valid use and system",
            [](auto& d) {
                d.btnSelectCat->click();
                d.chkBxViolations->click();
            },
            "((STR(TRANS_CAT)='0') OR (STR(TRANS_CAT)='2'))", "Filter by -trans category ", "TRANS_CAT IN (0, 2)" },
        // Not the unfiltered case, which needs Show All: a description without the show-all piece.
        { "all three categories", [](auto& d) { d.btnSelectCat->click(); }, "", "Filter by ", "1" },
        { "reader named with an apostrophe",
            [](auto& d) {
                d.rdrSingleButton->click();
                // Apostrophes are doubled inside the literal, and Padr pads the name to the
                // field's 20 characters.
                d.cmbBxRdrName->setCurrentText("O'Brien's Door");
            },
            "(READER_ID=Padr('O''Brien''s Door',20,' '))", "Filter by -reader O'Brien's Door ",
            "READER_ID = 'O''Brien''s Door'" },
        { "reader typed in another letter case",
            [](auto& d) {
                d.rdrSingleButton->click();
                // The expression keeps the typed letter case. Its rows still match the stored
                // "O'Brien's Door" because the page filters case-blind.
                d.cmbBxRdrName->setCurrentText("o'BRIEN'S door");
            },
            "(READER_ID=Padr('o''BRIEN''S door',20,' '))", "Filter by -reader o'BRIEN'S door ",
            "READER_ID = 'O''Brien''s Door'" },
        // Both locations' Front Door, in any letter case.
        { "reader of two locations",
            [](auto& d) {
                d.rdrSingleButton->click();
                // Surrounding blanks are trimmed, and the expression names no location. It
                // therefore matches r1, r3 and r7, and r8's "front door", across both North and
                // South.
                d.cmbBxRdrName->setCurrentText("  Front Door ");
            },
            "(READER_ID=Padr('Front Door',20,' '))", "Filter by -reader Front Door ",
            "upper(READER_ID) = 'FRONT DOOR'" },
        { "card 0",
            [](auto& d) {
                d.btnSingleCard->click();
                // Card 0 adds no condition and no description piece.
                d.edtCardNumber->setText("0");
            },
            "", "Filter by ", "1" },
        { "card 65535",
            [](auto& d) {
                d.btnSingleCard->click();
                // STR writes the card right-aligned in six characters, so 65535 becomes ' 65535'
                // and 42 becomes '    42'.
                d.edtCardNumber->setText("65535");
            },
            "(STR(USER_ID)=' 65535')", "Filter by -card 65535 ", "USER_ID = 65535" },
        { "single user",
            [](auto& d) { ChooseUser(d, "O'Brien", "Pat", 65535); },
            "((LASTNAME='O''Brien             ') AND (FIRSTNAME= 'Pat                 '))",
            "Filter by -user Pat O'Brien ", "rtrim(LASTNAME) = 'O''Brien' AND rtrim(FIRSTNAME) = 'Pat'" },
        { "single user with nobody chosen", [](auto& d) { d.SingleUserButton->click(); }, "", "Filter by ", "1" },
        { "date bounds", [](auto& d) { SetDates(d, "3/1/2026", "3/2/2026"); },
            "(DTOS(TRANSDATE) >= '20260301') AND (DTOS(TRANSDATE) <= '20260302')",
            "Filter by -start date -end date ", "TRANSDATE >= '2026-03-01' AND TRANSDATE <= '2026-03-02'" },
        { "22:00 to 06:00 runs past midnight", [](auto& d) { SetTimes(d, "22:00", "06:00"); },
            "((STR(HOUR)+STR(MINUTE) >='22 0') OR (STR(HOUR)+STR(MINUTE) <=' 6 0'))", "Filter by -daily time ",
            clock + " >= 2200 OR " + clock + " <= 600" },
        { "08:00 to 08:00", [](auto& d) { SetTimes(d, "08:00", "08:00"); }, "(STR(HOUR)+STR(MINUTE) ==' 8 0')",
            "Filter by -daily time ", "HOUR = 8 AND MINUTE = 0" },
        { "8:05 typed short", [](auto& d) { SetTimes(d, "8:05", "8:05"); }, "(STR(HOUR)+STR(MINUTE) ==' 8 5')",
            "Filter by -daily time ", "HOUR = 8 AND MINUTE = 5" },
        { "06:00 to 08:00", [](auto& d) { SetTimes(d, "06:00", "08:00"); },
            "((STR(HOUR)+STR(MINUTE) >=' 6 0') AND (STR(HOUR)+STR(MINUTE) <=' 8 0'))", "Filter by -daily time ",
            clock + " BETWEEN 600 AND 800" },
        { "every kind at once",
            [](auto& d) {
                d.btnSelectCat->click();
                d.chkBxValidUse->click();
                d.rdrSingleButton->click();
                d.cmbBxRdrName->setCurrentText("O'Brien's Door");
                SetDates(d, "3/1/2026", "3/3/2026");
                SetTimes(d, "22:00", "06:00");
            },
            "((STR(TRANS_CAT)='1') OR (STR(TRANS_CAT)='2')) AND (READER_ID=Padr('O''Brien''s Door',20,' ')) AND "
            "(DTOS(TRANSDATE) >= '20260301') AND (DTOS(TRANSDATE) <= '20260303') AND "
            "((STR(HOUR)+STR(MINUTE) >='22 0') OR (STR(HOUR)+STR(MINUTE) <=' 6 0'))",
            "Filter by -trans category -reader O'Brien's Door -start date -end date -daily time ",
            "TRANS_CAT IN (1, 2) AND READER_ID = 'O''Brien''s Door' AND TRANSDATE BETWEEN '2026-03-01' AND "
            "'2026-03-03' AND (" + clock + " >= 2200 OR " + clock + " <= 600)" },
    };
}

// The dialog as the operator leaves it for each choice, applied with Apply.
void ApplyCase(TTransFilterForm& dialog, const FilterCase& c)
{
    c.choose(dialog);
    // Apply rather than OK keeps the dialog open, so visibility can still be checked.
    dialog.btnApply->click();
}

} // namespace

TEST_F(TransFilterFormTest, EachChoiceGivesItsExpressionAndDescription)
{
    // The store is shared, so its call list is cleared per case. The expected list shows the
    // tables are opened before the filter is set, applied and captioned.
    for (const FilterCase& c : FilterCases()) {
        SCOPED_TRACE(c.name);
        store.calls.clear();
        auto dialog = ShowDialog();
        ApplyCase(*dialog, c);
        EXPECT_EQ(store.liveExpr, c.expression);
        EXPECT_EQ(store.liveText, c.description);
        EXPECT_EQ(store.calls, QStringList({ "OpenTransactionTables", "SetTransactionFilter live",
                                   "ApplyTransactionFilter", "UpdateTransactionCaption" }));
        EXPECT_TRUE(dialog->isVisible()); // Apply keeps the dialog open
    }
}

// Off until the filter layer writes STR(field) in the field's own width.
TEST_F(TransFilterFormTest, EachChoiceSelectsTheRowsOfPlainSql)
{
    for (const FilterCase& c : FilterCases()) {
        SCOPED_TRACE(c.name);
        auto dialog = ShowDialog();
        ApplyCase(*dialog, c);
        const QSet<QString> expected = SqlTags(c.sql);
        // A non-empty expected set keeps a condition that matches no rows from passing trivially.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(FilteredTags(store.liveExpr), expected);
    }
}

TEST_F(TransFilterFormTest, DefaultsShowAllAndAnArchiveGetsItsOwnPair)
{
    auto dialog = ShowDialog();
    // With nothing chosen, Apply sends an empty expression and the show-all description.
    dialog->btnApply->click();
    EXPECT_EQ(store.liveExpr, "");
    EXPECT_EQ(store.liveText, "Filter by -show all");

    // Once an archive is shown, the pair goes to the archive side and the live expression keeps
    // its value.
    store.archive = true;
    store.liveExpr = "kept";
    dialog->btnSelectCat->click();
    dialog->chkBxValidUse->click();
    dialog->btnApply->click();
    EXPECT_EQ(store.archiveExpr, "((STR(TRANS_CAT)='1') OR (STR(TRANS_CAT)='2'))");
    EXPECT_EQ(store.archiveText, "Filter by -trans category ");
    EXPECT_EQ(store.liveExpr, "kept");
    EXPECT_TRUE(store.calls.contains("SetTransactionFilter archive"));
}

TEST_F(TransFilterFormTest, AnExpressionOverItsLimitIsDroppedWithItsMessage)
{
    auto dialog = ShowDialog();
    dialog->rdrSingleButton->click();
    // A 440-character reader name pushes the expression past its limit. The message appears, and
    // the live pair falls back to show all rather than keeping a cut-down filter.
    dialog->cmbBxRdrName->setCurrentText(QString(440, 'x'));
    dialog->btnSelectCat->click();
    dialog->chkBxValidUse->click();
    dialog->btnApply->click();
    EXPECT_EQ(boxes.Texts(), QStringList { "Maximum filter length exceeded, reduce selections and try again." });
    EXPECT_EQ(store.liveExpr, "");
    EXPECT_EQ(store.liveText, "Filter by -show all");

    // Just under the limit it is kept.
    boxes.Clear();
    // A 420-character name stays within the limit: the expression is kept at no more than 499
    // characters.
    dialog->cmbBxRdrName->setCurrentText(QString(420, 'x'));
    dialog->btnApply->click();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_LE(store.liveExpr.size(), 499);
    EXPECT_GT(store.liveExpr.size(), 400);
}

TEST_F(TransFilterFormTest, RefusedFieldsKeepTheDialogOpenWithTheFocusInTheField)
{
    struct Refusal {
        const char* name;
        std::function<QLineEdit*(TTransFilterForm&)> enter;
        QString message;
    };
    const Refusal refusals[] = {
        { "bad date",
            [](auto& d) {
                d.FromEventsOnButton->click();
                d.FromDateEdit->setText("2/30/2026");
                return d.FromDateEdit;
            },
            "Entered date is invalid!" },
        { "bad time",
            [](auto& d) {
                SetTimes(d, "08:00", "24:10");
                return d.ThruTimeEdit;
            },
            "Entered time is invalid!" },
        { "time range never filled",
            [](auto& d) {
                d.btnTimeRng->click();
                return d.FromTimeEdit;
            },
            "Entered time is invalid!" },
        { "card not a number",
            [](auto& d) {
                d.btnSingleCard->click();
                d.edtCardNumber->setText("12a");
                return d.edtCardNumber;
            },
            "Invalid ID" },
        { "card 65536",
            [](auto& d) {
                d.btnSingleCard->click();
                d.edtCardNumber->setText("65536");
                return d.edtCardNumber;
            },
            "Card must be < or = 65535!" },
    };
    // Each refusal must show exactly its message, keep the dialog visible, put the focus in the
    // bad field and make no call on the store. For example, 2/30/2026 is not a real date, and
    // 65536 is one above the largest card.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        boxes.Clear();
        store.calls.clear();
        auto dialog = ShowDialog();
        QLineEdit* field = r.enter(*dialog);
        dialog->btnOk->click();
        EXPECT_EQ(boxes.Texts(), QStringList { r.message });
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->focusWidget(), field);
        EXPECT_TRUE(store.calls.isEmpty()); // nothing built, nothing applied
    }
}

TEST_F(TransFilterFormTest, OkAppliesAndClosesCancelUndoesNothing)
{
    auto dialog = ShowDialog();
    dialog->btnSelectCat->click();
    dialog->chkBxViolations->click();
    // OK applies the filter, then hides the dialog with Accepted.
    dialog->btnOk->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(store.calls.contains("ApplyTransactionFilter"));

    dialog->show();
    dialog->btnDefaults->click();
    dialog->btnApply->click();
    store.calls.clear();
    // Cancel makes no call on the store. The show-all pair applied just before stays in place, so
    // Cancel does not bring back the earlier filter.
    dialog->btnCacnel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_EQ(store.liveText, "Filter by -show all");
}

TEST_F(TransFilterFormTest, ControlRules)
{
    AddReader("Front Door", "North", 1);
    AddReader("Front Door", "South", 1);
    AddReader("O'Brien's Door", "North", 2);
    auto dialog = ShowDialog();
    TTransFilterForm& d = *dialog;
    // The reader list: each name once, from every location.
    QStringList readers;
    for (int i = 0; i < d.cmbBxRdrName->count(); ++i)
        readers << d.cmbBxRdrName->itemText(i);
    // Front Door exists in two locations but is listed once.
    EXPECT_EQ(readers, QStringList({ "Front Door", "O'Brien's Door" }));
    // The dates: the first event's and today.
    EXPECT_EQ(d.FromDateEdit->text(), "2/28/2026");
    EXPECT_EQ(d.ThruDateEdit->text(), "3/10/2026");
    EXPECT_FALSE(d.FromDateEdit->isEnabled());

    // The last category tick stays.
    EXPECT_FALSE(d.chkBxViolations->isEnabled());
    // After Valid Use and Violations are unticked, the click on System, the last tick left, is
    // refused and System stays ticked.
    d.btnSelectCat->click();
    d.chkBxValidUse->click();
    d.chkBxViolations->click();
    d.chkBxSystem->click();
    EXPECT_TRUE(d.chkBxSystem->isChecked());
    EXPECT_FALSE(d.chkBxValidUse->isChecked() || d.chkBxViolations->isChecked());
    d.btnShowAll->click();
    d.btnSelectCat->click(); // Category ticks all three again
    EXPECT_TRUE(d.chkBxValidUse->isChecked() && d.chkBxViolations->isChecked() && d.chkBxSystem->isChecked());

    // Single reader selects the first name.
    d.rdrSingleButton->click();
    EXPECT_TRUE(d.cmbBxRdrName->isEnabled());
    EXPECT_EQ(d.cmbBxRdrName->currentText(), "Front Door");

    // A typed "-" in a date is a "/".
    d.FromEventsOnButton->click();
    d.FromDateEdit->clear();
    Type(d.FromDateEdit, "3-1-2026");
    EXPECT_EQ(d.FromDateEdit->text(), "3/1/2026");

    // Defaults (and Esc) put every choice back, and keep the chosen card holder.
    ChooseUser(d, "Lee", "Kim", 8);
    EXPECT_EQ(d.PnlName->text(), "8 - Lee, Kim");
    d.btnTimeRng->click();
    d.btnSingleCard->click();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc works like Defaults and does not close the dialog. The controls return to their defaults
    // and the name panel empties, but the chosen card holder's last name and card are kept.
    QApplication::sendEvent(&d, &esc);
    EXPECT_TRUE(d.isVisible());
    for (QRadioButton* b : { d.FromFirstButton, d.ThruLastButton, d.AllUsersButton, d.btnAllTime, d.btnAllCards,
             d.rdrAllButton, d.btnShowAll })
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*> { d.FromDateEdit, d.FromTimeEdit, d.ThruTimeEdit,
             d.edtCardNumber, d.cmbBxRdrName, d.btnChangeUser, d.chkBxSystem })
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.PnlName->text().isEmpty());
    EXPECT_EQ(d.SelectedLastName, "Lee");
    EXPECT_EQ(d.SelectedCardNumber, 8);

    // All Users empties the chosen card holder's panel; Single User without a new choice adds nothing.
    ChooseUser(d, "Lee", "Kim", 8);
    // Choosing All Users again empties the panel showing the chosen card holder.
    d.AllUsersButton->click();
    EXPECT_TRUE(d.PnlName->text().isEmpty());
}

TEST_F(TransFilterFormTest, ViewOnlyRightsHideTheCardGroupAndKeepAnEarlierCardChoice)
{
    auto dialog = ShowDialog();
    dialog->btnSingleCard->click();
    // The card is chosen while rights are full. After the dialog is shown again with view-only
    // rights, the card group is hidden, yet Apply still filters on card 42.
    dialog->edtCardNumber->setText("42");
    dialog->hide();
    state.TransPriv = PrivViewOnly;
    dialog->show();
    EXPECT_FALSE(dialog->grpBxCardNum->isVisible());
    dialog->btnApply->click();
    EXPECT_EQ(store.liveExpr, "(STR(USER_ID)='    42')");
    EXPECT_EQ(dialog->SelectedCardNumber, 42);
}

TEST_F(TransFilterFormTest, TheLiveExpressionKeptInTheSettingsSelectsTheSameRows)
{
    auto dialog = ShowDialog();
    dialog->rdrSingleButton->click();
    dialog->cmbBxRdrName->setCurrentText("O'Brien's Door");
    ChooseUser(*dialog, "O'Brien", "Pat", 65535);
    SetDates(*dialog, "3/1/2026", "3/2/2026");
    // The dialog's choices match only r2: r5 is at that reader but belongs to Jones, and r9 is Pat
    // O'Brien's but at Back Door on 2/28.
    dialog->btnOk->click();
    const QSet<QString> shown = FilteredTags(store.liveExpr);

    TPreferences written;
    written.TransQuerryStr = store.liveExpr;
    written.TransFilterText = store.liveText;
    ASSERT_TRUE(WritePreferences(written));
    TPreferences read;
    ReadPreferences(read);
    EXPECT_EQ(read.TransQuerryStr, store.liveExpr);
    EXPECT_EQ(read.TransFilterText, store.liveText);

    // A fresh connection, as at the next start.
    dm->TalvexConnection.Disconnect();
    dm->TalvexConnection.Connect();
    EXPECT_EQ(FilteredTags(read.TransQuerryStr), shown);
    EXPECT_EQ(shown, QSet<QString> { "r2" });
}

// The page shows a reader's filtered events in date order: the rows come from the reader-and-date index
// (a reader in any letter case, only the dates asked for) in that order, so its first and last rows need
// no sort of the reader's events.
TEST_F(TransFilterFormTest, AReaderFilterReadsThatReadersRowsInThePagesOrderFromItsIndex)
{
    auto dialog = ShowDialog();
    dialog->rdrSingleButton->click();
    dialog->cmbBxRdrName->setCurrentText("o'BRIEN'S door");
    SetDates(*dialog, "3/1/2026", "3/3/2026");
    dialog->btnOk->click();

    sqlite3* db = ads::SqliteHandle(DM->TalvexConnection);
    QStringList statements;
    // Every statement the table runs from here on is collected with its bound values filled in.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            // sqlite3_expanded_sql allocates the text, so it is freed with sqlite3_free once
            // copied.
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            static_cast<QStringList*>(context)->append(QString::fromUtf8(sql));
            sqlite3_free(sql);
            return 0;
        },
        &statements);
    ads::TAdsTable& trans = DM->ApllTrans;
    trans.SetIndexName("TRANSDATE");
    trans.SetFilterCaseInsensitive(true);
    trans.SetFilter(store.liveExpr);
    trans.SetFiltered(true);
    trans.Open();
    trans.First();
    // r2 (3/1, 23:59) comes first and r5 (3/2) last. r8's "front door" is a different name, and r7
    // and r1 are at Front Door, so neither counts.
    EXPECT_EQ(trans.FieldByName("STR_TRANS").AsString().trimmed(), "r2");
    trans.Last();
    EXPECT_EQ(trans.FieldByName("STR_TRANS").AsString().trimmed(), "r5");
    EXPECT_EQ(trans.RecordCount(), 2);
    // The hook is removed before the EXPLAIN statements below are prepared. Otherwise they would
    // be appended to the list while it is being iterated.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);

    int planned = 0;
    for (const QString& sql : statements) {
        // Only the table's own statements that filter on the reader are planned.
        if (!sql.contains("READER_ID") || sql.startsWith("EXPLAIN"))
            continue;
        SCOPED_TRACE(sql.toStdString());
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &plan, nullptr), SQLITE_OK);
        QStringList steps;
        while (sqlite3_step(plan) == SQLITE_ROW)
            steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        sqlite3_finalize(plan);
        const QString text = steps.join('\n');
        // The plan must seek on the reader-and-date index with an equal reader and a date range.
        // Without a TEMP B-TREE step, the rows come out in index order with no sort.
        EXPECT_TRUE(text.contains(QRegularExpression("INDEX IX\\$TRRDRDATE\\$\\w+ \\(READER_ID=\\? AND TRANSDATE>\\? AND TRANSDATE<\\?\\)")))
            << text.toStdString();
        EXPECT_FALSE(text.contains("TEMP B-TREE")) << text.toStdString();
        ++planned;
    }
    EXPECT_GE(planned, 3); // the first rows, the last rows and the count
}
