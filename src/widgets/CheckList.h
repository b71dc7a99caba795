#pragma once
// A check list whose lines carry an enabled flag, a check state (0 unchecked, 1 checked, 2 greyed) and
// two image indexes. A line whose text starts with "//" is a group line: shown as a heading, never
// checkable. The user can check only enabled lines; Change reports every check the user makes. The
// converter set-up wizard writes its list to a text file, and the main program loads it from there.
#include <QListWidget>

class TRzCheckList : public QListWidget {
    Q_OBJECT
public:
    enum State { Unchecked = 0, Checked = 1, Greyed = 2 };

    explicit TRzCheckList(QWidget* parent = nullptr);

    // Adds an enabled, unchecked line with both image indexes -1; returns its index.
    int AddItem(const QString& text);
    void Clear();
    int Count() const { return count(); }

    QString ItemText(int index) const;
    void SetItemText(int index, const QString& text);
    bool ItemEnabled(int index) const;
    void SetItemEnabled(int index, bool enabled);
    int ItemState(int index) const;
    void SetItemState(int index, int state);
    int ImageIndex(int index) const;
    int DisabledImageIndex(int index) const;
    bool IsGroup(int index) const;
    void SetImageIndexes(int index, int imageIndex, int disabledImageIndex);

    // Replaces the lines with those of a list file: "@e s iii ddd text" (enabled flag, check state, two
    // image indexes of three digits or "---"), "&e s text", or any other line as an unchecked line of
    // that text. The file is ANSI, or Unicode when it starts with a byte-order mark (UTF-8 or UTF-16).
    // False, with the list emptied, when the file cannot be read.
    bool LoadFromFile(const QString& path);
    void LoadFromText(const QString& text);

signals:
    // The user changed the check state of line index to state.
    void Change(int index, int state);

private:
    void ApplyFlags(QListWidgetItem& line) const;
    void OnItemChanged(QListWidgetItem* line);

    bool updating_ = false;
};
