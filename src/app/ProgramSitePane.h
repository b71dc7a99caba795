#pragma once
// What the site tree and the contents list open in the program's other parts, handed to them as
// Neighbours.SitePane: the Holidays page of the main window and the holidays form's table.
#include "services/SitePaneTargets.h"

class TQVMainForm;

class ProgramSitePane final : public SitePaneTargets {
public:
    explicit ProgramSitePane(TQVMainForm& form);
    ~ProgramSitePane() override;

    void CloseHolidaysTable() override;
    void ShowHolidaysPage() override;
    void ShowTimeDateDialog() override;
    void SetTransactionViewScope(const QString& location, const QString& accessGroup, const QString& reader,
        int userNumber, int showReaderColumn) override;
    void UpdateTransactionCaption() override;

private:
    TQVMainForm& form_;
};
