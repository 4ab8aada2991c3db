// Live-handle counts, so tests can show that a routine releases all it gets.
#pragma once

enum class HandleKind { WindowDC, MemoryDC, Pen, Bitmap };

// Device contexts got or created and pens and bitmaps created or loaded,
// not yet released or deleted.
int LiveHandles(HandleKind kind);
int LiveHandles();  // all kinds together
