#pragma once
// The colour picture of a video frame held in memory as a player hands it over (the planes of a
// YUV or RGB layout), converted as players show it. Every frame the program turns into an RGB
// picture goes through the same conversion as the decoder's own (frameToImage): the frame's colour
// matrix and range are applied, so a BT.709 picture keeps its red red.

#include <QImage>
#include <QSize>

#include <array>

struct SwsContext;

namespace Quorvin {

// The memory layouts a player delivers. Planar YUV formats have their planes in the order of the
// name (YV12: Y, V, U); packed RGB formats are named by their bytes in memory.
enum class PlanesFormat {
    Invalid,
    YUV420P,    // I420
    YV12,
    YUV422P,
    NV12,
    NV21,
    UYVY,
    YUYV,
    P010,       // 10 bits in the high bits of 16, little endian, Y then interleaved UV
    P016,
    YUV420P10,  // 10 bits in the low bits of 16, little endian
    Gray8,
    Gray16,
    ARGB,
    BGRA,
    XRGB,
    BGRX,
    ABGR,
    XBGR,
    RGBA,
    RGBX,
};

enum class ColourMatrix {
    Unspecified,  // taken as BT.709 from 720 lines up, BT.601 below, as players do
    BT601,
    BT709,
    BT2020,
};

struct VideoPlanes
{
    PlanesFormat format = PlanesFormat::Invalid;
    QSize size;                                  // stored picture, pixels
    std::array<const uchar *, 3> data{};         // planes, not owned
    std::array<int, 3> stride{};                 // bytes per line of each plane
    ColourMatrix matrix = ColourMatrix::Unspecified;
    bool fullRange = false;                      // 0..255 instead of 16..235 (YUV only)
};

// Converts picture after picture of one stream, keeping the conversion set up between them.
// Any thread; one object is used by one thread at a time.
class PlanesConverter
{
public:
    PlanesConverter() = default;
    ~PlanesConverter();
    PlanesConverter(const PlanesConverter &) = delete;
    PlanesConverter &operator=(const PlanesConverter &) = delete;

    // The picture as a QImage::Format_RGB32 image, turned clockwise by `rotation` degrees (0, 90,
    // 180, 270) and scaled to fit `box` with its aspect kept (an invalid box: the upright size).
    // A null image when the layout is not one of PlanesFormat or a plane is missing.
    QImage toImage(const VideoPlanes &planes, int rotation = 0, const QSize &box = QSize());

private:
    SwsContext *m_context = nullptr;
};

// A one-off conversion (see PlanesConverter::toImage).
QImage planesToImage(const VideoPlanes &planes, int rotation = 0, const QSize &box = QSize());

}  // namespace Quorvin
