#pragma once
// Reading a card number the operator typed into a 16-bit card edit.
#include <QString>
#include <QtGlobal>

enum class CardTextState { Valid, Empty, NotNumber, OutOfRange };

struct CardText {
    CardTextState State = CardTextState::Empty;
    quint16 Number = 0; // the card number when Valid
};

// A decimal number 0-65535, blanks around it ignored. Negative numbers and numbers above 65535 are out
// of range (never cut to 16 bits); anything else that is not a whole number is NotNumber.
CardText ReadCardText(const QString& text);
