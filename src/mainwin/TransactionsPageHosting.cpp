// What the Transactions page asks of the main window: the detail tab's controls, the Transactions menu
// and the row styles of the preferences; and the bottom pane that holds the page's live view beside the
// network messages, shown by the preferences and the operator's rights.
#include "mainwin/MainForm.h"

#include "services/PreferencesDialogServices.h"
#include "services/NeighbourServices.h"
#include "services/TransactionPageHost.h"

#include "comm/TQVProtocolForm.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

// Fills grpBxDetails with one form row per label, and each read-only edit stores its column name
// in the "field" property. Labels get only object names here. The user picture starts hidden and
// joins the detail page's layout only when that layout is a box layout.
void TQVMainForm::BuildTransactionDetail(QWidget* detail)
{
    // The eight detail edits and their fields.
    constexpr std::pair<const char*, const char*> edits[] = { { "DBEditTime", "TIME" },
        { "DBEditEventDate", "TRANSDATE" }, { "DBEditEventType", "STR_TRANS" }, { "DBEditUserName", "FIRSTNAME" },
        { "DBEditLastName", "LASTNAME" }, { "DBEditUserNumber", "USER_ID" }, { "DBEditReaderId", "RDR_LOC_STR" },
        { "DBEditAccessGroup", "USRGRP_ID" } };
    // Each label (its text from the string files) beside the edits of its field; the user name has two.
    const std::pair<const char*, std::vector<int>> rows[] = { { "lblEventTime", { 0 } }, { "lblEventDate", { 1 } },
        { "lblEventType", { 2 } }, { "lblEventUserName", { 3, 4 } }, { "lblEventUserNumber", { 5 } },
        { "lblEventReaderLocation", { 6 } }, { "lblEventAccessGroup", { 7 } } };
    auto* form = new QFormLayout(grpBxDetails);
    for (const auto& [label, indexes] : rows) {
        auto* line = new QHBoxLayout;
        // The indexes select entries of edits, so they must stay within 0 to 7; indexes 3 and 4
        // put the first and last name on one line.
        for (int index : indexes) {
            auto* edit = new QLineEdit(grpBxDetails);
            edit->setObjectName(edits[index].first);
            edit->setReadOnly(true);
            edit->setProperty("field", edits[index].second);
            line->addWidget(edit);
        }
        auto* caption = new QLabel(grpBxDetails);
        caption->setObjectName(label);
        form->addRow(caption, line);
    }
    transUserImage = new QLabel(detail);
    transUserImage->setObjectName("transUserImage");
    transUserImage->setMinimumSize(120, 120);
    transUserImage->hide();
    if (auto* column = qobject_cast<QBoxLayout*>(detail->layout()))
        column->addWidget(transUserImage);
}

void TQVMainForm::SetTransactionsMenuVisible(bool visible)
{
    // Shows or hides the menu's own action; a missing menu is ignored.
    if (QMenu* menu = Menu("Transactions1"))
        menu->menuAction()->setVisible(visible);
}

TransactionStylePreferences TQVMainForm::TransactionStyle() const
{
    // The form's own colours are the defaults, and the preferences dialog's colours replace all
    // three when it returns a value. The result lists the valid colour before the alert colour,
    // then info, the bold and italic flags and the shading switch.
    TransactionColourValues colours { TransAlertClr, TransValidClr, TransInfoClr };
    if (Neighbours.PreferencesDialog)
        colours = Neighbours.PreferencesDialog->TransactionColours().value_or(colours);
    return { colours.Valid, colours.Alert, colours.Info, TransUseBold, TransUseItalic, TransInvBold, TransInvItalic,
        TransSysBold, TransSysItalic, TurnOffShading };
}

// ---- The bottom pane ----

void TQVMainForm::BindBottomPane()
{
    // Each name is tried first as a menu action, then as a tool button, and unmatched names are
    // skipped. Each click runs the handler through vcl::Application::Run.
    const auto bind = [this](std::initializer_list<const char*> names, auto handler) {
        for (const char* name : names) {
            if (QAction* item = Item(name))
                connect(item, &QAction::triggered, this, [this, handler] { vcl::Application::Run(this, [this, handler] { handler(); }); });
            else if (auto* button = findChild<QToolButton*>(name))
                connect(button, &QToolButton::clicked, this, [this, handler] { vcl::Application::Run(this, [this, handler] { handler(); }); });
        }
    };
    bind({ "TransactionsViewMenu" }, [this] { TransactionsViewMenuClick(); });
    bind({ "NetworkMessagesMenu" }, [this] { NetworkMessagesMenuClick(); });
    bind({ "CloseTransactionView1" }, [this] { CloseTransactionView1Click(); });
    bind({ "CloseNetworkMessageView1" }, [this] { CloseNetworkMessageView1Click(); });
    bind({ "Clear1", "btnClearDebug" }, [this] { Clear1Click(); });
    bind({ "Colors1", "Colors2", "Colors3", "btnColors" }, [this] { Colors1Click(); });
    // Closing a tab hides its pane through the preference flags rather than removing the tab.
    RzPageControl2->setTabsClosable(true);
    connect(RzPageControl2, &QTabWidget::tabCloseRequested, this, [this](int index) { RzPageControl2Close(index); });
    connect(RzPageControl2, &QTabWidget::currentChanged, this, [this] { RzPageControl2Change(); });
}

void TQVMainForm::SetPaneVisibility()
{
    // Called after every change to ShowNetMessages or ShowTransView. The transactions tab also
    // needs TransPriv no higher than PrivViewOnly.
    tmrDebug->SetEnabled(true);
    const bool transAllowed = TransPriv <= PrivViewOnly;
    RzPageControl2->setTabVisible(RzPageControl2->indexOf(TSDebug), ShowNetMessages);
    RzPageControl2->setTabVisible(RzPageControl2->indexOf(TSTrans), ShowTransView && transAllowed);
    // Network messages come first: the memo is cleared, protocol debug output is turned on, and
    // the messages tab is selected only when the transactions view is off. With both views off, or
    // the transactions view not allowed, the panel hides and debug output stops.
    if (ShowNetMessages) {
        RawDataMemo->clear();
        if (ProtocolEngine)
            ProtocolEngine->debugOn(1);
        DebugPanel->show();
        if (!ShowTransView)
            RzPageControl2->setCurrentWidget(TSDebug);
    } else if (ShowTransView && transAllowed) {
        if (ProtocolEngine)
            ProtocolEngine->debugOn(0);
        DebugPanel->show();
        RzPageControl2->setCurrentWidget(TSTrans);
    } else {
        if (ProtocolEngine)
            ProtocolEngine->debugOn(0);
        DebugPanel->hide();
    }
}

void TQVMainForm::TransactionsViewMenuClick()
{
    // The check has already toggled when this runs; the action is expected to exist.
    ShowTransView = Item("TransactionsViewMenu")->isChecked();
    SetPaneVisibility();
}

void TQVMainForm::NetworkMessagesMenuClick()
{
    ShowNetMessages = Item("NetworkMessagesMenu")->isChecked();
    SetPaneVisibility();
}

void TQVMainForm::CloseTransactionView1Click()
{
    ShowTransView = false;
    // setChecked does not emit triggered, so the menu handler is not rerun.
    Item("TransactionsViewMenu")->setChecked(false);
    SetPaneVisibility();
}

void TQVMainForm::CloseNetworkMessageView1Click()
{
    ShowNetMessages = false;
    Item("NetworkMessagesMenu")->setChecked(false);
    SetPaneVisibility();
}

void TQVMainForm::RzPageControl2Close(int index)
{
    // Any tab other than TSTrans is taken as the network messages tab.
    if (RzPageControl2->widget(index) == TSTrans)
        CloseTransactionView1Click();
    else
        CloseNetworkMessageView1Click();
}

void TQVMainForm::RzPageControl2Change()
{
    // Refreshes only when the live view tab becomes current and the page object exists.
    if (RzPageControl2->currentWidget() == TSTrans && TransactionsPage)
        TransactionsPage->RefreshTransView();
}

void TQVMainForm::Clear1Click()
{
    RawDataMemo->clear();
}

