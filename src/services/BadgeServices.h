#pragma once
// The badges: the badge designer and the printing of card holders' badges and of the user-properties
// sheet. Implemented by the badge part; callers reach it through Neighbours.Badges. Every badge call
// refuses an operator without full user rights itself (the refusal message, nothing opened or printed).
#include "texts/LangStrings.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

class BadgeServices {
public:
    virtual ~BadgeServices() = default;

    // Badge Templates: the designer on the current card holder of the card-holder table.
    virtual void ShowBadgeTemplates() = 0;
    // The holder dialog's Badge: the designer on the holder the dialog has in edit; its "<< Previous" and
    // "Next >>" run the dialog's own. False when refused.
    virtual bool ShowBadgeDesignerForHolder(std::function<void()> previous, std::function<void()> next) = 0;
    // The badges of these card-holder records in this order, one print dialog for the run; with no
    // records, the current card holder's badge. Two-sided as the designer's last setting says.
    virtual void PrintSelectedBadges(const QList<qint64>& records) = 0;
    // The badges of the card holders numbered first..last in the location, one print dialog for the run;
    // the list's index and row are restored afterwards.
    virtual void PrintBadgeRange(quint16 first, quint16 last, const QString& location) = 0;
    // The user-properties sheet of the current card holder in the preview.
    virtual void PrintUserProperties(QWidget* parent) = 0;
};

// The refusal shown to an operator of the group without the badge rights.
inline QString BadgeRefusalText(const QString& operatorGroup)
{
    return LoadLangString(4117) + operatorGroup + LoadLangString(4689);
}
