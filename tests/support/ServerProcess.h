#pragma once
// What the tests' own database servers share: a free loopback port, an initialised template folder
// built once per machine under a lock, a private temporary folder, and the server as a child process
// that ends with the test program however it ends.
#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace serverprocess {

// A loopback port nobody listens on now (0 when none could be had).
int FreePort();

// Builds templateFolder once per machine: under an exclusive lock on templateFolder + ".lock", unless
// templateFolder/marker exists, build fills the emptied folder it is given, which then becomes the
// template. False with *reason set when the lock or the build fails.
bool EnsureTemplate(const QString& templateFolder, const QString& marker, int lockMode,
    const std::function<bool(const QString& building, QString* reason)>& build, QString* reason);

// A new folder only this user may enter, under the system's temporary folder; empty when it fails.
QString MakePrivateFolder(const QString& prefix);

struct ChildOptions {
    // Sent to the server when the test program ends in any way.
    int deathSignal = 0;
    // Where the server's output goes; -1 for nowhere.
    int outputFd = -1;
    // The user the server runs as; unchanged when switchUser is false.
    bool switchUser = false;
    uid_t owner = 0;
    gid_t group = 0;
};

// Forks and execs arguments (the program first) in its own process group; 0 or less on failure.
pid_t StartChild(std::vector<QByteArray> arguments, const ChildOptions& options);

// Polls ready every pollMs until it holds (true) or the child ends or timeoutMs passes (false). On a
// timeout the child is ended with deathSignal; on false *child is 0.
bool WaitUntilReady(
    pid_t* child, const std::function<bool()>& ready, int timeoutMs, int pollMs, int deathSignal);

// Ends the child with signal and reaps it; *child becomes 0.
void EndChild(pid_t* child, int signal);

} // namespace serverprocess
