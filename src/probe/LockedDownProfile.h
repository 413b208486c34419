#pragma once

class QWebEngineProfile;

namespace tessaro::probe {

/// Makes `profile` a closed room for pages the program does not control:
/// scripts may not open windows or reach the clipboard, local content
/// reaches neither files nor the network, plugins, the PDF viewer, WebGL,
/// full screen and screen capture are off, unknown schemes are refused
/// (never handed to the desktop), cookies are not kept and downloads are
/// cancelled. Call it on a fresh off-the-record profile.
void lockDown(QWebEngineProfile& profile);

/// Whether Qt WebEngine may be started in this process. Chromium ends the
/// whole process when it is started as root with its sandbox on, so as root
/// the engine runs only where its sandbox was switched off on purpose.
bool webEngineCanRun();

} // namespace tessaro::probe
