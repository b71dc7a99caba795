#pragma once
// What the frames of both panel property dialogs do alike: the re-request timer's choice of the one
// request it sends a tick, the operator lock over the dialog's named controls, and the range check of a
// number field before a Send.
#include <optional>
#include <span>

class QLineEdit;
class QWidget;

// The first request, in the dialog's order, whose report is still awaited; none when nothing is.
std::optional<int> FirstAwaitedRequest(std::span<const bool> awaited);

// Disables the dialog's controls of these object names: commands the operator's rights do not allow.
void DisableControls(QWidget* dialog, std::span<const char* const> names);

// A field's whole number in the range, or none after an error box naming the range, the focus in the field.
std::optional<int> CheckedNumber(QWidget* dialog, QLineEdit* field, int lowest, int highest);
