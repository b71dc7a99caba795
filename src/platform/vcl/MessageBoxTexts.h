#pragma once
// The words of the message boxes in the operator's language, and the box MessageDlg shows built for a
// look at it.
#include "platform/vcl/MessageBoxes.h"

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace vcl {

// The default captions of the four kinds and the button texts. An empty text keeps the English
// caption, or the button's text of Qt's own translations.
struct MessageBoxTexts {
    QString confirm, error, warning, information;
    QString yes, no, ok, cancel;
};
// Where each box takes its words when it is built, so that they follow the language chosen meanwhile;
// none (the default) keeps the English captions and Qt's buttons.
void SetMessageBoxTexts(std::function<MessageBoxTexts()> texts);

// The box MessageDlg shows, with its caption, icon, buttons and their texts.
std::unique_ptr<QMessageBox> BuildMessageBox(const QString& text, MsgKind kind, MsgButtons buttons,
                                             QWidget* parent = nullptr, const QString& caption = QString());

} // namespace vcl
