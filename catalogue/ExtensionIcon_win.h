#pragma once
// The one way a catalogue entry gets its icon from a file: an icon file, the
// icon of a program or library, or a picture stretched to 32 by 32. Anything
// that does not end as a 32 by 32 icon gives no icon.

#include <string>

#include "system/Handles_win.h"

UniqueHIcon LoadEntryIcon(const std::wstring& file);
