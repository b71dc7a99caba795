#pragma once
// What the main window's Transactions page and bottom live view offer the transaction store, which
// decides what they show: the file selector (item 0 the live table, then the archives), the grid's
// columns, the controls the operator's rights hide, the two card-holder pictures and the preferences
// the store's watch reads and writes. The page lives in the transactions folder and implements this;
// start-up builds it on the main window's controls and hands it to the store and to the window.
#include <QString>
#include <QStringList>

class QImage;

class TransactionPageHost {
public:
    virtual ~TransactionPageHost() = default;

    // cBoxTransSel: the items, and the one selected (-1 none); setting the items selects item 0.
    virtual void SetFileChoices(const QStringList& items) = 0;
    virtual QStringList FileChoices() const = 0;
    virtual int FileChoice() const = 0;
    virtual void SelectFileChoice(int index) = 0;

    // The first column of DBGrid1 on that field is shown or hidden.
    virtual void SetTransGridColumnVisible(const QString& field, bool visible) = 0;
    // DBEditUserNumber and the menu Transactions1.
    virtual void SetUserNumberEditVisible(bool visible) = 0;
    virtual void SetTransactionsMenuVisible(bool visible) = 0;
    // RzPageControlTrans shows the detail tab (the grid tab tsTransMain otherwise).
    virtual bool TransDetailShown() const = 0;
    // transUserImage; a null picture hides it.
    virtual void ShowTransactionPicture(const QImage& picture) = 0;
    // ShowUserPicture1 is ticked; imgTransView shown in pnlUserPicture, or the panel hidden (null).
    virtual bool LiveViewPictureWanted() const = 0;
    virtual void ShowLiveViewPicture(const QImage& picture) = 0;
    virtual void ShowLiveViewPicturePanel() = 0;

    // The bottom live view is on (the preference ShowTransView) and re-reads its rows.
    virtual bool TransViewShown() const = 0;
    virtual void RefreshTransView() = 0;
    // The bottom pane's tabs by the preferences and the operator's rights.
    virtual void SetPaneVisibility() = 0;
    // The page's grid shows the rows of its table again.
    virtual void ReloadTransactionGrid() = 0;

    // The large-table offer's preferences ("TransArcCount", "NoAskTransArc").
    virtual int ArchiveOfferStarts() const = 0;
    virtual void SetArchiveOfferStarts(int count) = 0;
    virtual bool ArchiveOfferRefused() const = 0;
    virtual void SetArchiveOfferRefused(bool noAsk) = 0;
};
