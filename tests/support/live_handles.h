// Live-handle counts read from the platform's handle table, so tests can
// show that a routine releases all it gets.
#pragma once

enum class HandleKind { WindowDC, MemoryDC, Pen, Bitmap };

// Device contexts got or created and pens and bitmaps created or loaded,
// not yet released or deleted. (The DCs that serve a paint come and go with
// it, and the stock objects are never deleted: neither is counted.)
int LiveHandles(HandleKind kind);
int LiveHandles();  // all kinds together
