// The grids' column layout files beside the program: a layout saved is read back, and a FIFO, a
// directory or a device in a layout file's place is refused at once, by name.
#include "mainwin/GridLayouts.h"

#include "support/NonRegularFile.h"
#include "support/TempFolder.h"
#include "support/Watchdog.h"
#include "texts/LangStrings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <iostream>

// Saves a width and a hidden column, loads them into a fresh view on the same model, then puts
// each kind of non-regular file in a layout file's place.
TEST(GridLayouts, ASavedLayoutReadsBackAndAFileThatIsNotRegularIsRefusedAtOnceByName)
{
    TempFolder folder;
    const QString path = folder.file("usersColumnSettings");
    QStandardItemModel model(1, 3);
    QTableView saved;
    saved.setModel(&model);
    // Column 1 is resized to 77 and column 2 hidden, the two values checked after the load.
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
        // Each kind gets its own file name, numbered by the kind.
        const QString placed = folder.file(QString("placed%1").arg(int(kind)));
        ASSERT_TRUE(PlaceNonRegularFile(kind, placed));
        // The load must fail within a second; an open that waited on a FIFO would exceed it.
        QElapsedTimer held;
        held.start();
        error.clear();
        EXPECT_EQ(LoadGridLayout(grid, placed, error), GridLayoutLoad::Failed);
        EXPECT_LT(held.elapsed(), 1000);
        // The error is the language text followed by the path.
        EXPECT_EQ(error, LoadLangString(4837) + placed);
    }
}

// Each kind puts something other than a layout file at the path; a kind the platform cannot make
// is reported as skipped and passed over.
TEST(GridLayouts, ASaveNeverWritesThroughALinkAndRefusesByNameWhatIsNoRegularFile)
{
    TempFolder folder, other;
    QStandardItemModel model(1, 3);
    QTableView grid;
    grid.setModel(&model);
    for (const PlacedKind kind : kPlacedKinds) {
        const std::string name = PlacedKindName(kind);
        SCOPED_TRACE(name);
        const QString path = folder.file(QString("transColumnSettings%1").arg(int(kind)));
        const Placed placed = PlaceInstead(kind, path, other.path());
        if (!placed.skipped.isEmpty()) {
            std::cout << "[  SKIPPED ] " << name << ": " << placed.skipped.toStdString() << '\n';
            continue;
        }
        ASSERT_TRUE(placed.ok);
        // Only the two link kinds may be saved over.
        const bool link = kind == PlacedKind::LinkToDevice || kind == PlacedKind::LinkToOtherFile;
        QString error;
        GridLayoutLoad load;
        bool saved;
        {
            const Watchdog watchdog(name.c_str(), 10);
            load = LoadGridLayout(grid, path, error);
            saved = SaveGridLayout(grid, path, error);
        }
        // A link to another folder's file reads that file (not a layout); a device or a FIFO is refused.
        EXPECT_EQ(load, GridLayoutLoad::Failed);
        // The file a link points at in the other folder must be left unchanged by both the load
        // and the save.
        EXPECT_TRUE(OtherFileUntouched(placed));
        // A save over a link succeeds, any other kind fails.
        EXPECT_EQ(saved, link) << error.toStdString();
        if (link) {
            // The link is replaced by a regular file at the path, which then loads.
            EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            EXPECT_EQ(LoadGridLayout(grid, path, error), GridLayoutLoad::Loaded);
        } else {
            // A refusal names the path first, then the reason.
            EXPECT_TRUE(error.startsWith(path + ": ")) << error.toStdString();
        }
    }
}
