#pragma once
// TfrmChangeIcon: the reader icon chooser, created for one use. ListView1 shows the sixteen reader
// pictures of ImageList1 with their captions in the chosen language, on tiles as wide as the widest
// caption; clicking an entry makes its picture SelectedIcon. The
// caller sets the caption, may preset SelectedIcon, shows it modally and reads the result; the dialog
// stores nothing. A picture n is the reader's RDR_IMG 2 x n + 10.
#include <QDialog>
#include <QIcon>
#include <QList>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmChangeIcon : public QDialog {
    Q_OBJECT
public:
    static constexpr int PictureCount = 16;

    explicit TfrmChangeIcon(QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* ListView1;
    QList<QIcon> ImageList1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The picture number of the chosen entry; the caller may preset it.
    int SelectedIcon = 0;

    // Selects the entry of a picture (0-15) and makes it SelectedIcon; nothing for another number.
    void Preselect(int picture);
    // The picture of the list's selected entry; -1 when none is selected.
    int SelectedEntryPicture() const;
    // The picture number of list entry i (0-15).
    static int PictureOfEntry(int entry);

    void FormShow();
    void ListView1Click();

private:
    // Sizes the list's tiles from the captions' widths in the list's font.
    void FitTilesToCaptions();

protected:
    void showEvent(QShowEvent* event) override;
};
