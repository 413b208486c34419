#pragma once

#include <string>

class QLabel;

namespace tessaro::desktop::rules {

/// Shows the QR code for subscribing to the WxPusher application in
/// `picture`, scaled to its size: the picture file `setting` names (the
/// WxPusherQrPicture setting; a relative path lies in the data directory),
/// or a drawn stand-in when none is set or the file cannot be read.
void showWxPusherQrPicture(QLabel& picture, const std::string& setting);

} // namespace tessaro::desktop::rules
