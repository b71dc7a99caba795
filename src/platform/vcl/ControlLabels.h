#pragma once
// Names an input control by its label for a screen reader and any other automation.
//
//     auto* caption = new QLabel("Channel", page);
//     NameByLabel(caption, channelBox);
//
// The label becomes the control's buddy (its mnemonic moves the focus there, and the platform's
// accessibility reports the label as the control's "labelled by" relation), and the control takes the
// label's text as its accessible name, which trees and lists do not take from a buddy. Call it again
// when the label's text changes.
class QLabel;
class QWidget;

namespace vcl {

void NameByLabel(QLabel* label, QWidget* control);

} // namespace vcl
