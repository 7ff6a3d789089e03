// Replacing a file so that a crash or a full disk at any moment leaves either the old file or the new one:
// the data goes to a temporary file beside the target ("<target>.tmp-XXXXXX"), every write, the fsync and
// the close are checked, and only a complete file is renamed over the target.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace stage {

// True once `data` is the target's content. On false, `error` names the step and the reason, the target is
// untouched and no temporary file is left. `mode` is the new file's mode; missing directories are created
// only when `makeDirectories` is set.
bool replaceFileAtomically(const std::string& path, std::string_view data, mode_t mode, bool makeDirectories,
                           std::string& error);

// Removes the temporary files that an interrupted replaceFileAtomically of `path` left beside it (a kill
// between creating and renaming). Returns how many were removed.
int removeStrayTemporaries(const std::string& path);

}  // namespace stage
