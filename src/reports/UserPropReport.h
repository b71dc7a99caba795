#pragma once
// The "User Properties" sheet of one card holder: a Letter page with the holder's fields beside their
// labels and the photo, the values as the badge data set gives them (with the designer's prefixes).
#include "platform/report/PreparedReport.h"

#include <QString>
#include <functional>

class TlabelsDlg;
namespace ads {
class TAdsDataSet;
}

struct UserPropTexts {
    // The label of a card-holder field by its user-field number (the Users page's labels).
    std::function<QString(int)> UserFieldLabel;
};

// The sheet of the current card holder of the card-holder table.
report::PreparedReport PrepareUserPropReport(TlabelsDlg& designer, const UserPropTexts& texts);
// The export name: text 3805, LASTNAME_FIRSTNAME_MI_ and the extension.
QString UserPropExportName(ads::TAdsDataSet& users, const QString& extension);
