#pragma once
// TTransactionsPage: the main window's Transactions page and the bottom live view, handed the file
// selector cBoxTransSel, the navigator DBNavigator1, the page control RzPageControlTrans (the grid tab and
// the detail tab), the detail's card-holder picture and the window's launcher; the grids DBGrid1 and
// RzTransViewDBGrid2 and the commands it finds on the window by name. The transaction store decides what
// they show (scope, filter, caption, file selector, rights) through TransactionPageHost; the handlers here
// pass the operator's commands on to it. The window's preferences, rights and menus are reached through
// its transaction window services.
#include "services/TransactionPageHost.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QObject;
class QTabWidget;
class QWidget;
class TDataSetGridModel;
class TLauncher;
class TNavigator;
class TransactionWindowServices;
namespace ads {
class TAdsTable;
}

class TTransactionsPage : public TransactionPageHost {
public:
    TTransactionsPage(TransactionWindowServices& host, QComboBox& selector, TNavigator& navigator,
        QTabWidget& pages, QLabel& picture, TLauncher& launcher);
    // The grids let go of the data module's tables and the controls no longer run the page.
    ~TTransactionsPage() override;
    TTransactionsPage(const TTransactionsPage&) = delete;
    TTransactionsPage& operator=(const TTransactionsPage&) = delete;

    // ---- TransactionPageHost ----
    void SetFileChoices(const QStringList& items) override;
    QStringList FileChoices() const override;
    int FileChoice() const override;
    void SelectFileChoice(int index) override;
    void SetTransGridColumnVisible(const QString& field, bool visible) override;
    void SetUserNumberEditVisible(bool visible) override;
    void SetTransactionsMenuVisible(bool visible) override;
    bool TransDetailShown() const override;
    void ShowTransactionPicture(const QImage& picture) override;
    bool LiveViewPictureWanted() const override;
    void ShowLiveViewPicture(const QImage& picture) override;
    void ShowLiveViewPicturePanel() override;
    bool TransViewShown() const override;
    void RefreshTransView() override;
    void SetPaneVisibility() override;
    void ReloadTransactionGrid() override;
    int ArchiveOfferStarts() const override;
    void SetArchiveOfferStarts(int count) override;
    bool ArchiveOfferRefused() const override;
    void SetArchiveOfferRefused(bool noAsk) override;

    bool TransGridColumnVisible(const QString& field) const;
    void cBoxTransSelChange();
    void ShowUserPicture1Click();
    void ZoomIn1Click();
    void Filter1Click();
    // The grids: the follow rule after the operator moved them, the jump to the card holder, the
    // visitor edits (Edit, and the live view's Edit).
    void DBGrid1CellClick();
    bool DBGrid1KeyDown(int key);
    void DBNavigator1Click(int button);
    void DBGrid1DblClick();
    void RzTransViewDBGrid2CellClick();
    bool RzTransViewDBGrid2KeyDown(int key);
    void RzTransViewDBGrid2DblClick();
    void EditTransClick();
    void edtTransViewClick();
    // The grids let go of the data module's tables (before it goes).
    void DetachTransactionGrids();

private:
    void BindTransactionsPage();
    void EnsureTransactionGrids();
    void ShowTransactionDetail();
    bool TransArchiveShown() const;
    void OpenCardHolderOfRow(int card, const QString& location);
    void VisitorEdit(ads::TAdsTable& table, bool liveView);

    TransactionWindowServices& host_;
    QWidget* window_;
    QComboBox* cBoxTransSel;
    TNavigator* DBNavigator1;
    QTabWidget* RzPageControlTrans;
    QLabel* transUserImage;
    TLauncher* RzLauncher1;
    QSet<QString> hiddenTransColumns_;
    // The grids' models are the window's children, as its other grids' are.
    QPointer<TDataSetGridModel> transModel_;
    QPointer<TDataSetGridModel> arcModel_;
    QPointer<TDataSetGridModel> liveModel_;
    // The grids' key filters.
    QList<QPointer<QObject>> gridKeys_;
    // The context of the page's connections: they end with the page.
    std::unique_ptr<QObject> bindings_;
};
