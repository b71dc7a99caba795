// The video commands of the main window: Show Clip, Download Clip and Show All Clips from the Transactions
// page and from the live view, the external player and live client, and which of them each recorder kind
// shows.
#include "video/VideoModule.h"

#include "data/DataModule.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Timer.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"
#include "video/TransactionClips.h"
#include "video/VideoPage.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

namespace {

// The menus that hold the clip commands; after the preferences only the two pop-ups in PopupMenus
// are shown or hidden.
constexpr const char* VideoMenus[] = { "MenuVideo1", "popupVideo2", "PopUpVideo" };
constexpr const char* PopupMenus[] = { "popupVideo2", "PopUpVideo" };
constexpr const char* ShowClipButtons[] = { "btnReviewClip" };
// Each name may be a tool button or an action; ApplyVideoCommandVisibility's show finds it as
// whichever exists and passes over a name it finds as neither.
constexpr const char* DownloadCommands[] = { "RzBtnDownloadVidClip", "DownloadVideoClip2", "DownloadVideoClip3" };
constexpr const char* AllClipsCommands[] = { "btnPlayManyClips", "ShowAllClipsfromSelectedTransaction2",
    "ShowAllVideoClipsStartingfromSelectedTransaction1" };
constexpr const char* PlayerCommands[] = { "btnREPlayer", "ShowVideoPlayer2", "ShowPlayer1" };
constexpr const char* LiveCommands[] = { "btnRELiveVideo", "ShowLiveVideo2", "ShowLive1" };

// The transaction of a data set's current row; the time text from its hour and minute.
video::TransactionRow RowOf(ads::TAdsDataSet& table, bool fromReaderText)
{
    // An inactive or empty data set gives a default row: empty location and reader, null date,
    // empty time, second 0 and category 0.
    video::TransactionRow row;
    if (!table.Active() || table.IsEmpty())
        return row;
    if (fromReaderText) {
        // The live view's reader and location come from the combined RDR_LOC_STR text, so a text
        // without "/" leaves the reader empty.
        row = video::SplitReaderLocation(table.FieldByName("RDR_LOC_STR").AsString());
    } else {
        row.location = table.FieldByName("LOCATION").AsString().trimmed();
        row.reader = table.FieldByName("READER_ID").AsString().trimmed();
    }
    row.date = table.FieldByName("TRANSDATE").AsDate();
    // HOUR 7 and MINUTE 5 give "07:05", the hh:mm form the row expects; seconds go separately into
    // row.second.
    row.time = QString::asprintf("%02d:%02d", static_cast<int>(table.FieldByName("HOUR").AsInteger()),
        static_cast<int>(table.FieldByName("MINUTE").AsInteger()));
    row.second = static_cast<int>(table.FieldByName("SECOND").AsInteger());
    row.text = table.FieldByName("STR_TRANS").AsString().trimmed();
    row.category = static_cast<int>(table.FieldByName("TRANS_CAT").AsInteger());
    return row;
}


// A run of clips walks a table of its own over the source's table, index and filter, from its current row.
void RunFrom(video::TransactionClips& clips, ads::TAdsTable& source)
{
    if (!source.Active() || source.IsEmpty())
        return;
    // A second table over the same connection and table name lets the run move from row to row
    // while the source's cursor stays where the operator left it; index, filter and filter flag
    // are copied so the walk sees the same rows in the same order.
    ads::TAdsTable walk(source.Connection(), source.TableName());
    walk.Open();
    walk.SetIndexName(source.IndexName());
    walk.SetFilter(source.Filter(), source.FilterParams());
    walk.SetFiltered(source.Filtered());
    const qint64 current = source.RecNo();
    // When no row of the filtered walk has the source's record number, the loop stops at Eof and
    // the run ends without a clip.
    for (walk.First(); !walk.Eof() && walk.RecNo() != current; walk.Next()) { }
    bool first = true;
    // The first call uses the row found above without moving, so a run begun on row 12 plays 12,
    // then 13, and so on; each later call steps one row first and returns false at Eof, which ends
    // RunClips.
    clips.RunClips([&](video::TransactionRow& row) {
        if (!first)
            walk.Next();
        first = false;
        if (walk.Eof())
            return false;
        row = RowOf(walk, false);
        return true;
    });
}

// The table the Transactions page's file selector chooses: the transactions or the archive.
ads::TAdsTable& TransactionsPageTable(QWidget* window)
{
    auto* selector = window ? window->findChild<QComboBox*>("cBoxTransSel") : nullptr;
    // Index 0 of cBoxTransSel, or a missing window or selector, gives ApllTrans; any higher index
    // gives the archive table.
    return selector && selector->currentIndex() > 0 ? DM->AdsTblTransArc : DM->ApllTrans;
}

// The external player's programs, from the machine's settings.
void ReadPlayerPaths(TMainFormState& state)
{
    // System-wide INI settings; a missing Player or Client key reads as empty, and an empty path
    // hides its commands in the external-player kind.
    QSettings machine(QSettings::IniFormat, QSettings::SystemScope, "Halvorine", "Talvex");
    machine.beginGroup("External Player");
    state.PlayerPath = machine.value("Player").toString().trimmed();
    state.LiveClientPath = machine.value("Client").toString().trimmed();
}

} // namespace

// The Transactions page's commands read the page's selected table and its separate LOCATION and
// READER_ID fields; the live view's read DM->AdsTransView and split its reader text.
void TVideoModule::Reviewvideoclip2Click() { Clips->ShowClip(RowOf(TransactionsPageTable(mainWindow_), false)); }

void TVideoModule::ShowVideoClip1Click() { Clips->ShowClip(RowOf(DM->AdsTransView, true)); }

void TVideoModule::DownloadVideoClip3Click()
{
    Clips->DownloadClip(RowOf(TransactionsPageTable(mainWindow_), false));
}

void TVideoModule::DownloadVideoClip1Click() { Clips->DownloadClip(RowOf(DM->AdsTransView, true)); }

void TVideoModule::ShowAllClipsfromSelectedTransaction1Click()
{
    // The Transactions page's run starts on the timer's tick, after this click handler has
    // returned; with no timer set the command does nothing.
    if (videoSequenceTmr_)
        videoSequenceTmr_->SetEnabled(true);
}

void TVideoModule::videoSequenceTmrTimer()
{
    // Switched off first so each command starts one run, not one per tick.
    videoSequenceTmr_->SetEnabled(false);
    RunFrom(*Clips, TransactionsPageTable(mainWindow_));
}

void TVideoModule::ShowAllClipsfromSelectedTransaction2Click() { RunFrom(*Clips, DM->AdsTransView); }

void TVideoModule::LaunchPlayerClick() { Clips->LaunchPlayer(); }

void TVideoModule::LaunchLiveVideoClick() { Clips->LaunchLiveClient(); }

void TVideoModule::BindVideoCommands(QWidget& mainWindow)
{
    mainWindow_ = &mainWindow;
    // A name matching neither a tool button nor an action is skipped without notice, so the lists
    // below may hold names a window lacks.
    const auto bind = [&](const char* name, void (TVideoModule::*handler)()) {
        if (auto* button = mainWindow.findChild<QToolButton*>(name))
            connect(button, &QToolButton::clicked, this, handler);
        else if (auto* action = mainWindow.findChild<QAction*>(name))
            connect(action, &QAction::triggered, this, handler);
    };
    // The external player's commands join the menus and the transaction tool bar.
    const auto addItem = [&](const char* menu, const char* name, int text) {
        if (QMenu* m = mainWindow.findChild<QMenu*>(menu)) {
            QAction* action = m->addAction(LoadLangString(text));
            action->setObjectName(name);
            // The new actions start hidden; ApplyVideoCommandVisibility shows them later.
            action->setVisible(false);
        }
    };
    addItem("MenuVideo1", "ShowVideoPlayer1", 3344);
    addItem("MenuVideo1", "ShowLiveVideo1", 3345);
    addItem("PopUpVideo", "ShowVideoPlayer2", 3344);
    addItem("PopUpVideo", "ShowLiveVideo2", 3345);
    addItem("popupVideo2", "ShowPlayer1", 3347);
    addItem("popupVideo2", "ShowLive1", 3348);
    // When btnReviewClip or its tool bar is not found, the two player buttons are not added.
    if (auto* clip = mainWindow.findChild<QToolButton*>("btnReviewClip")) {
        if (auto* bar = qobject_cast<QToolBar*>(clip->parentWidget())) {
            for (auto [name, hint, text] : { std::tuple { "btnREPlayer", 3346, 3347 }, { "btnRELiveVideo", 3345, 3348 } }) {
                auto* button = new QToolButton(bar);
                button->setObjectName(name);
                button->setText(LoadLangString(text));
                button->setToolTip(LoadLangString(hint));
                // addWidget returns the tool bar's action for the button; that action is hidden,
                // not the button, and is kept on the button under toolBarAction.
                QAction* action = bar->addWidget(button);
                action->setVisible(false);
                button->setProperty("toolBarAction", QVariant::fromValue<QObject*>(action));
            }
        }
    }

    for (const char* name : { "Reviewvideoclip1", "Reviewvideoclip2", "btnReviewClip" })
        bind(name, &TVideoModule::Reviewvideoclip2Click);
    bind("ShowVideoClip1", &TVideoModule::ShowVideoClip1Click);
    // Handler and command names do not pair by number: DownloadVideoClip1, DownloadVideoClip2 and
    // the tool bar button take the Transactions page's row, while DownloadVideoClip3 takes the
    // live view's.
    for (const char* name : { "DownloadVideoClip1", "DownloadVideoClip2", "RzBtnDownloadVidClip" })
        bind(name, &TVideoModule::DownloadVideoClip3Click);
    bind("DownloadVideoClip3", &TVideoModule::DownloadVideoClip1Click);
    // These three go through the timer; ShowAllVideoClipsStartingfromSelectedTransaction1 runs
    // from the live view at once.
    for (const char* name : { "ShowAllClipsfromSelectedTransaction1", "ShowAllClipsfromSelectedTransaction2", "btnPlayManyClips" })
        bind(name, &TVideoModule::ShowAllClipsfromSelectedTransaction1Click);
    bind("ShowAllVideoClipsStartingfromSelectedTransaction1", &TVideoModule::ShowAllClipsfromSelectedTransaction2Click);
    for (const char* name : PlayerCommands)
        bind(name, &TVideoModule::LaunchPlayerClick);
    bind("ShowVideoPlayer1", &TVideoModule::LaunchPlayerClick);
    for (const char* name : LiveCommands)
        bind(name, &TVideoModule::LaunchLiveVideoClick);
    bind("ShowLiveVideo1", &TVideoModule::LaunchLiveVideoClick);
    // The timer starts off and gets its handler here, so no run starts before a command enables
    // it.
    if (videoSequenceTmr_) {
        videoSequenceTmr_->SetEnabled(false);
        videoSequenceTmr_->SetOnTimer([this] { videoSequenceTmrTimer(); });
    }
}

void TVideoModule::ApplyVideoCommandVisibility(bool afterPreferences)
{
    // Does nothing until BindVideoCommands has stored the window.
    if (!mainWindow_)
        return;
    // The player paths are read again on each call, so a changed machine setting counts on the
    // next call.
    ReadPlayerPaths(shell_.RunState());
    const auto show = [&](const char* name, bool shown) {
        // A name is tried as a menu first, which hides or shows the menu's entry, then as a tool
        // button through the shell, then as a plain action.
        if (auto* menu = mainWindow_->findChild<QMenu*>(name))
            menu->menuAction()->setVisible(shown);
        else if (mainWindow_->findChild<QToolButton*>(name))
            shell_.SetToolBarItemShown(name, shown);
        else if (auto* action = mainWindow_->findChild<QAction*>(name))
            action->setVisible(shown);
    };
    const auto showAll = [&](const auto& names, bool shown) {
        for (const char* name : names)
            show(name, shown);
    };
    const bool hik = IsHikVision(), external = IsExternalPlayer();
    // After the preferences the main menu's Video sub-menu keeps its state.
    const auto menus = [&](bool shown) {
        for (const char* name : afterPreferences ? std::vector<const char*>(std::begin(PopupMenus), std::end(PopupMenus))
                                                 : std::vector<const char*>(std::begin(VideoMenus), std::end(VideoMenus)))
            show(name, shown);
    };
    // A kind that is neither of these two changes nothing here, unless this call follows the
    // preferences, when the clip and player commands are hidden.
    if (hik) {
        menus(true);
        showAll(ShowClipButtons, true);
        showAll(DownloadCommands, true);
        showAll(AllClipsCommands, true);
        showAll(PlayerCommands, false);
        showAll(LiveCommands, false);
    } else if (external) {
        // For example, a player path with no client path shows the menus, Show Clip and the player
        // commands but hides every live command.
        const bool player = !shell_.RunState().PlayerPath.isEmpty();
        const bool live = !shell_.RunState().LiveClientPath.isEmpty();
        menus(player);
        showAll(ShowClipButtons, player);
        showAll(PlayerCommands, player);
        showAll(LiveCommands, live);
        showAll(DownloadCommands, false);
        showAll(AllClipsCommands, false);
        show("ShowVideoPlayer1", player);
        show("ShowLiveVideo1", live);
    } else if (afterPreferences) {
        menus(false);
        showAll(ShowClipButtons, false);
        // Only the tool bar's download button is hidden; the download menu items keep their state.
        show("RzBtnDownloadVidClip", false);
        showAll(PlayerCommands, false);
        showAll(LiveCommands, false);
    }
}
