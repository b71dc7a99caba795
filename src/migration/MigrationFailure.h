#pragma once
// One thing a migration could not bring across, listed under its final text.
#include <QString>

struct TMigrationFailure {
    QString name; // the file or table
    QString reason;
};
