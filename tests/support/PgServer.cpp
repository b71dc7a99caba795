#include "support/PgServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QThread>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr const char* kServerUser = "talvexpg"; // created by scripts/setup
constexpr const char* kDatabaseUser = "talvex";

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

int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PgServer& PgServer::Instance()
{
    static PgServer server;
    return server;
}

PgServer::~PgServer() { Stop(); }

bool PgServer::Available()
{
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
    uid_t owner = ::getuid();
    gid_t group = ::getgid();
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(kServerUser);
        if (!user) {
            reason_ = QString("the user %1 is missing; run scripts/setup").arg(kServerUser);
            return false;
        }
        runAs_ = kServerUser;
        owner = user->pw_uid;
        group = user->pw_gid;
    }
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
    {
        const QByteArray lockPath = (templateFolder + ".lock").toLocal8Bit();
        const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
            reason_ = "cannot lock " + templateFolder + ".lock";
            return false;
        }
        if (!QFileInfo::exists(templateFolder + "/PG_VERSION")) {
            const QString building = templateFolder + ".new";
            QDir(building).removeRecursively();
            QDir().mkpath(building);
            if (::chown(QFile::encodeName(building).constData(), owner, group) != 0) { }
            QString output;
            if (!run("initdb", { "-D", building, "-A", "trust", "-U", kDatabaseUser, "-E", "UTF8", "--locale=C",
                                   "--no-sync", "--no-instructions", "--wal-segsize=1" },
                    &output)) {
                ::close(lock);
                reason_ = "initdb failed: " + output;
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
            QFile::rename(building, templateFolder);
        }
        ::close(lock);
    }

    base_ = QString::fromLocal8Bit(qgetenv("TMPDIR").isEmpty() ? "/tmp" : qgetenv("TMPDIR")) + "/talvex-pg-XXXXXX";
    QByteArray pattern = base_.toLocal8Bit();
    if (!::mkdtemp(pattern.data())) {
        reason_ = "cannot create a folder for the server";
        return false;
    }
    base_ = QString::fromLocal8Bit(pattern);
    if (::chown(pattern.constData(), owner, group) != 0) { }
    data_ = base_ + "/data";
    QString output;
    QProcess copy;
    const QStringList copyArguments { "-a", templateFolder, data_ };
    if (runAs_.isEmpty())
        copy.start("cp", copyArguments);
    else
        copy.start("runuser", QStringList { "-u", runAs_, "--", "cp" } + copyArguments);
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0) {
        reason_ = "cannot copy the template cluster: " + QString::fromLocal8Bit(copy.readAllStandardError());
        return false;
    }
    QFile::setPermissions(data_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A free port can be taken by someone else before the server binds it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        if (Launch(owner, group))
            return true;
    }
    QFile log(base_ + "/server.log");
    log.open(QIODevice::ReadOnly);
    reason_ = "the server did not start: " + QString::fromLocal8Bit(log.readAll());
    return false;
}

// Starts the server as a child of this process that receives SIGQUIT (immediate shutdown) when this
// process ends in any way, a killed test included; waits until it accepts connections.
bool PgServer::Launch(uid_t owner, gid_t group)
{
    const QByteArray program = QFile::encodeName(bin_ + "/postgres");
    const QByteArray dataArgument = QFile::encodeName(data_);
    const QByteArray portArgument = QByteArray::number(port_);
    const QByteArray logPath = QFile::encodeName(base_ + "/server.log");
    const bool switchUser = !runAs_.isEmpty();
    const pid_t parent = ::getpid();
    const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        return false;
    if (::fchown(log, owner, group) != 0) { }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec.
        ::setpgid(0, 0); // a terminal's interrupt is for the test, the server stops through its parent
        if (switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(owner) != 0))
            ::_exit(126);
        // After the change of user, which clears it; exec keeps it.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        if (::getppid() != parent)
            ::_exit(125);
        ::dup2(log, 1);
        ::dup2(log, 2);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0)
            ::dup2(nothing, 0);
        const char* arguments[] = { program.constData(), "-D", dataArgument.constData(), "-p", portArgument.constData(),
            nullptr };
        ::execv(program.constData(), const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    ::close(log);
    if (child < 0)
        return false;
    serverPid_ = child;

    const QString statusFile = data_ + "/postmaster.pid";
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            serverPid_ = 0;
            return false;
        }
        QFile pidFile(statusFile);
        if (pidFile.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = pidFile.readAll().split('\n');
            // The eighth line is the server's state.
            if (lines.size() > 7 && lines[0].trimmed().toInt() == child && lines[7].trimmed() == "ready")
                return true;
        }
        QThread::msleep(10);
    }
    ::kill(child, SIGQUIT);
    ::waitpid(child, nullptr, 0);
    serverPid_ = 0;
    return false;
}

void PgServer::Stop()
{
    if (!running_)
        return;
    running_ = false;
    if (serverPid_ > 0) {
        ::kill(serverPid_, SIGQUIT);
        ::waitpid(serverPid_, nullptr, 0);
        serverPid_ = 0;
    }
    QDir(base_).removeRecursively();
}

QString PgServer::NewDatabase()
{
    if (!Available())
        return {};
    const QString name = QString("t%1").arg(++databases_);
    QProcess psql;
    psql.start(bin_ + "/psql", { "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                                   QString("host=127.0.0.1 port=%1 user=%2 dbname=postgres").arg(port_).arg(kDatabaseUser), "-c",
                                   QString("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'").arg(name) });
    psql.waitForFinished(60000);
    if (psql.exitCode() != 0)
        qFatal("CREATE DATABASE failed: %s", psql.readAllStandardError().constData());
    return QString("host=127.0.0.1 port=%1 dbname=%2 user=%3").arg(port_).arg(name, kDatabaseUser);
}

QString PgServer::MissingDatabase() const
{
    return QString("host=127.0.0.1 port=%1 dbname=nosuchdatabase user=%2").arg(port_).arg(kDatabaseUser);
}

QString PgServer::ClosedPort() const
{
    return QString("host=127.0.0.1 port=%1 dbname=t1 user=%2 connect_timeout=5").arg(FreePort()).arg(kDatabaseUser);
}
