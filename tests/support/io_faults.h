// Failures of the system's file calls, injected from outside the product:
// this library is linked into test programs only, with the linker's --wrap
// for the calls it stands in front of (orvanta_io_faults in CMake), so that
// the product's own calls to write, close and the rest meet the failures
// a full disk or a file system without unnamed temporaries would give.
#pragma once

struct IoFaults {
  int WriteNumber = 0;      // the n-th write to a regular file (1-based) fails...
  int WriteErrno = 0;       // ...with this errno, or
  bool ShortWrite = false;  // ...stores half, and later writes to it store nothing
  int CloseErrno = 0;       // the next close of the file last written fails after closing it
  bool NoUnnamedTemporaries = false;  // O_TMPFILE is refused (EOPNOTSUPP)
};

// Arms the faults and starts counting writes again.
void ArmIoFaults(const IoFaults& faults);
inline void DisarmIoFaults() { ArmIoFaults(IoFaults{}); }
// Writes to regular files since the last arming.
int WritesSinceArming();
