#pragma once
// The copy migration wizard: the frame's four pages with their designed English texts; the source
// must hold a card-holder table, the destination (at first the database folder) is the database the
// tables are copied into; Finish checks every source table, then copies them all in one transaction.
#include "migration/CopyMigration.h"
#include "migration/MigrationForm.h"

class TGentransForm : public TForm1 {
    Q_OBJECT
public:
    explicit TGentransForm(QWidget* parent = nullptr);

    // What the last run could not migrate.
    const QList<TMigrationFailure>& Failures() const { return failures_; }

protected:
    void TSSelSourceShow() override;
    void btnSrcNextClick() override;
    void btnFinishClick() override;

private:
    void EndWork(const QString& finalText);

    QList<TMigrationFailure> failures_;
};
