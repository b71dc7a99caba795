#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace vcl {

namespace {
MessageBoxRecorder* recorder = nullptr;

// What an unattended box (offscreen, no recorder answer) answers: never the affirmative for a question.
int UnattendedAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case mbYesNo:
    case mbYesNoAll:
        return mrNo;
    case mbYesNoCancel:
    case mbOKCancel:
    case mbYesCancel:
        return mrCancel;
    default:
        return mrOk;
    }
}

QString DefaultCaption(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QStringLiteral("Warning");
    case MsgKind::Error:
        return QStringLiteral("Error");
    case MsgKind::Confirmation:
        return QStringLiteral("Confirm");
    default:
        return QStringLiteral("Information");
    }
}

int ShowQtBox(const QString& text, MsgKind kind, MsgButtons buttons, QWidget* parent, const QString& caption)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case MsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        box.setIcon(QMessageBox::Information);
    }
    switch (buttons) {
    case mbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case mbYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case mbYesCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case mbOKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case mbYesNoAll:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::YesToAll:
        return mrAll;
    case QMessageBox::Cancel:
        return mrCancel;
    case QMessageBox::Ok:
        return mrOk;
    default:
        return UnattendedAnswer(buttons);
    }
}
} // namespace

int MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons, QWidget* parent, const QString& caption)
{
    const QString title = caption.isEmpty() ? DefaultCaption(kind) : caption;
    if (recorder)
        return recorder->Take({ kind, title, text, mrNone, buttons }, UnattendedAnswer(buttons));
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return UnattendedAnswer(buttons);
    return ShowQtBox(text, kind, buttons, parent, title);
}

MessageBoxRecorder::MessageBoxRecorder()
{
    recorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    if (recorder == this)
        recorder = nullptr;
}

MessageBoxRecorder* MessageBoxRecorder::Installed()
{
    return recorder;
}

QStringList MessageBoxRecorder::Texts() const
{
    QStringList texts;
    for (const auto& m : shown_)
        texts << m.text;
    return texts;
}

void MessageBoxRecorder::Clear()
{
    answers_.clear();
    shown_.clear();
    unanswered_ = 0;
}

int MessageBoxRecorder::Take(const ShownMessage& message, int fallback)
{
    ShownMessage m = message;
    if (answers_.empty()) {
        ++unanswered_;
        m.answer = fallback;
    } else {
        m.answer = answers_.front();
        answers_.pop_front();
    }
    shown_.push_back(m);
    return m.answer;
}

} // namespace vcl
