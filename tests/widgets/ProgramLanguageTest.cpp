// The texts the program does not take one by one from the string table, in each language: the message
// boxes' captions and buttons, Qt's print dialog, and the job dialog's Details button.
#include "widgets/JobDialog.h"
#include "widgets/ProgramLanguage.h"

#include "services/MainFormState.h"
#include "support/ChosenLanguage.h"
#include "support/QtPrinters.h"
#include "support/QuietJobHost.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxTexts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Expected texts for one language. The ampersand in Yes and No marks the mnemonic letter, which
// must match too.
struct LanguageCase {
    CheckedLanguage language;
    QString confirm, error, warning, information;
    QString yes, no, ok, cancel;
    QString print; // the caption of Qt's print dialog
    QString details;
};

const LanguageCase Cases[] = {
    { CheckedLanguages[0], "Confirm", "Error", "Warning", "Information", "&Yes", "&No", "OK", "Cancel", "Print",
        "Details >>" },
    { CheckedLanguages[1], "Confirmation", "Erreur", "Avertissement", "Information", "&Oui", "&Non", "OK", "Annuler",
        "Imprimer", "Détails >>" },
    { CheckedLanguages[2], "Bestätigung", "Fehler", "Warnung", "Information", "&Ja", "&Nein", "OK", "Abbrechen",
        "Drucken", "Details >>" },
};

class ProgramLanguageTest : public ::testing::Test {
protected:
    // Going back to language 0 and clearing the message box texts keeps later tests from meeting
    // translated boxes.
    void TearDown() override
    {
        ApplyProgramLanguage(0);
        vcl::SetMessageBoxTexts({});
    }
};

TEST_F(ProgramLanguageTest, BoxesPrintDialogAndDetailsSpeakTheChosenLanguage)
{
    for (const LanguageCase& c : Cases) {
        SCOPED_TRACE(c.language.name);
        // The language number is set both for the string table scope and for the program through
        // ApplyProgramLanguage before anything is built.
        ChosenLanguage chosen(c.language.number);
        ApplyProgramLanguage(c.language.number);

        const std::pair<vcl::MsgKind, QString> captions[] = { { vcl::MsgKind::Confirmation, c.confirm },
            { vcl::MsgKind::Error, c.error }, { vcl::MsgKind::Warning, c.warning },
            { vcl::MsgKind::Information, c.information } };
        // With no caption given, each kind of box takes the caption of its language.
        for (const auto& [kind, caption] : captions)
            EXPECT_EQ(vcl::BuildMessageBox("text", kind, vcl::mbOK)->windowTitle(), caption);
        // A caption the caller gives stays.
        EXPECT_EQ(vcl::BuildMessageBox("text", vcl::MsgKind::Error, vcl::mbOK, nullptr, "Own")->windowTitle(), "Own");

        const auto question = vcl::BuildMessageBox("text", vcl::MsgKind::Confirmation, vcl::mbYesNoCancel);
        EXPECT_EQ(question->button(QMessageBox::Yes)->text(), c.yes);
        EXPECT_EQ(question->button(QMessageBox::No)->text(), c.no);
        EXPECT_EQ(question->button(QMessageBox::Cancel)->text(), c.cancel);
        EXPECT_EQ(vcl::BuildMessageBox("text", vcl::MsgKind::Information, vcl::mbOKCancel)
                      ->button(QMessageBox::Ok)
                      ->text(),
            c.ok);

        // The print dialog's caption does not come from the string table, so it matches only when
        // Qt's own translation for the language is in effect.
        QPrinter printer;
        QPrintDialog print(&printer);
        EXPECT_EQ(print.windowTitle(), c.print);

        QuietJobHost host;
        TfrmTagUpdateWait job(&host);
        EXPECT_EQ(job.btnDetails->text(), c.details);
        // A translation can be longer than the English text, so the Details text must still fit
        // inside the button's contents.
        EXPECT_LE(TextWidth(job.btnDetails->font(), job.btnDetails->text()), job.btnDetails->contentsRect().width());
    }
}

TEST_F(ProgramLanguageTest, QtTranslationsAreNamedByTheStringTablesLanguages)
{
    // For 0 and 7 the name is empty: no Qt translation file is named for them.
    EXPECT_EQ(QtTranslationName(0), QString());
    EXPECT_EQ(QtTranslationName(2), "qtbase_fr");
    EXPECT_EQ(QtTranslationName(3), "qtbase_de");
    EXPECT_EQ(QtTranslationName(5), "qtbase_pt_BR");
    EXPECT_EQ(QtTranslationName(7), QString());
}

} // namespace
