// TQVMainForm: the database-failure path. Every failed database call of background work, and the
// explorer's periodic check, comes here: a lost connection is counted and checked again, and the sixth
// failure in a row stops communication and closes the window. The operator is told once: a pane line
// at the first failure and, when the program stops for it, a message before the window closes (all
// timers already stopped, so no handler runs again while it is up).
#include "mainwin/MainForm.h"

#include "data/DataModule.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

namespace {

// Failures tolerated before the emergency stop: the sixth in a row stops.
constexpr int DatabaseFailuresTolerated = 5;
constexpr int DatabaseLostText = 4976;

bool ConnectionAnswers()
{
    try {
        return DM && DM->TalvexConnection.IsAlive();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool TQVMainForm::DatabaseConnectionFailed(const QString& reason)
{
    if (!DM || ConnectionAnswers())
        return false;
    if (ShuttingDown)
        return true; // the stop is under way
    const int failures = DatabaseRetryCount++;
    if (failures == 0) {
        databaseLossReason_ = reason;
        AddNetMessage(reason.isEmpty() ? LoadLangString(DatabaseLostText) : LoadLangString(DatabaseLostText) + ' ' + reason);
    } else if (databaseLossReason_.isEmpty()) {
        databaseLossReason_ = reason; // the periodic check found it first and had no reason to give
    }
    if (failures >= DatabaseFailuresTolerated) {
        StopCommunication();
        if (!Unattended) {
            QString text = LoadLangString(DatabaseLostText);
            if (!databaseLossReason_.isEmpty())
                text += '\n' + databaseLossReason_;
            vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, this);
        }
        close();
        return true;
    }
    try {
        CheckDatabaseVersion();
    } catch (const std::exception&) {
        // Still unreachable: the next failure counts again.
    }
    return true;
}
