// Holiday dates over year boundaries and daylight-saving changes: the three bytes of an entry, the
// reader dialog's grid and its daylight-saving date edits, with the program clock pinned to a named
// zone on the test clock.
#include "cards/HolEntryDlg.h"
#include "cards/PropHolidays.h"
#include "comm/HolidayEncodings.h"
#include "texts/LangStrings.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Builds a local wall-clock time in a named zone, so the test clock can be pinned to an instant
// such as 23:59:59 in Auckland whatever zone the machine runs in.
QDateTime At(int y, int m, int d, int h, int min, int s, const char* zone)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone(zone));
}

TEST(HolidayEntryBytes, DatesAroundTheYearAndThePivot)
{
    struct Case {
        QDate date;
        bool yearly;
        std::array<std::uint8_t, 3> bytes;
    };
    // The bytes are month, day, then the year modulo 100 for a dated entry or 121 for a yearly
    // one: 25 December yearly gives 12, 25, 121. The 2079 and 1980 cases pin both ends of the
    // two-digit pivot.
    const Case cases[] = {
        { QDate(2024, 12, 31), false, { 12, 31, 24 } },
        { QDate(2025, 1, 1), false, { 1, 1, 25 } },
        { QDate(2024, 12, 25), true, { 12, 25, 121 } },
        { QDate(2024, 7, 4), false, { 7, 4, 24 } },
        { QDate(2000, 1, 1), false, { 1, 1, 0 } },
        { QDate(2079, 12, 31), false, { 12, 31, 79 } },
        { QDate(1980, 1, 1), false, { 1, 1, 80 } },
        { QDate(2024, 2, 29), false, { 2, 29, 24 } },
        { QDate(2024, 2, 29), true, { 2, 29, 121 } },
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 3> bytes {};
        PutHolidayEntry(bytes.data(), c.date, c.yearly);
        EXPECT_EQ(bytes, c.bytes) << c.date.toString(Qt::ISODate).toStdString() << " yearly " << c.yearly;
        // Only dated entries are read back: a yearly entry's third byte is 121, which holds no
        // year to rebuild a date from.
        if (!c.yearly) {
            EXPECT_EQ(DateOfBytes(bytes.data(), 2026), c.date) << "the year byte reads back across the pivot";
        }
    }
}

class ReaderGridDates : public ::testing::Test {
protected:
    // Holiday n occupies bytes 3*(n-1) to 3*(n-1)+2, so holiday 1 is bytes 0 to 2 and holiday 32
    // bytes 93 to 95. The memory is zeroed first, so every holiday not listed reads as month 0.
    void ShowMemory(const std::vector<std::pair<int, std::array<std::uint8_t, 3>>>& entries)
    {
        dialog.HolidayMemory.fill(0);
        for (const auto& [n, bytes] : entries)
            std::copy(bytes.begin(), bytes.end(), dialog.HolidayMemory.begin() + 3 * (n - 1));
        dialog.ShowHolidayGrid();
    }
    // The date cell is the column right after the holiday's number cell, in the row GridRow gives;
    // Yearly reads the column after that.
    QString Date(int n) const
    {
        return dialog.HolidayGrid->item(TfrmPropHolidays::GridRow(n), TfrmPropHolidays::NumberColumn(n) + 1)
            ->text();
    }
    QString Yearly(int n) const
    {
        return dialog.HolidayGrid->item(TfrmPropHolidays::GridRow(n), TfrmPropHolidays::NumberColumn(n) + 2)
            ->text();
    }
    vcl::MessageBoxRecorder boxes;
    TfrmPropHolidays dialog { nullptr };
};

TEST_F(ReaderGridDates, YearBytesPivotAndTheCurrentYearOfYearlyHolidaysTurnsAtLocalMidnight)
{
    // Auckland reaches New Year first: 31 December 23:59:59 local is still 2025 there.
    vcl::TestClock clock(At(2025, 12, 31, 23, 59, 59, "Pacific/Auckland"));
    // Holiday 16 carries month 13, day 40 and holiday 10 month 0, to cover both kinds of entry
    // that are not a date.
    ShowMemory({ { 1, { 12, 31, 24 } }, { 2, { 1, 1, 25 } }, { 3, { 5, 1, 79 } }, { 4, { 5, 1, 80 } },
        { 9, { 2, 29, 121 } }, { 16, { 13, 40, 24 } }, { 32, { 12, 25, 121 } }, { 10, { 0, 5, 24 } } });
    struct Case {
        int holiday;
        QString date;
        QString yearly;
    };
    // Yearly entries take the current local year, 2025 in Auckland here; dated entries keep the
    // year from their byte. Holiday 11 was never written, so it reads like the month-0 entry.
    const Case before[] = {
        { 1, "12/31/2024", "" },
        { 2, "01/01/2025", "" },
        { 3, "05/01/2079", "" },
        { 4, "05/01/1980", "" },
        { 9, "02/29/2025", "y" },
        { 16, "13/40/2024", "" }, // no date: its raw numbers
        { 32, "12/25/2025", "y" },
        { 10, "", "" }, // month 0: an empty entry
        { 11, "", "" },
    };
    for (const Case& c : before) {
        EXPECT_EQ(Date(c.holiday), c.date) << c.holiday;
        EXPECT_EQ(Yearly(c.holiday), c.yearly) << c.holiday;
    }
    // Holidays sit in groups of eight side by side, three columns each (number, date, yearly),
    // from row 1: 9 heads the second group at column 3, and 32 ends the fourth at row 8, column 9.
    EXPECT_EQ(dialog.HolidayGrid->item(1, 3)->text(), "9") << "holiday 9 heads the second group";
    EXPECT_EQ(dialog.HolidayGrid->item(8, 9)->text(), "32");

    // Two seconds after 23:59:59 it is 1 January 2026 in Auckland, so redrawing moves the yearly
    // entries 32 and 9 into 2026.
    clock.Advance(2000);
    dialog.ShowHolidayGrid();
    EXPECT_EQ(Date(32), "12/25/2026");
    EXPECT_EQ(Date(9), "02/29/2026");
    EXPECT_EQ(Date(1), "12/31/2024") << "a dated holiday keeps its year";
}

// The dialog shows all 32 holidays at once: every cell of the grid lies inside its view, with its text whole.
TEST_F(ReaderGridDates, TheGridShowsEveryCellWhole)
{
    vcl::TestClock clock(At(2025, 6, 1, 12, 0, 0, "UTC"));
    ShowMemory({ { 1, { 12, 31, 24 } }, { 8, { 2, 29, 121 } }, { 25, { 13, 40, 24 } }, { 32, { 12, 25, 121 } } });
    // The dialog is shown and events are processed so the grid is laid out and its cell rectangles
    // and column widths are real.
    dialog.show();
    QApplication::processEvents();
    QTableWidget* grid = dialog.HolidayGrid;
    const QRect view = grid->viewport()->rect();
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column) {
            SCOPED_TRACE(QString("row %1 column %2").arg(row).arg(column).toStdString());
            const QTableWidgetItem* cell = grid->item(row, column);
            // A cell inside the viewport needs no scrolling, and a text no wider than its column
            // is not cut off.
            EXPECT_TRUE(view.contains(grid->visualItemRect(cell)));
            EXPECT_LE(grid->fontMetrics().horizontalAdvance(cell->text()), grid->columnWidth(column));
        }
}

TEST_F(ReaderGridDates, TheCurrentYearFollowsTheZoneNotUniversalTime)
{
    // 31 December 2025 20:00 in New York is already 2026 in universal time.
    vcl::TestClock clock(At(2025, 12, 31, 20, 0, 0, "America/New_York"));
    ShowMemory({ { 1, { 7, 4, 121 } } });
    // 20:00 on 31 December in New York is 01:00 on 1 January in UTC, yet the yearly 4 July still
    // shows 2025.
    EXPECT_EQ(Date(1), "07/04/2025");
}

TEST_F(ReaderGridDates, ManualDaylightSavingDatesOnChangeDaysAndAcrossNewYear)
{
    // The daylight-saving dates are six bytes from DaylightStartOffset: start month, day, year,
    // then end month, day, year.
    vcl::TestClock clock(At(2025, 3, 30, 1, 59, 59, "Europe/Amsterdam")); // one second before the change
    struct Case {
        std::array<std::uint8_t, 6> bytes;
        QDate start;
        QDate end;
    };
    // The date edits fall back to the clock's date when the bytes name no real day: 29 February
    // 2025 and 30 February 2024 both do not exist.
    const QDate today(2025, 3, 30);
    const Case cases[] = {
        { { 3, 30, 25, 10, 26, 25 }, QDate(2025, 3, 30), QDate(2025, 10, 26) }, // the European change days
        { { 10, 5, 25, 4, 5, 26 }, QDate(2025, 10, 5),
            QDate(2026, 4, 5) }, // southern: the end in the next year
        { { 12, 31, 79, 1, 1, 80 }, QDate(2079, 12, 31), QDate(1980, 1, 1) }, // both ends of the pivot
        { { 2, 29, 25, 2, 30, 24 }, today, today }, // no such dates: today
    };
    // Manual mode is set so that ShowHolidayGrid fills the two date edits from the stored bytes.
    dialog.DaylightMode = DaylightManual;
    for (const Case& c : cases) {
        dialog.HolidayMemory.fill(0);
        std::copy(c.bytes.begin(), c.bytes.end(), dialog.HolidayMemory.begin() + DaylightStartOffset);
        dialog.ShowHolidayGrid();
        EXPECT_EQ(dialog.RzDateTimeEdit1->date(), c.start);
        EXPECT_EQ(dialog.RzDateTimeEdit2->date(), c.end);
        // Filling the edits must not feed back into memory, or displaying a reader's dates could
        // alter what is later sent.
        EXPECT_TRUE(
            std::equal(c.bytes.begin(), c.bytes.end(), dialog.HolidayMemory.begin() + DaylightStartOffset))
            << "showing the dates writes nothing";
    }
    // The operator's dates go back into bytes 96 to 101.
    clock.Advance(2000); // 03:00:01 summer time, the same day
    // The operator's 26 October 2025 becomes 10, 26, 25 and 1 January 2026 becomes 1, 1, 26.
    dialog.RzDateTimeEdit1->setDate(QDate(2025, 10, 26));
    dialog.RzDateTimeEdit2->setDate(QDate(2026, 1, 1));
    const std::uint8_t expected[] = { 10, 26, 25, 1, 1, 26 };
    EXPECT_TRUE(std::equal(
        std::begin(expected), std::end(expected), dialog.HolidayMemory.begin() + DaylightStartOffset));
}

// The cases cover a leap day that exists and one that does not, month 13, day 32, the earliest
// year accepted (1900) and the one before it, and empty text.
TEST(HolidayEntryDialog, RefusesImpossibleDatesAndAcceptsLeapDays)
{
    vcl::MessageBoxRecorder boxes;
    TfrmHolEntryDlg dialog;
    struct Case {
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        { "02/29/2024", true },
        { "12/31/1900", true },
        { "02/29/2025", false },
        { "13/01/2024", false },
        { "01/32/2024", false },
        { "12/31/1899", false },
        { "", false },
    };
    for (const Case& c : cases) {
        // The recorder is cleared for each case, so each refusal must raise exactly one box with
        // string 489 and each acceptance none.
        boxes.Clear();
        dialog.OvcDateEdit1->setText(c.text);
        EXPECT_EQ(dialog.OvcDateEdit1PreParseDate(), c.accepted) << c.text.toStdString();
        EXPECT_EQ(boxes.Texts(), c.accepted ? QStringList() : QStringList { LoadLangString(489) })
            << c.text.toStdString();
    }
    dialog.OvcDateEdit1->setText("");
    dialog.OvcDateEdit1->insert("07-04-2024");
    // The signal is emitted by hand so the dialog's edit handler runs as it would for typing; that
    // handler turns the dashes into slashes.
    emit dialog.OvcDateEdit1->textEdited(dialog.OvcDateEdit1->text());
    EXPECT_EQ(dialog.OvcDateEdit1->text(), "07/04/2024");
    EXPECT_EQ(dialog.Date(), QDate(2024, 7, 4));
}

} // namespace
