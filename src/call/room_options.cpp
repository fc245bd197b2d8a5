/*
 * Builds the JSON options for local tracks, the room, the connect step and screen sharing. Each
 * function returns a fresh object made from constants and its arguments, and no state is kept.
 * microphoneDefaults() feeds both microphoneCapture() and room(), so a microphone track made
 * before the room and one made from the room's defaults ask for the same processing.
 */
#include "call/room_options.h"

namespace {

// Writes both keys or neither: without a device the options name none, and the choice is left to
// the client.
void addDevice(QJsonObject &options, const std::optional<MediaDevice> &device)
{
    if (!device)
        return;
    options.insert(QStringLiteral("deviceId"), device->deviceId);
    options.insert(QStringLiteral("deviceLabel"), device->label);
}

QJsonObject microphoneDefaults()
{
    return {{QStringLiteral("noiseSuppression"), true},
            {QStringLiteral("echoCancellation"), true},
            {QStringLiteral("autoGainControl"), true},
            {QStringLiteral("highPassFilter"), false},
            {QStringLiteral("typingNoiseDetection"), true}};
}

QJsonObject resolution(int width, int height)
{
    return {{QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
}

// Both arguments are plain ints, frames per second first and bits per second second, so swapped
// ones would still compile.
QJsonObject encoding(int fps, int bitrate)
{
    return {{QStringLiteral("maxFramerate"), fps}, {QStringLiteral("maxBitrate"), bitrate}};
}

} // namespace

namespace RoomOptions {

QJsonObject microphoneCapture(const std::optional<MediaDevice> &device)
{
    QJsonObject options = microphoneDefaults();
    addDevice(options, device);
    return options;
}

QJsonObject cameraCapture(const std::optional<MediaDevice> &device)
{
    QJsonObject options{{QStringLiteral("resolution"), resolution(1280, 720)},
                        {QStringLiteral("facingMode"), QStringLiteral("user")},
                        {QStringLiteral("focusMode"), QStringLiteral("auto")},
                        {QStringLiteral("exposureMode"), QStringLiteral("auto")}};
    addDevice(options, device);
    return options;
}

// These defaults serve tracks the client makes itself, as when a switch is turned on and the track
// is missing; tracks made through createLocalTrack() bring their own capture options.
QJsonObject room()
{
    // Spelled out rather than built with resolution(), because this size also carries a frame
    // rate.
    QJsonObject camera{{QStringLiteral("resolution"), QJsonObject{{QStringLiteral("width"), 1280},
                                                                  {QStringLiteral("height"), 720},
                                                                  {QStringLiteral("frameRate"), 30}}},
                       {QStringLiteral("facingMode"), QStringLiteral("user")},
                       {QStringLiteral("focusMode"), QStringLiteral("auto")},
                       {QStringLiteral("exposureMode"), QStringLiteral("auto")}};
    QJsonObject screen{{QStringLiteral("resolution"), resolution(1920, 1080)},
                       {QStringLiteral("audio"), false}};
    // The camera may send up to 30 frames and 5,000,000 bits per second. The screen-share default
    // here is 15 and 3,000,000, while screenShareCapture() asks for 2,500,000 for its own track.
    QJsonObject publishVideo{{QStringLiteral("videoCodec"), QStringLiteral("vp8")},
                             {QStringLiteral("videoEncoding"), encoding(30, 5000000)},
                             {QStringLiteral("screenShareEncoding"), encoding(15, 3000000)},
                             {QStringLiteral("simulcast"), true},
                             {QStringLiteral("backupCodec"), false}};
    QJsonObject publishAudio{{QStringLiteral("name"), QStringLiteral("custom_audio_track_name")},
                             {QStringLiteral("dtx"), true},
                             {QStringLiteral("red"), true},
                             {QStringLiteral("preConnectBuffer"), false}};
    // Video and audio settings share one flat object. insert() would replace an equal key, but the
    // five video keys and four audio keys all differ, so nine remain.
    QJsonObject publish = publishVideo;
    for (auto it = publishAudio.begin(); it != publishAudio.end(); ++it)
        publish.insert(it.key(), it.value());
    return {{QStringLiteral("videoCaptureDefaults"), camera},
            {QStringLiteral("screenShareCaptureDefaults"), screen},
            {QStringLiteral("audioCaptureDefaults"), microphoneDefaults()},
            {QStringLiteral("publishDefaults"), publish},
            {QStringLiteral("audioOutput"), QJsonObject{}},
            {QStringLiteral("adaptiveStream"), true},
            {QStringLiteral("dynacast"), true}};
}

// Takes track ids as createLocalTrack() answers them. An absent track leaves its key out; with
// neither, the result is just {"screen": false}.
QJsonObject fastConnect(const std::optional<QString> &microphoneTrack,
                        const std::optional<QString> &cameraTrack)
{
    QJsonObject options{{QStringLiteral("screen"), false}};
    if (microphoneTrack)
        options.insert(QStringLiteral("microphoneTrack"), *microphoneTrack);
    if (cameraTrack)
        options.insert(QStringLiteral("cameraTrack"), *cameraTrack);
    return options;
}

// The frame rate stands twice, once for the capture and once inside the encoding. At 15 frames and
// 2,500,000 bits per second, a frame gets about 166,667 bits on average.
QJsonObject screenShareCapture(const QString &sourceId)
{
    return {{QStringLiteral("sourceId"), sourceId},
            {QStringLiteral("maxFramerate"), 15},
            {QStringLiteral("resolution"), resolution(1920, 1080)},
            {QStringLiteral("encoding"), encoding(15, 2500000)},
            {QStringLiteral("audio"), false}};
}

} // namespace RoomOptions
