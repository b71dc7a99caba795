#include "explorer/ReadersForm.h"

#include "comm/TQVProtocolForm.h"
#include "widgets/DBGrid.h"
#include "data/DataModule.h"
#include "services/ExplorerServices.h"
#include "texts/LangStrings.h"
#include "widgets/Navigator.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/MessageBoxes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

// The width of READER_ID and of the name field of Set Reader ID.
constexpr std::size_t kReaderNameBytes = 20;

} // namespace

TfrmReaders::TfrmReaders(comm::TQVProtocolForm& engine, ExplorerServices& explorer, QWidget* parent)
    : QDialog(parent)
    , apllReaders(DM->TalvexConnection, "NEWRDRS.DBF")
    , DBGrid1(new TDBGrid("DBGrid1", this))
    , DBNavigator1(new TNavigator("DBNavigator1", this))
    , BitBtn1(new QPushButton("OK", this))
    , BitBtn2(new QPushButton("Cancel", this))
    , engine_(engine)
    , explorer_(explorer)
{
    setObjectName("frmReaders");
    setWindowTitle("New readers found");
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    DBGrid1->SetColumns({ { "NODE_ID", LoadLangString(156) }, { "READER_ID", LoadLangString(1760), false },
        { "SERIAL_NUM", LoadLangString(1821) } });
    DBGrid1->SetDataSet(&apllReaders);
    DBGrid1->Bind(*DBNavigator1);
    const std::vector<TNavigator::Button> buttons { TNavigator::nbFirst, TNavigator::nbPrior,
        TNavigator::nbNext, TNavigator::nbLast, TNavigator::nbEdit, TNavigator::nbPost,
        TNavigator::nbCancel };
    DBNavigator1->SetVisibleButtons(buttons);
    QStringList hints;
    for (int id = 3070; id <= 3076; ++id)
        hints << LoadLangString(id);
    DBNavigator1->SetHints(buttons, hints);

    apllReaders.BeforeEdit = [this](ads::TAdsDataSet&) { apllReadersBeforeEdit(); };
    apllReaders.AfterPost = [this](ads::TAdsDataSet&) { apllReadersAfterPost(); };

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator1);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
    resize(420, 300);

    connect(BitBtn1, &QPushButton::clicked, this,
        [this] { vcl::Application::Run(this, [this] { OkPressed(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmReaders::~TfrmReaders()
{
    apllReaders.Close();
}

void TfrmReaders::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmReaders::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmReaders::FormShow()
{
    if (!apllReaders.Active())
        apllReaders.Open();
    apllReaders.SetIndexName("RdrNode");
    apllReaders.First();
    DBGrid1->Reload();
}

void TfrmReaders::FormClose()
{
    if (apllReaders.State() != ads::TAdsDataSetState::Browse && apllReaders.Active())
        apllReaders.Cancel();
    apllReaders.Close();
}

void TfrmReaders::apllReadersBeforeEdit()
{
    Editing = true;
}

void TfrmReaders::apllReadersAfterPost()
{
    // The message carries the name in a field of 20 bytes, zero-filled; an empty name clears it.
    const QByteArray name = apllReaders.FieldByName("READER_ID").AsString().trimmed().toLatin1();
    std::array<std::uint8_t, kReaderNameBytes> field {};
    std::copy_n(name.constData(), std::min<std::size_t>(name.size(), field.size()), field.begin());
    engine_.TxSetRdrId(static_cast<comm::PortHandle>(apllReaders.FieldByName("COM_HANDEL").AsInteger()),
        static_cast<std::uint8_t>(apllReaders.FieldByName("NODE_ID").AsInteger()), field);
    Editing = false;
}

void TfrmReaders::BitBtn1Click()
{
    if (Editing && apllReaders.State() != ads::TAdsDataSetState::Browse) {
        apllReaders.Post();
        DBGrid1->Reload();
    }
}

bool TfrmReaders::CheckReaderNames()
{
    apllReaders.First();
    apllReaders.DisableControls();
    for (; !apllReaders.Eof(); apllReaders.Next()) {
        const QString name = apllReaders.FieldByName("READER_ID").AsString().trimmed();
        const QString location = apllReaders.FieldByName("LOCATION").AsString().trimmed();
        if (explorer_.FindReaderRecord(name, location)
            && DM->ApllReaders.FieldByName("SERIAL_NUM").AsString().trimmed()
                != apllReaders.FieldByName("SERIAL_NUM").AsString().trimmed()) {
            apllReaders.EnableControls();
            DBGrid1->Reload();
            vcl::ShowMessage(
                "Reader name '" + name + "' is already in the location, please rename now.", this);
            return false;
        }
    }
    apllReaders.EnableControls();
    DBGrid1->Reload();
    return true;
}

void TfrmReaders::OkPressed()
{
    // The row being edited is saved (and sent) first, so that the check sees the name as it now is.
    BitBtn1Click();
    if (!CheckReaderNames())
        return;
    accept();
}
