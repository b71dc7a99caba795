#pragma once
// The user data set of the badge and user-properties reports: each field's value for the current row of
// the card-holder table, with the prefixes, texts and name format of the template the designer holds.
#include "reports/BadgeTemplate.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace ads {
class TAdsDataSet;
}

// The fields the reports may ask for.
QStringList BadgeUserDataFields();

struct BadgeUserData {
    ads::TAdsDataSet& users;
    const BadgeTemplate& layout;
    // The full path of a photo file of the photo folder, empty when the name leads outside it.
    std::function<QString(const QString&)> PhotoPath;

    // frxUserDataSet1GetValue: the value of the field (empty for a field it does not know).
    QString Value(const QString& field) const;
    // The bar code's text by BCODE_USE_FIELD (empty when the field gives none).
    QString BarcodeText() const;
};
