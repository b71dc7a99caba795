#pragma once
// The copy migration: the tables of an installation of version 3.00 or later, in DBF files with their
// memo files, the transaction archives they list and the card-holder photos, copied into the database
// of a database folder with their layouts kept. The program's start-up then brings the copied tables to
// the current layout.
//
// The whole copy is one transaction: when it fails nothing of it is kept, the destination's own tables
// included. Within it each table is copied or left out whole: a table that is missing in the source or
// holds a value that cannot be read is listed as a failure and the others are copied.
#include "migration/MigrationFailure.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace ads {
class TAdsConnection;
}

class TCopyMigration {
public:
    TCopyMigration(const QString& sourceFolder, const QString& destinationFolder);

    // The table base names copied, in order ("TZONE", ..., "VideoCom"); a table's file is the name
    // followed by ".dbf", found case-blind.
    static const QStringList& TableNames();
    // The tables of the destination that a confirmed replacement drops before the copy (the
    // destination's badge layouts are kept).
    static const QStringList& DestinationTableNames();
    // Parts of the progress: one per table, two memo files, three badge-layout files and the photos.
    static constexpr int kParts = 21;

    // Whether the destination holds a database with a card-holder table.
    bool DestinationHasTables() const;
    // Drop the destination's tables first (the operator confirmed it).
    void SetReplaceDestination(bool replace) { replace_ = replace; }

    // Reads every source table whole; raises dbf::EDbfError for the first damaged one. A table missing
    // in the source is no damage (the copy lists it).
    void CheckSource(const std::function<void()>& perTable = {});

    // The copy; returns what could not be migrated. Raises when the destination refuses the
    // transaction itself (nothing is then kept).
    QList<TMigrationFailure> Run();

    std::function<void(const QString&)> OnStatus;
    // One part of the progress done.
    std::function<void()> OnPart;
    // Called now and then during a long table, to keep the window alive.
    std::function<void()> OnBusy;

private:
    void Status(const QString& text) const;
    void Part() const;
    void CopyArchives(ads::TAdsConnection& connection, QList<TMigrationFailure>& failures);
    void CopyPhotos(QList<TMigrationFailure>& failures);

    QString source_;
    QString destination_;
    bool replace_ = false;
};
