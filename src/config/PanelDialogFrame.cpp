/*
 * Helpers shared by the panel property dialogs: the index of the first request still awaited,
 * disabling controls found by object name, and reading a whole number within bounds from a line
 * edit, with an error box on failure.
 */
#include "config/PanelDialogFrame.h"

#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QLineEdit>
#include <QWidget>

namespace {

constexpr int kNumberRange = 4895; // "Enter a whole number from %1 to %2."

} // namespace

std::optional<int> FirstAwaitedRequest(std::span<const bool> awaited)
{
    for (std::size_t i = 0; i < awaited.size(); ++i)
        if (awaited[i])
            return static_cast<int>(i);
    return std::nullopt;
}

void DisableControls(QWidget* dialog, std::span<const char* const> names)
{
    for (const char* name : names)
        if (auto* control = dialog->findChild<QWidget*>(name))
            control->setEnabled(false);
}

std::optional<int> CheckedNumber(QWidget* dialog, QLineEdit* field, int lowest, int highest)
{
    bool ok = false;
    // Spaces around the text are trimmed first. Text such as "12a", or an empty field, fails toInt
    // and gets the same error box as a value out of range, such as "0" for the range 1 to 223.
    const int value = field->text().trimmed().toInt(&ok);
    if (ok && value >= lowest && value <= highest)
        return value;
    vcl::MessageDlg(
        LoadLangString(kNumberRange).arg(lowest).arg(highest), vcl::MsgKind::Error, vcl::mbOK, dialog);
    field->setFocus();
    return std::nullopt;
}
