#pragma once

#include <filesystem>

namespace skinart {

// Composes the skin's images and sample texts as the main window shows them while a download
// runs, and writes the picture as PNG. The texts use the skin's own font faces, so the picture
// also shows whether Chinese text renders.
void WritePreview(const std::filesystem::path& path);

} // namespace skinart
