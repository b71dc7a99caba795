/*
 * Wires the Users page's badge menu items to three handlers, each of which starts with the same
 * rights check. BindBadgeCommands connects each named action found on the form, runs its handler
 * inside vcl::Application::Run, and enables the command by name even when no action of that name
 * exists. Each handler returns quietly when BadgeAllowed refuses, which only full-privilege
 * operators pass. It also returns when the badge service is missing, or, for ranges, the
 * card-holder service.
 */
#include "mainwin/BadgeCommands.h"

#include "mainwin/MainForm.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/MessageBoxes.h"
#include "services/BadgeServices.h"
#include "services/CardHolderServices.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"

#include <QAction>

namespace {

// Text ids for LoadLangString: the question asked before printing a selection, and the caption of
// the range chooser.
constexpr int kPrintSelectedBadges = 4574;
constexpr int kBadgeRangeCaption = 4575;

// The operator may use the badge commands; told otherwise.
bool BadgeAllowed(TQVMainForm& form)
{
    const TMainFormState& state = form.RunState();
    if (state.UserPriv == PrivFull)
        return true;
    vcl::ShowMessage(BadgeRefusalText(state.OperatorGroup), &form);
    return false;
}

} // namespace

void BindBadgeCommands(TQVMainForm& form)
{
    const auto bind = [&form](const char* name, void (*handler)(TQVMainForm&)) {
        if (QAction* item = form.Item(name))
            QObject::connect(item, &QAction::triggered, &form,
                [&form, handler] { vcl::Application::Run(&form, [&form, handler] { handler(form); }); });
        form.SetCommandEnabled(name, true);
    };
    // Three item names per command share one handler.
    for (const char* name : { "BadgeSelectedUsers", "BadgeSelectedUsers4", "BadgeSelectedUsers5" })
        bind(name, &BadgeSelectedUsers4Click);
    for (const char* name : { "BadgeRange", "BadgeRange2", "BadgeRange11" })
        bind(name, &BadgeRangeClick);
    for (const char* name : { "BadgeTemplates1", "BadgeTemplates2" })
        bind(name, &BadgeTemplates1Click);
}

void BadgeSelectedUsers4Click(TQVMainForm& form)
{
    if (!BadgeAllowed(form) || !Neighbours.Badges)
        return;
    const QList<qint64> selected = form.UsersPage ? form.UsersPage->SelectedUserRecords() : QList<qint64>();
    // Only a non-empty selection asks first: an empty selection goes straight to
    // PrintSelectedBadges, while Cancel on the question stops.
    if (!selected.isEmpty()
        && vcl::MessageDlg(LoadLangString(kPrintSelectedBadges), vcl::MsgKind::Confirmation, vcl::mbOKCancel, &form)
            != vcl::mrOk)
        return;
    Neighbours.Badges->PrintSelectedBadges(selected);
}

void BadgeRangeClick(TQVMainForm& form)
{
    if (!BadgeAllowed(form) || !Neighbours.Badges || !Neighbours.CardHolders)
        return;
    const auto range = Neighbours.CardHolders->ChooseCardRange(LoadLangString(kBadgeRangeCaption), 1, 1);
    if (!range)
        return;
    Neighbours.Badges->PrintBadgeRange(range->first, range->second, Neighbours.CardHolders->ListedLocationName());
}

void BadgeTemplates1Click(TQVMainForm& form)
{
    if (!BadgeAllowed(form) || !Neighbours.Badges)
        return;
    Neighbours.Badges->ShowBadgeTemplates();
}
