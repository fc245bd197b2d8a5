#pragma once

#include <QRect>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// The square picture the profile upload sends: the chosen file decoded, cut to
// the crop rectangle and written as JPEG (quality 80) to a new temporary file
// "cropped_XXXXXX.jpg" in the temporary folder, created exclusively and readable
// by the user alone. The file is removed when the returned object goes away.
class CroppedPicture {
public:
    // `source` is a local path or a file: address. An empty or invalid `crop`
    // takes the largest centred square. Throws Exception with the reader's or the
    // writer's message when the file cannot be decoded or the picture not written.
    static std::unique_ptr<QTemporaryFile> write(const QString &source, QRect crop);

    // The largest square centred in a picture of `size`.
    static QRect centredSquare(QSize size);
};
