#pragma once
// The data dictionary of a database: table definitions (a missing table is created from its
// definition when first opened), users and groups with salted password hashes, the dictionary
// version, and the registrations of stored procedures. Reached through TAdsConnection::Dictionary();
// changes need the administrator connection.
#include "platform/ads/FieldDefs.h"

#include <QStringList>
#include <optional>

namespace ads {

class TAdsConnection;

struct TAdsProcedureDef {
    QString name; // compared case-blind
    QString library; // the procedure library that exports it
    QString entry; // the exported function
    QString input; // column list of the __input table
    QString output; // column list of the __output table
    QString comment;
};

class TAdsDictionary {
public:
    explicit TAdsDictionary(TAdsConnection& connection);

    // Creates the dictionary's own tables in a new database.
    static void EnsureCatalogue(TAdsConnection& connection);

    // Version as major and minor; both 0 on a free connection.
    int VersionMajor();
    int VersionMinor();
    void SetVersion(int major, int minor);

    // Named properties of the database kept with the dictionary (empty when not set).
    QString Property(const QString& name);
    void SetProperty(const QString& name, const QString& value);

    // Table definitions, keyed by the table's SQL name (file-style names resolve).
    void DefineTable(const TAdsTableDef& definition);
    std::optional<TAdsTableDef> TableDefinition(const QString& tableName);
    QStringList DefinedTables();
    void RemoveTableDefinition(const QString& tableName);

    // Users. A user created with an empty password has no usable password: logins are refused
    // until SetUserPassword gives one.
    void CreateUser(const QString& user, const QString& password, const QString& description = {});
    void DropUser(const QString& user);
    bool UserExists(const QString& user);
    QStringList Users();
    void SetUserPassword(const QString& user, const QString& password);
    bool HasUsablePassword(const QString& user);
    // Gives a user without a usable password its first one, in one statement; false when the user has
    // one already (another workstation starting at the same time gave it).
    bool SetFirstPassword(const QString& user, const QString& password);
    QString UserDescription(const QString& user);
    void SetUserDescription(const QString& user, const QString& description);

    // Groups and membership.
    void CreateGroup(const QString& group, const QString& description = {});
    void DropGroup(const QString& group);
    QStringList Groups();
    void AddUserToGroup(const QString& user, const QString& group);
    void RemoveUserFromGroup(const QString& user, const QString& group);
    QStringList UserGroups(const QString& user);

    // Stored procedures.
    void RegisterProcedure(const TAdsProcedureDef& procedure);
    void UnregisterProcedure(const QString& name);
    QStringList Procedures();
    std::optional<TAdsProcedureDef> Procedure(const QString& name);

    // For the connection: the login check and the password store.
    bool CheckPassword(const QString& user, const QString& password);
    void StorePassword(const QString& user, const QString& password);

private:
    void RequireAdministrator(const char* what) const;
    void RequireUser(const QString& user);
    QString Setting(const QString& key);
    void StoreSetting(const QString& key, const QString& value);
    // The first column of a query's rows (with one optional text parameter).
    QStringList Names(const char* sql, const QString& argument = {});

    TAdsConnection& connection_;
};

} // namespace ads
