#pragma once
// The frame of the migration wizards: one fixed-size window with four pages whose tabs are hidden
// (start, source folder, destination folder, finish), moved through with the buttons of each page.
// The frame takes the chosen folders: the source must hold a card-holder table, and a destination that
// holds tables already is used only when the operator agrees to replace them. Each wizard adds its own
// steps around them and its Finish work.
//
// A handler that refuses the operator's choice shows its message and calls StopAction: the click
// ends there without a further message and the page stays.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TFolderList;
class TVolumeCombo;

// A progress bar counted in parts.
class TPartsProgressBar : public QWidget {
public:
    explicit TPartsProgressBar(QWidget* parent = nullptr);
    int TotalParts() const { return total_; }
    void SetTotalParts(int total);
    int PartsComplete() const { return done_; }
    void SetPartsComplete(int done);
    void IncPartsByOne() { SetPartsComplete(done_ + 1); }
    QProgressBar* Bar() const { return bar_; }

private:
    QProgressBar* bar_;
    int total_ = 100;
    int done_ = 0;
};

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Replaces every designed text by the string table's (the wizard that translates its captions).
    void ApplyLanguageTexts();
    // Each input control takes its label's text as its accessible name.
    void NameControlsByLabels();
    // A chosen folder as it is kept: one trailing separator removed ("/" stays "/").
    static QString FolderChoice(const QString& folder);

    QTabWidget* PageControl1;
    QWidget* TSStart;
    QWidget* TSSelSource;
    QWidget* TSSelDest;
    QWidget* TSFinish;
    QLabel *Image1, *Image2, *Image3, *Image4, *Image5;
    QPlainTextEdit *memoStart, *memoSrc, *memoDest, *memoFinish;
    TVolumeCombo* DriveComboBox1;
    TFolderList* DirListSource;
    TVolumeCombo* DriveComboBox3;
    TFolderList* DirListDest;
    QLabel *lblSrcDrive, *lblSrcFolder, *lblDestDrive, *lblDestFolder;
    QLabel *lblSrcPath, *lblDestPath, *lblStatus;
    QLineEdit *edtSourcePath, *edtDestPath;
    TPartsProgressBar* ProgressBar1;
    QPushButton *btnStartClose, *btnStartNext;
    QPushButton *btnSrcClose, *btnSrcBack, *btnSrcNext;
    QPushButton *btnDestClose, *btnDestBack, *btnDestNext;
    QPushButton *btnClose, *btnFinishBack, *btnFinish;

    QString DestPath;
    QString SourcePath;
    QString TempPath;
    int FailCount = 0;

    void ShowPage(QWidget* page);
    QWidget* ActivePage() const;

protected:
    // Ends a click silently; the page stays.
    [[noreturn]] static void StopAction();
    // Runs a handler: a stopped action ends quietly, any other error goes to the application's report.
    void Handle(const std::function<void()>& handler);
    // Lets the window repaint during long work.
    static void ProcessMessages();

    void showEvent(QShowEvent* event) override;
    virtual void FormShow();
    virtual void TSSelSourceShow() { }
    void btnStartNextClick();
    void btnSrcBackClick();
    void btnDestBackClick();
    void btnFinishBackClick();
    virtual void btnSrcNextClick() = 0;
    void btnDestNextClick();
    virtual void btnFinishClick() = 0;
    // Takes the chosen source folder into SourcePath; refused without a card-holder table.
    void TakeSourceFolder();

    // The operator agreed to replace the destination's tables.
    bool replaceDestination_ = false;

private:
    bool shown_ = false;
};
