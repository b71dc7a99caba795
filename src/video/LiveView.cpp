// The main window's video switch, camera list and timers, over the Video page.
#include "video/VideoModule.h"
#include "video/VideoPage.h"

void TVideoModule::SwitchLiveVideo(bool active, bool startLive)
{
    if (Page)
        Page->SwitchLiveVideo(active, startLive);
    else
        VideoActive = active;
}

void TVideoModule::LoadLocationCameras(const QString& cameraDescription)
{
    if (Page)
        Page->LoadLocationCameras(cameraDescription);
}

void TVideoModule::RzCBoxVideoChange()
{
    if (Page)
        Page->RzCBoxVideoChange();
}

void TVideoModule::SetVideoTimers(vcl::TTimer* tmrHIKDVRPlay, vcl::TTimer* videoSequenceTmr)
{
    tmrHIKDVRPlay_ = tmrHIKDVRPlay;
    videoSequenceTmr_ = videoSequenceTmr;
}
