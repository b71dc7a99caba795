/*
 * Decides for each MessageDlg call where the answer comes from. It comes from an installed
 * MessageBoxRecorder if there is one, from the unattended rule when there is no QApplication or
 * the platform is offscreen, and otherwise from a real QMessageBox made by BuildMessageBox.
 * Captions and button words come from the installed texts function each time a box is built,
 * falling back to English captions and Qt's own button texts. The last recorder constructed is the
 * one used.
 */
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/MessageBoxTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <utility>

namespace vcl {

namespace {
MessageBoxRecorder* recorder = nullptr;

// What an unattended box (offscreen, no recorder answer) answers: never the affirmative for a question.
int UnattendedAnswer(MsgButtons buttons)
{
    // Questions with a Cancel button answer Cancel and those without answer No; mbOK and any other
    // value answer mrOk.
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

// Empty until SetMessageBoxTexts is called; BoxTexts then gives all-empty texts, and each use
// falls back for them.
std::function<MessageBoxTexts()> textsOfLanguage;

MessageBoxTexts BoxTexts()
{
    return textsOfLanguage ? textsOfLanguage() : MessageBoxTexts {};
}

// An empty chosen text means no word was given in the operator's language, so the English one is
// used.
QString Either(const QString& chosen, const char* english)
{
    return chosen.isEmpty() ? QString::fromLatin1(english) : chosen;
}

QString DefaultCaption(MsgKind kind)
{
    const MessageBoxTexts boxTexts = BoxTexts();
    switch (kind) {
    case MsgKind::Warning:
        return Either(boxTexts.warning, "Warning");
    case MsgKind::Error:
        return Either(boxTexts.error, "Error");
    case MsgKind::Confirmation:
        return Either(boxTexts.confirm, "Confirm");
    default:
        return Either(boxTexts.information, "Information");
    }
}

int ShowQtBox(const QString& text, MsgKind kind, MsgButtons buttons, QWidget* parent, const QString& caption)
{
    const std::unique_ptr<QMessageBox> box = BuildMessageBox(text, kind, buttons, parent, caption);
    // Any result that is not one of these buttons gets the unattended answer, so a question box
    // closed some other way still never reads as Yes.
    switch (box->exec()) {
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

void SetMessageBoxTexts(std::function<MessageBoxTexts()> texts)
{
    textsOfLanguage = std::move(texts);
}

std::unique_ptr<QMessageBox> BuildMessageBox(const QString& text, MsgKind kind, MsgButtons buttons, QWidget* parent,
                                             const QString& caption)
{
    // Returned as a unique_ptr, so ShowQtBox owns the box and deletes it after exec returns.
    auto box = std::make_unique<QMessageBox>(parent);
    QMessageBox& b = *box;
    b.setWindowTitle(caption.isEmpty() ? DefaultCaption(kind) : caption);
    b.setText(text);
    switch (kind) {
    case MsgKind::Warning:
        b.setIcon(QMessageBox::Warning);
        break;
    case MsgKind::Error:
        b.setIcon(QMessageBox::Critical);
        break;
    case MsgKind::Confirmation:
        b.setIcon(QMessageBox::Question);
        break;
    default:
        b.setIcon(QMessageBox::Information);
    }
    // Yes, or OK, is the default button; where an escape button is set, it is No or Cancel, the
    // answer that is not affirmative.
    switch (buttons) {
    case mbYesNo:
        b.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        b.setDefaultButton(QMessageBox::Yes);
        b.setEscapeButton(QMessageBox::No);
        break;
    case mbYesNoCancel:
        b.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        b.setDefaultButton(QMessageBox::Yes);
        break;
    case mbYesCancel:
        b.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        b.setDefaultButton(QMessageBox::Yes);
        b.setEscapeButton(QMessageBox::Cancel);
        break;
    case mbOKCancel:
        b.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        b.setDefaultButton(QMessageBox::Ok);
        break;
    case mbYesNoAll:
        b.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll);
        b.setDefaultButton(QMessageBox::Yes);
        b.setEscapeButton(QMessageBox::No);
        break;
    default:
        b.setStandardButtons(QMessageBox::Ok);
    }
    const MessageBoxTexts boxTexts = BoxTexts();
    // YesToAll is not in this list, so its text always comes from Qt.
    const std::pair<QMessageBox::StandardButton, const QString*> words[] = { { QMessageBox::Yes, &boxTexts.yes },
        { QMessageBox::No, &boxTexts.no }, { QMessageBox::Ok, &boxTexts.ok }, { QMessageBox::Cancel, &boxTexts.cancel } };
    for (const auto& [which, word] : words)
        if (QAbstractButton* button = b.button(which); button && !word->isEmpty())
            button->setText(*word);
    return box;
}

int MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons, QWidget* parent, const QString& caption)
{
    // The caption is resolved before the recorder check, so a recorded message carries the caption
    // a real box would show.
    const QString title = caption.isEmpty() ? DefaultCaption(kind) : caption;
    if (recorder)
        return recorder->Take({ kind, title, text, mrNone, buttons }, UnattendedAnswer(buttons));
    // Without a QApplication, for example when a console program runs QCoreApplication, no widget
    // can be shown, so the unattended answer is returned.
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

// Also drops queued answers, so answers queued before Clear do not answer later boxes.
void MessageBoxRecorder::Clear()
{
    answers_.clear();
    shown_.clear();
    unanswered_ = 0;
}

int MessageBoxRecorder::Take(const ShownMessage& message, int fallback)
{
    // Works on a copy because the answer is filled in here: from the queue, or else from fallback,
    // which is then counted as unanswered.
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
