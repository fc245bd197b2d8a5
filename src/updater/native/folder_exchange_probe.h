#pragma once

#include <QString>
#include <functional>
#include <optional>

// Whether the folder that holds the application can have it exchanged for a
// new tree in one step, the way the update helper installs: two scratch
// folders beside the application folder are exchanged and removed, the
// application folder must not be a mount point of its own (a bind mount or
// another file system refuses the exchange), and the file system must let
// that folder itself move (overlayfs refuses a folder of its lower layer,
// though folders made beside it exchange fine). The probe leaves the
// application folder where it is. Some file systems lack the exchange
// altogether (network and encrypted ones, older ZFS).
class FolderExchangeProbe {
public:
    // Exchanges two folders; 0 on success, else the errno value.
    using Exchange = std::function<int(const QString &first, const QString &second)>;

    static int exchangeFolders(const QString &first, const QString &second);

    // None when the exchange works there; else why not, with the system's
    // text of the failure.
    static std::optional<QString> failure(const QString &applicationDirectory,
                                          const Exchange &exchange = exchangeFolders);
};
