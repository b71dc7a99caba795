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
    const bool onTop = frmTagUpdateWait && (frmTagUpdateWait->windowFlags() & Qt::WindowStaysOnTopHint);
    if (onTop)
        frmTagUpdateWait->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    vcl::ShowMessage(text);
    if (onTop)
        frmTagUpdateWait->setWindowFlag(Qt::WindowStaysOnTopHint, true);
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
