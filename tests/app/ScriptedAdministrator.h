#pragma once
// The administrator of the program tests: a connection to a test's database as the administrator, and a
// start of the program that answers its password prompt with the password those tests use.
#include "app/Startup.h"
#include "mainwin/MainForm.h"

#include "platform/ads/Connection.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>

inline void ConnectAsAdministrator(ads::TAdsConnection& connection, const QString& folder)
{
    connection.SetConnectPath(folder);
    connection.SetUsername("ADMIN");
    connection.SetPassword("scripted");
    connection.Connect();
}

// Starts the program as the administrator; `prepare` runs on the main form before its first show. The
// password is read from a stream this object keeps, so it lives as long as the test's fixture.
class ScriptedAdministratorStart {
public:
    TStartResult operator()(TTalvexProgram& program, const QString& instanceName,
        const std::function<void(TQVMainForm&)>& prepare = {})
    {
        input_ = "scripted\n";
        stream_ = std::make_unique<QTextStream>(&input_);
        return StartTalvex(program, { "ADMIN", "-" }, instanceName, [this, prepare](TQVMainForm& form) {
            form.PasswordInput = stream_.get();
            if (prepare)
                prepare(form);
        });
    }

private:
    QString input_;
    std::unique_ptr<QTextStream> stream_;
};
