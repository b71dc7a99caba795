#pragma once
// The string-table ids of the Video page's recorder and clip texts.

namespace video {

enum VideoText : int {
    TextContentsOf = 162,
    TextReader = 3403,
    TextClipLoading = 3341, // "Video clip is loading..."
    TextVideo = 4413,
    TextClipStartingFrom = 4548,
    TextStopped = 4558,
    TextLiveVideo = 4559,
    TextShowClipFrom = 4683,
    TextLoginFailure = 4684,
    TextCannotPlayback = 4685,
    TextPlaybackStartFailed = 4686,
    TextNoCamera = 4687,
    TextNotAssociated = 4688,
    TextClickForLive = 4692,
    TextNoPlaybackHandle = 4698,
    TextSequenceStopped = 4724,
    TextSequenceComplete = 4725,
    TextPictureSaved = 4726,
    TextPictureSaveError = 4727,
    TextPictureModeError = 4728,
    TextSavePhoto = 4729,
    TextSaveClip = 4730,
    TextDownloadStartFailed = 4731,
    TextDownloadByTimeFailed = 4732,
    TextDownloading = 4733,
    TextTimeSent = 4734,
    TextClipComplete = 4735,
    TextPlaybackError = 4736,
    TextDownloadError = 4737,
    TextDownloadComplete = 4741,
    TextPauseHint = 4746,
    TextFrameAheadHint = 4747,
    TextLoadingLive = 4748,
    TextExternalPlayerUnset = 3342, // "No program is set for the video player."
    TextExternalPlayerFailed = 3343, // "The video player could not be started: "
};

} // namespace video
