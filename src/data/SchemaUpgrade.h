#pragma once
// The connection check and the schema upgrade that run at every start.
//
// The upgrade brings every table to the current layout, creates the missing ones with the default
// rows of a new database, and loads the operator's rights. The layout's version is kept in the
// dictionary: the structural work runs only when the database's version is older than the program's,
// all of it in one transaction on the administrator connection, so a failure leaves the database as it
// was and is raised to the caller. A few light steps run at every start: putting back tables that an
// interrupted older version left under a temporary name, loading the rights, the first badge template,
// emptying the new-readers list and checking the holiday table.
#include <QString>
#include <QStringList>
#include <functional>

class TDM;
struct TWorkstationSession;
namespace ads {
class TAdsConnection;
}

// The version of the program's table layout; raise it with every change of a table's structure.
inline constexpr int kSchemaVersion = 4;
// The dictionary property that holds the layout version of a database.
inline constexpr const char* kSchemaVersionProperty = "TalvexSchemaVersion";

// Connects the operator's connection (raising the data layer's exception when refused) and checks the
// dictionary's version: true for 6.2 and later (the retry count is reset), false otherwise. On false
// the connection is closed again.
bool CheckDictionaryVersion(ads::TAdsConnection& connection, int& retryCount);

class TSchemaUpgrade {
public:
    // status shows a progress text (on the splash screen); warn reports a problem that does not stop
    // the start.
    TSchemaUpgrade(TDM& dm, TWorkstationSession& state, std::function<void(const QString&)> status,
        std::function<void(const QString&)> warn);

    // The operator's dictionary groups; the rights come from the first OPGRPPRIV row, in table order,
    // whose group is one of them, and that group becomes TWorkstationSession::OperatorGroup.
    void SetOperatorGroups(const QStringList& groups) { operatorGroups_ = groups; }

    // Runs the upgrade. Raises when the structural work failed (nothing of it is kept).
    void Run();

    // The layout version stored in the database (0 when none).
    static int StoredSchemaVersion(ads::TAdsConnection& administrator);

private:
    void RestoreLeftoverTables();
    void UpgradeStructure();
    void OperatorGroups();
    void LoadPrivileges();
    void Readers();
    void CardHolders();
    void BadgeTemplates();
    void Groups();
    void Locations();
    void Cameras();
    void ReaderConfigurations();
    void Transactions();
    void AccessGroups();
    void CreateWhenMissing(const char* table, int textId);
    void FitNarrowColumns();
    void EmptyNewReaders();
    void CheckHolidays();

    TDM& dm_;
    TWorkstationSession& state_;
    ads::TAdsConnection& connection_;
    std::function<void(const QString&)> status_;
    std::function<void(const QString&)> warn_;
    QStringList operatorGroups_;
};
