#pragma once
// One transaction of the site tables on the connection the table components use: every statement of
// a rename, delete or merge runs inside it with bound values, and nothing of it stands unless Commit
// is reached. A failing statement raises; the destructor rolls everything back.
#include "platform/ads/Connection.h"
#include "platform/ads/Query.h"
#include "platform/ads/Schema.h"
#include "platform/ads/SqlDialect.h"

#include <QString>
#include <QVariantList>

class SiteCascade {
public:
    explicit SiteCascade(ads::TAdsConnection& connection)
        : connection_(connection)
    {
        connection_.BeginTransaction();
    }
    ~SiteCascade()
    {
        if (done_)
            return;
        try {
            connection_.Rollback();
        } catch (...) {
        }
        // The cursors of the connection read their rows again.
        connection_.NoteWrite();
    }
    SiteCascade(const SiteCascade&) = delete;
    SiteCascade& operator=(const SiteCascade&) = delete;

    // Runs one statement of the program's dialect; returns the rows it changed.
    int Run(const QString& sql, const QVariantList& params)
    {
        // A site table the database has never opened yet exists from here on (empty).
        for (const QString& table : ads::TranslateStatement(sql).tables)
            ads::EnsureTable(connection_, table);
        ads::TAdsQuery query(connection_);
        query.SetSQL(sql);
        query.SetParams(params);
        query.ExecSQL();
        return query.RowsAffected();
    }
    // Renames a name column's value in one location's rows of a site table (names match case-blind).
    int RenameInLocation(const char* table, const char* column, const QString& to, const QString& from,
        const QString& location)
    {
        return Run(QString("UPDATE [%1.DBF] SET %2 = ? WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(%2) = UPPER(?));")
                       .arg(table, column),
            { to, location, from });
    }
    void Commit()
    {
        connection_.Commit();
        done_ = true;
        connection_.NoteWrite();
    }
    ads::TAdsConnection& Connection() { return connection_; }

private:
    ads::TAdsConnection& connection_;
    bool done_ = false;
};

// The statements that take one reader (its configuration, memberships, camera links and row) out of the
// site tables.
void DeleteReaderRows(SiteCascade& cascade, const QString& reader, const QString& location, int node);
