/*
 * Runs one PostgreSQL server per test program, copied from an initialised cluster that serves as a
 * template on the machine. Available tries Start only once: it finds the programs, picks the user
 * the server runs as, makes sure the template exists, copies it into a private folder and launches
 * postgres on a free loopback port until postmaster.pid reports it ready. When the test runs as
 * root, the server programs and the copy run as kServerUser through runuser. NewDatabase hands
 * each test a fresh database as a connection string, Psql runs SQL, and StopForRestart followed by
 * StartAgain restarts the same cluster on the same port.
 */
#include "support/PgServer.h"
#include "support/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* kServerUser = "talvexpg"; // created by scripts/setup
// This is the role initdb makes the cluster's superuser; every connection string logs in as it.
constexpr const char* kDatabaseUser = "talvex";

// TALVEX_PG_BIN, when set, is tried first, then /usr/lib/postgresql/<version>/bin from 17 down to
// 13. The first folder holding initdb, pg_ctl and postgres wins, so with 15 and 16 installed the
// server is 16.
QString FindBinFolder()
{
    const QString configured = qEnvironmentVariable("TALVEX_PG_BIN");
    QStringList candidates;
    if (!configured.isEmpty())
        candidates << configured;
    for (int version = 17; version >= 13; --version)
        candidates << QString("/usr/lib/postgresql/%1/bin").arg(version);
    for (const QString& folder : candidates) {
        if (QFileInfo(folder + "/initdb").isExecutable() && QFileInfo(folder + "/pg_ctl").isExecutable()
            && QFileInfo(folder + "/postgres").isExecutable())
            return folder;
    }
    return {};
}

using serverprocess::FreePort;

} // namespace

PgServer& PgServer::Instance()
{
    static PgServer server;
    return server;
}

PgServer::~PgServer() { Stop(); }

bool PgServer::Available()
{
    // Only the first call tries to start. After a failure every call returns false with the same
    // Reason, and after Stop it stays false.
    if (!tried_) {
        tried_ = true;
        running_ = Start();
        if (running_)
            std::atexit([] { Instance().Stop(); });
    }
    return running_;
}

bool PgServer::Start()
{
    bin_ = FindBinFolder();
    if (bin_.isEmpty()) {
        reason_ = "no PostgreSQL server programs (initdb, pg_ctl, postgres) are installed";
        return false;
    }
    uid_t owner = 0;
    gid_t group = 0;
    if (!OwnerOfServer(&owner, &group)) {
        reason_ = QString("the user %1 is missing; run scripts/setup").arg(kServerUser);
        return false;
    }
    // Runs a server program and waits up to two minutes. When root, it goes through runuser so the
    // files it makes belong to the server user; output, when asked for, collects stdout and stderr
    // for error messages.
    const auto run = [&](const QString& program, const QStringList& arguments, QString* output = nullptr) {
        QProcess process;
        if (runAs_.isEmpty())
            process.start(bin_ + "/" + program, arguments);
        else
            process.start("runuser", QStringList { "-u", runAs_, "--", bin_ + "/" + program } + arguments);
        const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        return ok;
    };

    // One initialised cluster per machine and server user serves as the template each server copies.
    const QString templateFolder = QString("/tmp/talvex-pg-template2-%1-%2").arg(QFileInfo(bin_).dir().dirName()).arg(owner);
    const auto buildTemplate = [&](const QString& building, QString* reason) {
        QDir().mkpath(building);
        // initdb runs as the server user, so that user must own the folder; a failed chown does
        // not stop the build.
        if (::chown(QFile::encodeName(building).constData(), owner, group) != 0) { }
        QString output;
        // trust lets the talvex role connect without a password. --no-sync and one-megabyte WAL
        // segments keep the build and each copy small and quick.
        if (!run("initdb",
                { "-D", building, "-A", "trust", "-U", kDatabaseUser, "-E", "UTF8", "--locale=C", "--no-sync",
                    "--no-instructions", "--wal-segsize=1" },
                &output)) {
            *reason = "initdb failed: " + output;
            return false;
        }
        // Loopback only, and no socket file.
        QFile config(building + "/postgresql.conf");
        if (config.open(QIODevice::Append)) {
            config.write("listen_addresses = '127.0.0.1'\nunix_socket_directories = ''\nfsync = off\n"
                         "synchronous_commit = off\nfull_page_writes = off\nmax_connections = 60\n"
                         "shared_buffers = 32MB\nmin_wal_size = 4MB\nmax_wal_size = 64MB\n");
            config.close();
        }
        return true;
    };
    if (!serverprocess::EnsureTemplate(templateFolder, "PG_VERSION", 0666, buildTemplate, &reason_))
        return false;

    base_ = serverprocess::MakePrivateFolder("talvex-pg");
    if (base_.isEmpty()) {
        reason_ = "cannot create a folder for the server";
        return false;
    }
    if (::chown(QFile::encodeName(base_).constData(), owner, group) != 0) { }
    data_ = base_ + "/data";
    QString output;
    QProcess copy;
    const QStringList copyArguments { "-a", templateFolder, data_ };
    // When root, the copy runs as the server user, so the cluster's files stay owned by the user
    // postgres runs as.
    if (runAs_.isEmpty())
        copy.start("cp", copyArguments);
    else
        copy.start("runuser", QStringList { "-u", runAs_, "--", "cp" } + copyArguments);
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0) {
        reason_ = "cannot copy the template cluster: " + QString::fromLocal8Bit(copy.readAllStandardError());
        return false;
    }
    // postgres refuses a data folder with group or other permissions, so the folder is set to 0700
    // whatever the copy brought.
    QFile::setPermissions(data_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A free port can be taken by someone else before the server binds it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        if (Launch(owner, group))
            return true;
    }
    // The reason holds the whole log, which Launch appends to across all attempts.
    QFile log(base_ + "/server.log");
    log.open(QIODevice::ReadOnly);
    reason_ = "the server did not start: " + QString::fromLocal8Bit(log.readAll());
    return false;
}

// The user the server runs as: this one, or as root the system user scripts/setup creates.
bool PgServer::OwnerOfServer(uid_t* owner, gid_t* group)
{
    *owner = ::getuid();
    *group = ::getgid();
    // postgres refuses to run as root, so a root test process runs it as kServerUser. Setting
    // runAs_ also sends run and the copy in Start through runuser.
    if (::geteuid() != 0)
        return true;
    const passwd* user = ::getpwnam(kServerUser);
    if (!user)
        return false;
    runAs_ = kServerUser;
    *owner = user->pw_uid;
    *group = user->pw_gid;
    return true;
}

void PgServer::StopForRestart()
{
    // SIGINT is a fast shutdown and running_ stays true, so Available still answers true and
    // StartAgain knows to relaunch.
    if (running_)
        serverprocess::EndChild(&serverPid_, SIGINT); // a fast shutdown: sessions end, data is kept
}

bool PgServer::StartAgain()
{
    uid_t owner = 0;
    gid_t group = 0;
    // Nothing happens when the server never started, when serverPid_ still names a child, or when
    // the server user is missing; the result is then running_ unchanged. Otherwise the same data_
    // and port_ are used, so earlier connection strings work again.
    if (!running_ || serverPid_ > 0 || !OwnerOfServer(&owner, &group))
        return running_;
    return Launch(owner, group);
}

// Starts the server as a child of this process that receives SIGQUIT (immediate shutdown) when this
// process ends in any way, a killed test included; waits until it accepts connections.
bool PgServer::Launch(uid_t owner, gid_t group)
{
    const QByteArray program = QFile::encodeName(bin_ + "/postgres");
    const QByteArray dataArgument = QFile::encodeName(data_);
    const QByteArray portArgument = QByteArray::number(port_);
    const QByteArray logPath = QFile::encodeName(base_ + "/server.log");
    // O_APPEND keeps the output of earlier attempts and restarts in one log. O_CLOEXEC keeps the
    // descriptor out of programs this process executes.
    const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        return false;
    if (::fchown(log, owner, group) != 0) { }
    serverprocess::ChildOptions options;
    options.deathSignal = SIGQUIT;
    options.outputFd = log;
    options.switchUser = !runAs_.isEmpty();
    options.owner = owner;
    options.group = group;
    const pid_t child
        = serverprocess::StartChild({ program, "-D", dataArgument, "-p", portArgument }, options);
    ::close(log);
    if (child < 0)
        return false;
    serverPid_ = child;

    const QString statusFile = data_ + "/postmaster.pid";
    // Ready only when the first line of postmaster.pid names this very child and its eighth line
    // reads ready. A file left by another server, or by one still starting, does not pass.
    const auto ready = [&] {
        QFile pidFile(statusFile);
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = pidFile.readAll().split('\n');
        // The eighth line is the server's state.
        return lines.size() > 7 && lines[0].trimmed().toInt() == child && lines[7].trimmed() == "ready";
    };
    return serverprocess::WaitUntilReady(&serverPid_, ready, 60000, 10, SIGQUIT);
}

void PgServer::Stop()
{
    if (!running_)
        return;
    // running_ is cleared first, so a second call from the atexit handler or the destructor does
    // nothing.
    running_ = false;
    serverprocess::EndChild(&serverPid_, SIGQUIT);
    // SIGQUIT is an immediate shutdown; the cluster's folder then goes, since no restart follows.
    QDir(base_).removeRecursively();
}

QString PgServer::NewDatabase()
{
    if (!Available())
        return {};
    const QString name = QString("t%1").arg(++databases_);
    QProcess psql;
    // template0 with an explicit UTF8 encoding and C locale gives every test the same empty
    // database, whatever template1 holds.
    psql.start(bin_ + "/psql", { "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                                   QString("host=127.0.0.1 port=%1 user=%2 dbname=postgres").arg(port_).arg(kDatabaseUser), "-c",
                                   QString("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'").arg(name) });
    psql.waitForFinished(60000);
    // A failed CREATE DATABASE ends the test program; ON_ERROR_STOP makes a failed statement show
    // in psql's exit code.
    if (psql.exitCode() != 0)
        qFatal("CREATE DATABASE failed: %s", psql.readAllStandardError().constData());
    return QString("host=127.0.0.1 port=%1 dbname=%2 user=%3").arg(port_).arg(name, kDatabaseUser);
}

QString PgServer::Psql(const QString& database, const QString& sql) const
{
    QProcess psql;
    // -A and -t print rows unaligned without header or footer: one line per row, fields separated
    // by "|". -X skips any psqlrc.
    psql.start(bin_ + "/psql", { "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", database, "-c", sql });
    psql.waitForFinished(60000);
    if (psql.exitCode() != 0)
        qFatal("psql failed: %s", psql.readAllStandardError().constData());
    return QString::fromUtf8(psql.readAllStandardOutput());
}

QString PgServer::MissingDatabase() const
{
    // Points at the running server but names a database NewDatabase never creates, since its names
    // are t followed by a number.
    return QString("host=127.0.0.1 port=%1 dbname=nosuchdatabase user=%2").arg(port_).arg(kDatabaseUser);
}

QString PgServer::ClosedPort() const
{
    // Takes a port from FreePort instead of port_, so the attempt does not reach the server;
    // connect_timeout=5 bounds the wait.
    return QString("host=127.0.0.1 port=%1 dbname=t1 user=%2 connect_timeout=5").arg(FreePort()).arg(kDatabaseUser);
}
