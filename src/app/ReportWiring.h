#pragma once
// Creates the printed reports with the program's export filters (made once; they keep the file names
// the last report proposed) and what the reports take from the main window, and makes them the
// program's report service.
#include <QString>
#include <functional>

struct TTalvexProgram;
class CardHolderHostServices;
class TQVMainForm;

void StartReports(TTalvexProgram& program, TQVMainForm& form);
// Withdraws and frees the report service before the parts it reads are freed.
void StopReports();
// The label of each card-holder field as the user reports print it.
std::function<QString(int)> UserFieldLabels(const CardHolderHostServices& host);
