#pragma once
// The procedure host of the embedded database: runs the stored procedures that the dictionary
// registers, from the procedure libraries that export them (see ProcedureInterface.h).
//
//     auto host = TAdsProcedureLibraryHost::ForDatabase(adminConnection, { programFolder });
//     connection.SetProcedureHost(host);           // every connection that runs procedures
//     query.SetSQL("EXECUTE PROCEDURE BuildDownload(?)");
//
// A library is loaded once, when a procedure of it is first asked for, and kept loaded; one that
// cannot be loaded or has another interface version makes its procedures "not installed", with the
// reason. Each connection gets an id; the library's Startup runs before the connection's first call
// and its Shutdown when the connection closes. A procedure runs on the calling thread inside the
// caller's connection. The host itself may be shared by connections of several threads.
#include "platform/ads/Dictionary.h"
#include "platform/ads/ProcedureHost.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <mutex>

namespace ads {

class TAdsProcedureLibraryHost : public TAdsProcedureHost {
public:
    // folders: where libraries named without a folder are looked for first; then the system's search.
    TAdsProcedureLibraryHost(const QList<TAdsProcedureDef>& procedures, const QStringList& folders);
    ~TAdsProcedureLibraryHost() override;

    // A host for the procedures that connection's dictionary registers.
    static std::shared_ptr<TAdsProcedureLibraryHost> ForDatabase(
        TAdsConnection& connection, const QStringList& folders);

    bool HasProcedure(const QString& name) override;
    QString UnavailableReason(const QString& name) override;
    QList<QVariantList> Execute(
        TAdsConnection& connection, const QString& name, const QVariantList& input) override;
    void Disconnecting(TAdsConnection& connection) override;

    // Runs a procedure without inputs or outputs for target's module from any thread, without using
    // the target connection (AbortDownload of a running build). False when target has no module (no
    // call yet, or closed) or the procedure cannot run.
    bool Signal(const TAdsConnection& target, const QString& name);

private:
    struct Library;
    struct Session {
        std::uint32_t id = 0;
        QList<Library*> started;
    };
    Library* Load(const QString& file);
    const TAdsProcedureDef* Find(const QString& name) const;
    Library* LibraryOf(const TAdsProcedureDef& procedure, QString* reason);

    QList<TAdsProcedureDef> procedures_;
    QStringList folders_;
    std::mutex mutex_;
    QHash<QString, Library*> libraries_; // by file name as registered
    QHash<const TAdsConnection*, Session> sessions_;
    std::uint32_t nextId_ = 1;
};

} // namespace ads
