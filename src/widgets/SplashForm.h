#pragma once
// TfrmLMLinkSplash: the splash screen shown while the program starts. It carries the status line of
// the start-up work, honours the branding file "OemConfig.ini" (its second line names the picture; a
// picture that does not exist or is refused means no splash at all) and applies the operator's visual style, the
// setting "Settings"/"appStyle".
#include "services/SplashServices.h"

#include <QWidget>

class QLabel;

class TfrmLMLinkSplash : public QWidget, public SplashServices {
    Q_OBJECT
public:
    explicit TfrmLMLinkSplash(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* Panel2; // the status line
    // Whether the splash is to be shown.
    bool ShowSplash = true;

    void ShowStatus(const QString& text) override;

    // Makes the named style the application's; an unknown style gives a message and changes nothing.
    static void ApplyAppStyle(const QString& styleName);

protected:
    void showEvent(QShowEvent* event) override;
};
