// The time-and-date dialog offscreen, its clock on the test clock, its Time Synch broadcasts read from
// both panel lines of the real engine.
#include "config/TimeDateForm.h"

#include "mainwin/PumpFixture.h"

#include "services/SiteTreeNodes.h"
#include "support/QtPrinters.h"
#include "texts/LangStrings.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidgetItem>

using namespace pumptest;

namespace {

// The Time Synch records queued for a line: bytes [6..12] of each type-11 message.
std::vector<Bytes> TimeSynchs(const std::vector<Bytes>& frames)
{
    std::vector<Bytes> records;
    for (const Bytes& frame : frames) {
        const std::size_t m = comm::FramePreambleLength;
        if (frame.size() >= m + 16 && frame[m + 3] == MessageType::TimeSynch && frame[m] == 0)
            records.emplace_back(
                frame.begin() + static_cast<long>(m + 6), frame.begin() + static_cast<long>(m + 13));
    }
    return records;
}

class TimeDateFormTest : public PumpFixture {
protected:
    TimeDateFormTest()
        : clock(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 42)))
        , dialog(form, &engine)
    {
        location.setText(0, "Main");
        ConnectedLocationNode = &location;
        form.LocationLoggedIn = true;
        dialog.AutoTimeSyncOn = [this] { return n.explorer.autoTimeSync; };
    }
    ~TimeDateFormTest() override { ConnectedLocationNode = nullptr; }

    QString ShortDate(const QDate& date) const
    {
        QString format = QLocale().dateFormat(QLocale::ShortFormat);
        if (!format.contains("yyyy"))
            format.replace("yy", "yyyy");
        return QLocale().toString(date, format);
    }

    vcl::TestClock clock;
    vcl::MessageBoxRecorder boxes;
    QTreeWidgetItem location;
    TfrmTimeDate dialog;
};

} // namespace

TEST_F(TimeDateFormTest, SendBroadcastsTheShownMinuteToEveryLink)
{
    dialog.FormShow();
    dialog.TimeDateSendBtn->click();
    const std::vector<Bytes> expected { { 0x00, 0x07, 0x14, 0x00, 0x05, 0x03, 0x25 } };
    EXPECT_EQ(TimeSynchs(Queued(north)), expected);
    EXPECT_EQ(TimeSynchs(Queued(south)), expected);
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(494) });

    // An edited date and time: the year's last two digits.
    struct Case {
        QDate date;
        const char* time;
        Bytes record;
    };
    const Case cases[] = {
        { QDate(2009, 12, 31), "23:59", { 0x00, 0x59, 0x23, 0x00, 0x31, 0x12, 0x09 } },
        { QDate(1999, 1, 2), "0:05", { 0x00, 0x05, 0x00, 0x00, 0x02, 0x01, 0x99 } },
    };
    for (const Case& c : cases) {
        dialog.TimeDateEditBtn->click();
        EXPECT_TRUE(dialog.edtDate->isEnabled());
        dialog.edtDate->setText(ShortDate(c.date));
        dialog.edtTime->setText(c.time);
        dialog.TimeDateSendBtn->click();
        EXPECT_EQ(TimeSynchs(Queued(north)), std::vector<Bytes> { c.record });
        EXPECT_FALSE(dialog.EditMode());
    }
}

TEST_F(TimeDateFormTest, TheClockFillsItsFieldsAndBroadcastsOncePerMinuteOnlyWhenAsked)
{
    dialog.Timer1->SetEnabled(true);
    clock.Advance(1000);
    EXPECT_EQ(std::vector<int>({ dialog.Clock.ClockYear, dialog.Clock.ClockMonth, dialog.Clock.ClockDay,
                  dialog.Clock.ClockHour, dialog.Clock.ClockMinute, dialog.Clock.ClockSecond }),
        std::vector<int>({ 2025, 3, 5, 14, 7, 43 }));
    // Automatic synchronisation off: the clock sends nothing.
    clock.Advance(60000);
    EXPECT_TRUE(TimeSynchs(Queued(north)).empty());

    n.explorer.autoTimeSync = true;
    clock.Advance(60000);
    EXPECT_EQ(
        TimeSynchs(Queued(north)), std::vector<Bytes>({ { 0x00, 0x09, 0x14, 0x00, 0x05, 0x03, 0x25 } }));
    EXPECT_EQ(TimeSynchs(Queued(south)).size(), 1u);
    clock.Advance(15000);
    EXPECT_TRUE(TimeSynchs(Queued(north)).empty());

    // Not logged in, or a job running: the minute passes without a broadcast.
    form.LocationLoggedIn = false;
    clock.Advance(60000);
    EXPECT_TRUE(TimeSynchs(Queued(north)).empty());
    form.LocationLoggedIn = true;
    n.explorer.running = { ReaderJob::Login };
    clock.Advance(60000);
    EXPECT_TRUE(TimeSynchs(Queued(north)).empty());
    n.explorer.running.clear();

    // In edit mode the clock stands still: fields and broadcast.
    dialog.TimeDateEditBtn->click();
    const int second = dialog.Clock.ClockSecond;
    const int minute = dialog.Clock.ClockMinute;
    clock.Advance(120000);
    EXPECT_EQ(dialog.Clock.ClockSecond, second);
    EXPECT_EQ(dialog.Clock.ClockMinute, minute);
    EXPECT_TRUE(TimeSynchs(Queued(north)).empty());
    // Back to reading: the first tick finds a new minute and sends it.
    dialog.btnClose->click();
    clock.Advance(1000);
    EXPECT_EQ(
        TimeSynchs(Queued(north)), std::vector<Bytes>({ { 0x00, 0x13, 0x14, 0x00, 0x05, 0x03, 0x25 } }));
}

TEST_F(TimeDateFormTest, FieldsAreCheckedWhenLeftAndTheDialogClosesOnlyByClose)
{
    dialog.FormShow();
    dialog.TimeDateEditBtn->click();
    // Typing a date is no error until the field is left.
    dialog.edtDate->setText("3/");
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(dialog.edtDateExit());
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(441) });
    EXPECT_EQ(dialog.edtDate->text(), ShortDate(QDate(2025, 3, 5)));
    dialog.edtTime->setText("25:61");
    EXPECT_FALSE(dialog.edtTimeExit());
    EXPECT_EQ(dialog.edtTime->text(), "14:07");
    // A refused field refuses the Send; nothing goes out.
    dialog.edtTime->setText("x");
    boxes.Clear();
    dialog.TimeDateSendBtn->click();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(439) });
    EXPECT_TRUE(TimeSynchs(Queued(north)).empty());
    EXPECT_TRUE(dialog.EditMode());
}
