#pragma once
// The anti-passback forgive on the connected location: what the Forgive menus of the main window run on
// the site pane's selection (all cards, a range, one card), and the forgive of a card range on every
// reader of a location that the Users page runs.
#include <QString>
#include <QStringList>

// What a forgive sent: whether any reader was addressed, and the readers that never answered.
struct ForgiveOutcome {
    bool Sent = false;
    QStringList Silent;
};

class ForgiveServices {
public:
    virtual ~ForgiveServices() = default;

    virtual void All1Click() = 0;
    virtual void Range1Click() = 0;
    virtual void User1Click() = 0;
    virtual ForgiveOutcome ForgiveApbLocation(const QString& location, quint16 first, quint16 last) = 0;
};
