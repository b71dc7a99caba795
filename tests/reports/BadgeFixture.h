/*
 * Builds a badge test database in a temporary folder: four card holders, the default badge
 * template, a holder cursor left on the first row, and the designer with its Save As name dialog,
 * whose photo callbacks are bound to that folder. The data module and name dialog are published
 * through the DM and AddRdrDlg globals for the length of one test. Helpers set the name that Save
 * As will receive, read a holder's stored template name and the list of live template names by
 * SQL, and move the cursor to a holder. TearDown takes things down in reverse order and resets the
 * language offset.
 */
#pragma once
// A card-holder database with the default badge template, the badge designer on it (not shown), the
// name dialog of Save As and message boxes answered by the test. Holders: 101 Lee, Ann B (Main),
// 102 Moss, Bo (Main), 104 Kay, Cy (Main), 103 Day, Di (Side); the designer's registry copy at the root.
#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "data/DownloadSites.h"
#include "data/WorkstationSession.h"
#include "reports/LabelsDlg.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "services/MainFormState.h"
#include "support/OpenDataModule.h"
#include "support/QtPrinters.h"
#include "support/SqliteRows.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"
#include "widgets/AddRdrDlg.h"
#include "widgets/UserPhotos.h"

#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

class BadgeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears every stored setting first, so a registry copy or BadgeLastLayout written by an
        // earlier test cannot reach the designer's next show.
        QSettings().clear();
        dm = OpenDataModule(folder.path());
        // DM and AddRdrDlg are globals that point at the fixture's own objects until TearDown
        // nulls them.
        DM = dm.get();
        state.UserPriv = PrivFull;
        state.OperatorGroup = "Guards";
        state.DatabaseFolder = folder.path();
        dm->Session = &state;
        ads::TAdsConnection& db = dm->TalvexConnection;
        // Every holder's BADGE_TPL is the default template's name, and USER_7 is 77 followed by
        // the card number, so card 101 holds 77101.
        for (const auto& [card, last, first, mi, location] :
            std::initializer_list<std::tuple<int, const char*, const char*, const char*, const char*>> {
                { 101, "Lee", "Ann", "B", "Main" }, { 102, "Moss", "Bo", "", "Main" }, { 104, "Kay", "Cy", "", "Main" },
                { 103, "Day", "Di", "", "Side" } })
            downloadsites::AddRow(db, "CARDUS2.DBF",
                { { "USERNUM", card }, { "LASTNAME", last }, { "FIRSTNAME", first }, { "MI", mi },
                    { "LOCATION", location }, { "BADGE_TPL", DefaultName() }, { "TITLE", "Guard" }, { "DEPT", "Stores" },
                    { "EMPLASCI", QString("E%1").arg(card) }, { "USER_1", "U1" }, { "USER_2", "U2" },
                    { "USER_7", QString("77%1").arg(card) } });
        // The badge table is opened only to append the default template, then closed again.
        dm->AdsBadge.Open();
        AppendDefaultBadgeTemplate(dm->AdsBadge);
        dm->AdsBadge.Close();
        dm->AplCrdUsr.Open();
        // Leaves the cursor on the first row; tests that save a template without calling
        // GoToHolder rely on this being holder 101.
        dm->AplCrdUsr.First();
        names = std::make_unique<TAddRdrDlg>();
        AddRdrDlg = names.get();
        labels = std::make_unique<TlabelsDlg>();
        // When no file name is stored, the photo comes from the JPEG blob. A named file is loaded
        // only if PhotoPathInside finds it inside the photo folder; otherwise the badge gets a
        // null image.
        labels->UserPhoto = [this](const QString& file, const QByteArray& jpeg) {
            if (file.isEmpty())
                return DecodeJpeg(jpeg);
            const QString path = PhotoPathInside(PhotoFolder(folder.path()), file);
            return path.isEmpty() ? QImage() : LoadPhotoFile(path);
        };
        labels->PhotoPath = [this](const QString& name) { return PhotoPathInside(PhotoFolder(folder.path()), name); };
    }

    void TearDown() override
    {
        // Destroys in the reverse order of SetUp: the designer and name dialog go before the data
        // module, and each global is cleared before its object is freed.
        labels.reset();
        AddRdrDlg = nullptr;
        names.reset();
        dm->AplCrdUsr.Close();
        DM = nullptr;
        dm.reset();
        // Resets LanguageOffset so a test that changes the language cannot shift the strings seen
        // by the next test.
        LanguageOffset = 0;
    }

    static QString DefaultName() { return LoadLangString(4587); }

    // Save As answers the name dialog with this name.
    void AnswerName(const QString& name, bool ok = true)
    {
        // With ok false, the name is still typed but the dialog is rejected, so Save As sees a
        // cancel.
        names->ExecDialog = [name, ok](TAddRdrDlg& dialog) {
            dialog.RdrNameEdit->setText(name);
            return ok ? QDialog::Accepted : QDialog::Rejected;
        };
    }

    // The holder's BADGE_TPL as stored.
    QString StoredTemplate(int card)
    {
        const auto rows = SqliteRows(dm->TalvexConnection, QString("SELECT BADGE_TPL FROM CARDUS2 WHERE USERNUM = %1").arg(card));
        return rows.isEmpty() ? QString("<none>") : rows[0][0].trimmed();
    }

    QStringList TemplateNames()
    {
        QStringList names;
        // Rows marked __deleted are skipped, and rowid keeps insertion order, so the default
        // template is listed first.
        for (const QStringList& row : SqliteRows(dm->TalvexConnection, "SELECT LAYOUT_NAME FROM BADGELAYOUTS WHERE NOT __deleted ORDER BY rowid"))
            names << row[0].trimmed();
        return names;
    }

    bool GoToHolder(int card) { return dm->AplCrdUsr.Locate("USERNUM", { card }); }

    TempFolder folder;
    TMainFormState state;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TAddRdrDlg> names;
    std::unique_ptr<TlabelsDlg> labels;
    vcl::MessageBoxRecorder boxes;
};
