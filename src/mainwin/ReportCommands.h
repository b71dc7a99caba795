#pragma once
// The report commands of the Users page (its menu, pop-up, Print Users drop-down and button) and the
// transactions pop-up's Print: enabled and bound to the report service.
class TQVMainForm;

void BindReportCommands(TQVMainForm& form);
// "User Report" and "User Detail Report".
void UserReport1Click();
void UserDetailReport1Click();
// The transactions pop-up's "&Print".
void transPrintPopClick();
