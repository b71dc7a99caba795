/*
 * Gives the operator dialogs their shared helpers: pointing the dictionary at the operator's alias
 * and path, the full-rights test, the refusal message and the groups offered.
 */
#include "operators/OperatorAccess.h"

#include "data/DataModule.h"
#include "texts/LangStrings.h"
#include "data/WorkstationSession.h"
#include "platform/ads/Dictionary.h"
#include "platform/vcl/MessageBoxes.h"

void ConnectOperatorDictionary(TDM& dm)
{
    dm.AdsDictionary1.Disconnect();
    dm.AdsDictionary1.SetAliasName(dm.TalvexConnection.AliasName());
    dm.AdsDictionary1.SetConnectPath(dm.TalvexConnection.ConnectPath());
    dm.AdsDictionary1.Connect();
}

bool HasFullAdminRights(const TDM& dm)
{
    // Without a session this is false.
    return dm.Session && dm.Session->AdminPriv == PrivFull;
}

void ShowAccessRefused(const TDM& dm, int refusalId, QWidget* parent)
{
    // Without a session the message names an empty group.
    const QString group = dm.Session ? dm.Session->OperatorGroup : QString();
    vcl::MessageDlg(
        LoadLangString(4117) + group + LoadLangString(refusalId), vcl::MsgKind::Warning, vcl::mbOK, parent);
}

QStringList OfferedOperatorGroups(TDM& dm)
{
    QStringList offered;
    for (const QString& group : dm.AdsDictionary1.Dictionary().Groups())
        if (!group.contains("DB:"))
            offered << group;
    return offered;
}
