// The user properties dialog on a real database, driven by its controls' names: adding, editing, New,
// Next and Previous to both ends, the card-number and name checks, Cancel, the cloud calls, the
// answer table the triggers keep, and the photo.
#include "cards/UserDetail.h"
#include "cards/CardsFixture.h"
#include "cards/HolderRows.h"
#include "cards/UserFieldCaptions.h"
#include "widgets/UserPhotos.h"
#include "data/DownloadLists.h"
#include "data/DownloadSites.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/vcl/FileChooser.h"
#include "platform/vcl/Wait.h"

#include "services/BadgeServices.h"
#include "services/NeighbourServices.h"

#include "support/ChosenLanguage.h"
#include "support/TypeInto.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>

namespace {

class UserDetailTest : public CardsFixture {
protected:
    void SetUp() override
    {
        CardsFixture::SetUp();
        // A second group in "Main", so the group box has two entries.
        AddGroup("Guests", "Main");
        using namespace downloadsites;
        AddLocation(db(), "Main");
        AddReader(db(), "Main", "Door", 1, "Link A", 3);
        AddAccess(db(), "Main", "Staff", "Door", 1, 2);
        AddAccess(db(), "Main", "Guests", "Door", 1, 5);
        // The group that new card holders get, with zone 0 on the door.
        AddAccess(db(), "Main", LoadLangString(128), "Door", 1, 0);
        AddPerson(10, "Adams", "Anna", "Staff");
        AddPerson(20, "Brown", "Bob", "Staff");
        AddPerson(30, "Clark", "Cy", "Guests");
        AddPerson(20, "Other", "Place", "Staff", kObrien); // the same card in another location
        // The dialog edits the current row of the users table, filtered here to "Main".
        engine->SelectUserListLocation("Main", "0");
        // Sorted by name, so Next and Previous walk Adams, Brown and Clark, which are also cards
        // 10, 20 and 30.
        users().SetIndexName("Name");
        users().Refresh();
    }

    void TearDown() override
    {
        // The dialog is destroyed before the fixture takes the engine and the database down.
        dialog.reset();
        CardsFixture::TearDown();
    }

    ads::TAdsConnection& db() { return dm->TalvexConnection; }
    ads::TAdsTable& users() { return dm->AplCrdUsr; }

    void AddPerson(int card, const QString& last, const QString& first, const QString& group,
        const QString& location = "Main")
    {
        downloadsites::AddRow(db(), "CARDUS2.DBF",
            { { "LOCATION", location }, { "USERNUM", card }, { "LASTNAME", last }, { "FIRSTNAME", first },
                { "USRGRP_ID", group } });
    }

    // Opens the dialog on a card holder of "Main" (0: on a new row, as the list's Insert does).
    void Open(int card)
    {
        if (card == 0) {
            // As the list's Insert does: the engine is told it is adding, and a new row is
            // appended before the dialog opens.
            engine->AddingUser = true;
            users().Append();
        } else {
            // Moves the users table to the card holder; on failure the helper returns before
            // opening a dialog.
            ASSERT_TRUE(users().Locate("USERNUM", { card }));
        }
        dialog = std::make_unique<TfrmUserDetail>(*engine, host);
        dialog->Location = "Main";
        dialog->show();
    }

    template <typename T = QLineEdit> T* Control(const char* name)
    {
        T* control = dialog->findChild<T*>(name);
        // EXPECT rather than ASSERT, so a missing name is reported with the name.
        EXPECT_TRUE(control) << name;
        return control;
    }

    void Click(const char* name) { Control<QPushButton>(name)->click(); }

    // Types into the named edit as the keyboard does.
    void Type(const char* name, const QString& text) { TypeInto(Control(name), text); }

    void SetText(const char* name, const QString& text) { Control(name)->setText(text); }

    // "card:last:first:group" of the stored card holders of "Main", in card order.
    QStringList Stored() { return HolderRows(db(), "Main", { "LASTNAME", "FIRSTNAME", "USRGRP_ID" }); }

    QString StoredField(int card, const char* field)
    {
        ads::TAdsTable rows(db(), "CARDUS2.DBF");
        rows.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND USERNUM = ?", { "Main", card });
        rows.SetFiltered(true);
        rows.Open();
        rows.First();
        // "(none)" when no row of "Main" has that card.
        return rows.Eof() ? "(none)" : rows.FieldByName(field).AsString().trimmed();
    }

    // node/card/zone/link/handle of the answer table of "Main".
    QStringList Answers()
    {
        const QString table = download::AnswerTableName("Main");
        // The answer table may not exist until something has written to it, so a missing table
        // reads as no rows.
        return ads::TableExists(db(), table) ? downloadsites::TableRows(db(), table) : QStringList {};
    }

    QString Current() { return QString("%1").arg(users().FieldByName("USERNUM").AsInteger()); }

    vcl::FileChooserRecorder chooser;
    std::unique_ptr<TfrmUserDetail> dialog;
};

TEST_F(UserDetailTest, EditingANumberAndGroupPostsTheRowKeepsTheAnswerTableAndUpdatesTheCloud)
{
    host.cloudOn = true;
    Open(20);
    EXPECT_EQ(dialog->windowTitle(), "User Properties");
    EXPECT_EQ(Control("edtLastName")->text(), "Brown");
    EXPECT_EQ(Control<QComboBox>("cmbAccessGroup")->currentText(), "Staff");
    // The "Other" location's rows are not offered.
    EXPECT_EQ(Control<QComboBox>("cmbAccessGroup")->count(), 2); // the groups of "Main" only

    Type("edtCardNum", "25");
    Control<QComboBox>("cmbAccessGroup")->setCurrentText("Guests");
    Click("btnOK");

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), (QStringList { "10:Adams:Anna:Staff", "25:Brown:Bob:Guests", "30:Clark:Cy:Guests" }));
    // Card 20 leaves the door, card 25 joins it in the Guests zone.
    EXPECT_EQ(Answers(), (QStringList { "1/20/0/Link A/3", "1/25/5/Link A/3" }));
    EXPECT_EQ(host.reminders, QStringList { LoadLangString(185) });
    EXPECT_TRUE(engine->UsersChanged);
    // The cloud gets both the old and the new card number.
    EXPECT_EQ(neighbours.cloud.calls, QStringList { "CloudUpdateUser 20 25" });
    // Stays 0 when an existing card holder was edited.
    EXPECT_EQ(dialog->AddedCardNumber, 0);
    EXPECT_TRUE(dialog->ChangesMade);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(UserDetailTest, AddingThroughTheEngineReportsTheAddedCardAndLeavesItUnsentForTheMirrorToMark)
{
    host.cloudOn = true;
    for (const bool accepted : { true, false }) {
        SCOPED_TRACE(accepted);
        neighbours.cloud.calls.clear();
        const int card = accepted ? 40 : 41;
        // The hook replaces the dialog's modal run: the dialog is borrowed by the unique_ptr so
        // Control can find its children, and released before returning so it is not deleted here.
        engine->ExecUserDetail = [&](TfrmUserDetail& shown) {
            dialog.reset(&shown);
            shown.show();
            // A new row starts with no group chosen.
            EXPECT_EQ(Control<QComboBox>("cmbAccessGroup")->currentText(), "");
            SetText("edtLastName", "Dunn");
            SetText("edtFirstName", accepted ? "Dana" : "Dirk");
            Type("edtCardNum", QString::number(card));
            Control<QComboBox>("cmbAccessGroup")->setCurrentText("Staff");
            Click("btnOK");
            (void)dialog.release();
            return shown.result();
        };
        engine->AddingUser = true;
        users().Append();
        engine->OpenUserDetail();

        EXPECT_EQ(engine->LastAddedCardNumber, card);
        EXPECT_FALSE(engine->AddingUser);
        EXPECT_EQ(StoredField(card, "USRGRP_ID"), "Staff");
        // The row is stored with INCLOUD false, even though the cloud add was called.
        EXPECT_EQ(StoredField(card, "INCLOUD"), "False");
        EXPECT_EQ(neighbours.cloud.calls, QStringList { QString("CloudAddUser %1").arg(card) });
        // Zone 2 is the Staff group's zone on the door.
        EXPECT_TRUE(Answers().contains(QString("1/%1/2/Link A/3").arg(card)));
    }
}

TEST_F(UserDetailTest, NewKeepsAddingCardHoldersUntilOk)
{
    Open(10);
    SetText("edtFirstName", "Annie");
    Click("btnNew");
    // New posts the edits to card 10 before it starts the next row.
    EXPECT_EQ(StoredField(10, "FIRSTNAME"), "Annie");
    EXPECT_TRUE(engine->AddingUser);
    EXPECT_EQ(Control("edtFirstName")->text(), "");
    EXPECT_TRUE(host.reminders.isEmpty()); // a name alone changes nothing in the readers

    SetText("edtLastName", "Evans");
    Type("edtCardNum", "50");
    Click("btnNew");
    SetText("edtLastName", "Fox");
    Type("edtCardNum", "51");
    Click("btnOK");

    EXPECT_EQ(dialog->AddedCardNumber, 51);
    EXPECT_EQ(Stored(),
        (QStringList { "10:Adams:Annie:Staff", "20:Brown:Bob:Staff", "30:Clark:Cy:Guests",
            "50:Evans::" + LoadLangString(128), "51:Fox::" + LoadLangString(128) }));
    // One reminder for each card added to the readers.
    EXPECT_EQ(host.reminders.size(), 2);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(UserDetailTest, AnUntouchedNewRowIsDroppedByOkAndATypedOneSavedByPrevious)
{
    Open(0);
    // OK on a row nobody touched stores nothing and shows no message.
    Click("btnOK");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Stored().size(), 3);
    EXPECT_EQ(dialog->AddedCardNumber, 0);
    dialog.reset();

    Open(0);
    SetText("edtLastName", "Zed");
    Type("edtCardNum", "60");
    // btnLast is the previous button; moving saves the typed row before it leaves.
    Click("btnLast");
    EXPECT_EQ(Current(), "30"); // the card holder before the new one in name order
    EXPECT_FALSE(engine->AddingUser);
    EXPECT_EQ(StoredField(60, "LASTNAME"), "Zed");
    EXPECT_EQ(host.reminders, QStringList { LoadLangString(185) });
}

TEST_F(UserDetailTest, NextAndPreviousWalkToBothEndsSavingOnTheWay)
{
    Open(10);
    // The first card holder in name order has nothing before it.
    EXPECT_FALSE(Control<QPushButton>("btnLast")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("btnNext")->isEnabled());

    SetText("edtFirstName", "Ann");
    Click("btnNext");
    EXPECT_EQ(Current(), "20");
    EXPECT_EQ(Control("edtLastName")->text(), "Brown");
    EXPECT_TRUE(Control<QPushButton>("btnLast")->isEnabled());
    Click("btnNext");
    EXPECT_EQ(Current(), "30");
    EXPECT_FALSE(Control<QPushButton>("btnNext")->isEnabled());
    // Esc answers as Next >>, which has nowhere to go now.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_EQ(Current(), "30");
    EXPECT_TRUE(dialog->isVisible());

    Type("edtCardNum", "31");
    Click("btnLast");
    EXPECT_EQ(Current(), "20");
    Click("btnLast");
    EXPECT_EQ(Current(), "10");
    EXPECT_FALSE(Control<QPushButton>("btnLast")->isEnabled());
    Click("btnCancel");

    EXPECT_EQ(Stored(), (QStringList { "10:Adams:Ann:Staff", "20:Brown:Bob:Staff", "31:Clark:Cy:Guests" }));
    // Only the card-number change brings a reminder; the first-name edit on card 10 does not.
    EXPECT_EQ(host.reminders, QStringList { LoadLangString(185) });
    // Card 30 leaves the door with zone 0, and card 31 joins with the Guests zone 5.
    EXPECT_EQ(Answers(), (QStringList { "1/30/0/Link A/3", "1/31/5/Link A/3" }));
}

TEST_F(UserDetailTest, DuplicatesDuringNextAndOk)
{
    struct Case {
        const char* name;
        const char* button;
        bool duplicateNumber; // else a duplicate name
        int answer; // to the name question
        bool goesOn;
    };
    const Case cases[] = {
        { "NumberDuringNext", "btnNext", true, vcl::mrNone, false },
        { "NumberDuringOk", "btnOK", true, vcl::mrNone, false },
        { "NameYesDuringNext", "btnNext", false, vcl::mrYes, true },
        { "NameNoDuringNext", "btnNext", false, vcl::mrNo, false },
        { "NameYesDuringOk", "btnOK", false, vcl::mrYes, true },
        { "NameNoDuringOk", "btnOK", false, vcl::mrNo, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        host.reminders.clear();
        int rows = 0;
        // Card 20's name is put back each round, since the Yes cases store "clark" on it.
        ASSERT_TRUE(dm->ExecSql("test",
            "UPDATE [CARDUS2.DBF] SET LASTNAME = 'Brown', FIRSTNAME = 'Bob' WHERE USERNUM = 20;", {}, rows));
        users().Refresh();
        Open(20);
        if (c.duplicateNumber) {
            Type("edtCardNum", "30");
        } else {
            // A trailing space and a different case still match Clark Cy, so the name question
            // comes up.
            SetText("edtLastName", "clark ");
            SetText("edtFirstName", "CY");
            // The answer to the name question; the number cases show a refusal with no answer.
            boxes.Answer(c.answer);
        }
        const QStringList before = Stored();
        Click(c.button);

        ASSERT_EQ(boxes.Texts().size(), 1);
        if (c.duplicateNumber) {
            EXPECT_EQ(boxes.Texts().front(), LoadLangString(556) + "30" + LoadLangString(557));
            EXPECT_EQ(Control("edtCardNum")->text(), "20"); // back to the number as loaded
        } else {
            EXPECT_EQ(boxes.Texts().front(), LoadLangString(560));
        }
        if (c.goesOn) {
            // Next stays open on the following card holder, while OK closes the dialog.
            EXPECT_EQ(dialog->isVisible(), QString(c.button) == "btnNext");
            // The stored name is trimmed.
            EXPECT_EQ(StoredField(20, "LASTNAME"), "clark");
        } else {
            // The dialog stays on the card holder with the operator's edits; nothing is stored.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(Current(), "20");
            EXPECT_EQ(Stored(), before);
            if (!c.duplicateNumber) {
                EXPECT_EQ(Control("edtLastName")->text(), "clark ");
            }
        }
        dialog.reset();
        // Drops any edit still pending on the users table before the next round.
        users().Cancel();
    }
}

TEST_F(UserDetailTest, EnterMovesToTheNextFieldAndLeavingTheCardNumberChecksItUnlessBoundForCancel)
{
    Open(20);
    dialog->activateWindow();
    // Focus only moves inside an active window, so the offscreen dialog is made active first.
    QApplication::setActiveWindow(dialog.get());
    Control("edtCardNum")->setFocus();
    vcl::ProcessMessages();
    ASSERT_EQ(QApplication::focusWidget(), Control("edtCardNum"));
    Type("edtCardNum", "10");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(Control("edtCardNum"), &enter);
    vcl::ProcessMessages();
    // Enter left the edit, whose check refused the number and put the focus back.
    EXPECT_EQ(QApplication::focusWidget(), Control("edtCardNum"));
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(556) + "10" + LoadLangString(557) });
    EXPECT_EQ(Control("edtCardNum")->text(), "20");

    boxes.Clear();
    Control("edtCardNum")->setFocus();
    QApplication::sendEvent(Control("edtCardNum"), &enter);
    vcl::ProcessMessages();
    EXPECT_EQ(
        QApplication::focusWidget(), Control<QComboBox>("cmbAccessGroup")); // the next field, nothing refused
    Control("edtCardNum")->setFocus();
    // Card number 0 would be refused, but the focus leaves for Cancel, so no check runs.
    Type("edtCardNum", "0");
    Control<QPushButton>("btnCancel")->setFocus();
    vcl::ProcessMessages();
    EXPECT_TRUE(boxes.Shown().empty());
    Click("btnCancel");
    EXPECT_EQ(StoredField(20, "LASTNAME"), "Brown");
}

TEST_F(UserDetailTest, TheHoldersOwnNumberAndNameAreNoDuplicates)
{
    Open(20);
    Type("edtCardNum", "20");
    SetText("edtLastName", "brown ");
    SetText("edtFirstName", "bob");
    Click("btnOK");
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(StoredField(20, "LASTNAME"), "brown");
}

TEST_F(UserDetailTest, RefusedCardNumbers)
{
    const std::pair<const char*, QString> cases[] = { { "", LoadLangString(555) },
        { "0", LoadLangString(555) }, { "65536", "Card number must be < 65535" }, { "65535", {} } };
    for (const auto& [typed, refusal] : cases) {
        SCOPED_TRACE(typed);
        boxes.Clear();
        users().Refresh();
        Open(10);
        Type("edtCardNum", typed);
        Click("btnOK");
        EXPECT_EQ(boxes.Texts(), refusal.isEmpty() ? QStringList {} : QStringList { refusal });
        EXPECT_EQ(dialog->isVisible(), !refusal.isEmpty());
        // When 65535 is accepted, card 10 is renumbered, so no row with card 10 is left.
        EXPECT_EQ(StoredField(10, "LASTNAME"), refusal.isEmpty() ? "(none)" : "Adams");
        dialog.reset();
        // Cancels any edit still pending, so the next round starts from the stored row.
        users().Cancel();
    }
    // The accepted round moved Adams to card 65535.
    EXPECT_EQ(StoredField(65535, "LASTNAME"), "Adams");
}

TEST_F(UserDetailTest, CancelDiscardsTheEdits)
{
    Open(20);
    Type("edtCardNum", "26");
    SetText("edtLastName", "Changed");
    Click("btnCancel");
    dialog.reset();
    EXPECT_EQ(Stored(), (QStringList { "10:Adams:Anna:Staff", "20:Brown:Bob:Staff", "30:Clark:Cy:Guests" }));
    EXPECT_TRUE(Answers().isEmpty());
    EXPECT_TRUE(host.reminders.isEmpty());
    // Cancel leaves the users table back in browse state, with nothing marked as changed.
    EXPECT_FALSE(engine->UsersChanged);
    EXPECT_EQ(users().State(), ads::TAdsDataSetState::Browse);
}

TEST_F(UserDetailTest, ACardHolderAnotherWorkstationIsEditingIsRefusedAndTheirChangeKept)
{
    // Opening the dialog on the card holder, and Next from the one before it.
    const std::pair<int, bool> ways[] = { { 20, false }, { 10, true } };
    for (const auto& [opened, next] : ways) {
        SCOPED_TRACE(next ? "Next" : "opening");
        ads::TAdsConnection other;
        // A second connection to the same database folder, acting as another workstation.
        other.SetConnectPath(folder.path());
        other.SetUsername(ads::kAdministratorUser);
        other.Connect();
        ads::TAdsTable theirs(other, "CARDUS2.DBF");
        theirs.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND USERNUM = ?", { "Main", 20 });
        theirs.SetFiltered(true);
        theirs.Open();
        // Edit without Post keeps card holder 20's row locked for as long as the loop round lasts.
        theirs.Edit();
        theirs.FieldByName("LASTNAME").SetString(next ? "Bright" : "Browne");

        boxes.Clear();
        Open(opened);
        if (next)
            Click("btnNext");
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].kind, vcl::MsgKind::Error);
        EXPECT_TRUE(boxes.Shown()[0].text.contains("locked")) << boxes.Shown()[0].text.toStdString();
        // Lets the dialog close after the error message.
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(users().State(), ads::TAdsDataSetState::Browse);
        dialog.reset();

        // Posting after the dialog has gone shows that the other workstation's change was kept.
        theirs.Post();
        EXPECT_EQ(StoredField(20, "LASTNAME"), next ? "Bright" : "Browne");
    }
}

TEST_F(UserDetailTest, CaptionPinAndFieldLabels)
{
    int rows = 0;
    // USER_6 'IN' on card 30 adds " is IN" to the caption after the first and last names.
    ASSERT_TRUE(dm->ExecSql("test", "UPDATE [CARDUS2.DBF] SET USER_6 = 'IN' WHERE USERNUM = 30;", {}, rows));
    users().Refresh();
    // The host's label for the department field becomes the dialog's label, with a colon added.
    host.labels[kFieldDept] = "Team";
    host.pins = true;
    Open(30);
    EXPECT_EQ(dialog->windowTitle(), "User Properties: Cy Clark is IN");
    EXPECT_FALSE(Control("edtPin")->isHidden());
    EXPECT_EQ(Control("edtPin")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Control<QLabel>("lblDept")->text(), "Team:");
    EXPECT_EQ(Control<QLabel>("lblTitle")->text(), LoadLangString(2706) + ":");
    Type("edtPin", "12a34");
    // The PIN edit drops anything that is not a digit.
    EXPECT_EQ(Control("edtPin")->text(), "1234");
    Click("btnOK");
    // The PIN is stored in the TAGNUM field.
    EXPECT_EQ(StoredField(30, "TAGNUM"), "1234");
    EXPECT_EQ(host.reminders, QStringList { LoadLangString(185) });
    dialog.reset();

    host.pins = false;
    Open(20);
    EXPECT_EQ(dialog->windowTitle(), "User Properties");
    EXPECT_TRUE(Control("edtPin")->isHidden());
    EXPECT_TRUE(Control<QGroupBox>("grpLimitedUse")->isHidden()); // no location connected
    EXPECT_TRUE(Control<QPushButton>("btnBadge")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("btnPrint")->isEnabled());
}

// The badge template box shows the whole name of the template, and its label, in each language.
TEST_F(UserDetailTest, TheBadgeTemplateShowsWholeInEachLanguage)
{
    // ChosenLanguage switches the language loaded texts come from for one round, and each round
    // adds a layout named in that language.
    for (const CheckedLanguage& language : CheckedLanguages) {
        SCOPED_TRACE(language.name);
        ChosenLanguage chosen(language.number);
        downloadsites::AddRow(db(), "BadgeLayouts.adt", { { "LAYOUT_NAME", LoadLangString(4587) } });
        Open(20);
        QApplication::processEvents();
        auto* box = Control<QComboBox>("cmbBadgeTemplate");
        ASSERT_GT(box->count(), 0);
        EXPECT_EQ(box->currentText(), LoadLangString(4587));
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = box->currentText();
        // The width the combo box leaves for its text, which the template's name must fit into.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        EXPECT_LE(TextWidth(box->font(), box->currentText()), field.width());
        auto* label = Control<QLabel>("lblBadgeTemplate");
        EXPECT_EQ(label->text(), LoadLangString(4573));
        EXPECT_LE(TextWidth(label->font(), label->text()), label->contentsRect().width());
        dialog.reset();
    }
}

TEST_F(UserDetailTest, BadgeOpensTheDesignerOnTheHolderAndPrintShowsItsSheet)
{
    // A badge service that moves to the next card holder, picks the template "Night", and records
    // which card each printed sheet was for.
    struct Badges : BadgeServices {
        void ShowBadgeTemplates() override { }
        bool ShowBadgeDesignerForHolder(std::function<void()> previous, std::function<void()> next) override
        {
            // The designer moves the dialog with the dialog's own commands and picks a template.
            next();
            // DM is the global data module, so the change lands on the users table that the dialog
            // shows.
            DM->AplCrdUsr.FieldByName("BADGE_TPL").SetString("Night");
            (void)previous;
            ++opened;
            return true;
        }
        void PrintSelectedBadges(const QList<qint64>&) override { }
        void PrintBadgeRange(quint16, quint16, const QString&) override { }
        void PrintUserProperties(QWidget* parent) override { sheets << DM->AplCrdUsr.FieldByName("USERNUM").AsInteger(); (void)parent; }
        int opened = 0;
        QList<qint64> sheets;
    } badges;
    Neighbours.Badges = &badges;
    for (const QString& name : { QString("default template"), QString("Night") })
        downloadsites::AddRow(db(), "BadgeLayouts.adt", { { "LAYOUT_NAME", name } });
    Open(10);
    Click("btnBadge");
    EXPECT_EQ(badges.opened, 1);
    EXPECT_EQ(Current(), "20");
    EXPECT_EQ(Control<QComboBox>("cmbBadgeTemplate")->currentText(), "Night");
    Click("btnPrint");
    EXPECT_EQ(badges.sheets, QList<qint64> { 20 });

    // With partial user privilege, Badge is refused with a message and the designer is not opened.
    host.state.UserPriv = PrivPartial;
    boxes.Clear();
    Click("btnBadge");
    EXPECT_EQ(badges.opened, 1);
    EXPECT_EQ(boxes.Texts(), QStringList { BadgeRefusalText(host.state.OperatorGroup) });
    Neighbours.Badges = nullptr;
}

// Writes a plain green JPEG of the given size into memory.
QByteArray JpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

TEST_F(UserDetailTest, ALoadedPhotoIsCopiedIntoThePhotoFolderUnderASafeNameAndUploaded)
{
    host.cloudOn = true;
    const QString chosen = folder.path() + "/chosen.jpg";
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JpegBytes(640, 480));
    file.close();
    const QString photos = PhotoFolder(host.state.DatabaseFolder);

    // Dots, slashes, quotes and spaces are dropped from the last name: "../../etc/x" becomes etcx
    // and O'Neil "Jr" becomes ONeilJr; the file is named last-first-card.jpg.
    const std::pair<const char*, const char*> names[] = { { "Brown", "Brown-Bob-20.jpg" },
        { "../../etc/x", "etcx-Bob-20.jpg" }, { "O'Neil \"Jr\"", "ONeilJr-Bob-20.jpg" } };
    for (const auto& [last, expected] : names) {
        SCOPED_TRACE(last);
        neighbours.cloud.calls.clear();
        users().Refresh();
        Open(20);
        SetText("edtLastName", last);
        chooser.Answer(chosen);
        Click("btnLoad");
        EXPECT_TRUE(QFile::exists(photos + "/" + expected));
        EXPECT_FALSE(dialog->ShownPhoto().isNull());
        // Shrunk to the box, never enlarged, proportions kept.
        EXPECT_EQ(dialog->ShownPhoto().size(), QSize(160, 120));
        Click("btnOK");
        EXPECT_EQ(StoredField(20, "PHOTFNAME"), expected);
        // The cloud gets the user update first, then the photo upload under its stored file name.
        EXPECT_EQ(neighbours.cloud.calls,
            (QStringList { "CloudUpdateUser 20 20", QString("CloudUploadUserPhoto ") + expected }));
        dialog.reset();
    }
    // Three rounds with three different names leave three files.
    EXPECT_EQ(QDir(photos).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(chooser.Requests().front().filter,
        "JPEG Image File (*.jpeg;*.jpg)|*.jpeg;*.jpg|JPEG Image File (*.jpg)|*.jpg");
}

TEST_F(UserDetailTest, ThePhotoShowsFromTheRowOrItsFileAndOnlyInsideThePhotoFolder)
{
    const QString photos = PhotoFolder(host.state.DatabaseFolder);
    QDir().mkpath(photos);
    QFile small(photos + "/small.png");
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    QImage(40, 30, QImage::Format_RGB32).save(&small, "PNG");
    small.close();
    QFile outside(folder.path() + "/outside.png");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    QImage(40, 30, QImage::Format_RGB32).save(&outside, "PNG");
    outside.close();

    struct Case {
        const char* name;
        QVariant photoName;
        QByteArray picture;
        QSize shown; // empty: hidden
        bool netMessage;
    };
    // A picture stored in the row is shown; a file name is looked up in the photo folder; a
    // missing file adds one net message; a file outside the folder is not shown and gives no
    // message.
    const Case cases[] = {
        { "PictureInTheRow", QString(), JpegBytes(80, 100), QSize(80, 100), false },
        { "BrokenPictureInTheRow", QString(), QByteArray("not a jpeg"), QSize(), false },
        { "SmallFileNotEnlarged", "small.png", {}, QSize(40, 30), false },
        { "MissingFile", "gone.jpg", {}, QSize(), true },
        { "FileOutsideTheFolder", "../outside.png", {}, QSize(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.netMessages.clear();
        ads::TAdsTable row(db(), "CARDUS2.DBF");
        row.Open();
        ASSERT_TRUE(row.Locate("USERNUM", { 30 }));
        row.Edit();
        row.FieldByName("PHOTFNAME").SetValue(c.photoName);
        row.FieldByName("U_PHOTO").SetBlob(c.picture);
        row.Post();
        users().Refresh();
        Open(30);
        EXPECT_EQ(dialog->ShownPhoto().isNull(), c.shown.isEmpty());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(dialog->ShownPhoto().size(), c.shown);
        }
        EXPECT_EQ(Control<QLabel>("imgPhoto")->isHidden(), c.shown.isEmpty());
        EXPECT_EQ(host.netMessages.size(), c.netMessage ? 1 : 0);
        dialog.reset();
    }
    Open(30);
    Click("btnClear");
    Click("btnOK");
    // Clear empties both the file name and the stored picture.
    EXPECT_EQ(StoredField(30, "PHOTFNAME"), "");
    EXPECT_EQ(StoredField(30, "U_PHOTO"), "");
}

} // namespace
