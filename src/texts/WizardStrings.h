#pragma once
// The migration wizards' texts. The wizards keep ids that the main program's table gives to other
// texts, so their texts live in a table of their own; an id the wizards' table lacks is read from the
// main table.
#include <QString>

// The wizards' text of id in the language of LanguageOffset; the main table's text when the wizards'
// table has none.
QString LoadWizardString(int id);
