#pragma once

namespace tamlo {

// Readies the application for the kit's views, once at start after the
// QApplication exists: the bundled fonts, the dark palette and the default font.
// False when a bundled font is missing (the views then fall back to the desktop's).
bool installViewKit();

} // namespace tamlo
