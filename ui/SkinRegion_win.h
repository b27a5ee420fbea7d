#pragma once
// The GDI half of the window shape: the rectangles that SkinRegion.h finds in
// a background bitmap become a region. The caller owns the region it gets;
// SetWindowRgn takes it over (hand it Release()).

#include <windows.h>

#include "system/Handles_win.h"

// The whole bitmap less the key-coloured runs of one strip: rows firstRow to
// endRow - 1, columns firstColumn to endColumn - 1 (ends exclusive). A strip
// with no rows or no columns leaves the full rectangle. Null for an unreadable
// bitmap.
UniqueRegion CreateStripRegion(HBITMAP bitmap, int firstColumn, int firstRow, int endRow, int endColumn);

// The window's shape: every pixel of the bitmap except the key-coloured ones
// within 3 pixels of an edge. Null for an unreadable bitmap.
UniqueRegion CreateSkinRegion(HBITMAP bitmap);
