#pragma once
// The conversion wizard for older installations: the frame's four pages in the wizard's language
// (the setting "3.02"/"Language"). The source must hold a card-holder table; the destination (at
// first the database folder) receives, in one transaction, either the tables of a 3.xx installation
// (one with "TALVEXDATA.ADD") as they are, or the old tables brought to the common old layout in the
// work database and converted: card holders, time zones, holidays, locations and transactions into
// new tables, readers, reader configurations, groups and access groups copied. A run that fails on
// the way leaves the destination as it was.
#include "migration/MigrationFailure.h"
#include "migration/MigrationForm.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

class TServliftForm : public TForm1 {
    Q_OBJECT
public:
    explicit TServliftForm(QWidget* parent = nullptr);

    // Sets LanguageOffset from the setting "3.02"/"Language": 0 to 6, any other value English.
    static void ReadLanguage();
    // The table base names of an old installation, in the order they are loaded and copied.
    static const QStringList& TableNames();

    // What the last run could not migrate, and its other lines for the operator.
    const QList<TMigrationFailure>& Failures() const { return failures_; }
    const QStringList& Notes() const { return notes_; }

protected:
    void FormShow() override;
    void btnSrcNextClick() override;
    void btnFinishClick() override;

private:
    void EndWork(int finalTextId);
    void Status(const QString& text);
    // Lets the window repaint, at most every 50 ms.
    void Pump();

    QList<TMigrationFailure> failures_;
    QStringList notes_;
    QElapsedTimer pumped_;
};
