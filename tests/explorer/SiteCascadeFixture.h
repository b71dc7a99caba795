/*
 * Builds a two-location site on the base fixture's database and gives tests ways to compare its
 * state before and after an operation. The constructor seeds rows and photo files in a fixed
 * order, then clears the message boxes. Dump snapshots every table and the two photo listings, and
 * Changed diffs two snapshots into "table: -row" and "table: +row" lines. IntegrityFaults and
 * TreeTexts check the site's consistency and the explorer tree. A RecordingCloud member is hooked
 * into Neighbours for the fixture's lifetime, so tests can compare the cloud calls each operation
 * made.
 */
#pragma once
// Two locations with every kind of row the renames, deletes and merges touch: "North" and "O'Brien"
// (readers with their configuration rows, reader-group and access-group memberships, cameras, card
// holders with photo files, zones, holidays, transactions and card-send tables), a dump of every table
// and of the photo folder, and the integrity query the site must keep after any of them.
#include "SiteFixture.h"
#include "SiteIntegrity.h"

#include "support/RecordingNeighbours.h"
#include "support/SqliteRows.h"

#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

class SiteCascadeFixture : public SiteFixture {
protected:
    SiteCascadeFixture()
    {
        // Cloud calls made by any operation land in this recorder; the destructor unhooks it
        // before the member is destroyed.
        Neighbours.Cloud = &cloud;
        form->MobileAccessOn = true;
        // Pointing the database folder at the temporary folder puts the photo files created below
        // where the location delete looks for them.
        form->DatabaseFolder = folder.path();
        // Drops the base fixture's GRP_RDR membership for 'Ghost' before any dump is taken.
        dm->TalvexConnection.Execute("DELETE FROM GRP_RDR WHERE READER_ID = 'Ghost'");
        FillSecondLocation();
        FillRowsOfEveryKind();
        // North starts free; a test that needs another workstation to hold it calls this again
        // with true.
        HoldNorthElsewhere(false);
        QDir(folder.path()).mkpath("User_photos");
        // p1.jpg and p2.jpg belong to O'Brien's card holders 1 and 2, and n1.jpg belongs to
        // North's holder 1.
        for (const char* photo : { "p1.jpg", "p2.jpg", "n1.jpg" })
            Touch(folder.path() + "/User_photos/" + photo);
        // Holder 3's photo name "../outside.jpg" resolves to this file outside the photo folder,
        // which the location delete must leave in place.
        Touch(folder.path() + "/outside.jpg");
        // Any message boxes raised while seeding would otherwise count against the tests' expected
        // box texts.
        boxes.Clear();
    }
    ~SiteCascadeFixture() override { Neighbours.Cloud = nullptr; }

    // North as another workstation holds it, or free.
    void HoldNorthElsewhere(bool held)
    {
        // A free location has CONNECTED 0 and an empty CONNECT_BY; a held one has 1 and "someone",
        // which the refusal text quotes.
        dm->TalvexConnection.Execute("UPDATE LOCATIONS SET CONNECTED = ?, CONNECT_BY = ? WHERE LOCATION = 'North'",
            { held ? 1 : 0, held ? "someone" : "" });
        dm->TalvexConnection.NoteWrite();
    }

    static void Touch(const QString& path)
    {
        QFile file(path);
        // ASSERT_TRUE in a void helper ends only this helper on failure, not the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }

    void ReaderAt(const QString& location, const QString& group, const QString& name, int node, int image)
    {
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", location }, { "GROUP_ID", group },
                { "RDR_IMG", image }, { "COMM_OK", true }, { "COM_HANDEL", 0 } });
    }
    void Config(const QString& location, const QString& reader, int node)
    {
        Add("RDRCFG.DBF", { { "READER_ID", reader }, { "NODE_ID", node }, { "LOCATION", location } });
    }
    // USER_6 "IN" and the photo name let the merge test see that copied holders lose both values.
    void CardHolder(const QString& location, int card, const QString& group, const QString& photo)
    {
        Add("CARDUS2.DBF",
            { { "USERNUM", card }, { "LOCATION", location }, { "USRGRP_ID", group }, { "LASTNAME", "Holder" },
                { "FIRSTNAME", QString("N%1").arg(card) }, { "PHOTFNAME", photo }, { "USER_6", "IN" } });
    }

    // North repeats O'Brien's reader name Door A, its card number 1 and its access group Staff, so
    // every cascade must keep to its own LOCATION; card 1 is also the merge test's duplicate.
    void FillSecondLocation()
    {
        ReaderAt("North", "Link", "Door A", 1, 10);
        // "IN Readers" is the reader group the delete command refuses as fixed.
        Add("GROUPS.DBF", { { "GROUP_ID", "IN Readers" }, { "LOCATION", "North" }, { "GRP_NODE", 224 } });
        Add("GRP_RDR.DBF", { { "READER_ID", "Door A" }, { "NODE_ID", 1 }, { "GROUP_ID", "IN Readers" }, { "LOCATION", "North" } });
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Staff" }, { "LOCATION", "North" }, { "TIME_ZONE", 2 } });
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Void Users" }, { "LOCATION", "North" }, { "TIME_ZONE", 0 } });
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Master Users" }, { "LOCATION", "North" }, { "TIME_ZONE", 1 } });
        Add("USRGRPRDR.DBF",
            { { "READER_ID", "Door A" }, { "NODE_ID", 1 }, { "GROUP_ID", "Staff" }, { "LOCATION", "North" }, { "TIME_ZONE", 2 } });
        Add("VideoCom.DBF", { { "LOCATION", "North" }, { "READER_ID", "Door A" }, { "CAM_NUM", 1 } });
        CardHolder("North", 1, "Staff", "n1.jpg");
        CardHolder("North", 7, "Staff", "");
        CreateDefaultTimeZones(dm->TalvexConnection, "North");
        Add("HOLIDAYS.DBF", { { "NUMBER", 1 }, { "LOCATION", "North" }, { "DESCR", "New Year" } });
        Add("QVTRANS.DBF", { { "READER_ID", "Door A" }, { "LOCATION", "North" }, { "USER_ID", 1 } });
        Config("North", "Door A", 1);
    }

    void FillRowsOfEveryKind()
    {
        // Gives O'Brien its own Void Users, so deleting its Staff has a group in the same location
        // to move the holders to.
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Void Users" }, { "LOCATION", Site }, { "TIME_ZONE", 0 } });
        Add("GRP_RDR.DBF", { { "READER_ID", "Door B" }, { "NODE_ID", 2 }, { "GROUP_ID", "Lobby" }, { "LOCATION", Site } });
        Add("USRGRPRDR.DBF",
            { { "READER_ID", "Door B" }, { "NODE_ID", 2 }, { "GROUP_ID", "Staff" }, { "LOCATION", Site }, { "TIME_ZONE", 4 } });
        for (const auto& [reader, node] : { std::pair { "Door A", 1 }, { "Door B", 2 }, { "Door C", 3 } })
            Config(Site, reader, node);
        Add("VideoCom.DBF", { { "LOCATION", Site }, { "READER_ID", "Door A" }, { "CAM_NUM", 1 } });
        Add("VideoCom.DBF", { { "LOCATION", Site }, { "READER_ID", "Door B" }, { "CAM_NUM", 2 } });
        CardHolder(Site, 1, "Staff", "p1.jpg");
        CardHolder(Site, 2, "Master Users", "p2.jpg");
        CardHolder(Site, 3, "Staff", "../outside.jpg");
        CardHolder(Site, 4, "Void Users", "");
        Add("HOLIDAYS.DBF", { { "NUMBER", 1 }, { "LOCATION", Site }, { "DESCR", "Harbour day" } });
        Add("QVTRANS.DBF", { { "READER_ID", "Door A" }, { "LOCATION", Site }, { "USER_ID", 1 } });
        // The lockdown default names Lobby, so renaming or deleting that reader group has to
        // update LOCATIONS too.
        dm->TalvexConnection.Execute("UPDATE LOCATIONS SET DEF_LD_GRP = 'Lobby' WHERE LOCATION = ?", { Site });
        // Each location gets a send-archive and an answer table whose names UserTableName derives
        // from the location name, so a location rename or delete must rename or drop them; the
        // tests find these tables by the '$' in their names.
        for (const char* location : { "North", Site })
            for (ads::TAdsUserTable kind : { ads::TAdsUserTable::SendArchive, ads::TAdsUserTable::AnswerTable })
                dm->TalvexConnection.Execute(
                    QString("CREATE TABLE \"%1\" (CARD INTEGER)").arg(ads::UserTableName(kind, location)));
    }

    // ---- Reading the database as it is ----

    QList<QStringList> Query(const QString& sql) { return SqliteRows(dm->TalvexConnection, sql); }
    // Takes the first cell of the first row, which gives 0 when the query returns no rows.
    int Count(const QString& sql) { return Query(sql).value(0).value(0).toInt(); }

    // Every table's rows (without the record number), and the photo folder's files; the activity log,
    // which every operation writes to, stays out.
    QMap<QString, QStringList> Dump()
    {
        // Rows are sorted within each table, so a snapshot does not depend on row order, and each
        // row is joined with '|' so Changed can compare rows as whole strings.
        QMap<QString, QStringList> dump;
        for (const QStringList& table : Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                              "LIKE 'sqlite%' AND name <> 'ACTV_LOG' ORDER BY name")) {
            QStringList rows;
            for (QStringList row : Query(QString("SELECT * FROM \"%1\"").arg(table[0]))) {
                // Single-column tables, such as the send tables with only CARD, keep their one
                // value instead of being emptied.
                if (row.size() > 1)
                    row.removeFirst();
                rows << row.join('|');
            }
            rows.sort();
            dump.insert(table[0], rows);
        }
        dump.insert("User_photos", QDir(folder.path() + "/User_photos").entryList(QDir::Files, QDir::Name));
        // Under "outside", only the .jpg files in the folder root are listed; the photo folder
        // itself is not a file there.
        dump.insert("outside", QDir(folder.path()).entryList({ "*.jpg" }, QDir::Files));
        return dump;
    }

    // The rows that differ between two dumps, each as "table: row".
    static QStringList Changed(const QMap<QString, QStringList>& before, const QMap<QString, QStringList>& after)
    {
        QStringList changed;
        // Tables in either snapshot are compared, so a dropped or created table also shows up.
        // Example: before T = {a, b} and after T = {b, c} gives "T: -a" and "T: +c".
        QSet<QString> tables(before.keyBegin(), before.keyEnd());
        for (const QString& table : after.keys())
            tables.insert(table);
        for (const QString& table : tables) {
            const QStringList a = before.value(table);
            const QStringList b = after.value(table);
            for (const QString& row : a)
                if (!b.contains(row))
                    changed << table + ": -" + row;
            for (const QString& row : b)
                if (!a.contains(row))
                    changed << table + ": +" + row;
            // A table missing from one side is also reported on its own line, even when it has no
            // rows.
            if (!before.contains(table) || !after.contains(table))
                changed << table + (before.contains(table) ? ": dropped" : ": created");
        }
        return changed;
    }

    QStringList IntegrityFaults()
    {
        // The integrity rules are counting queries, run here against this fixture's connection.
        return SiteIntegrityFaults([this](const QString& sql) { return Count(sql); });
    }

    // The site tree's texts, depth first.
    QStringList TreeTexts()
    {
        QStringList texts;
        // The walk calls itself, so it has to be a named std::function rather than a plain lambda.
        // Each text is indented by one space per depth level, so two trees with the same texts
        // under different parents compare unequal.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            texts << QString(depth, ' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        walk(Root(), 0);
        return texts;
    }

    RecordingCloud cloud;
};
