/*
 * Builds the reader icon chooser. Generated numbered tiles serve as the pictures in ImageList1,
 * and ListView1 lists them in EntryPictures order, each item carrying its picture number as user
 * data. Each time the dialog is shown, the captions are reloaded from the string table, and the
 * grid and minimum size are recomputed from the widest caption. A click or Preselect stores the
 * picture number, not the list row, in SelectedIcon, and SelectedEntryPicture reads the selected
 * item's stored number.
 */
#include "config/ChangeIcon.h"

#include "texts/LangStrings.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

// The picture shown by each list entry, in list order; entries 0-14 take their captions from the string
// table, entry 15 shows a second keypad under the keypad's text.
constexpr std::array<int, TfrmChangeIcon::PictureCount> EntryPictures { 3, 4, 5, 6, 7, 8, 9, 2, 1, 10, 11, 12, 13, 0, 14,
    15 };
// Entry n below 15 shows string FirstCaptionText + n, and entry 15 shows KeypadText.
constexpr int FirstCaptionText = 3641;
constexpr int KeypadText = 3649;
constexpr int PictureSize = 48;
// Room around a tile's picture and caption, beside the item view's own text margins.
constexpr int TileMargin = 6;
constexpr int VisibleColumns = 4;
constexpr int VisibleRows = 3;

// A plain picture for each number: a coloured tile carrying the number.
QIcon Picture(int number)
{
    QPixmap pixmap(PictureSize, PictureSize);
    // Hues are spread evenly over the circle by number; for example, picture 4 of 16 gets hue 90.
    pixmap.fill(QColor::fromHsv((number * 360 / TfrmChangeIcon::PictureCount) % 360, 120, 220));
    QPainter painter(&pixmap);
    painter.drawRect(0, 0, PictureSize - 1, PictureSize - 1);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(number));
    return QIcon(pixmap);
}

} // namespace

// Each widget is a child of the dialog, so the dialog frees it, and each takes its text from a
// string id.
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
    ListView1->setMovement(QListView::Static);
    ListView1->setWordWrap(false);
    ListView1->setTextElideMode(Qt::ElideNone);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int entry = 0; entry < PictureCount; ++entry) {
        // Items are placed by entry but show the picture EntryPictures names, so entry 0 shows
        // picture 3. The picture number stored as data lets a selection map back to a picture
        // without the table.
        auto* item = new QListWidgetItem(ImageList1[PictureOfEntry(entry)], QString(), ListView1);
        item->setData(Qt::UserRole, PictureOfEntry(entry));
    }
    OKBtn->setDefault(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(OKBtn, QDialogButtonBox::AcceptRole);
    buttons->addButton(CancelBtn, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // SelectedIcon follows clicks only, while SelectedEntryPicture reads whichever item is
    // selected, however it was chosen.
    connect(ListView1, &QListWidget::itemClicked, this, [this] { ListView1Click(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListView1);
    layout->addWidget(buttons);
}

int TfrmChangeIcon::PictureOfEntry(int entry)
{
    // Any entry outside 0-15 gives -1 instead of indexing past the table.
    return entry >= 0 && entry < PictureCount ? EntryPictures[static_cast<std::size_t>(entry)] : -1;
}

int TfrmChangeIcon::SelectedEntryPicture() const
{
    const QList<QListWidgetItem*> selected = ListView1->selectedItems();
    // Single selection allows at most one selected item, and its stored picture number is
    // returned.
    return selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
}

void TfrmChangeIcon::Preselect(int picture)
{
    // EntryPictures holds each of 0-15 exactly once, so a picture 0-15 matches one entry. Any
    // other number matches none and leaves SelectedIcon unchanged.
    for (int entry = 0; entry < PictureCount; ++entry)
        if (PictureOfEntry(entry) == picture) {
            ListView1->setCurrentRow(entry);
            SelectedIcon = picture;
        }
}

void TfrmChangeIcon::FormShow()
{
    for (int entry = 0; entry < PictureCount; ++entry)
        ListView1->item(entry)->setText(LoadLangString(entry < PictureCount - 1 ? FirstCaptionText + entry : KeypadText));
    FitTilesToCaptions();
}

void TfrmChangeIcon::FitTilesToCaptions()
{
    // Every tile is as wide as the widest caption of the chosen language, so no caption is cut or runs
    // into its neighbour's.
    const QFontMetrics metrics(ListView1->font());
    // Starting from PictureSize keeps a tile at least as wide as its picture when every caption is
    // shorter.
    int widest = PictureSize;
    for (int entry = 0; entry < ListView1->count(); ++entry)
        widest = std::max(widest, metrics.horizontalAdvance(ListView1->item(entry)->text()));
    // This adds the focus-frame margin plus one on both sides of the caption.
    const int textMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 1);
    // The height holds the picture, one text line and three TileMargin steps.
    const QSize tile(widest + textMargin + 2 * TileMargin, PictureSize + metrics.height() + 3 * TileMargin);
    ListView1->setGridSize(tile);
    const int frame = 2 * ListView1->frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView1);
    // Four tiles across and three rows, plus frame, scroll bar and spacing, so 12 of the 16
    // entries are visible before scrolling.
    ListView1->setMinimumSize(VisibleColumns * tile.width() + frame + scrollBar + 2 * ListView1->spacing(),
        VisibleRows * tile.height() + frame);
}

void TfrmChangeIcon::ListView1Click()
{
    const int picture = SelectedEntryPicture();
    // A negative result keeps the previous SelectedIcon.
    if (picture >= 0)
        SelectedIcon = picture;
}

void TfrmChangeIcon::showEvent(QShowEvent* event)
{
    // Captions and tile sizes are set before the base class shows the dialog, so the first paint
    // already uses them.
    FormShow();
    QDialog::showEvent(event);
}
