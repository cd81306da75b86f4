#pragma once
// What the subtitle rows ask of the window that plays their task: where the player stands, and
// the text on the frame it shows. The video window implements it, so the rows need nothing of
// the window itself. The rows hold the window as a guarded QWidget and reach this through
// qobject_cast, so a deleted window is never asked, and a widget without it answers nothing.
//
// GUI thread only.

#include <QObject>
#include <QtGlobal>

class QImage;
class QString;

class PlayerFrameSource
{
public:
    virtual ~PlayerFrameSource() = default;

    // The player's position in ms; 0 when the window holds no player (closed).
    virtual qint64 getPosition() const = 0;
    // Recognises the frame the window shows: true with the text in `outText` and the region with
    // its boxes in `outImage`.
    virtual bool recognizeCurrentFrame(QImage *outImage, QString *outText) = 0;
};

#define PlayerFrameSource_iid "QuorvinOCR.PlayerFrameSource"
Q_DECLARE_INTERFACE(PlayerFrameSource, PlayerFrameSource_iid)
