#pragma once
// A data navigator: a row of buttons that move through a table and edit it, each with its hint.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

class QToolButton;

class TNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh, ButtonCount };

    explicit TNavigator(const QString& name, QWidget* parent = nullptr);

    QToolButton* ButtonAt(Button button) const { return buttons_[button]; }
    void SetVisibleButtons(const std::vector<Button>& visible);
    // Gives the listed buttons these hints, in order.
    void SetHints(const std::vector<Button>& buttons, const QStringList& hints);
    QString Hint(Button button) const;

signals:
    void Clicked(TNavigator::Button button);

private:
    std::array<QToolButton*, ButtonCount> buttons_ {};
};
