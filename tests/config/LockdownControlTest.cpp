// The lockdown dialog's entry checks on OK, on the offscreen platform.
#include "config/LockdownControl.h"

#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each case types start and end, presses OK, and checks the outcome. A refusal leaves
// OverrideStart and OverrideEnd at the preset 7 and 9, with focus on the named edit. An accepted
// OK stores the parsed numbers, and both empty edits store 0 and 0.
struct OkCase {
    const char* start;
    const char* end;
    bool closes;
    QStringList messages;
    const char* focus; // the edit that has the focus after a refusal
    quint16 storedStart;
    quint16 storedEnd;
};

TEST(LockdownControlTest, OkChecksBothEditsThenTheirOrder)
{
    // Each edit is checked on its own, and each failing edit adds its own message, start first.
    // Focus goes to the first failing edit. 65535 is accepted and 65536 or -1 is refused. The
    // order message appears only when both entries pass, as with 200 before 100.
    const OkCase cases[] = {
        { "", "", true, {}, nullptr, 0, 0 },
        { "65535", "65535", true, {}, nullptr, 65535, 65535 },
        { "100", "100", true, {}, nullptr, 100, 100 },
        { "65536", "5", false, { "Invalid Start Card Number" }, "edtOverrideStart", 7, 9 },
        { "5", "65536", false, { "Invalid End Card Number" }, "edtOverrideEnd", 7, 9 },
        { "-1", "-1", false, { "Invalid Start Card Number", "Invalid End Card Number" }, "edtOverrideStart", 7, 9 },
        { "12a", "5", false, { "Invalid Start Card Integer" }, "edtOverrideStart", 7, 9 },
        { "1", "x", false, { "Invalid End Card Integer" }, "edtOverrideEnd", 7, 9 },
        { "12a", "99999", false, { "Invalid Start Card Integer", "Invalid End Card Number" }, "edtOverrideStart", 7, 9 },
        { "200", "100", false, { "Start Card must be less than End Card." }, "edtOverrideStart", 7, 9 },
    };
    // A fresh recorder and dialog per case keep one case's messages, focus and stored values out
    // of the next.
    for (const OkCase& c : cases) {
        SCOPED_TRACE(QString("%1..%2").arg(c.start, c.end).toStdString());
        vcl::MessageBoxRecorder boxes;
        TfrmLockdownControl dialog;
        // Preset values that no case stores, so a refused OK visibly leaves them untouched.
        dialog.OverrideStart = 7;
        dialog.OverrideEnd = 9;
        dialog.show();
        dialog.edtOverrideStart->setText(c.start);
        dialog.edtOverrideEnd->setText(c.end);
        dialog.btnOK->click();
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        // A refusal leaves the result at 0, so neither Accepted nor a rejection was set.
        EXPECT_EQ(dialog.result(), c.closes ? QDialog::Accepted : 0);
        EXPECT_EQ(boxes.Texts(), c.messages);
        if (c.focus) {
            EXPECT_EQ(dialog.focusWidget()->objectName(), c.focus);
        }
        EXPECT_EQ(dialog.OverrideStart, c.storedStart);
        EXPECT_EQ(dialog.OverrideEnd, c.storedEnd);
    }
}

TEST(LockdownControlTest, ShowingFillsTheEditsAndCancelKeepsTheRange)
{
    vcl::MessageBoxRecorder boxes;
    TfrmLockdownControl dialog;
    dialog.OverrideStart = 10;
    dialog.OverrideEnd = 20;
    QString shown;
    // The queued call runs only once Execute's event loop is running, after the edits were filled
    // from the stored range. Cancel then ends that loop without checking the refused 99999.
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
            shown = dialog.edtOverrideStart->text() + "-" + dialog.edtOverrideEnd->text();
            dialog.edtOverrideStart->setText("99999");
            dialog.btnCancel->click();
        },
        Qt::QueuedConnection);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(shown, "10-20");
    EXPECT_FALSE(dialog.OkPressed);
    EXPECT_EQ(dialog.OverrideStart, 10);
    EXPECT_EQ(dialog.OverrideEnd, 20);
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST(LockdownControlTest, LeavingStartFillsAnEmptyEndAndAClickInEndSelectsIt)
{
    TfrmLockdownControl dialog;
    dialog.show();
    dialog.edtOverrideStart->setText("300");
    dialog.edtOverrideEnd->clear();
    // Leaving the start edit copies its text into the end edit only while the end edit is empty.
    // The second exit therefore leaves 300.
    dialog.edtOverrideStartExit();
    EXPECT_EQ(dialog.edtOverrideEnd->text(), "300");
    dialog.edtOverrideStart->setText("400");
    dialog.edtOverrideStartExit();
    EXPECT_EQ(dialog.edtOverrideEnd->text(), "300");

    // A click into the end edit selects all its text.
    QTest::mouseClick(dialog.edtOverrideEnd, Qt::LeftButton);
    EXPECT_EQ(dialog.edtOverrideEnd->selectedText(), "300");
}

} // namespace
