// Both migration wizards as a screen reader walks them: on every page each input control is named by
// its label, in the wizard's language.
#include "migration/GentransForm.h"
#include "migration/ServliftForm.h"

#include "support/AccessibleControls.h"
#include "texts/LangStrings.h"

#include <QLabel>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs one wizard type through its four pages in turn and, on each, walks the accessible controls:
// none may lack a name, and the names must equal that page's expected list. Both tests instantiate
// it, so each wizard must expose the same page and label members.
template <typename Wizard> void ExpectEveryPageNamed()
{
    Wizard wizard;
    wizard.show();
    const QString drive = LoadLangString(4552);
    const QString folder = LoadLangString(4553);
    // Keyed by page object name. The finish page's inputs must carry the trimmed text of its two
    // path labels, read after show().
    const QMap<QString, QStringList> expected = {
        { "TSStart", {} },
        { "TSSelSource", { drive, folder } },
        { "TSSelDest", { drive, folder } },
        { "TSFinish", { wizard.lblSrcPath->text().trimmed(), wizard.lblDestPath->text().trimmed() } },
    };
    // Setting the current tab makes that page the shown one before the walk. A page missing from
    // the map gets an empty list from value().
    for (QWidget* page : { wizard.TSStart, wizard.TSSelSource, wizard.TSSelDest, wizard.TSFinish }) {
        SCOPED_TRACE(page->objectName().toStdString());
        wizard.PageControl1->setCurrentWidget(page);
        const AccessibleControls found = WalkAccessibleControls(&wizard);
        EXPECT_EQ(found.unnamed, QStringList {});
        EXPECT_EQ(found.names, expected.value(page->objectName()));
    }
}

TEST(WizardAccessibility, GentransPagesNameEveryInputByItsLabel)
{
    ExpectEveryPageNamed<TGentransForm>();
}

TEST(WizardAccessibility, ServliftPagesNameEveryInputByItsLabel)
{
    ExpectEveryPageNamed<TServliftForm>();
}

} // namespace
