/*
 * Builds the about dialog by hand with fixed geometry and fills it from language strings and an
 * optional branding file, then reacts to a hidden three-key sequence and to the support link. The
 * constructor first lays out the widgets with the default link addresses. When branding is
 * present, it swaps in the branding picture and addresses, hides the memo and shrinks the dialog.
 * The label texts come last. Each time the dialog is shown, the sequence counter is reset, so
 * every opening starts afresh.
 */
#include "mainwin/AboutBox.h"

#include "texts/LangStrings.h"
#include "widgets/OemBranding.h"
#include "mainwin/AboutBoxKeys.h"
#include "mainwin/MainForm.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace {

QLabel* NewLabel(const char* name, QWidget* parent, int x, int y, int w = 240)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, 18);
    return label;
}

void SetLink(QLabel* label, const QString& text, const QString& address)
{
    // Both parts are HTML-escaped, so an address or text from the branding file that contains < or
    // & cannot break the anchor markup.
    label->setText(QString("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setOpenExternalLinks(true);
    label->setToolTip(address);
}

} // namespace

TAboutBox::TAboutBox(TQVMainForm* mainForm)
    : QDialog(mainForm)
{
    setObjectName("AboutBox");
    setFixedSize(271, 382);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(8, 8, 255, 330);
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 133, 93);
    ProgramIcon->setScaledContents(true);
    Label3 = NewLabel("Label3", Panel1, 148, 12, 100);
    Version = NewLabel("Version", Panel1, 148, 34, 100);
    Copyright = NewLabel("Copyright", Panel1, 148, 56, 100);
    Label5 = NewLabel("Label5", Panel1, 8, 108, 90);
    OvcURL1 = NewLabel("OvcURL1", Panel1, 98, 108, 150);
    Label7 = NewLabel("Label7", Panel1, 8, 128, 90);
    OvcURL2 = NewLabel("OvcURL2", Panel1, 98, 128, 150);
    RzURLLabel1 = NewLabel("RzURLLabel1", Panel1, 8, 148);
    // The href is a placeholder. External links are not enabled on this label, so a click only
    // emits linkActivated, which starts the support program.
    RzURLLabel1->setText("<a href=\"#\">Halvorine Quick Support</a>");
    connect(RzURLLabel1, &QLabel::linkActivated, this, [this] { RzURLLabel1Click(); });
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setGeometry(8, 170, 239, 152);
    OKButton = new QPushButton(this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(98, 346, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The default picture is a solid dark-blue block the size of the icon label.
    QPixmap icon(133, 93);
    icon.fill(QColor(24, 54, 96));
    ProgramIcon->setPixmap(icon);
    SetLink(OvcURL1, AboutDefaultMail, QString("mailto:") + AboutDefaultMail);
    SetLink(OvcURL2, AboutDefaultWeb, AboutDefaultWeb);

    const QString title
        = mainForm && !mainForm->ProgramTitle.isEmpty() ? mainForm->ProgramTitle : QString("TALVEX");
    const OemConfig config = ReadOemConfig();
    if (!config.refusedFile.isEmpty())
        ShowRefusedOemFile(config.refusedFile, this);
    // Indices 1 to 3 are the branding file's second to fourth lines. value() gives an empty string
    // for a missing line, so a short file yields empty links instead of failing.
    const QStringList& oem = config.lines;
    if (config.present) {
        const OemPicture brand = LoadOemPicture(oem.value(1).trimmed());
        if (!brand.refusedFile.isEmpty())
            ShowRefusedOemFile(brand.refusedFile, this);
        if (!brand.picture.isNull()) {
            ProgramIcon->setPixmap(brand.picture);
        } else {
            // Without a picture, the three text labels move left into the space the icon used.
            ProgramIcon->hide();
            for (QLabel* label : { Label3, Version, Copyright })
                label->move(12, label->y());
        }
        const QString mail = oem.value(2).trimmed();
        SetLink(OvcURL1, mail, "mailto:" + mail);
        const QString web = oem.value(3).trimmed();
        SetLink(OvcURL2, web, web);
        Memo1->hide();
        // With the memo hidden, the panel and the OK button move up 93 pixels and the dialog
        // height becomes 294.
        Panel1->resize(Panel1->width(), Panel1->height() - 93);
        OKButton->move(OKButton->x(), OKButton->y() - 93);
        setFixedSize(width(), 294);
    }

    Label3->setText(LoadLangString(3230) + title);
    setWindowTitle("About " + title);
    Version->setText(LoadLangString(12) + " " + QApplication::applicationVersion());
    Copyright->setText(LoadLangString(3232));
    Label5->setText(LoadLangString(3235));
    Label7->setText(LoadLangString(3237));
    OKButton->setText(LoadLangString(1650));
    QStringList lines(15);
    const int memoLines[] = { 0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14 };
    for (int i = 0; i < int(std::size(memoLines)); ++i)
        lines[memoLines[i]] = LoadLangString(3240 + i);
    Memo1->setPlainText(lines.join('\n'));
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CreditKeyCount = 0;
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Only single-character input below 128 reaches the sequence check, so the cast to char keeps
    // the code unchanged.
    if (text.size() == 1 && text[0].unicode() < 128)
        FormKeyPress(char(text[0].unicode()));
    QDialog::keyPressEvent(event);
}

void TAboutBox::FormKeyPress(char key)
{
    // Keys are ignored until the sequence's first key arrives. After that, any two keys complete
    // an attempt. A wrong attempt such as first key, "x", "v" resets the count without a message.
    if (CreditKeyCount == 0 && key != AboutCreditKeys[0])
        return;
    keys_[CreditKeyCount++] = key;
    if (CreditKeyCount < 3)
        return;
    CreditKeyCount = 0;
    if (keys_[0] == AboutCreditKeys[0] && keys_[1] == AboutCreditKeys[1] && keys_[2] == AboutCreditKeys[2])
        vcl::ShowMessage(AboutCreditText, this);
}

void TAboutBox::RzURLLabel1Click()
{
    // When the setting is empty or absent, the user gets an information message and nothing is
    // started.
    const QString program = vcl::Registry::ReadString("Config", "RemoteSupportProgram");
    if (program.isEmpty()) {
        vcl::MessageDlg(LoadLangString(4983), vcl::MsgKind::Information, vcl::mbOK, this);
        return;
    }
    // The busy cursor covers only the start call and is restored whether or not the start
    // succeeds.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (!QProcess::startDetached(program, {}))
        vcl::MessageDlg(LoadLangString(4984) + program, vcl::MsgKind::Error, vcl::mbOK, this);
    QApplication::restoreOverrideCursor();
}
