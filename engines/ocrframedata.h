#pragma once
// One image prepared for the PaddleOCR engine's batch operations: the image fitted into the
// top-left corner of a fixed canvas (aspect ratio kept, the rest transparent black) as 32-bit
// ARGB pixels in a buffer of its own, the time of the frame it came from, and what is needed to
// map a box found on the canvas back onto the frame the image was cut from.
//
// A record owns its pixel buffer, so it can be moved but never copied. It is used by one thread
// at a time; it may be made on one thread and handed to another.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <cstdint>

// How the bytes of OcrFrameData::data are read.
enum FramePixelFormat : std::uint8_t {
    Rgb888 = 0,  // 3 bytes a pixel: red, green, blue
    Argb32 = 3,  // 4 bytes a pixel, QImage::Format_ARGB32: in memory blue, green, red, alpha
};

struct OcrFrameData
{
    uchar *data = nullptr;             // height rows of stride bytes
    qint64 time = -1;                  // ms on the video's timeline; -1 when not from a timeline
    std::uint8_t pixelFormat = Argb32; // a FramePixelFormat value
    qint64 stride = 0;                 // bytes per row: width * 4
    qint64 width = 0;                  // canvas size in pixels
    qint64 height = 0;
    QSize sourceSize;                  // size of the image the record was made from
    QRect sourceRect;                  // where that image lies in a larger frame; null unless the maker sets it
    bool ownsData = false;             // destroying the record frees data

    // Fits `image` (any size and format) into a width x height canvas with smooth scaling; an
    // image smaller than the canvas is scaled up. Any thread.
    OcrFrameData(QImage image, int width, int height, qint64 time);
    ~OcrFrameData();

    OcrFrameData(const OcrFrameData &) = delete;
    OcrFrameData &operator=(const OcrFrameData &) = delete;
    // The moved-from record keeps no buffer.
    OcrFrameData(OcrFrameData &&other) noexcept;
    OcrFrameData &operator=(OcrFrameData &&other) noexcept;

    // Puts `image` in place of the record's image on the same canvas, fitted as by the
    // constructor, with `time`: the bytes the previous image filled and this one does not are
    // zeroed, the rest of the canvas is left as it is (zero). Keeps sourceRect. For a maker that
    // reuses one record for many images of one size: no new buffer, and no conversion of the
    // canvas beyond the image. False (and nothing changed) for a record without a buffer of its own.
    bool refill(const QImage &image, qint64 time);

    // A view of the buffer without a copy; valid only while this record lives unchanged. Null
    // when there is no buffer, the canvas is empty or pixelFormat is unknown.
    QImage toImage() const;

    // Maps a box found on the canvas to the coordinates of the larger frame (sourceRect's frame).
    // A record made from an empty image has no scale: the box is only moved by sourceRect.
    QRect mapToSource(QRect box) const;

private:
    void release() noexcept;
    // Copies `image` fitted into the top-left corner; sets m_filled.
    void copyFitted(const QImage &image);
    QSize m_filled{0, 0};  // the part of the canvas the image covers
};
