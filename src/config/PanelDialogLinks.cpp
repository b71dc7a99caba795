/*
 * Fills a PanelDialogLinks with pointers from the program-wide Neighbours services and the two
 * global forms. It assigns every field, so call it before the links are used.
 */
#include "config/PanelDialogLinks.h"

#include "config/TimeDateForm.h"

#include "services/NeighbourServices.h"
#include "widgets/JobDialog.h"

void LinkToProgram(PanelDialogLinks& links)
{
    links.Engine = Neighbours.ProtocolEngine;
    links.State = Neighbours.RunState;
    links.Shell = Neighbours.Shell;
    links.Explorer = Neighbours.Explorer;
    links.CardHolders = Neighbours.CardHolders;
    links.ActivityLog = Neighbours.ActivityLog;
    links.SitePane = Neighbours.SitePane;
    links.Config = Neighbours.Config;
    links.Transactions = Neighbours.Transactions;
    links.JobDialog = frmTagUpdateWait;
    links.TimeDate = frmTimeDate;
}
