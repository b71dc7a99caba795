/*
 * Keeps the database's dictionary in its own catalogue tables: settings, table definitions, users,
 * groups, memberships and procedures. Each method reads or changes those tables with SQL through
 * the shared TAdsConnection. Most changes first pass RequireAdministrator. Changes made of several
 * statements run inside a TAdsTransaction, and those that create or replace a named entry take the
 * schema lock before they read or write, so two workstations doing the same change take turns. An
 * entry is replaced by deleting its row and inserting the new one. Passwords are kept as the salt,
 * hash and iteration count from HashPassword, and an empty or null hash means the user has no
 * usable password.
 */
#include "platform/ads/Dictionary.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"
#include "platform/ads/PasswordHash.h"
#include "platform/ads/Schema.h"
#include "platform/ads/TableNames.h"

namespace ads {

namespace {

    // Rejects a name that is blank after trimming, longer than 200 characters, or holding a NUL
    // character. Used for user, group and procedure names, but not for table names.
    void CheckAccountName(const QString& name, const char* what)
    {
        if (name.trimmed().isEmpty() || name.size() > 200 || name.contains(QChar(0)))
            throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Invalid %1 name \"%2\"").arg(what, name));
    }

} // namespace

TAdsDictionary::TAdsDictionary(TAdsConnection& connection)
    : connection_(connection)
{
}

// All six tables are created in one transaction, so the presence of the last one,
// __ads_procedures, is taken to mean the whole catalogue exists. Inside the transaction, the
// schema lock and CREATE TABLE IF NOT EXISTS make a workstation that raced past the check create
// nothing twice.
void TAdsDictionary::EnsureCatalogue(TAdsConnection& connection)
{
    static const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS __ads_dictionary(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS __ads_tables(name TEXT PRIMARY KEY COLLATE TALVEX_CASEBLIND,"
        " file_name TEXT NOT NULL, fields TEXT NOT NULL, indexes TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS __ads_users(name TEXT PRIMARY KEY COLLATE TALVEX_CASEBLIND,"
        " description TEXT NOT NULL DEFAULT '', salt BLOB, hash BLOB, iterations INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS __ads_groups(name TEXT PRIMARY KEY COLLATE TALVEX_CASEBLIND,"
        " description TEXT NOT NULL DEFAULT '')",
        "CREATE TABLE IF NOT EXISTS __ads_members(user_name TEXT NOT NULL COLLATE TALVEX_CASEBLIND,"
        " group_name TEXT NOT NULL COLLATE TALVEX_CASEBLIND, PRIMARY KEY(user_name, group_name))",
        "CREATE TABLE IF NOT EXISTS __ads_procedures(name TEXT PRIMARY KEY COLLATE TALVEX_CASEBLIND,"
        " library TEXT NOT NULL, entry TEXT NOT NULL, input TEXT NOT NULL, output TEXT NOT NULL, comment "
        "TEXT NOT NULL)",
    };
    if (connection.Engine().TableExists("__ads_procedures"))
        return;
    TAdsTransaction transaction(connection);
    connection.Engine().LockSchema();
    for (const char* sql : statements)
        connection.Execute(sql);
    transaction.Commit();
}

void TAdsDictionary::RequireAdministrator(const char* what) const
{
    if (!connection_.IsAdministrator())
        throw EAdsDatabaseError(
            AdsErrorKind::LoginRefused, QString("Only the administrator may %1").arg(QString::fromUtf8(what)));
}

// Binds the argument only when the SQL has a placeholder, so parameterless queries ignore it.
QStringList TAdsDictionary::Names(const char* sql, const QString& argument)
{
    QStringList names;
    Statement query(connection_, sql);
    if (query.ParameterCount() > 0)
        query.BindText(1, argument);
    while (query.Step())
        names << query.Text(0);
    return names;
}

// An absent key gives an empty string, so VersionMajor and VersionMinor read 0 for a version never
// set, because toInt on an empty string yields 0.
QString TAdsDictionary::Setting(const QString& key)
{
    Statement query(connection_, "SELECT value FROM __ads_dictionary WHERE key = ?");
    query.BindText(1, key);
    return query.Step() ? query.Text(0) : QString();
}

int TAdsDictionary::VersionMajor() { return connection_.IsFreeConnection() ? 0 : Setting("version_major").toInt(); }

int TAdsDictionary::VersionMinor() { return connection_.IsFreeConnection() ? 0 : Setting("version_minor").toInt(); }

// Both keys are written in one transaction, so a reader sees either the old pair or the new pair.
void TAdsDictionary::SetVersion(int major, int minor)
{
    RequireAdministrator("change the dictionary version");
    TAdsTransaction transaction(connection_);
    StoreSetting("version_major", QString::number(major));
    StoreSetting("version_minor", QString::number(minor));
    transaction.Commit();
}

// Delete then insert works whether the key exists or not. There is no transaction here, so the
// caller must hold one: SetVersion and SetProperty both do.
void TAdsDictionary::StoreSetting(const QString& key, const QString& value)
{
    LockSchemaChanges(connection_);
    connection_.Execute("DELETE FROM __ads_dictionary WHERE key = ?", { key });
    connection_.Execute("INSERT INTO __ads_dictionary(key, value) VALUES (?, ?)", { key, value });
}

// The "property:" prefix keeps property keys apart from the version keys in the same table.
QString TAdsDictionary::Property(const QString& name) { return Setting("property:" + name); }

void TAdsDictionary::SetProperty(const QString& name, const QString& value)
{
    RequireAdministrator("change database properties");
    TAdsTransaction transaction(connection_);
    StoreSetting("property:" + name, value);
    transaction.Commit();
}

// Every check runs before the transaction opens: at least one field, each field name, and each
// index expression, since IndexKeyFields throws on one it cannot build. The row is keyed by the
// resolved SQL name and keeps the given name as file_name, which DefinedTables lists.
void TAdsDictionary::DefineTable(const TAdsTableDef& definition)
{
    RequireAdministrator("change table definitions");
    const QString name = ResolveTableName(definition.name);
    if (definition.fields.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::Syntax, QString("Table %1 has no fields").arg(definition.name));
    for (const TAdsFieldDef& field : definition.fields)
        CheckFieldName(field.name);
    for (const TAdsIndexDef& index : definition.indexes)
        IndexKeyFields(index.expression); // raises on an expression the layer cannot build
    TAdsTransaction transaction(connection_);
    LockSchemaChanges(connection_);
    connection_.Execute("DELETE FROM __ads_tables WHERE name = ?", { name });
    connection_.Execute("INSERT INTO __ads_tables(name, file_name, fields, indexes) VALUES (?, ?, ?, ?)",
        { name, definition.name, FormatFieldList(definition.fields), FormatIndexList(definition.indexes) });
    transaction.Commit();
}

// A free connection has no dictionary, so it has no definitions.
std::optional<TAdsTableDef> TAdsDictionary::TableDefinition(const QString& tableName)
{
    if (connection_.IsFreeConnection())
        return std::nullopt;
    Statement query(connection_, "SELECT file_name, fields, indexes FROM __ads_tables WHERE name = ?");
    query.BindText(1, ResolveTableName(tableName));
    if (!query.Step())
        return std::nullopt;
    TAdsTableDef definition;
    definition.name = query.Text(0);
    definition.fields = ParseFieldList(query.Text(1));
    definition.indexes = ParseIndexList(query.Text(2));
    return definition;
}

QStringList TAdsDictionary::DefinedTables()
{
    return Names("SELECT file_name FROM __ads_tables ORDER BY name");
}

// A single statement with no existence check: removing a table that was never defined does
// nothing.
void TAdsDictionary::RemoveTableDefinition(const QString& tableName)
{
    RequireAdministrator("change table definitions");
    connection_.Execute("DELETE FROM __ads_tables WHERE name = ?", { ResolveTableName(tableName) });
}

// With an empty password the row keeps a null salt and hash and 0 iterations, so HasUsablePassword
// gives false until a password is stored.
void TAdsDictionary::CreateUser(const QString& user, const QString& password, const QString& description)
{
    RequireAdministrator("create users");
    CheckAccountName(user, "user");
    // Under the schema lock the user is made once when two workstations make it at once; the other
    // finds it there.
    TAdsTransaction transaction(connection_);
    LockSchemaChanges(connection_);
    // The existence check comes after the lock so it sees any user committed meanwhile. Reserved
    // names are refused with the same message.
    if (IsReservedUserName(user) || UserExists(user))
        throw EAdsDatabaseError(AdsErrorKind::BadName, QString("The user \"%1\" already exists").arg(user));
    connection_.Execute("INSERT INTO __ads_users(name, description) VALUES (?, ?)", { user, description });
    if (!password.isEmpty())
        StorePassword(user, password);
    transaction.Commit();
}

// Memberships are deleted before the user, in the same transaction, so no membership row outlives
// its user.
void TAdsDictionary::DropUser(const QString& user)
{
    RequireAdministrator("remove users");
    RequireUser(user);
    TAdsTransaction transaction(connection_);
    connection_.Execute("DELETE FROM __ads_members WHERE user_name = ?", { user });
    connection_.Execute("DELETE FROM __ads_users WHERE name = ?", { user });
    transaction.Commit();
}

bool TAdsDictionary::UserExists(const QString& user)
{
    Statement query(connection_, "SELECT 1 FROM __ads_users WHERE name = ?");
    query.BindText(1, user);
    return query.Step();
}

void TAdsDictionary::RequireUser(const QString& user)
{
    if (!UserExists(user))
        throw EAdsDatabaseError(AdsErrorKind::BadName, QString("There is no user \"%1\"").arg(user));
}

QStringList TAdsDictionary::Users()
{
    return Names("SELECT name FROM __ads_users ORDER BY name");
}

void TAdsDictionary::SetUserPassword(const QString& user, const QString& password)
{
    RequireAdministrator("set the passwords of users");
    RequireUser(user);
    StorePassword(user, password);
}

// Has no administrator check, since the connection uses it directly. For a missing user the UPDATE
// changes no row and raises nothing.
void TAdsDictionary::StorePassword(const QString& user, const QString& password)
{
    if (password.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::BadValue, "A password may not be empty");
    const PasswordHash hashed = HashPassword(password);
    connection_.Execute("UPDATE __ads_users SET salt = ?, hash = ?, iterations = ? WHERE name = ?",
        { hashed.salt, hashed.hash, hashed.iterations, user });
}

// The hash test sits in the UPDATE's WHERE clause, so the check and the write are one statement.
// The result is true only when Execute reports more than 0 rows, meaning this call gave the
// password.
bool TAdsDictionary::SetFirstPassword(const QString& user, const QString& password)
{
    RequireAdministrator("set the passwords of users");
    RequireUser(user);
    if (password.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::BadValue, "A password may not be empty");
    const PasswordHash hashed = HashPassword(password);
    return connection_.Execute("UPDATE __ads_users SET salt = ?, hash = ?, iterations = ? WHERE name = ? AND "
                               "(hash IS NULL OR length(hash) = 0)",
               { hashed.salt, hashed.hash, hashed.iterations, user })
        > 0;
}

bool TAdsDictionary::HasUsablePassword(const QString& user)
{
    Statement query(connection_, "SELECT length(hash) FROM __ads_users WHERE name = ?");
    query.BindText(1, user);
    // A user with no row gives false.
    return query.Step() && query.Int(0) > 0;
}

// An unknown user still goes through VerifyPassword with a default-constructed PasswordHash, so
// the result in that case rests on VerifyPassword.
bool TAdsDictionary::CheckPassword(const QString& user, const QString& password)
{
    Statement query(connection_, "SELECT salt, hash, iterations FROM __ads_users WHERE name = ?");
    query.BindText(1, user);
    PasswordHash stored;
    if (query.Step()) {
        stored.salt = query.Value(0).toByteArray();
        stored.hash = query.Value(1).toByteArray();
        stored.iterations = static_cast<int>(query.Int(2));
    }
    return VerifyPassword(password, stored);
}

QString TAdsDictionary::UserDescription(const QString& user)
{
    Statement query(connection_, "SELECT description FROM __ads_users WHERE name = ?");
    query.BindText(1, user);
    return query.Step() ? query.Text(0) : QString();
}

void TAdsDictionary::SetUserDescription(const QString& user, const QString& description)
{
    RequireAdministrator("change users");
    RequireUser(user);
    connection_.Execute("UPDATE __ads_users SET description = ? WHERE name = ?", { description, user });
}

// Unlike CreateUser, creating an existing group is silent and keeps its old description, because
// of ON CONFLICT DO NOTHING.
void TAdsDictionary::CreateGroup(const QString& group, const QString& description)
{
    RequireAdministrator("create groups");
    CheckAccountName(group, "group");
    connection_.Execute("INSERT INTO __ads_groups(name, description) VALUES (?, ?) ON CONFLICT DO NOTHING",
        { group, description });
}

// Does not check that the group exists. Its memberships go first, in the same transaction.
void TAdsDictionary::DropGroup(const QString& group)
{
    RequireAdministrator("remove groups");
    TAdsTransaction transaction(connection_);
    connection_.Execute("DELETE FROM __ads_members WHERE group_name = ?", { group });
    connection_.Execute("DELETE FROM __ads_groups WHERE name = ?", { group });
    transaction.Commit();
}

QStringList TAdsDictionary::Groups()
{
    return Names("SELECT name FROM __ads_groups ORDER BY name");
}

void TAdsDictionary::AddUserToGroup(const QString& user, const QString& group)
{
    RequireAdministrator("change group membership");
    RequireUser(user);
    {
        // The read ends before the write: a read still open would hold its snapshot, and the write would
        // then fail at once ("database is locked") after another workstation's commit.
        Statement query(connection_, "SELECT 1 FROM __ads_groups WHERE name = ?");
        query.BindText(1, group);
        if (!query.Step())
            throw EAdsDatabaseError(AdsErrorKind::BadName, QString("There is no group \"%1\"").arg(group));
    }
    // Adding a membership that already exists is silently ignored.
    connection_.Execute(
        "INSERT INTO __ads_members(user_name, group_name) VALUES (?, ?) ON CONFLICT DO NOTHING",
        { user, group });
}

void TAdsDictionary::RemoveUserFromGroup(const QString& user, const QString& group)
{
    RequireAdministrator("change group membership");
    // Does not check that the user or group exists.
    connection_.Execute("DELETE FROM __ads_members WHERE user_name = ? AND group_name = ?", { user, group });
}

QStringList TAdsDictionary::UserGroups(const QString& user)
{
    // The join drops any membership whose group row is gone.
    return Names("SELECT g.name FROM __ads_members m JOIN __ads_groups g ON g.name = m.group_name"
                 " WHERE m.user_name = ? ORDER BY g.name", user);
}

void TAdsDictionary::RegisterProcedure(const TAdsProcedureDef& procedure)
{
    RequireAdministrator("register procedures");
    CheckAccountName(procedure.name, "procedure");
    // Both lists are parsed only so a malformed list throws before anything is written; the parsed
    // results are discarded.
    ParseFieldList(procedure.input);
    ParseFieldList(procedure.output);
    TAdsTransaction transaction(connection_);
    LockSchemaChanges(connection_);
    connection_.Execute("DELETE FROM __ads_procedures WHERE name = ?", { procedure.name });
    connection_.Execute("INSERT INTO __ads_procedures(name, library, entry, input, output, comment)"
                        " VALUES (?, ?, ?, ?, ?, ?)",
        { procedure.name, procedure.library, procedure.entry, procedure.input, procedure.output, procedure.comment });
    transaction.Commit();
}

void TAdsDictionary::UnregisterProcedure(const QString& name)
{
    RequireAdministrator("remove procedures");
    // Deleting a name that is not registered does nothing.
    connection_.Execute("DELETE FROM __ads_procedures WHERE name = ?", { name });
}

QStringList TAdsDictionary::Procedures()
{
    return Names("SELECT name FROM __ads_procedures ORDER BY name");
}

std::optional<TAdsProcedureDef> TAdsDictionary::Procedure(const QString& name)
{
    Statement query(
        connection_, "SELECT name, library, entry, input, output, comment FROM __ads_procedures WHERE name = ?");
    query.BindText(1, name);
    if (!query.Step())
        return std::nullopt;
    return TAdsProcedureDef { query.Text(0), query.Text(1), query.Text(2), query.Text(3), query.Text(4), query.Text(5) };
}

} // namespace ads
