#include "operators/ActivityLogForm.h"

#include "widgets/DBGrid.h"
#include "data/DataModule.h"
#include "texts/LangStrings.h"
#include "operators/OperatorAccess.h"
#include "platform/vcl/AppExceptions.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

const QList<TDBGrid::Column> kColumns
    = { { "OPERATOR", "Operator" }, { "DATE", "Date" }, { "TIME", "Time" }, { "ACTION", "Action" } };

} // namespace

TfrmActivityLog::TfrmActivityLog(QWidget* parent)
    : QDialog(parent)
    , DBGrid1(new TDBGrid("DBGrid1", this))
    , DBNavigator1(new TNavigator("DBNavigator1", this))
    , Button1(new QPushButton(LoadLangString(1896), this))
    , Button2(new QPushButton(LoadLangString(4259), this))
    , Button3(new QPushButton(LoadLangString(905), this))
{
    setObjectName("frmActivityLog");
    setWindowTitle(LoadLangString(4258));
    Button1->setObjectName("Button1");
    Button2->setObjectName("Button2");
    Button3->setObjectName("Button3");
    DBGrid1->SetColumns(kColumns);
    DBGrid1->SetDataSet(&DM->adsTblActivity);
    DBGrid1->Bind(*DBNavigator1);
    DBNavigator1->SetVisibleButtons({ TNavigator::nbFirst, TNavigator::nbPrior, TNavigator::nbNext,
        TNavigator::nbLast, TNavigator::nbRefresh });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DBNavigator1);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this,
        [this] { vcl::Application::Run(this, [this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
        [this] { vcl::Application::Run(this, [this] { Button3Click(); }); });
}

void TfrmActivityLog::showEvent(QShowEvent* event)
{
    DBGrid1->Reload();
    QDialog::showEvent(event);
}

void TfrmActivityLog::Button2Click()
{
    if (!HasFullAdminRights(*DM)) {
        ShowAccessRefused(*DM, TextNoEraseAccess, this);
        return;
    }
    ads::TAdsTable& table = DM->adsTblActivity;
    bool erased = false;
    try {
        table.Close();
        table.SetExclusive(true);
        table.Open();
        table.EmptyTable();
        table.Pack();
        erased = true;
    } catch (const std::exception&) {
    }
    // Written while the table is still held, so that it is the first line of the new log.
    DM->LogActivity(
        erased ? "Activity log erased by " + DM->TalvexConnection.Username() : LoadLangString(4431));
    table.Close();
    table.SetExclusive(false);
    table.Open();
    DBGrid1->Reload();
}

QString TfrmActivityLog::ActivityReportHtml()
{
    ads::TAdsTable& table = DM->adsTblActivity;
    QString html = "<h2>" + LoadLangString(4258).toHtmlEscaped()
        + "</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>";
    for (const TDBGrid::Column& column : kColumns)
        html += "<th>" + column.Title + "</th>";
    html += "</tr>";
    if (table.Active()) {
        table.DisableControls();
        const qint64 current = table.RecNo();
        for (table.First(); !table.Eof(); table.Next()) {
            html += "<tr>";
            for (const TDBGrid::Column& column : kColumns)
                html += "<td>" + TDBGrid::DisplayText(table.FieldByName(column.FieldName)).toHtmlEscaped()
                    + "</td>";
            html += "</tr>";
        }
        if (current > 0)
            table.GotoRecord(current);
        table.EnableControls();
    }
    return html + "</table>";
}

void TfrmActivityLog::Button3Click()
{
    QTextDocument document;
    document.setHtml(ActivityReportHtml());
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
        [&document](QPrinter* target) { document.print(target); });
    // No modal loop where nobody can close it.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        preview.exec();
}
