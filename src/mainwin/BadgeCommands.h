#pragma once
// The badge commands of the Users page (its menu, pop-up and Print Users drop-down): the badges of the
// selected card holders or of a card range, and the badge designer.
class TQVMainForm;

void BindBadgeCommands(TQVMainForm& form);
// "Badge" > "Selected User(s)", "Badge" > "Range" and "Badge Templates...".
void BadgeSelectedUsers4Click(TQVMainForm& form);
void BadgeRangeClick(TQVMainForm& form);
void BadgeTemplates1Click(TQVMainForm& form);
