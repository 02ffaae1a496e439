#pragma once

#include "ui/platform/WindowSystem.h"

namespace BrimbleUI {

// Writes the image on the clipboard to `path` as an uncompressed 32-bit bottom-up BMP, creating
// the file's folder (one level) when it is missing. False when the clipboard holds no image or
// the file cannot be written.
bool SaveClipboardBitmap(ws::UiThread& ui, const char16_t* path);

} // namespace BrimbleUI
