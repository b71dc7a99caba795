/*
 * Runs one MariaDB server per test program, started from a private copy of an initialised data
 * folder that serves as a shared template. Available drives the whole sequence: on first success
 * Prepare finds the programs, makes sure the template exists and copies it, then Launch starts the
 * server on a loopback port and waits until its log reports it ready. Stop kills the server but
 * keeps the folder, so a later Available restarts the same data on the same port. Remove deletes
 * the folder and clears prepared_. Query and Run use the command-line client over the unix socket.
 */
#include "support/MariaDbServer.h"
#include "support/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// Each name is looked up on PATH first, then in the sbin and bin folders a normal user's PATH may
// lack; the first hit wins, so mariadbd is preferred over mysqld. The result is empty when none is
// found.
QString FindProgram(const QStringList& names)
{
    const QStringList folders { "/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin" };
    for (const QString& name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
        const QString inFolders = QStandardPaths::findExecutable(name, folders);
        if (!inFolders.isEmpty())
            return inFolders;
    }
    return {};
}

using serverprocess::FreePort;

// Small and quick: the tests write a few hundred rows. Commits reach the files at once, so a killed
// server keeps them.
const QStringList ServerOptions { "--innodb-buffer-pool-size=16M", "--innodb-log-file-size=4M",
    "--innodb-flush-log-at-trx-commit=2", "--innodb-doublewrite=0", "--skip-log-bin", "--skip-name-resolve" };

bool RunsAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

MariaDbServer& MariaDbServer::Instance()
{
    static MariaDbServer server;
    return server;
}

MariaDbServer::~MariaDbServer()
{
    Stop();
    Remove();
}

bool MariaDbServer::Available()
{
    if (running_)
        return true;
    if (!prepared_) {
        // A reason set while not prepared means an earlier Prepare failed; it is not retried, so
        // later calls return false at once.
        if (!reason_.isEmpty())
            return false;
        if (!Prepare())
            return false;
        prepared_ = true;
        // Registered only on the first successful preparation, so the server is killed and its
        // folder removed at normal exit.
        std::atexit([] {
            Instance().Stop();
            Instance().Remove();
        });
    }
    // A restart keeps its port; a free port can be taken by someone else before the server binds it.
    for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
        // The first attempt keeps a port from before a Stop, so connection details built from
        // Port() stay valid after a restart. Later attempts, and a first start with port_ 0, take
        // a fresh port.
        if (port_ == 0 || attempt > 0)
            port_ = FreePort();
        running_ = Launch();
    }
    if (!running_) {
        QFile log(base_ + "/server.log");
        log.open(QIODevice::ReadOnly);
        // Only the last 2000 bytes of the log are kept. Since prepared_ stays true, a later call
        // retries only the launch.
        reason_ = "the MariaDB server did not start: " + QString::fromLocal8Bit(log.readAll().right(2000));
    }
    return running_;
}

bool MariaDbServer::Prepare()
{
    server_ = FindProgram({ "mariadbd", "mysqld" });
    const QString installer = FindProgram({ "mariadb-install-db", "mysql_install_db" });
    client_ = FindProgram({ "mariadb", "mysql" });
    if (server_.isEmpty() || installer.isEmpty() || client_.isEmpty()) {
        reason_ = "no MariaDB server (mariadbd, mariadb-install-db, mariadb) is installed; scripts/setup "
                  "installs mariadb-server";
        return false;
    }
    // One initialised data folder per machine and user serves as the template each server copies.
    const QString templateFolder = QString("/tmp/talvex-mariadb-template-%1").arg(::getuid());
    const auto buildTemplate = [&](const QString& building, QString* reason) {
        QStringList arguments { "--no-defaults", "--datadir=" + building,
            "--auth-root-authentication-method=normal", "--skip-test-db" };
        // The server refuses to run as root unless told to, so a root test process passes
        // --user=root.
        if (RunsAsRoot())
            arguments << "--user=root";
        QProcess install;
        install.start(installer, arguments + ServerOptions);
        const bool ok = install.waitForFinished(300000) && install.exitStatus() == QProcess::NormalExit
            && install.exitCode() == 0;
        if (!ok)
            *reason = "mariadb-install-db failed: "
                + QString::fromLocal8Bit(install.readAllStandardOutput() + install.readAllStandardError());
        return ok;
    };
    if (!serverprocess::EnsureTemplate(templateFolder, "mysql", 0600, buildTemplate, &reason_))
        return false;
    base_ = serverprocess::MakePrivateFolder("talvex-mariadb");
    if (base_.isEmpty()) {
        reason_ = "cannot create a folder for the server";
        return false;
    }
    QProcess copy;
    // Each server gets its own copy, so tests never change the shared template; -a keeps the
    // files' modes and ownership.
    copy.start("cp", { "-a", templateFolder, base_ + "/data" });
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0) {
        reason_
            = "cannot copy the template data folder: " + QString::fromLocal8Bit(copy.readAllStandardError());
        return false;
    }
    return true;
}

// Starts the server as a child that is killed when this process ends in any way; waits until it
// takes connections.
bool MariaDbServer::Launch()
{
    std::vector<QByteArray> arguments { QFile::encodeName(server_), "--no-defaults",
        "--datadir=" + QFile::encodeName(base_ + "/data"), "--socket=" + QFile::encodeName(Socket()),
        "--port=" + QByteArray::number(port_), "--bind-address=127.0.0.1",
        "--pid-file=" + QFile::encodeName(base_ + "/mariadb.pid"),
        "--log-error=" + QFile::encodeName(base_ + "/server.log") };
    for (const QString& option : ServerOptions)
        arguments.push_back(option.toLocal8Bit());
    if (RunsAsRoot())
        arguments.push_back("--user=root");
    // Removing the old log makes the ready check see only this launch's lines; otherwise a
    // leftover ready line from before a Stop would pass at once.
    QFile::remove(base_ + "/server.log");

    serverprocess::ChildOptions options;
    options.deathSignal = SIGKILL;
    const pid_t child = serverprocess::StartChild(std::move(arguments), options);
    if (child < 0)
        return false;
    serverPid_ = child;

    const auto ready = [&] {
        QFile log(base_ + "/server.log");
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("ready for connections");
    };
    return serverprocess::WaitUntilReady(&serverPid_, ready, 120000, 20, SIGKILL);
}

void MariaDbServer::Stop()
{
    // This is a kill, not a shutdown. The folder and port_ stay so Available can start the same
    // server again.
    serverprocess::EndChild(&serverPid_, SIGKILL);
    running_ = false;
}

void MariaDbServer::Remove()
{
    if (!base_.isEmpty())
        QDir(base_).removeRecursively();
    base_.clear();
    // With prepared_ cleared, the next Available prepares a fresh copy of the template in a new
    // folder.
    prepared_ = false;
}

QString MariaDbServer::Query(const QString& sql)
{
    QProcess client;
    // --batch with --skip-column-names gives tab-separated rows without a header; for example,
    // SELECT 1, 'a' returns "1\ta\n".
    client.start(client_,
        { "--no-defaults", "--user=root", "--socket=" + Socket(), "--batch", "--skip-column-names",
            "--execute=" + sql });
    // Any failure, a timeout included, ends the whole program through qFatal, so callers never see
    // a failed statement.
    if (!client.waitForFinished(60000) || client.exitCode() != 0)
        qFatal(
            "MariaDB statement failed: %s: %s", qPrintable(sql), client.readAllStandardError().constData());
    return QString::fromUtf8(client.readAllStandardOutput());
}

void MariaDbServer::Run(const QString& sql)
{
    Query(sql);
}
