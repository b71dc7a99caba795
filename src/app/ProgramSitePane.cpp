#include "app/ProgramSitePane.h"

#include "mainwin/MainForm.h"
#include "services/CardHolderServices.h"
#include "services/ConfigServices.h"
#include "services/HolidayServices.h"
#include "services/NeighbourServices.h"
#include "services/TransactionServices.h"

ProgramSitePane::ProgramSitePane(TQVMainForm& form)
    : form_(form)
{
}

ProgramSitePane::~ProgramSitePane()
{
    if (Neighbours.SitePane == this)
        Neighbours.SitePane = nullptr;
}

void ProgramSitePane::CloseHolidaysTable()
{
    if (HolidayServices* holidays = Neighbours.CardHolders ? Neighbours.CardHolders->Holidays() : nullptr)
        holidays->CloseHolidaysTable();
}

void ProgramSitePane::ShowHolidaysPage()
{
    form_.ShowHolidaysPage();
}

void ProgramSitePane::ShowTimeDateDialog()
{
    if (Neighbours.Config)
        Neighbours.Config->ShowTimeDate();
}

void ProgramSitePane::SetTransactionViewScope(
    const QString& location, const QString& accessGroup, const QString& /*reader*/, int userNumber, int showReaderColumn)
{
    if (Neighbours.Transactions)
        Neighbours.Transactions->SetViewScope(location, accessGroup, userNumber, showReaderColumn);
}

void ProgramSitePane::UpdateTransactionCaption()
{
    if (Neighbours.Transactions)
        Neighbours.Transactions->UpdateTransactionCaption();
}
