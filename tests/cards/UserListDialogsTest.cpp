// The small dialogs around the user list on a real database: Find User (its fields, the sort order each
// sets, the seek as one types), the Who's In filter, the forgive range and the card status listing.
#include "cards/CardStatusForm.h"
#include "cards/CardsFixture.h"
#include "cards/FilterUsers.h"
#include "cards/FindUsr.h"
#include "cards/Forgive.h"
#include "cards/UserFieldCaptions.h"
#include "platform/report/Printing.h"
#include "services/CardHolderServices.h"
#include "support/PdfText.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Fixture with helpers that seed card holders and read back list state on the database that
// CardsFixture opens.
class UserListDialogsTest : public CardsFixture {
protected:
    // Adds one card holder to CARDUS2.DBF at location Main in group Staff, so seek tests have
    // names to find; a failing insert stops only this helper, and the calling test goes on.
    void AddPerson(int card, const QString& last)
    {
        int rows = 0;
        ASSERT_TRUE(dm->ExecSql("test",
            "INSERT INTO [CARDUS2.DBF] (USERNUM, LOCATION, USRGRP_ID, LASTNAME) VALUES (?, ?, ?, ?);",
            { card, "Main", "Staff", last }, rows));
    }

    // Collects a combo box's entries in display order, so a whole entry list can be compared in
    // one expectation.
    QStringList Items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // Card number of the record the user table's cursor is on, which shows where a seek left the
    // list.
    qint64 CurrentCard() { return dm->AplCrdUsr.FieldByName("USERNUM").AsInteger(); }
};

// The card-number entry (string 388) is listed first only when the operator's privilege is below
// PrivViewOnly. Without it every later entry moves up one place, so the entry selected at opening
// and the first-name entry both shift by one.
TEST_F(UserListDialogsTest, FindOffersCardNumbersOnlyToOperatorsWhoMaySeeThemAndMapsEntriesToSortOrders)
{
    // The department entry takes its caption from the host's field labels, which is why "Team"
    // stands in the expected tail.
    host.labels[kFieldDept] = "Team";
    const QStringList tail { LoadLangString(389), LoadLangString(2701), LoadLangString(390),
        LoadLangString(2570), "Team", LoadLangString(2706), LoadLangString(2707), LoadLangString(3682),
        LoadLangString(2572), LoadLangString(2571) + " 1", LoadLangString(2571) + " 2",
        LoadLangString(918) + " 1", LoadLangString(918) + " 2", LoadLangString(918) + " 3" };
    // selected is the index current at opening, derived from sortBy. With full privilege and
    // sortBy 1 it is 1; with view-only and sortBy 1 it drops to 0; with no privilege and sortBy 0
    // the card entry is absent, so it is -1.
    struct Case {
        int priv;
        int sortBy;
        int selected; // the entry shown at opening
        int firstNameEntry;
    };
    const Case cases[] = { { PrivFull, 1, 1, 2 }, { PrivPartial, 0, 0, 2 }, { PrivViewOnly, 1, 0, 1 },
        { PrivNone, 0, -1, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priv);
        host.state.UserPriv = c.priv;
        host.sortBy = c.sortBy;
        // The table's index is kept consistent with host.sortBy, as it would be in the user list.
        dm->AplCrdUsr.SetIndexName(c.sortBy == 0 ? "User" : "Name");
        // Cleared so the expectations below count only the sorts that this dialog asks for.
        host.sorts.clear();
        TfrmFindUsr dialog(*engine, host);
        EXPECT_EQ(dialog.windowTitle(), "Find User");
        EXPECT_EQ(Items(dialog.cmbField),
            c.priv < PrivViewOnly ? QStringList { LoadLangString(388) } + tail : tail);
        EXPECT_EQ(dialog.cmbField->currentIndex(), c.selected);
        EXPECT_TRUE(host.sorts.isEmpty()); // opening keeps the list's order
        dialog.cmbField->setCurrentIndex(c.firstNameEntry);
        // Selects the last entry (string 918 with " 3"), after the first-name entry.
        dialog.cmbField->setCurrentIndex(dialog.cmbField->count() - 1);
        // Each change of entry asks for one sort. The codes stay "2" and "14" whichever privilege
        // shifted the entries' positions.
        EXPECT_EQ(host.sorts, (QStringList { "2", "14" }));
    }
}

// On the Name index the dialog holds Adams, Brown and Browning. "b" lands on Brown (20); "BROWNI"
// moves to Browning (30). "BROWNIX" and "C" match nothing, so the cursor stays on 30, and "a" goes
// back to Adams (10). Typed text is shown upper-cased.
TEST_F(UserListDialogsTest, FindSeeksWhatIsTypedAndStaysPutWhenNothingMatches)
{
    AddPerson(10, "Adams");
    AddPerson(20, "Brown");
    AddPerson(30, "Browning");
    ads::TAdsTable& users = dm->AplCrdUsr;
    // Refresh makes the rows just inserted visible before the index is chosen and the cursor is
    // moved to the first record.
    users.Refresh();
    users.SetIndexName("Name");
    users.First();
    TfrmFindUsr dialog(*engine, host);

    const std::pair<const char*, qint64> typing[]
        = { { "b", 20 }, { "brownI", 30 }, { "brownix", 30 }, { "c", 30 }, { "a", 10 } };
    for (const auto& [typed, card] : typing) {
        SCOPED_TRACE(typed);
        dialog.edtValue->setText(typed);
        EXPECT_EQ(dialog.edtValue->text(), QString(typed).toUpper());
        EXPECT_EQ(CurrentCard(), card);
        // Each seek must leave the table's controls enabled again.
        EXPECT_FALSE(users.ControlsDisabled());
    }
    // On the User index the typed text is matched against card numbers: 30 exists, while 25 does
    // not and leaves the cursor where it was.
    users.SetIndexName("User");
    dialog.edtValue->setText("30");
    EXPECT_EQ(CurrentCard(), 30);
    dialog.edtValue->setText("25");
    EXPECT_EQ(CurrentCard(), 30);
}

// The dialog opens on the engine's current filter: OUT is in/out entry 2 and the single-department
// radio is checked with Sales. Choosing entry 3 and typing a padded department is then applied to
// the engine.
TEST_F(UserListDialogsTest, TheFilterDialogShowsTheListsFilterAndHandsBackTheChoice)
{
    engine->SelectUserListLocation("Main", "0");
    engine->FilterByInOut = true;
    engine->InOutFilter = "OUT";
    engine->FilterByDept = true;
    engine->DeptFilter = "Sales";
    QStringList shown;
    // ExecSmallDialog stands in for running the dialog modally; the lambda drives it and returns
    // its result code.
    engine->ExecSmallDialog = [&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmFilterUsers&>(d);
        shown << dialog.windowTitle() << QString::number(dialog.InOutIndex())
              << dialog.InOutButtons->button(3)->text() << dialog.edtDept->text()
              << QString::number(dialog.rbSingleDept->isChecked())
              << QString::number(dialog.edtDept->isEnabled());
        dialog.SetInOutIndex(3);
        // The surrounding spaces are dropped: DeptFilter comes back as "Sales".
        dialog.edtDept->setText(" Sales ");
        dialog.OKBtn->click();
        return dialog.result();
    };
    EXPECT_TRUE(engine->ChooseUserFilter());
    EXPECT_EQ(shown, (QStringList { "Filter users", "2", "IN OR OUT", "Sales", "1", "1" }));
    EXPECT_EQ(engine->InOutFilter, "IN OR OUT");
    EXPECT_TRUE(engine->FilterByDept);
    EXPECT_EQ(engine->DeptFilter, "Sales");
    // The list title joins location, in/out choice and department with slashes, and ends with
    // string 822.
    EXPECT_EQ(engine->ListTitle, "Main/IN OR OUT/Sales/" + LoadLangString(822));

    // Defaults: all card holders of every department.
    engine->ExecSmallDialog = [&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmFilterUsers&>(d);
        dialog.btnDefaults->click();
        EXPECT_FALSE(dialog.edtDept->isEnabled());
        dialog.OKBtn->click();
        return dialog.result();
    };
    EXPECT_TRUE(engine->ChooseUserFilter());
    EXPECT_FALSE(engine->FilterByInOut);
    EXPECT_FALSE(engine->FilterByDept);
    EXPECT_EQ(engine->ListTitle, "Main/" + LoadLangString(822));

    // On Rejected, the in/out entry set inside the dialog is not applied, so FilterByInOut stays
    // false from the defaults case.
    engine->ExecSmallDialog = [](QDialog& d) {
        dynamic_cast<TfrmFilterUsers&>(d).SetInOutIndex(1);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(engine->ChooseUserFilter());
    EXPECT_FALSE(engine->FilterByInOut);
}

// 65535 is the largest accepted card number and 65536 is refused as too large. Non-numeric, empty
// or negative text is refused as invalid. For a range, a first card above the last is refused. For
// a single card the last edit is hidden, so "12","5" is accepted and last is given the first
// value.
TEST_F(UserListDialogsTest, ForgiveRefusals)
{
    struct Case {
        bool single;
        const char* first;
        const char* last;
        QString refusal; // empty: accepted
    };
    const Case cases[] = {
        { false, "65535", "65535", {} },
        { false, "1", "100", {} },
        { false, "65536", "65536", "First card value is too large, please re-enter!" },
        { false, "10", "5", "First card value > last card, please re-enter!" },
        { false, "ten", "5", "Invalid card number, please re-enter" },
        { false, "1", "", "Invalid card number, please re-enter" },
        { false, "1", "65536", "Last card value is too large, please re-enter!" },
        { true, "12", "5", {} },
        { true, "65536", "5", "First card value is too large, please re-enter!" },
        { true, "-3", "5", "Invalid card number, please re-enter" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.single << " " << c.first << "-" << c.last);
        // Cleared per case so each case's expected message list holds only its own refusal.
        boxes.Clear();
        QStringList shown;
        engine->ExecSmallDialog = [&](QDialog& d) {
            auto& dialog = dynamic_cast<TfrmForgive&>(d);
            // The last value records whether the last-card edit is hidden: "1" for a single card,
            // "0" for a range.
            shown << dialog.windowTitle() << dialog.grpRange->title() << dialog.lblFirst->text()
                  << QString::number(dialog.edtLast->isHidden());
            dialog.edtFirst->setText(c.first);
            dialog.edtLast->setText(c.last);
            dialog.btnOK->click();
            return dialog.result();
        };
        QString first, last;
        const bool accepted = engine->AskForgiveRange(c.single, first, last);
        EXPECT_EQ(shown,
            c.single ? (QStringList {
                "Antipassabck Forgive", LoadLangString(918) + " Forgive", LoadLangString(388) + ": ", "1" })
                     : (QStringList {
                         "Antipassabck Forgive", LoadLangString(3200), LoadLangString(3201) + ": ", "0" }));
        EXPECT_EQ(accepted, c.refusal.isEmpty());
        EXPECT_EQ(boxes.Texts(), c.refusal.isEmpty() ? QStringList {} : QStringList { c.refusal });
        if (accepted) {
            EXPECT_EQ(first, c.first);
            // A single card yields a range of that one card, with first and last equal.
            EXPECT_EQ(last, c.single ? c.first : c.last);
        }
    }
    // Leaving the last edit checks it against the first.
    TfrmForgive dialog;
    dialog.edtFirst->setText("10");
    dialog.edtLast->setText("5");
    boxes.Clear();
    EXPECT_FALSE(dialog.edtLastExit());
    EXPECT_EQ(boxes.Texts(), QStringList { "Last card value < first card, please re-enter!" });
}

// Print hands PrintText the whole text, lines joined by newline, when nothing is selected, and
// only the selection otherwise. The printed title "Card Status: Front" is the one expected from a
// window title of string 417 followed by "Front".
TEST_F(UserListDialogsTest, CardStatusPrintsTheSelectionOrEveryLineAndClosingEmptiesIt)
{
    TCardStatusForm form;
    form.setWindowTitle(LoadLangString(417) + "Front");
    QStringList printed;
    form.PrintText = [&](const QString& title, const QString& text) { printed << title << text; };
    form.AddLine("00001  2  Days  5  Adams");
    form.AddLine("00002  3  None     Brown");
    EXPECT_EQ(form.btnClose->text(), LoadLangString(1896));

    form.btnPrint->click();
    EXPECT_EQ(printed,
        (QStringList { "Card Status: Front", "00001  2  Days  5  Adams\n00002  3  None     Brown" }));
    // Printing everything must not leave the text selected.
    EXPECT_FALSE(form.CardsRichEdit->textCursor().hasSelection());

    printed.clear();
    QTextCursor cursor = form.CardsRichEdit->textCursor();
    cursor.setPosition(0);
    // Positions 0 to 5 select exactly the first card number, "00001".
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    form.CardsRichEdit->setTextCursor(cursor);
    form.btnPrint->click();
    EXPECT_EQ(printed, (QStringList { "Card Status: Front", "00001" }));

    // Shown first so the close button acts on a visible form; closing empties the list.
    form.show();
    form.btnClose->click();
    EXPECT_TRUE(form.CardsRichEdit->toPlainText().isEmpty());
}

// Each heading stands over its field in English, French and German: the list and its headings share a
// font whose characters are of one width, a heading fits its place, and a field narrower than its heading
// is widened in every line. The test runs a second time with Noto Sans Mono as the default monospace
// font (TALVEX_TEST_MONOSPACE), a font that fontconfig does not call fixed-pitch.
TEST_F(UserListDialogsTest, CardStatusHeadingsStandOverTheirFieldsInEachLanguage)
{
    // When TALVEX_TEST_MONOSPACE names a font, the test skips unless that font is installed. It
    // then requires that font to be the system fixed font, so the run really measures it.
    if (const QString monospace = qEnvironmentVariable("TALVEX_TEST_MONOSPACE"); !monospace.isEmpty()) {
        if (!QFontDatabase::families().contains(monospace))
            GTEST_SKIP() << monospace.toStdString() << " is not installed (scripts/setup installs it)";
        ASSERT_EQ(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family(), monospace);
    }
    // LanguageOffset is global; it is saved here and restored after the loop over the three
    // language blocks.
    const int saved = LanguageOffset;
    for (int language : { 0, 2, 3 }) {
        SCOPED_TRACE(language);
        LanguageOffset = language * LanguageBlockSize;
        QStringList headers;
        for (int id : { 388, 418, 419, 420, 421 })
            headers << LoadLangString(id);
        const QString rule = LoadLangString(1221);
        // Card right-aligned in 8 characters and zone in 7, then four spaces, the rule text padded
        // to CardStatusRuleChars(), one space, the value in 5 characters, three spaces and the
        // name. The second line stops after the zone.
        const QString line = QString("%1").arg(12345, 8) + QString("%1").arg(14, 7) + "    " + rule.leftJustified(CardStatusRuleChars())
            + " " + QString("%1").arg(77, 5) + "   Adams";
        TCardStatusForm form;
        form.ShowListing(headers, { line, QString("%1").arg(12346, 8) + QString("%1").arg(0, 7) });
        form.resize(900, 300);
        form.show();
        // Processing events lets layout place the headings before positions are read.
        QCoreApplication::processEvents();

        const QString shown = form.CardsRichEdit->document()->firstBlock().text();
        // Screen x of a character position in the text edit, mapped into form coordinates, so it
        // can be compared with heading positions.
        auto columnX = [&](int position) {
            QTextCursor cursor(form.CardsRichEdit->document());
            cursor.setPosition(position);
            return form.CardsRichEdit->viewport()->mapTo(&form, form.CardsRichEdit->cursorRect(cursor).topLeft()).x();
        };
        QLabel* headings[] = { form.pnlCardNum, form.pnlZone, form.pnlLimUse, form.pnlValue, form.PnlUserName };
        const QString fields[] = { "12345", "14", rule, "77", "Adams" };
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(headers[i].toStdString());
            QLabel* heading = headings[i];
            EXPECT_EQ(heading->font(), form.CardsRichEdit->font());
            // Every character of the headings and of the line advances by one width.
            const QFontMetricsF metrics(heading->font());
            for (const QChar c : headers.join(QString()) + shown)
                ASSERT_DOUBLE_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance('0')) << QString(c).toStdString();
            EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->contentsRect().width());
            // The zone field is searched for only after the card number, so the match falls in the
            // zone column.
            const int at = shown.indexOf(fields[i], i == 1 ? shown.indexOf("12345") + 5 : 0);
            ASSERT_GE(at, 0);
            const int left = heading->mapTo(&form, QPoint(0, 0)).x();
            // Each heading starts at or before its field's first character and ends at or after
            // its last character.
            EXPECT_LE(left, columnX(at));
            EXPECT_GE(left + heading->width(), columnX(at + fields[i].size()));
        }
        // The name and card headings must start exactly at their field, not merely before it.
        EXPECT_EQ(form.PnlUserName->mapTo(&form, QPoint(0, 0)).x(), columnX(shown.indexOf("Adams")));
        EXPECT_EQ(form.pnlCardNum->mapTo(&form, QPoint(0, 0)).x(), columnX(0));
    }
    LanguageOffset = saved;
}

} // namespace

namespace {

// The card status list that a panel dialog opens: Print offers the print dialog, whose file output
// writes the list; a cancel prints nothing, and a file that cannot be written is named.
TEST_F(UserListDialogsTest, TheCardStatusListPrintsThroughThePrintDialog)
{
    // Three print-dialog answers: a writable PDF path, an empty answer standing for a cancel, and
    // a path inside a folder that does not exist.
    TempFolder folder;
    CardStatusListing listing;
    listing.Caption = LoadLangString(417) + "Front";
    for (int id : { 388, 418, 419, 420, 421 })
        listing.Headers << LoadLangString(id);
    listing.Lines = QStringList { "      1      2    No                Adams", "      2      0    No" };
    const struct {
        QString answer;
        bool written;
        QStringList said;
    } cases[] = {
        { folder.file("cards.pdf"), true, {} },
        { QString(), false, {} },
        { folder.file("missing/cards.pdf"), false, { LoadLangString(4350) + folder.file("missing/cards.pdf") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        report::PrintDialogRecorder printDialog;
        printDialog.AnswerToFile(c.answer);
        boxes.Clear();
        // The panel dialog is driven by clicking the child button found by object name "btnPrint";
        // the print dialog is asked once per case.
        engine->ExecPanelDialogView = [](QDialog& dialog) {
            dialog.findChild<QPushButton*>("btnPrint")->click();
            return int(QDialog::Accepted);
        };
        engine->ShowCardStatusList(listing);
        EXPECT_EQ(printDialog.Asked(), 1);
        // Only the unwritable path brings a message: string 4350 followed by the path.
        EXPECT_EQ(boxes.Texts(), c.said);
        // For the cancel case the answer is empty, and QFileInfo::exists on an empty path is
        // false, so written stays false.
        EXPECT_EQ(QFileInfo::exists(c.answer), c.written);
        if (c.written) {
            const QString text = PdfText(c.answer);
            // Matched with a regular expression because the spacing in the text extracted from the
            // PDF may differ from the listing.
            EXPECT_TRUE(text.contains(QRegularExpression("1 +2 +No +Adams"))) << text.toStdString();
        }
    }
}

// The zone combo opens on the reader's zone index. Accepting returns the index then chosen, and
// Cancel returns an empty optional. Case 15 choosing 0 shows that zone 0 is a real answer,
// distinct from a cancel.
TEST_F(UserListDialogsTest, TheAccessGroupsZoneChoiceStartsOnTheReadersZoneAndGivesTheChosenOne)
{
    struct Case {
        int zone;
        int chosen; // -1: Cancel
        std::optional<int> answer;
    } cases[] = { { 3, 7, 7 }, { 15, 0, 0 }, { 4, -1, std::nullopt } };
    for (const Case& c : cases) {
        // -1 marks that the dialog was never shown, so the check on the opening index would fail
        // if it were not.
        int shownZone = -1;
        engine->ExecPanelDialogView = [&](QDialog& dialog) {
            auto* zones = dialog.findChild<QComboBox*>("comboBoxTimeZone");
            shownZone = zones->currentIndex();
            if (c.chosen < 0)
                return int(QDialog::Rejected);
            zones->setCurrentIndex(c.chosen);
            return int(QDialog::Accepted);
        };
        EXPECT_EQ(engine->ChooseAccessZone(c.zone), c.answer) << c.zone;
        EXPECT_EQ(shownZone, c.zone);
    }
}

} // namespace
