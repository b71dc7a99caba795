#pragma once
// The shared job dialog: every long operation (reader jobs, card and schedule sends, connecting and
// dialling, wizards, bulk edits, firmware loads) reports its status lines here, and the operator stops
// the job with Abort. The job runs on timers of its own form; the dialog only reports, and aborts through
// the abort the job handed it. One instance is created at start-up and reused.
#include <QDialog>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
struct TMainFormState;
namespace vcl {
class TTimer;
}

// A job's abort, handed to the dialog by the job that opens it: true when the job ran and has been told to
// stop (the dialog stays for its last lines), false when nothing of it runs any more (the dialog closes).
using JobAbort = std::function<bool()>;

// What the dialog needs of the main window, which implements this.
class JobDialogHost {
public:
    virtual ~JobDialogHost() = default;
    virtual TMainFormState& RunState() = 0;
    // Blinking of the main window's status pane RzStatusPane3.
    virtual void SetStatusPaneBlinking(bool on) = 0;
    virtual void HideJobProgress() = 0;
    virtual void SetMainWindowEnabled(bool enabled) = 0;
    virtual void FocusSiteTree() = 0;
};

class TfrmTagUpdateWait : public QDialog {
    Q_OBJECT
public:
    // The details list keeps at most this many lines: at the cap it drops its oldest lines at once.
    static constexpr int DetailsCap = 800;
    static constexpr int DetailsDrop = 100;

    explicit TfrmTagUpdateWait(JobDialogHost* host, QWidget* parent = nullptr);
    ~TfrmTagUpdateWait() override;

    QLabel* lblStatus;
    QLabel* lblStartTime;
    QLabel* lblElapsedTime;
    QPushButton* btnAbort;
    QPushButton* btnOK;
    QPushButton* btnDetails;
    QPlainTextEdit* MemoStatus;
    vcl::TTimer* Timer1;

    bool DetailsShown = false;
    QDateTime StartTime;   // when the dialog was last shown (wall clock, for display)

    // Shows the dialog application-modal without a nested event loop: the job's timers, the message
    // pump and every other timer keep running while it is up.
    void ShowModal();
    // The job the dialog reports from now on: its caption and its abort, which lives no longer than the
    // object that runs the job.
    void SetJob(const QString& caption, QObject* runner, JobAbort abort);
    // Hands over the abort of the job that now runs, keeping the caption.
    void SetJobAbort(QObject* runner, JobAbort abort);
    // Calls the abort of the job that opened the dialog; false when it had none or its job no longer runs.
    bool AbortRunningJob();
    // The job has ended: see FinishJobDialog.
    void FinishJob();

    // The details list, newest line first.
    QStringList DetailLines() const;
    void AddDetailLine(const QString& text);

    void FormShow();
    void FormClose();
    void btnAbortClick();
    void btnOKClick();
    void btnDetailsClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void SetBusyCursor(bool busy);
    void MemoStatusChange();

    JobDialogHost* host_;
    JobAbort abort_;
    QPointer<QObject> abortRunner_;
    std::int64_t startTick_ = 0;   // monotonic start of the elapsed time
    bool busyCursor_ = false;
    bool closing_ = false;
};

// The one job dialog, created at start-up.
extern TfrmTagUpdateWait* frmTagUpdateWait;

// Brings the dialog to the front, shows text as its status line and adds it to the details list.
void ShowJobStatus(TfrmTagUpdateWait* dialog, const QString& text);
// Ends a job's display: OK shown and focused, Abort hidden, progress bar hidden, default cursor.
void FinishJobDialog(TfrmTagUpdateWait* dialog);
