/*
 * Answers the badge reports' field requests from the card-holder row and the template the designer
 * holds. Most fields are a trimmed column, some get the template's prefix, the name follows the
 * name format, and the photo is given only as an existing file's path.
 */
#include "reports/BadgeUserData.h"

#include "platform/ads/DataSet.h"
#include "platform/ads/Field.h"

#include <QFileInfo>

namespace {

// The trimmed prefix and a space go before the value, so "Dept" and "Sales" give "Dept Sales"; a
// blank prefix gives the value alone.
QString Prefixed(const QString& prefix, const QString& value)
{
    const QString trimmed = prefix.trimmed();
    return trimmed.isEmpty() ? value : trimmed + ' ' + value;
}

} // namespace

QStringList BadgeUserDataFields()
{
    return { "NAME", "ID_NUM", "LOCATION", "PICTURE_FILE", "TITLE", "EMPL_NUM", "DEPT", "LOGO_FILE", "STATIC_TEXT",
        "BACK_TEXT", "BARCODE", "ACC_GRP", "LAST_NAME", "FIRST_NAME", "MI", "TEL_EXT", "USER1", "USER2", "USER3",
        "PARKING", "VEHICLE1", "VEHICLE2" };
}

QString BadgeUserData::Value(const QString& field) const
{
    const auto text = [this](const char* name) { return users.FieldByName(name).AsString().trimmed(); };
    if (field == "NAME") {
        const QString last = text("LASTNAME"), first = text("FIRSTNAME"), mi = text("MI");
        // Empty parts keep their separators: last Smith, first Ann and no middle initial give
        // "Smith, Ann " in format 0; a format outside 0 to 4, such as the designer's -1, gives the
        // empty text.
        switch (layout.nameFormat) {
        case 0:
            return last + ", " + first + ' ' + mi;
        case 1:
            return last + ", " + first;
        case 2:
            return first + ' ' + mi + ' ' + last;
        case 3:
            return first + ' ' + last;
        case 4:
            return first;
        default:
            return {};
        }
    }
    if (field == "ID_NUM")
        return Prefixed(layout.cardPrefix, QString::number(users.FieldByName("USERNUM").AsInteger()));
    if (field == "TITLE")
        return Prefixed(layout.titlePrefix, text("TITLE"));
    if (field == "EMPL_NUM")
        return Prefixed(layout.employPrefix, text("EMPLASCI"));
    if (field == "DEPT")
        return Prefixed(layout.deptPrefix, text("DEPT"));
    if (field == "STATIC_TEXT")
        return layout.staticText;
    if (field == "BACK_TEXT")
        return DecodeBackText(layout.backText).join('\n');
    if (field == "PICTURE_FILE") {
        // Only a file of the photo folder, named by its base name.
        const QString name = text("PHOTFNAME");
        // No name or no PhotoPath gives no path, and a path that is not an existing file is
        // dropped as well.
        const QString path = name.isEmpty() || !PhotoPath ? QString() : PhotoPath(name);
        return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
    }
    // Report field names are on the left and table columns on the right; for several fields the
    // two names differ.
    static const std::pair<const char*, const char*> plain[] = { { "LOCATION", "LOCATION" }, { "LAST_NAME", "LASTNAME" },
        { "FIRST_NAME", "FIRSTNAME" }, { "MI", "MI" }, { "ACC_GRP", "USRGRP_ID" }, { "TEL_EXT", "TEL_EXT" },
        { "USER1", "USER_1" }, { "USER2", "USER_2" }, { "USER3", "USER_7" }, { "PARKING", "PARKING_ID" },
        { "VEHICLE1", "VEHICLE_1" }, { "VEHICLE2", "VEHICLE_2" } };
    for (const auto& [name, column] : plain)
        if (field == name)
            return text(column);
    return {};
}

QString BadgeUserData::BarcodeText() const
{
    // Cases 0 to 4 read the row and case 5 returns the template's static bar code text; any other
    // value, such as the designer's -1, gives the empty text.
    switch (layout.barcodeField) {
    case 0:
        return QString::number(users.FieldByName("USERNUM").AsInteger());
    case 1:
        return users.FieldByName("EMPLASCI").AsString().trimmed();
    case 2:
        return users.FieldByName("USER_1").AsString().trimmed();
    case 3:
        return users.FieldByName("USER_2").AsString().trimmed();
    case 4:
        return users.FieldByName("USER_7").AsString().trimmed();
    case 5:
        return layout.staticBarcode;
    default:
        return {};
    }
}
