// The parts the reader-configuration backup and restore share.
#include "explorer/ConfigJobs.h"
#include "explorer/ExplForm.h"

#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

namespace configjobs {

void Status(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

void JobMessage(const QString& text)
{
    // The message is modal over the job dialog, whose window flags stay as they are: a change would hide
    // the shown dialog and end its modality. The dialog comes to the front again afterwards.
    vcl::ShowMessage(text);
    if (frmTagUpdateWait && frmTagUpdateWait->isVisible())
        frmTagUpdateWait->raise();
}

} // namespace configjobs

void TQVExplForm::ResendOrGiveUpConfigBlock(
    int& retries, const std::function<void()>& resend, const std::function<void()>& giveUp)
{
    if (retries++ < configjobs::LastResendTry) {
        configjobs::Status(LoadLangString(configjobs::RetryText) + "...");
        resend();
        StartStepTimeout(3);
        return;
    }
    retries = 0;
    giveUp();
    ConfigJobHadErrors = true;
}
