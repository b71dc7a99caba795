/*
 * Builds the start-up splash window: a built-in picture with a status line along the bottom,
 * swapped for a branding picture when the branding configuration names one that loads, and applies
 * the stored application style. ShowStatus repaints the line at once, so new text shows without
 * waiting for the event loop; showEvent lowers the window so the start-up dialogs stay above it.
 */
#include "widgets/SplashForm.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "widgets/OemBranding.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;

QPixmap BuiltInPicture()
{
    QPixmap picture(kWidth, kHeight);
    picture.fill(QColor(24, 54, 96));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, kWidth, kHeight - 60), Qt::AlignCenter, "TALVEX");
    return picture;
}

} // namespace

TfrmLMLinkSplash::TfrmLMLinkSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("frmLMLinkSplash");
    setFixedSize(kWidth, kHeight);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setScaledContents(true);
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setPixmap(BuiltInPicture());
    Panel2 = new QLabel(this);
    Panel2->setObjectName("Panel2");
    Panel2->setStyleSheet("color: white; background: transparent;");
    Panel2->setGeometry(12, kHeight - 40, kWidth - 24, 28);

    // A refused branding file is reported first; with branding present ShowSplash follows whether
    // its picture loaded, so a missing or refused picture turns the splash off, and without
    // branding it stays true.
    const OemConfig oem = ReadOemConfig();
    if (!oem.refusedFile.isEmpty())
        ShowRefusedOemFile(oem.refusedFile);
    if (oem.present) {
        // The branding picture's name is the configuration's second line, index 1.
        const OemPicture brand = LoadOemPicture(oem.lines.value(1).trimmed());
        if (!brand.refusedFile.isEmpty())
            ShowRefusedOemFile(brand.refusedFile);
        ShowSplash = !brand.picture.isNull();
        if (ShowSplash)
            Image1->setPixmap(brand.picture);
    }
    ApplyAppStyle(vcl::Registry::ReadString("Settings", "appStyle", "Windows"));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmLMLinkSplash::ShowStatus(const QString& text)
{
    Panel2->setText(text);
    Panel2->repaint();
}

void TfrmLMLinkSplash::ApplyAppStyle(const QString& styleName)
{
    // The comparison ignores case, so a stored "windows" matches a running "Windows" style and no
    // new style object is made.
    if (QApplication::style() && QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) == 0)
        return;
    QStyle* style = QStyleFactory::create(styleName);
    if (!style) {
        vcl::MessageDlg(QString("Style '%1' not found").arg(styleName), vcl::MsgKind::Error);
        return;
    }
    QApplication::setStyle(style);
}

void TfrmLMLinkSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Dialogs of the start-up come in front of it.
    lower();
}
