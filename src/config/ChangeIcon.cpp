#include "config/ChangeIcon.h"

#include "texts/LangStrings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace {

// The picture shown by each list entry, in list order; entries 0-14 take their captions from the string
// table, entry 15 keeps its own.
constexpr std::array<int, TfrmChangeIcon::PictureCount> EntryPictures { 3, 4, 5, 6, 7, 8, 9, 2, 1, 10, 11, 12, 13, 0, 14,
    15 };
constexpr int FirstCaptionText = 3641;
constexpr int PictureSize = 48;

// A plain picture for each number: a coloured tile carrying the number.
QIcon Picture(int number)
{
    QPixmap pixmap(PictureSize, PictureSize);
    pixmap.fill(QColor::fromHsv((number * 360 / TfrmChangeIcon::PictureCount) % 360, 120, 220));
    QPainter painter(&pixmap);
    painter.drawRect(0, 0, PictureSize - 1, PictureSize - 1);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(number));
    return QIcon(pixmap);
}

} // namespace

TfrmChangeIcon::TfrmChangeIcon(QWidget* parent)
    : QDialog(parent)
    , Label1(new QLabel(LoadLangString(3640), this))
    , ListView1(new QListWidget(this))
    , OKBtn(new QPushButton(LoadLangString(1650), this))
    , CancelBtn(new QPushButton(LoadLangString(1651), this))
{
    setObjectName("frmChangeIcon");
    Label1->setObjectName("Label1");
    ListView1->setObjectName("ListView1");
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");
    for (int picture = 0; picture < PictureCount; ++picture)
        ImageList1 << Picture(picture);
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setIconSize(QSize(PictureSize, PictureSize));
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int entry = 0; entry < PictureCount; ++entry) {
        auto* item = new QListWidgetItem(ImageList1[PictureOfEntry(entry)], QString(), ListView1);
        item->setData(Qt::UserRole, PictureOfEntry(entry));
    }
    ListView1->item(PictureCount - 1)->setText("Keypad");
    OKBtn->setDefault(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(OKBtn, QDialogButtonBox::AcceptRole);
    buttons->addButton(CancelBtn, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ListView1, &QListWidget::itemClicked, this, [this] { ListView1Click(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListView1);
    layout->addWidget(buttons);
}

int TfrmChangeIcon::PictureOfEntry(int entry)
{
    return entry >= 0 && entry < PictureCount ? EntryPictures[static_cast<std::size_t>(entry)] : -1;
}

int TfrmChangeIcon::SelectedEntryPicture() const
{
    const QList<QListWidgetItem*> selected = ListView1->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
}

void TfrmChangeIcon::Preselect(int picture)
{
    for (int entry = 0; entry < PictureCount; ++entry)
        if (PictureOfEntry(entry) == picture) {
            ListView1->setCurrentRow(entry);
            SelectedIcon = picture;
        }
}

void TfrmChangeIcon::FormShow()
{
    for (int entry = 0; entry < PictureCount - 1; ++entry)
        ListView1->item(entry)->setText(LoadLangString(FirstCaptionText + entry));
}

void TfrmChangeIcon::ListView1Click()
{
    const int picture = SelectedEntryPicture();
    if (picture >= 0)
        SelectedIcon = picture;
}

void TfrmChangeIcon::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}
