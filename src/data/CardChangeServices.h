#pragma once
// What the data module's card-holder change triggers read, write and call on the card-holder engine
// TTagUserForm, which lives in a higher folder and implements this interface. Start-up hands the
// engine to the data module (TDM::CardChanges); until then the triggers report nothing.
#include <QString>
#include <QtGlobal>

class CardChangeServices {
public:
    virtual ~CardChangeServices() = default;

    // Brings the location's answer table up to date for the card range as members of the access
    // group (string 128 "Void Users" revokes the cards), unless the location needs a full send anyway.
    // Returns the engine's status; 0 when it did nothing.
    virtual int UpdateAnswerBlockForUsers(
        quint16 firstCard, quint16 lastCard, const QString& location, const QString& accessGroup)
        = 0;

    // A bulk card-holder operation runs (range add and delete, cloud commands, explorer cascades):
    // the triggers then do nothing, except the delete triggers.
    bool BulkOperationActive = false;
    // A range of card holders is being added: the after-post trigger does nothing.
    bool RangeAddActive = false;
    // A card-holder row is being deleted.
    bool DeleteActive = false;
    // Number of card-holder rows, refreshed after a delete.
    qint64 UserCount = 0;
    // Record number of the card holder added last.
    qint64 NewRecordNumber = 0;
    // The location the Users page shows; a new card holder starts in it.
    QString UserListLocation;
    // The card holder as it was before the current edit; card 0 and empty texts when no edit is pending.
    int EditOldCardNumber = 0;
    QString EditOldGroup;
    QString EditOldLocation;
    QString EditOldInOut;
};
