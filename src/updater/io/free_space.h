#pragma once

#include <QString>
#include <vector>

// The room an update needs on the file systems it writes to before anything
// is written: the download and its unpacked stage in the temporary folder,
// and the copy the update helper makes beside the application folder. Needs
// in folders of one file system add up.
class FreeSpace {
public:
    struct Need {
        QString directory;
        qint64 bytes = 0;
    };

    // Fails with UpdateDiskSpaceError, naming the first folder of the file
    // system and the bytes needed on it, when one has less free space (for an
    // unprivileged user) than its needs. A folder that cannot be examined
    // adds no need: the write itself then tells what is wrong.
    static void require(const std::vector<Need> &needs);
};
