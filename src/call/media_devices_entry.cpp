// The media device module's export (see MediaDevicesLibrary).

#include "call/qt_media_device_source.h"

extern "C" Q_DECL_EXPORT MediaDeviceSource *quorvaneCreateMediaDeviceSource()
{
    return new QtMediaDeviceSource;
}
