// Anchors the desktop library, so it exists before its first widget does.
namespace tessaro::app::ui {
int desktopLibraryAnchor = 0;
} // namespace tessaro::app::ui
