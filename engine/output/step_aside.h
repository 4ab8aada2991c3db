// Replacing a name on a file system that renames nothing over an existing
// name (EEXIST, as some FUSE ones answer): the previous file steps aside
// under a name of its own (".NAME.orvanta-old-XXXXXX"), the new one takes
// the name, and the previous one goes. The name is absent between the two
// renames.
#pragma once

#include "engine/output/temporary_name.h"

struct SteppedAside {
  int Err = 0;              // 0: the name holds the new file (or, see Superseded, another's)
  bool Superseded = false;  // another program's file took the absent name first
  // The previous file's name where it was left aside: it could not be
  // removed (Err 0), or not be put back under the name (Err not 0); else "".
  char Left[MaxTemporaryBytes + 1] = {};
};

// Renames `temporary` over `target`, both in `folder`, in two steps. When
// the second fails, the previous file is put back under the name. When
// another program's file took the name while it was absent, that file
// stays and the previous one goes, as if it had replaced the new one at
// once (Superseded, Err 0: the caller removes `temporary`). Call with the
// clean-up signals held.
SteppedAside RenameSteppingAside(int folder, const char* temporary, const char* target);
