#pragma once

#include <QByteArray>

// Pictures the benchmarks serve as people's profile pictures.
namespace SamplePicture {

// A 512 x 512 JPEG of a diagonal gradient: a few kilobytes that decode to a
// megabyte, as a typical profile picture does.
QByteArray profileJpeg();

} // namespace SamplePicture
