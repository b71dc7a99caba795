#pragma once
// The splash screen shown while the program starts (TfrmLMLinkSplash).
#include <QString>

class SplashServices {
public:
    virtual ~SplashServices() = default;
    // Sets the caption of the splash's status panel and repaints it at once.
    virtual void ShowStatus(const QString& text) = 0;
};
