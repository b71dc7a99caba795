/*
 * Runs a test's server as a child process. A shared template folder is built once under an
 * exclusive file lock and renamed into place. The child is forked into its own process group, with
 * an optional user switch and a parent-death signal, and polled until it is ready. It is finally
 * signalled and reaped, which leaves the pid at 0.
 */
#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace serverprocess {

int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // The probe closes on return, so the port is free again, but nothing holds it until the server
    // binds it.
    return probe.serverPort();
}

bool EnsureTemplate(const QString& templateFolder, const QString& marker, int lockMode,
    const std::function<bool(const QString& building, QString* reason)>& build, QString* reason)
{
    const QByteArray lockPath = QFile::encodeName(templateFolder + ".lock");
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, lockMode);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        *reason = "cannot lock " + templateFolder + ".lock";
        return false;
    }
    // Checked under the lock, so a process that waited while another one built finds the marker
    // and skips building.
    if (!QFileInfo::exists(templateFolder + "/" + marker)) {
        const QString building = templateFolder + ".new";
        QDir(building).removeRecursively();
        if (!build(building, reason)) {
            ::close(lock);
            return false;
        }
        // Built aside and renamed only when done, so the template never appears half filled.
        QFile::rename(building, templateFolder);
    }
    ::close(lock);
    return true;
}

QString MakePrivateFolder(const QString& prefix)
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + "/" + prefix + "-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

pid_t StartChild(std::vector<QByteArray> arguments, const ChildOptions& options)
{
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Read before fork so the child can tell, at the getppid check, that its parent ended before
    // the death signal was set.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec.
        ::setpgid(0, 0); // a terminal's interrupt is for the test, the server stops through its parent
        // Supplementary groups are dropped first, while the process is still privileged; exit
        // codes 126, 125 and 127 tell a failed user switch, a lost parent and a failed exec apart.
        if (options.switchUser
            && (::setgroups(0, nullptr) != 0 || ::setgid(options.group) != 0 || ::setuid(options.owner) != 0))
            ::_exit(126);
        // After the change of user, which clears it; exec keeps it.
        ::prctl(PR_SET_PDEATHSIG, options.deathSignal);
        if (::getppid() != parent)
            ::_exit(125);
        const int nothing = ::open("/dev/null", O_RDWR);
        if (nothing >= 0)
            ::dup2(nothing, 0);
        const int output = options.outputFd >= 0 ? options.outputFd : nothing;
        if (output >= 0) {
            ::dup2(output, 1);
            ::dup2(output, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

bool WaitUntilReady(
    pid_t* child, const std::function<bool()>& ready, int timeoutMs, int pollMs, int deathSignal)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        int status = 0;
        // A child that already ended is reaped here, so there is nothing left to end.
        if (::waitpid(*child, &status, WNOHANG) == *child) {
            *child = 0;
            return false;
        }
        if (ready())
            return true;
        QThread::msleep(pollMs);
    }
    EndChild(child, deathSignal);
    return false;
}

void EndChild(pid_t* child, int signal)
{
    if (*child <= 0)
        return;
    ::kill(*child, signal);
    ::waitpid(*child, nullptr, 0);
    *child = 0;
}

} // namespace serverprocess
