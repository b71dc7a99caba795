// Merging one location into another: the source's connection groups, its access groups other than the
// two fixed ones and its card holders are copied into the target, skipping every name and card number
// the target has already (names compared case-blind). The copy is three set-based statements in one
// short transaction with no event loop inside, so no timer's write can land in it; the job dialog
// shows what was skipped and what was copied.
#include "explorer/ExplForm.h"
#include "explorer/SiteCascade.h"
#include "explorer/SiteTableAccess.h"

#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Query.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <QScopeGuard>

using namespace sitetables;

namespace {

// Shown as the job dialog's title through SetJob while the merge runs.
constexpr const char* MergeCaption = "Job: Merge locations";
// Passed to LoadLangString for the last status line of a finished merge; JobAbortedText does the
// same for an aborted or failed one.
constexpr int JobCompleteText = 205;
constexpr int JobAbortedText = 253;

// Every report line of the merge goes through here to the wait dialog.
void Status(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

// Rows of a read-only statement, one list of texts per row.
QList<QStringList> Select(const QString& sql, const QVariantList& params, int columns)
{
    // Each field is trimmed, so rows read by different statements from the same source column
    // compare equal with QStringList equality; a statement with no rows gives an empty list.
    QList<QStringList> rows;
    ads::TAdsQuery query(DM->TalvexConnection);
    query.SetSQL(sql);
    query.SetParams(params);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << query.Fields(c).AsString().trimmed();
        rows << row;
    }
    query.Close();
    return rows;
}

// The source's rows of the site table that the target has a row of the same key for.
constexpr const char* DuplicateGroups
    = "SELECT s.GROUP_ID FROM [GROUPS.DBF] s WHERE (UPPER(s.LOCATION) = UPPER(?)) AND (s.GRP_NODE = 0) AND "
      "(s.__deleted = 0) AND EXISTS (SELECT 1 FROM [GROUPS.DBF] t WHERE (UPPER(t.LOCATION) = UPPER(?)) AND "
      "(t.__deleted = 0) AND (UPPER(t.GROUP_ID) = UPPER(s.GROUP_ID))) ORDER BY s.GROUP_ID;";
// Parameters are target, source, target. Only rows with GRP_NODE 0 are copied. CONNECTED,
// COM_HANDEL, SEND_OK and the gateway serial, name and status are reset, so the target gets the
// settings without the source's live link state.
constexpr const char* CopyGroups
    = "INSERT INTO [GROUPS.DBF] (GROUP_ID, LOCATION, GRP_NODE, CONNECTED, CON_TYPE, COM_PORT, BAUD_RATE, TCP_ADDR, "
      "TCP_PORT, GATEWAY, MODEM_PH, COM_HANDEL, GW_SN, GW_NAME, STATUS_MSG, GW_TYPE, SEND_OK) "
      "SELECT s.GROUP_ID, ?, 0, 0, s.CON_TYPE, s.COM_PORT, s.BAUD_RATE, s.TCP_ADDR, s.TCP_PORT, s.GATEWAY, "
      "s.MODEM_PH, 0, '', '', '', 0, 0 FROM [GROUPS.DBF] s WHERE (UPPER(s.LOCATION) = UPPER(?)) AND "
      "(s.GRP_NODE = 0) AND (s.__deleted = 0) AND NOT EXISTS (SELECT 1 FROM [GROUPS.DBF] t WHERE "
      "(UPPER(t.LOCATION) = UPPER(?)) AND (t.__deleted = 0) AND (UPPER(t.GROUP_ID) = UPPER(s.GROUP_ID)));";
// Parameters are source, the two fixed group names, target. The fixed names are compared exactly,
// without UPPER, against the names loaded in the program's language.
constexpr const char* DuplicateAccessGroups
    = "SELECT s.GROUP_ID FROM [USRGROUPS.DBF] s WHERE (UPPER(s.LOCATION) = UPPER(?)) AND (s.__deleted = 0) AND "
      "(s.GROUP_ID <> ?) AND (s.GROUP_ID <> ?) AND EXISTS (SELECT 1 FROM [USRGROUPS.DBF] t WHERE "
      "(UPPER(t.LOCATION) = UPPER(?)) AND (t.__deleted = 0) AND (UPPER(t.GROUP_ID) = UPPER(s.GROUP_ID))) "
      "ORDER BY s.GROUP_ID;";
// Parameters are target, source, fixed name, fixed name, target, in the same order as the
// placeholders.
constexpr const char* CopyAccessGroups
    = "INSERT INTO [USRGROUPS.DBF] (GROUP_ID, LOCATION, TIME_ZONE, MEMO) SELECT s.GROUP_ID, ?, s.TIME_ZONE, s.MEMO "
      "FROM [USRGROUPS.DBF] s WHERE (UPPER(s.LOCATION) = UPPER(?)) AND (s.__deleted = 0) AND (s.GROUP_ID <> ?) AND "
      "(s.GROUP_ID <> ?) AND NOT EXISTS (SELECT 1 FROM [USRGROUPS.DBF] t WHERE (UPPER(t.LOCATION) = UPPER(?)) AND "
      "(t.__deleted = 0) AND (UPPER(t.GROUP_ID) = UPPER(s.GROUP_ID)));";
// Card numbers are compared as stored, not case-blind as the group names are.
constexpr const char* DuplicateCards
    = "SELECT s.USERNUM FROM [CARDUS2.DBF] s WHERE (UPPER(s.LOCATION) = UPPER(?)) AND (s.__deleted = 0) AND EXISTS "
      "(SELECT 1 FROM [CARDUS2.DBF] t WHERE (UPPER(t.LOCATION) = UPPER(?)) AND (t.__deleted = 0) AND "
      "(t.USERNUM = s.USERNUM)) ORDER BY s.USERNUM;";
// USER_6 is written empty and LOCATION set to the target; every other listed field, the photo
// included, comes from the source row.
constexpr const char* CopyCards
    = "INSERT INTO [CARDUS2.DBF] (USERNUM, USRGRP_ID, LASTNAME, FIRSTNAME, MI, DEPT, TITLE, TEL_EXT, PARKING_ID, "
      "VEHICLE_1, VEHICLE_2, USER_1, USER_2, USER_3, USER_4, USER_5, USER_7, EMPLASCI, USER_6, LOCATION, U_PHOTO) "
      "SELECT s.USERNUM, s.USRGRP_ID, s.LASTNAME, s.FIRSTNAME, s.MI, s.DEPT, s.TITLE, s.TEL_EXT, s.PARKING_ID, "
      "s.VEHICLE_1, s.VEHICLE_2, s.USER_1, s.USER_2, s.USER_3, s.USER_4, s.USER_5, s.USER_7, s.EMPLASCI, '', ?, "
      "s.U_PHOTO FROM [CARDUS2.DBF] s WHERE (UPPER(s.LOCATION) = UPPER(?)) AND (s.__deleted = 0) AND NOT EXISTS "
      "(SELECT 1 FROM [CARDUS2.DBF] t WHERE (UPPER(t.LOCATION) = UPPER(?)) AND (t.__deleted = 0) AND "
      "(t.USERNUM = s.USERNUM));";

} // namespace

// Returns false when refused or aborted before the copy, and CascadeFailed's result when the copy
// fails. It returns true once the copy has committed, even when the later move of transactions
// fails.
bool TQVExplForm::MergeLocations(const QString& target, const QString& source)
{
    // Trimmed because the tree's node texts are compared trimmed, as in the check against
    // ConnectedLocationNode below.
    const QString to = target.trimmed();
    const QString from = source.trimmed();
    // The merge can end in DeleteLocation, and it is gated by the same MayDelete check.
    if (!MayDelete())
        return false;
    // The target must be another location that exists: a drop can name any node.
    if (SameName(to, from) || !FindLocationRecord(to) || !FindLocationRecord(from)) {
        vcl::MessageDlg(LoadLangString(4094), vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
        return false;
    }
    // Either location leased by another running program stops the merge before anything is shown
    // or changed.
    if (LocationHeldElsewhere(to, 4101) || LocationHeldElsewhere(from, 4101))
        return false;
    // The scope guard clears the flag on every return. The abort and error paths also clear it
    // themselves before they finish the dialog.
    state_.BulkOperationBusy = true;
    auto notBusy = qScopeGuard([this] { state_.BulkOperationBusy = false; });
    // Reset so that an abort left over from an earlier job cannot stop this one.
    BulkJobAbort = false;
    if (frmTagUpdateWait) {
        // The dialog's abort only raises BulkJobAbort; the merge looks at it once, in aborted(),
        // before the copy begins.
        frmTagUpdateWait->SetJob(MergeCaption, this, [this] {
            BulkJobAbort = true;
            return true;
        });
        frmTagUpdateWait->MemoStatus->clear();
        frmTagUpdateWait->show();
    }
    // ProcessMessages is what lets a click on the dialog's abort button reach BulkJobAbort.
    // OnMergePhase, when set, runs just before it. This is the only place the merge pumps events.
    const auto aborted = [this] {
        if (OnMergePhase)
            OnMergePhase();
        vcl::ProcessMessages();
        if (!BulkJobAbort)
            return false;
        state_.BulkOperationBusy = false;
        Status(LoadLangString(JobAbortedText));
        FinishJobDialog(frmTagUpdateWait);
        return true;
    };
    // The source is disconnected when it is the connected location, and this happens before the
    // one event pump and before any copy.
    if (ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == from)
        DisconnectLocation(true);
    if (aborted())
        return false;

    // Only the card insert's result is kept, reported as the number of users copied; groups are
    // counted from their lists.
    int copied = 0;
    QList<QStringList> groupDuplicates, accessDuplicates, cardDuplicates;
    QStringList copiedGroups, copiedAccessGroups;
    // The two fixed access group names, in the program's language, are left out of both the
    // duplicate report and the copy.
    const QString master = LoadLangString(132);
    const QString voidUsers = LoadLangString(128);
    try {
        // All three inserts and the selects between them run inside this cascade, with no event
        // processing, and become one change at Commit.
        SiteCascade cascade(DM->TalvexConnection);
        // Each duplicate list is read before its insert: afterwards the target would hold every
        // source name and all of them would look like duplicates.
        groupDuplicates = Select(DuplicateGroups, { from, to }, 1);
        // Every source connection group. The ones not reported as duplicates are the ones the
        // insert copied.
        const auto groupsBefore = Select("SELECT GROUP_ID FROM [GROUPS.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND "
                                         "(GRP_NODE = 0) AND (__deleted = 0);",
            { from }, 1);
        cascade.Run(CopyGroups, { to, from, to });
        accessDuplicates = Select(DuplicateAccessGroups, { from, master, voidUsers, to }, 1);
        const auto accessBefore = Select("SELECT GROUP_ID FROM [USRGROUPS.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND "
                                         "(__deleted = 0) AND (GROUP_ID <> ?) AND (GROUP_ID <> ?);",
            { from, master, voidUsers }, 1);
        cascade.Run(CopyAccessGroups, { to, from, master, voidUsers, to });
        cardDuplicates = Select(DuplicateCards, { from, to }, 1);
        copied = cascade.Run(CopyCards, { to, from, to });
        cascade.Commit();
        // For example, source groups A and B with target group b give groupDuplicates [B],
        // groupsBefore [A, B], and copiedGroups [A].
        for (const QStringList& row : groupsBefore)
            if (!groupDuplicates.contains(row))
                copiedGroups << row.first();
        for (const QStringList& row : accessBefore)
            if (!accessDuplicates.contains(row))
                copiedAccessGroups << row.first();
    } catch (const std::exception& error) {
        // Cleared before CascadeFailed runs, since the scope guard would only clear it after the
        // return.
        state_.BulkOperationBusy = false;
        Status("ERROR: " + QString::fromUtf8(error.what()));
        Status(LoadLangString(JobAbortedText));
        FinishJobDialog(frmTagUpdateWait);
        return CascadeFailed(QString("Merge location '%1' into location '%2'").arg(from, to), error);
    }

    // The report is written only after the commit, from the lists gathered inside the transaction.
    Status(QString("Copying connection groups to '%1'.").arg(to));
    for (const QStringList& row : groupDuplicates)
        Status(QString("ERROR: Duplicate connection group '%1' not copied!").arg(row.first()));
    for (const QString& group : copiedGroups)
        Status(QString("Connection group '%1' copied to '%2'.").arg(group, to));
    Status(QString());
    Status(QString("Copying access groups to '%1'.").arg(to));
    for (const QStringList& row : accessDuplicates)
        Status(QString("ERROR: Duplicate access group '%1' not copied!").arg(row.first()));
    for (const QString& group : copiedAccessGroups)
        Status(QString("Access group '%1' copied to '%2'.").arg(group, to));
    Status(QString());
    Status(QString("Copying users to '%1'.").arg(to));
    for (const QStringList& row : cardDuplicates)
        Status(QString("ERROR: Duplicate card number '%1' not copied!").arg(row.first()));
    // The count is what cascade.Run returned for the card insert.
    Status(QString("%1 users copied to '%2'.").arg(copied).arg(to));
    Status(QString());
    // Cleared before the questions, so the flag is not held while the modal dialogs wait for the
    // operator.
    state_.BulkOperationBusy = false;

    // Optional, and in its own transaction after the merge has committed. The UPDATE relabels
    // every source row of QVTRANS to the target. A failure is logged and reported, but the merge
    // still ends as completed.
    if (vcl::AskYesNo(QString("Would you like to move transactions from '%1' to '%2' as well?").arg(from, to),
            shell_.DialogParent())) {
        try {
            SiteCascade cascade(DM->TalvexConnection);
            cascade.Run("UPDATE [QVTRANS.DBF] SET LOCATION = ? WHERE (UPPER(LOCATION) = UPPER(?));", { to, from });
            cascade.Commit();
            Status(QString("Transactions copied to '%1'.").arg(to));
        } catch (const std::exception& error) {
            DM->LogActivity(QString("ERROR: Could not copy transactions to '%1'.").arg(to) + " "
                + QString::fromUtf8(error.what()));
            Status(QString("ERROR: Could not copy transactions to '%1'.").arg(to));
        }
    }
    Status(QString());
    Status("Merge completed.");
    // Deleting the source is optional and comes after the transactions have been moved, so it does
    // not depend on that step.
    if (vcl::AskYesNo(QString("Would you like delete location '%1' at this time?").arg(from), shell_.DialogParent()))
        DeleteLocation(from);
    DM->LogActivity("Merged location '" + from + "' into location '" + to + "'");
    // The target now holds new groups and cards, so it is marked for a full send.
    MarkFullSendNeeded(to);
    // Refreshed only when open, so an open card list shows the copied users.
    if (DM->AplCrdUsr.Active())
        DM->AplCrdUsr.Refresh();
    Status(LoadLangString(JobCompleteText));
    FinishJobDialog(frmTagUpdateWait);
    return true;
}
