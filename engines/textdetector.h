#pragma once
// Text detector: finds the text boxes of an image with a DBNet detection model ("det.onnx") run
// through ONNX Runtime. Two paths: `detect` for one QImage (a connected-component search of our
// own on the probability map) and `detectBatch` for OCR frame records of one canvas size in one
// session run (OpenCV post-processing).
//
// Used by one thread at a time (its input buffer is shared by all calls); it may be made on one
// thread and used on another. Construction never throws: the outcome is in `loaded` and `status`.
// `detect` and `detectBatch` throw ONNX Runtime's errors (std::exception) to the caller; on a
// detector that did not load they find nothing.

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/ocrframedata.h"

class QImage;
namespace Ort {
struct Env;
struct Session;
struct SessionOptions;
}  // namespace Ort

class TextDetector
{
public:
    // Loads the model at `modelPath` (UTF-8). With `useGpu` the DirectML provider of the device
    // "PPOCRSetting/gpu_Device_location" must append, else the detector does not load at all.
    TextDetector(QString modelPath, bool useGpu);
    ~TextDetector();
    TextDetector(const TextDetector &) = delete;
    TextDetector &operator=(const TextDetector &) = delete;

    // Boxes of one image, in the image's own pixels, in the order their components were found.
    // A box may reach past the image's edges. Both paths reach a line's box over a small mark set
    // apart at its end (coverLineEndMarks).
    QList<QRect> detect(QImage image);

    // One box list per record, in the order of the records, in each record's canvas pixels
    // (map them back with OcrFrameData::mapToSource). All records must share the first record's
    // canvas size; a record that does not gets no boxes. The records are not changed.
    std::vector<std::vector<QRect>> detectBatch(const std::vector<OcrFrameData *> &records);

    // The input tensors, callable without a model. Both cover only the part of their canvas that
    // the picture fills and 128 pixels of canvas beyond it, rounded up to 32 (and at most the
    // canvas): the rest of a canvas is zero and holds no text, and the boxes keep their canvas
    // coordinates.
    // One image: the image scaled down (never up) by `*scale` into the top-left of a black
    // limitSide square, every plane made from the red component with its own mean and deviation.
    // Fills `buffer` and returns the shape {1, 3, H, W}.
    std::vector<int64_t> imageTensor(const QImage &image, std::vector<float> &buffer, double *scale = nullptr) const;
    // A batch: plane 0 from blue, 1 from green, 2 from red, each with its own mean and deviation;
    // a record of another canvas size than the first, or not of 32-bit ARGB, stays zero and is
    // marked false in `usable`. Fills `buffer` and returns the shape {N, 3, H, W}, or an empty
    // shape when the first record is missing or its canvas is empty.
    std::vector<int64_t> batchTensor(const std::vector<OcrFrameData *> &records, std::vector<float> &buffer,
                                     std::vector<bool> *usable = nullptr) const;
    // The W x H of batchTensor, from the largest picture of the records of the first record's
    // canvas size (its sourceSize fitted into the canvas; the whole canvas when it is unknown).
    static QSize batchTensorSize(const std::vector<OcrFrameData *> &records);

    // The steps after the model, callable without one:
    // boxes of one probability map (rows of `mapWidth` values, 0..1) by contours, scoring and
    // unclipping; the batch path's post-processing.
    QList<QRect> boxesFromMap(const float *map, int mapWidth, int mapHeight) const;
    // boxes of one 8-bit probability image by its pure-white components, widened, filtered by
    // area and expanded; the one-image path, before scaling back and merging.
    QList<QRect> componentBoxes(const QImage &probability) const;
    // Reaches each box (in `picture`'s pixels, within `pictureArea`) over a small mark that lies
    // just beyond its line's right end: a full stop or comma set apart from the last character
    // (centred in its cell by the font, or a line set with letter spacing) gets too little
    // probability to join the line's box, and is cut off or left out. A mark is a blob of the
    // line's stroke colour (bright, but dark on a light even picture) in the lower half of the
    // line's strokes, within one box height of the box's end, at most two fifths as large as the
    // strokes are high, with no other stroke-coloured pixel within 2 pixels, and with nothing
    // else of that colour beyond the box; the box then ends as far beyond it as the box reaches
    // below its strokes. A box of its own that the detector found around the mark alone goes.
    // Boxes that end at clean picture, at more text or at busy picture, or whose strokes hardly
    // differ from their picture, stay as they are; no box reaches into another box of its line.
    static void coverLineEndMarks(const QImage &picture, const QRect &pictureArea, QList<QRect> &boxes);
    // Merges boxes that share a pixel until no two do.
    static QList<QRect> mergeBoxes(QList<QRect> boxes);
    // Moves every edge of `polygon` outward by area * ratio / perimeter. Empty when the polygon
    // is degenerate (no perimeter, or two corners on the same pixel), so that no NaN or infinity
    // reaches a box.
    static QList<QPointF> unclip(const QList<QPointF> &polygon, float ratio);

    bool useGpu = false;
    float binaryThreshold = 0.3f;
    float boxScoreThreshold = 0.5f;
    float unclipRatio = 1.6f;
    int maxCandidates = 1000;
    int minBoxSide = 3;
    int limitSide = 960;
    float mean[3] = {0.485f, 0.456f, 0.406f};
    float stddev[3] = {0.229f, 0.224f, 0.225f};
    std::vector<float> inputBuffer;
    std::unique_ptr<Ort::Session> session;
    Ort::Env *env = nullptr;  // the process's shared environment (sharedOrtEnv), not owned
    std::unique_ptr<Ort::SessionOptions> sessionOptions;
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    bool loaded = false;
    QString status;
    bool mergeRects = false;  // set by the engine from "PPOCRSetting/PPselection_isMergeRect"
};
