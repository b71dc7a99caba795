/*
 * Provides three small controls for badge design: a button that shows and picks a colour, a group
 * box of radio buttons addressed by item index, and a modal dialog that edits one text style. The
 * colour button and the font dialog reach their modal dialogs through static std::function hooks
 * (AskColour, ExecDialog), so the dialogs can be answered without user input. The font dialog
 * copies a BadgeTextStyle into its controls on construction and rebuilds one from them in Style().
 * Edit ties the two together and writes the result back only on OK.
 */
#include "reports/BadgeWidgets.h"

#include "services/PreferenceColours.h"
#include "texts/LangStrings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

// QColorDialog::getColor returns an invalid colour when the user cancels, which becomes nullopt
// here, so callers treat "no value" as "keep the old colour".
std::function<std::optional<QColor>(const QColor&, QWidget*)> BadgeColourPicker::AskColour
    = [](const QColor& current, QWidget* parent) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(current, parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
};

BadgeColourPicker::BadgeColourPicker(QWidget* parent)
    : QPushButton(parent)
{
    setFixedWidth(48);
    // Paints the button white so that the face matches colour_ before any caller sets a value.
    SetColour(0xFFFFFF);
    // Only a user click emits ColourChanged, and only when a colour was chosen. SetColour called
    // from code never emits it, so filling the button from a template starts no refresh.
    connect(this, &QPushButton::clicked, this, [this] {
        if (const std::optional<QColor> chosen = AskColour(PreferenceColour(colour_), this)) {
            SetColour(PreferenceColourValue(*chosen));
            emit ColourChanged();
        }
    });
}

void BadgeColourPicker::SetColour(int value)
{
    // Keeps only the low 24 bits, so Colour() stays within 0 to 0xFFFFFF. For example, 0x12FFEEDD
    // is stored as 0xFFEEDD.
    colour_ = value & 0xFFFFFF;
    setStyleSheet(QStringLiteral("background-color: %1").arg(PreferenceColour(colour_).name()));
}

BadgeRadioGroup::BadgeRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent)
    , buttons_(new QButtonGroup(this))
{
    auto* row = new QHBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // Each button's id is its position in items, which is what ItemIndex and SetItemIndex read
        // and write.
        buttons_->addButton(button, i);
        row->addWidget(button);
    }
    // idClicked comes only from clicks, not from setChecked, so SetItemIndex never emits Clicked.
    connect(buttons_, &QButtonGroup::idClicked, this, [this] { emit Clicked(); });
}

int BadgeRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void BadgeRadioGroup::SetItemIndex(int index)
{
    // An index with no button, such as -1, or 3 with three items, gets nullptr and falls through
    // to clearing every button.
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // None checked.
    buttons_->setExclusive(false);
    for (QAbstractButton* button : buttons_->buttons())
        button->setChecked(false);
    buttons_->setExclusive(true);
}

// Empty by default, so Edit runs the ordinary exec().
std::function<int(BadgeFontDialog&)> BadgeFontDialog::ExecDialog;

BadgeFontDialog::BadgeFontDialog(const BadgeTextStyle& style, int largestSize, QWidget* parent)
    : QDialog(parent)
    , cmbFace(new QFontComboBox(this))
    , edtSize(new QSpinBox(this))
    , cBoxBold(new QCheckBox(QStringLiteral("Bold"), this))
    , cBoxItalic(new QCheckBox(QStringLiteral("Italic"), this))
    , cBoxUnderline(new QCheckBox(QStringLiteral("Underline"), this))
    , cBoxStrikeOut(new QCheckBox(QStringLiteral("Strikeout"), this))
    , colour(new BadgeColourPicker(this))
{
    setObjectName("FontDialog1");
    setWindowTitle(LoadLangString(4502));
    cmbFace->setObjectName("cmbFace");
    edtSize->setObjectName("edtSize");
    cBoxBold->setObjectName("cBoxBold");
    cBoxItalic->setObjectName("cBoxItalic");
    cBoxUnderline->setObjectName("cBoxUnderline");
    cBoxStrikeOut->setObjectName("cBoxStrikeOut");
    colour->setObjectName("colour");
    cmbFace->setCurrentFont(QFont(style.font));
    // The face as stored, even when this machine lacks it.
    cmbFace->setEditText(style.font);
    // The range is set before the value so that setValue clamps the stored size. For example, size
    // 20 with largestSize 12 shows 12.
    edtSize->setRange(1, largestSize);
    edtSize->setValue(style.size);
    // Bit 1 is bold, 2 italic, 4 underline and 8 strike-out. Style() packs the same bits back.
    cBoxBold->setChecked(style.style & 1);
    cBoxItalic->setChecked(style.style & 2);
    cBoxUnderline->setChecked(style.style & 4);
    cBoxStrikeOut->setChecked(style.style & 8);
    colour->SetColour(style.colour);
    auto* form = new QFormLayout(this);
    form->addRow(cmbFace);
    form->addRow(edtSize);
    auto* effects = new QHBoxLayout;
    for (QCheckBox* box : { cBoxBold, cBoxItalic, cBoxUnderline, cBoxStrikeOut })
        effects->addWidget(box);
    form->addRow(effects);
    form->addRow(colour);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

BadgeTextStyle BadgeFontDialog::Style() const
{
    BadgeTextStyle style;
    // Takes the edit text, so a face not installed here survives a round trip unchanged.
    style.font = cmbFace->currentText();
    style.size = std::min(edtSize->value(), edtSize->maximum());
    style.colour = colour->Colour();
    // For example, bold and underline checked give 1 | 4 = 5.
    style.style = (cBoxBold->isChecked() ? 1 : 0) | (cBoxItalic->isChecked() ? 2 : 0)
        | (cBoxUnderline->isChecked() ? 4 : 0) | (cBoxStrikeOut->isChecked() ? 8 : 0);
    return style;
}

bool BadgeFontDialog::Edit(BadgeTextStyle& style, int largestSize, QWidget* parent)
{
    BadgeFontDialog dialog(style, largestSize, parent);
    // The hook's return value is compared with Accepted in the same way as exec()'s result.
    const int result = ExecDialog ? ExecDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // Written only on OK, so Cancel leaves the caller's style as it was.
    style = dialog.Style();
    return true;
}
