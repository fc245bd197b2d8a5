#pragma once

// How a local camera track captures: the preview and the room both ask for
// 1280 x 720 at 30 frames per second.
struct CameraCaptureOptions {
    int width = 1280;
    int height = 720;
    int frameRate = 30;
    // The room's publishing limit; a preview does not encode.
    int maxBitrate = 1'700'000;
    bool frontFacing = true;
    bool autoFocus = true;
    bool autoExposure = true;
};
