#pragma once
// The colour picture of a frame a QMediaPlayer hands to its video sink, converted by the program
// itself rather than by QVideoFrame::toImage: Qt 6.4's own conversion (on the GPU under a real
// display) swaps two coefficients of BT.709's green row, so red shows orange. The planes are read
// as the backend delivers them and converted with the frame's own colour matrix and range by the
// same code as the decoder's frames (platform/videoplanes.h), then turned upright.
//
// Threads: any; one converter is used by one thread at a time.

#include <QImage>
#include <QSize>

#include <memory>

class QVideoFrame;

namespace Quorvin {
class PlanesConverter;
}

class VideoFrameConverter
{
public:
    VideoFrameConverter();
    ~VideoFrameConverter();
    VideoFrameConverter(const VideoFrameConverter &) = delete;
    VideoFrameConverter &operator=(const VideoFrameConverter &) = delete;

    // The frame's picture upright, as QImage::Format_RGB32, scaled to fit `box` with its aspect
    // kept (an invalid box: full size). A null image for an invalid frame, one whose planes
    // cannot be read, or one in a layout the conversion does not know (hardware surfaces, JPEG).
    QImage toImage(const QVideoFrame &frame, const QSize &box = QSize());

    // A one-off conversion of `frame` at full size.
    static QImage convert(const QVideoFrame &frame);

private:
    std::unique_ptr<Quorvin::PlanesConverter> m_planes;  // keeps its set-up between frames
};
