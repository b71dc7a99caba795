#pragma once
// The captions of the custom card-holder fields: the operator's label from the preferences, or the
// field's default text.
#include <QString>

class CardHolderHostServices;

// The fields in the preferences' order.
enum UserField {
    kFieldUser1,
    kFieldUser2,
    kFieldUser3,
    kFieldDept,
    kFieldTitle,
    kFieldExt,
    kFieldEmployee,
    kFieldParking,
    kFieldVehicle1,
    kFieldVehicle2
};

QString UserFieldCaption(const CardHolderHostServices& host, int field);
