#pragma once
// Where the engine's folders are on this system: the working folder that
// holds "assets", and the folders behind "user:", "common:" and "desktop:".
// The platform layer locates them at start-up and hands them to TFile.

#include "nblib/base/str.h"

class TDataFolders {
public:
    str mWorkDir;
    str mUserDir;
    str mCommonDir;
    str mDesktopDir;

    // The working folder, first match: the folder set by SetWorkDirOverride,
    // $KELVANE_RESOURCES, the executable's folder when it holds "assets",
    // its parent when that does, the source tree. Empty when none holds
    // "assets".
    static str FindWorkDir();
    static void SetWorkDirOverride(str folder);

    // The folder names: the configured game and publisher names when
    // "mac_fix_common_and_user_dirs" is set, else the product name and the
    // engine publisher's name.
    static str GameFolderName(str productName);
    static str PublisherFolderName();

    // The data folders under $XDG_DATA_HOME (default ~/.local/share):
    // <publisher>/<game>/user (private to the user) and <publisher>/<game>/common,
    // made when missing; a folder that cannot be made stays empty. The
    // desktop is $XDG_DESKTOP_DIR, or ~/Desktop.
    static TDataFolders Locate(str gameFolder, str publisherFolder);

    // Hands the folders to the file layer.
    void Apply() const;
};
