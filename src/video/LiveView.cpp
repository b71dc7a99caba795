// The main window's video switch: the player buttons follow it.
#include "video/VideoModule.h"

void TVideoModule::SwitchLiveVideo(bool active, bool /*startLive*/)
{
    VideoActive = active;
}
