#pragma once
// The pictures built into the program (ids in PictureIds.h), as device-
// independent bitmaps that keep their own colours and depth.

#include <windows.h>

#include "system/Handles_win.h"

// Null when the program holds no bitmap of that id.
inline UniqueBitmap LoadProgramPicture(int id) {
    return UniqueBitmap(static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}
