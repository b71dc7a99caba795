/*
 * Tests message boxes. A recorder hands out queued answers in order and records every box shown.
 * Without an answer, a question returns its non-committal button: No for Yes/No, Cancel when
 * offered, Ok for information. Offscreen with no recorder, a box returns at once.
 */
#include "platform/vcl/MessageBoxes.h"

#include <gtest/gtest.h>

using namespace vcl;

TEST(MessageBoxes, PreAnsweredQuestionsReturnTheirAnswersAndRecordTheirTexts)
{
    MessageBoxRecorder boxes;
    boxes.Answer(mrYes);
    boxes.Answer(mrNo);
    EXPECT_TRUE(AskYesNo("Delete the reader?"));
    EXPECT_FALSE(AskYesNo("Delete the group?"));
    EXPECT_EQ(boxes.Texts(), (QStringList{"Delete the reader?", "Delete the group?"}));
    EXPECT_EQ(boxes.Shown()[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(boxes.Unanswered(), 0);
}

TEST(MessageBoxes, AnUnansweredQuestionNeverSaysYes)
{
    MessageBoxRecorder boxes;
    EXPECT_EQ(MessageDlg("Erase all?", MsgKind::Confirmation, mbYesNo), mrNo);
    EXPECT_EQ(MessageDlg("Save?", MsgKind::Confirmation, mbYesNoCancel), mrCancel);
    EXPECT_EQ(MessageDlg("Done", MsgKind::Information), mrOk);
    // All three boxes drew no queued answer, so each counts as unanswered.
    EXPECT_EQ(boxes.Unanswered(), 3);
    EXPECT_EQ(boxes.Shown()[2].caption, "Information");
}

TEST(MessageBoxes, OffscreenWithoutRecorderNeverBlocks)
{
    EXPECT_EQ(MessageDlg("Unattended", MsgKind::Warning, mbYesNo), mrNo);
}
