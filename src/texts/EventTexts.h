#pragma once
// The event text of a stored transaction as the operator reads it. A row's STR_TRANS holds the text of
// string 1000 + its type in the language of the workstation that stored it (cut to the column's 40
// characters), for some types followed by a detail (", Main"); a reader's own input text stands alone.
#include <QString>

// stored with its type's text, in whatever language it was stored, replaced by the text of the
// operator's language; any detail after it is kept. A text that is no type's text is shown as stored.
QString ShownEventText(int type, const QString& stored);
