// The grids' column layout files beside the program: a layout saved is read back, and a FIFO, a
// directory or a device in a layout file's place is refused at once, by name.
#include "mainwin/GridLayouts.h"

#include "support/NonRegularFile.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

TEST(GridLayouts, ASavedLayoutReadsBackAndAFileThatIsNotRegularIsRefusedAtOnceByName)
{
    TempFolder folder;
    const QString path = folder.file("usersColumnSettings");
    QStandardItemModel model(1, 3);
    QTableView saved;
    saved.setModel(&model);
    saved.horizontalHeader()->resizeSection(1, 77);
    saved.horizontalHeader()->setSectionHidden(2, true);
    QString error;
    ASSERT_TRUE(SaveGridLayout(saved, path, error)) << error.toStdString();

    QTableView grid;
    grid.setModel(&model);
    ASSERT_EQ(LoadGridLayout(grid, path, error), GridLayoutLoad::Loaded);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 77);
    EXPECT_TRUE(grid.horizontalHeader()->isSectionHidden(2));

    for (const NonRegularKind kind : kNonRegularKinds) {
        SCOPED_TRACE(NonRegularKindName(kind));
        const QString placed = folder.file(QString("placed%1").arg(int(kind)));
        ASSERT_TRUE(PlaceNonRegularFile(kind, placed));
        QElapsedTimer held;
        held.start();
        error.clear();
        EXPECT_EQ(LoadGridLayout(grid, placed, error), GridLayoutLoad::Failed);
        EXPECT_LT(held.elapsed(), 1000);
        EXPECT_EQ(error, LoadLangString(4837) + placed);
    }
}
