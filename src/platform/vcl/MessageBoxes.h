#pragma once
// The one way the program shows a message box. Tests install a MessageBoxRecorder: boxes are then never
// shown; each is recorded (kind, caption, text) and answered from the recorder's queue of answers, or,
// when the queue is empty, with the unattended answer: OK for a notice, No (Cancel where offered) for a
// question. On the offscreen platform a box is never shown either, so no modal loop blocks a test.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QWidget;

namespace vcl {

enum class MsgKind { Information, Warning, Error, Confirmation };

// Button sets and answers, valued as the form library's modal results.
enum MsgButtons { mbOK = 1, mbYesNo = 2, mbYesNoCancel = 3, mbOKCancel = 4, mbYesNoAll = 5, mbYesCancel = 6 };
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8 };

// Shows a box and returns the answer (a ModalResult). Closing a question box unanswered yields No, or
// Cancel where the box offers it.
int MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons = mbOK, QWidget* parent = nullptr,
               const QString& caption = QString());

inline void ShowMessage(const QString& text, QWidget* parent = nullptr)
{
    MessageDlg(text, MsgKind::Information, mbOK, parent);
}
inline bool AskYesNo(const QString& text, QWidget* parent = nullptr, const QString& caption = QString())
{
    return MessageDlg(text, MsgKind::Confirmation, mbYesNo, parent, caption) == mrYes;
}

struct ShownMessage {
    MsgKind kind;
    QString caption;
    QString text;
    int answer;
    MsgButtons buttons = mbOK;
};

class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    static MessageBoxRecorder* Installed();

    // The next boxes get these answers, in order.
    void Answer(int result) { answers_.push_back(result); }
    const std::vector<ShownMessage>& Shown() const { return shown_; }
    QStringList Texts() const;
    // Boxes that found no queued answer and took their default.
    int Unanswered() const { return unanswered_; }
    void Clear();

private:
    friend int MessageDlg(const QString&, MsgKind, MsgButtons, QWidget*, const QString&);
    int Take(const ShownMessage& message, int fallback);

    std::deque<int> answers_;
    std::vector<ShownMessage> shown_;
    int unanswered_ = 0;
};

} // namespace vcl
