/*
 * Finds text boxes in pictures with an ONNX Runtime model, either one picture at a time or as a
 * batch of records that share one canvas size. The constructor builds the session, on DirectML
 * when asked. On failure it leaves the session null and puts the error in status, and both
 * searches then return nothing. detect scales the picture into a normalised tensor, turns the
 * model's first output into a grayscale map and boxes its fully white blobs. detectBatch boxes
 * each record's map through thresholded contours grown by unclip. Both then stretch boxes over
 * marks at a line's end and can merge overlapping boxes, and every call refills the member
 * inputBuffer.
 */
#include "engines/textdetector.h"

#include <QImage>
#include <QPainter>
#include <QSettings>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "constants/constants.h"
#include "engines/engineslogging.h"
#include "engines/ocrmodelcheck.h"
#include "engines/ortsessionsetup.h"
#include "platform/directml.h"

namespace {

// (value / 255 - mean) / stddev for every byte value, so that normalising a pixel is a lookup.
struct PlaneTable
{
    float v[256];
    // With mean 0.5 and stddev 0.5, byte 0 maps to -1.0 and byte 255 to 1.0.
    PlaneTable(float mean, float stddev)
    {
        for (int i = 0; i < 256; ++i)
            v[i] = (float(i) / 255.0f - mean) / stddev;
    }
};

// The pointers point into the strings' own storage, so they are valid only while `names` stays
// alive and unchanged.
std::vector<const char *> namePointers(const std::vector<std::string> &names)
{
    std::vector<const char *> pointers;
    pointers.reserve(names.size());
    for (const std::string &name : names)
        pointers.push_back(name.c_str());
    return pointers;
}

// The larger of the rotated rectangle's two sides, compared against minBoxSide so that a box's
// slant does not matter.
double longerSide(const cv::RotatedRect &r) { return std::max(r.size.width, r.size.height); }

}  // namespace

// Any std::exception thrown while loading ends in the catch, which nulls the session, stores the
// message in status and clears loaded.
TextDetector::TextDetector(QString modelPath, bool useGpu) : useGpu(useGpu)
{
    try {
        env = &Quorvin::sharedOrtEnv();
        sessionOptions = std::make_unique<Ort::SessionOptions>();
        Quorvin::setOcrSessionThreads(*sessionOptions);
        // Set before anything can fail; the catch clears it again.
        loaded = true;

        if (useGpu) {
            // The GPU index comes from the settings and falls back to device 0.
            const int device = Quorvin::openSettings().value(QLatin1String(PPOCRSetting_gpu_Device_location), 0).toInt();
            // A failing provider is logged, its status is released, and then an exception is
            // thrown, so the detector ends up unloaded rather than running on the CPU.
            if (OrtStatus *error = Quorvin::appendDirectMLProvider(*sessionOptions, device)) {
                qCWarning(lcEngines, "Error appending DML execution provider: %s", Ort::GetApi().GetErrorMessage(error));
                Ort::GetApi().ReleaseStatus(error);
                throw std::runtime_error("Failed to append DML execution provider.");
            }
            qCDebug(lcEngines, "Successfully appended DML execution provider.");
        }

        // The provider has to be appended to the options before this line, because the session is
        // built from those options.
        session = std::make_unique<Ort::Session>(*env, Quorvin::ortPath(modelPath).c_str(), *sessionOptions);

        // Each name is copied into a std::string before the allocated pointer returned by the call
        // is freed at the end of the statement.
        Ort::AllocatorWithDefaultOptions allocator;
        for (size_t i = 0; i < session->GetInputCount(); ++i) {
            inputNames.emplace_back(session->GetInputNameAllocated(i, allocator).get());
            qCDebug(lcEngines, "输入名称:%s", inputNames.back().c_str());
        }
        for (size_t i = 0; i < session->GetOutputCount(); ++i) {
            outputNames.emplace_back(session->GetOutputNameAllocated(i, allocator).get());
            qCDebug(lcEngines, "输出名称:%s", outputNames.back().c_str());
        }
        // A non-empty problem text is thrown, so it becomes status and the session is dropped.
        if (const QString problem = Quorvin::ocrModelShapeProblem(*session, modelPath, 4); !problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
        if (loaded)
            status += modelPath + QStringLiteral(" is OK \n");
    } catch (const std::exception &e) {
        // With no session, detect and detectBatch return empty results.
        session.reset();
        status = QString::fromLocal8Bit(e.what());
        loaded = false;
    }
}

TextDetector::~TextDetector()
{
    qCDebug(lcEngines) << "~TextDetector";
    // The session goes before the options it was made with; the shared environment stays.
    session.reset();
    sessionOptions.reset();
    env = nullptr;
}

namespace {
// The detector's maps shrink its input by 32 in each direction, so a tensor side is a multiple of it.
int roundUpTo32(int side) { return (std::max(side, 1) + 31) / 32 * 32; }
// Black canvas kept beyond the picture before the tensor ends. The model's map near the picture's
// edges depends on what lies beyond them: with less, boxes came out a few pixels different from
// those on the whole canvas (32 and 64 moved a box at a region's top edge up by 5 pixels, and
// with no margin texts changed: "Welcome to theshow" for "Welcome to the show").
constexpr int kCanvasMargin = 128;
}  // namespace

std::vector<int64_t> TextDetector::imageTensor(const QImage &image, std::vector<float> &buffer, double *scale) const
{
    // Only ever scaled down, into the top-left of a black square canvas of limitSide. The tensor
    // covers the part of the canvas the picture fills and 128 pixels more, rounded up to 32: the
    // rest of the canvas is black and holds no text.
    const double s = std::min({double(limitSide) / image.width(), double(limitSide) / image.height(), 1.0});
    // The scale is optional; detect uses it to map boxes back to picture coordinates.
    if (scale)
        *scale = s;
    // The drawn sizes are truncated. With limitSide 960, a 1920x1080 picture gets s = 0.5 and is
    // drawn as 960x540. The tensor is then min(roundUp(1088), 960) = 960 wide and min(roundUp(668)
    // = 672, 960) = 672 high.
    const int drawnWidth = int(image.width() * s);
    const int drawnHeight = int(image.height() * s);
    const int width = std::min(roundUpTo32(drawnWidth + kCanvasMargin), limitSide);
    const int height = std::min(roundUpTo32(drawnHeight + kCanvasMargin), limitSide);
    // The canvas is filled black first so that the margin and any unpainted area go through the
    // tables as byte 0.
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The painter lives in its own block, so it has finished with the canvas before the scan
        // lines are read below.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, drawnWidth, drawnHeight), image);
    }

    // All three planes come from the red component, each with its own mean and deviation.
    const size_t plane = size_t(width) * size_t(height);
    buffer.resize(3 * plane);
    // Each table turns a byte into a float by a single lookup for each pixel and plane.
    const PlaneTable tables[3] = {{mean[0], stddev[0]}, {mean[1], stddev[1]}, {mean[2], stddev[2]}};
    for (int y = 0; y < height; ++y) {
        // RGB32 rows are read as QRgb words, and qRed extracts the red channel whatever the byte
        // order.
        const QRgb *row = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        // Row y of plane 0. Planes 1 and 2 are reached by adding plane and 2 * plane to the same
        // pointer.
        float *p0 = buffer.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int red = qRed(row[x]);
            p0[x] = tables[0].v[red];
            p0[plane + x] = tables[1].v[red];
            p0[2 * plane + x] = tables[2].v[red];
        }
    }
    // Shape in NCHW order: one picture, three planes, and the height and width of the tensor.
    return {1, 3, height, width};
}

QList<QRect> TextDetector::detect(QImage image)
{
    // A missing session or a null picture yields no boxes.
    if (!session || image.isNull())
        return {};

    double s = 1.0;
    // The tensor is written into the member inputBuffer, which is reused across calls.
    const std::vector<int64_t> shape = imageTensor(image, inputBuffer, &s);
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    // The ONNX Runtime tensor wraps inputBuffer without copying it, so the buffer must stay
    // unchanged until Run returns.
    Ort::Value input = Ort::Value::CreateTensor<float>(memory, inputBuffer.data(), inputBuffer.size(), shape.data(), shape.size());
    // Only the model's first input is fed.
    const char *inputName = inputNames.front().c_str();
    const std::vector<const char *> outputs = namePointers(outputNames);
    std::vector<Ort::Value> result =
        session->Run(Ort::RunOptions{nullptr}, &inputName, &input, 1, outputs.data(), outputs.size());

    // Only the first output is read, as the probability map.
    const Ort::TensorTypeAndShapeInfo outInfo = result.front().GetTensorTypeAndShapeInfo();
    const std::vector<int64_t> outShape = outInfo.GetShape();
    const size_t count = outInfo.GetElementCount();
    // Any output that is not 4-dimensional gives no boxes.
    if (outShape.size() != 4)
        return {};
    const int mapHeight = int(outShape[2]);
    const int mapWidth = int(outShape[3]);
    const float *map = result.front().GetTensorData<float>();

    QImage probability(mapWidth, mapHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < mapHeight; ++y) {
        uchar *row = probability.scanLine(y);
        for (int x = 0; x < mapWidth; ++x) {
            const size_t index = size_t(y) * mapWidth + x;
            // Positions beyond the tensor's element count read as 0, so a shape that promises more
            // than the data holds does not read past the data.
            const float p = index < count ? map[index] : 0.0f;
            // The value p * 255 is clamped to 0..255 and truncated, so 0.6 becomes 153 and 0.998
            // becomes 254. componentBoxes counts only 255 as text.
            row[x] = uchar(int(std::min(std::max(p * 255.0f, 0.0f), 255.0f)));
        }
    }

    QList<QRect> boxes = componentBoxes(probability);
    // Boxes are divided by the scale. With s = 0.5, the box (10, 20, 100x30) becomes (20, 40,
    // 200x60).
    if (s != 1.0) {
        for (QRect &box : boxes)
            box = QRect(int(box.x() / s), int(box.y() / s), int(box.width() / s), int(box.height() / s));
    }
    // The line-end search runs over the whole picture area.
    coverLineEndMarks(image, image.rect(), boxes);
    // mergeRects decides whether overlapping boxes become one.
    if (mergeRects)
        boxes = mergeBoxes(boxes);
    return boxes;
}

QList<QRect> TextDetector::componentBoxes(const QImage &probabilityImage) const
{
    // A map in another format is converted, so the scan lines below are one byte per pixel.
    const QImage probability = probabilityImage.format() == QImage::Format_Grayscale8
                                   ? probabilityImage
                                   : probabilityImage.convertToFormat(QImage::Format_Grayscale8);
    const int w = probability.width();
    const int h = probability.height();
    // Marks each pixel once it is taken into a component, so that no component is boxed twice.
    std::vector<uchar> marked(size_t(w) * h, 0);
    // Only a pixel of exactly 255 counts as text.
    auto white = [&](int x, int y) { return probability.constScanLine(y)[x] == 255; };

    QList<QRect> boxes;
    qint64 largestArea = 0;
    std::vector<QPoint> stack;
    // Offsets to the 8 neighbours, diagonals included.
    static const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (marked[size_t(y) * w + x] || !white(x, y))
                continue;
            int left = x, right = x, top = y, bottom = y;
            // The flood fill uses an explicit stack instead of recursion, so a large blob cannot
            // overflow the call stack. A pixel is marked when it is popped, so it may be pushed
            // twice, which is harmless.
            stack.assign(1, QPoint(x, y));
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                marked[size_t(p.y()) * w + p.x()] = 1;
                left = std::min(left, p.x());
                right = std::max(right, p.x());
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
                for (int k = 0; k < 8; ++k) {
                    const int nx = p.x() + dx[k];
                    const int ny = p.y() + dy[k];
                    if (nx >= 0 && nx < w && ny >= 0 && ny < h && !marked[size_t(ny) * w + nx] && white(nx, ny))
                        stack.emplace_back(nx, ny);
                }
            }
            const int bw = right - left + 1;
            const int bh = bottom - top + 1;
            // Components no larger than 3x3 are dropped. The rest are widened by 7 pixels on each
            // side, so a 50-pixel-wide blob at x = 100 becomes a 64-wide box at x = 93.
            if (bw > 3 || bh > 3) {
                const QRect box(left - 7, top, bw + 14, bh);
                boxes.append(box);
                largestArea = std::max(largestArea, qint64(box.width()) * box.height());
            }
        }
    }

    // When there are two or more boxes, those with at most 10% of the largest box's area (widened
    // boxes included) are dropped. A single box is always kept.
    if (boxes.size() >= 2) {
        QList<QRect> kept;
        for (const QRect &box : boxes) {
            if (double(qint64(box.width()) * box.height()) / double(largestArea) > 0.1)
                kept.append(box);
        }
        boxes = kept;
    }

    for (QRect &box : boxes) {
        // d is area / (width + height), truncated. A 64x20 box gets d = 1280 / 84 = 15 and grows
        // to 94x50.
        const int d = int(box.width() * box.height() * 2.0 / (2 * (box.width() + box.height())));
        const QRect expanded = box.adjusted(-d, -d, d, d);
        qCDebug(lcEngines) << "Original Rect: " << box << "Expanded Rect: " << expanded;
        box = expanded;
    }
    return boxes;
}

namespace {
// The value below which `share` of the counted values lie.
int percentile(const int (&histogram)[256], int count, double share)
{
    // At least one value is wanted, and the result is the first byte whose running total reaches
    // it. With count 100 and share 0.5, that is the 50th value. With count 0, the total never
    // reaches 1, so the result is 255.
    const int wanted = std::max(1, int(std::ceil(count * share)));
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (seen >= wanted)
            return v;
    }
    return 255;
}
}  // namespace

void TextDetector::coverLineEndMarks(const QImage &picture, const QRect &pictureArea, QList<QRect> &boxes)
{
    // Only the part of the boxes inside the picture is searched. An empty area leaves the boxes
    // untouched.
    const QRect area = pictureArea.intersected(picture.rect());
    if (area.isEmpty())
        return;
    // found is a snapshot used for reading, while boxes[i] is widened in place. Boxes are removed
    // only at the end, so indices stay aligned.
    const QList<QRect> found = boxes;
    std::vector<bool> swallowed(size_t(found.size()), false);
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QRect box = found[i].intersected(area);
        const int h = box.height();
        const int bw = box.width();
        // Boxes under 8 pixels high or 4 wide are skipped, and so are boxes already swallowed as
        // another box's mark.
        if (h < 8 || bw < 4 || swallowed[size_t(i)])
            continue;
        // About a character's width beyond the box, short of the next box of the same line. A
        // box too small for more than the mark, at the line's foot (the detector sometimes finds
        // the mark apart, and alone it reads nothing), is no limit: it goes when the line's box
        // reaches over its centre.
        int reachEnd = std::min(area.right(), box.right() + h);
        // Indices of small boxes that may be the mark itself. They do not limit the reach and are
        // removed if the widened box covers their centre.
        QList<qsizetype> markBoxes;
        for (qsizetype j = 0; j < found.size(); ++j) {
            const QRect &other = found[j];
            // Only boxes that share rows with this box and end beyond its right edge are
            // considered.
            if (j == i || other.bottom() < box.top() || other.top() > box.bottom() || other.right() <= box.right())
                continue;
            // A candidate mark starts right of box.right() - h/2, ends within 2h, is at most 0.6h
            // high and h wide, and has its centre in the lower half. For h = 30, that means at
            // most 18 pixels high and 30 wide.
            if (other.left() > box.right() - h / 2 && other.right() <= box.right() + 2 * h && 5 * other.height() <= 3 * h &&
                other.width() <= h && 2 * other.center().y() >= box.top() + box.bottom()) {
                markBoxes.append(j);
                continue;
            }
            // Any other box stops the reach one pixel before its left edge, but never short of the
            // box's own right edge.
            reachEnd = std::min(reachEnd, std::max(box.right(), other.left() - 1));
        }
        // With fewer than 3 pixels of room beyond the box, there is nothing to search.
        if (reachEnd - box.right() < 3)
            continue;
        const QRect region(box.topLeft(), QPoint(reachEnd, box.bottom()));
        const QImage gray = picture.copy(region).convertToFormat(QImage::Format_Grayscale8);
        // The region spans the box (its first bw columns) and the band beyond it up to reachEnd.
        const int rw = region.width();

        // The stroke colour is the far end of the box's brightness from its rim, which is picture.
        int rim[256] = {}, inside[256] = {};
        // Both histograms cover only the box's columns. The rim is its outermost row and column on
        // each side.
        int rimCount = 0;
        for (int y = 0; y < h; ++y) {
            const uchar *row = gray.constScanLine(y);
            for (int x = 0; x < bw; ++x) {
                ++inside[row[x]];
                if (y == 0 || y == h - 1 || x == 0 || x == bw - 1) {
                    ++rim[row[x]];
                    ++rimCount;
                }
            }
        }
        // Subtitles are bright strokes, mostly outlined; dark strokes only on a light, even picture
        // (on a busy one the outline would pass for the strokes).
        const int background = percentile(rim, rimCount, 0.5);
        // The text counts as bright when the rim's median is dark (below 128) or when the rim's
        // 10th to 90th percentile spread exceeds 48.
        const bool brightText =
            background < 128 || percentile(rim, rimCount, 0.9) - percentile(rim, rimCount, 0.1) > 48;
        // The stroke level is the 98th percentile inside the box for bright text and the 2nd
        // percentile for dark text.
        const int stroke = percentile(inside, h * bw, brightText ? 0.98 : 0.02);
        // A stroke within 64 levels of the background is too faint to separate, so the box is left
        // as it is.
        if (std::abs(stroke - background) < 64)
            continue;
        // Halfway between the two, so stroke 230 on background 40 gives threshold 135.
        const int threshold = (stroke + background) / 2;
        // Binary image of the whole region, with 1 for each stroke-coloured pixel.
        cv::Mat text(h, rw, CV_8UC1);
        for (int y = 0; y < h; ++y) {
            const uchar *row = gray.constScanLine(y);
            uchar *out = text.ptr<uchar>(y);
            for (int x = 0; x < rw; ++x)
                out[x] = (brightText ? row[x] >= threshold : row[x] <= threshold) ? 1 : 0;
        }
        // The rows the line's strokes take inside the box.
        int textTop = -1, textBottom = -1;
        // Only the box's own columns are scanned, so that the extent of the line's text is
        // measured without the band beyond.
        for (int y = 0; y < h; ++y) {
            if (cv::countNonZero(text(cv::Rect(0, y, bw, 1))) > 0) {
                if (textTop < 0)
                    textTop = y;
                textBottom = y;
            }
        }
        // No stroke pixel inside the box means no line to extend.
        if (textTop < 0)
            continue;
        const int textHeight = textBottom - textTop + 1;

        cv::Mat labels, stats, centroids;
        // 8-connected labelling with 32-bit labels. Label 0 is the background, so the loop starts
        // at 1.
        const int count = cv::connectedComponentsWithStats(text, labels, stats, centroids, 8, CV_32S);
        int markEnd = -1;
        // Anything else of the strokes' colour wholly beyond the box: the line goes on with
        // text the detector missed, or with picture, and does not end in a mark.
        bool moreBeyond = false;
        // A mark must not touch the region's top, bottom or right edge, must start within h of the
        // box's end, must be at most 40% of textHeight in both sides, and must have its centre at
        // or below the text's centre. With textHeight 20, that is at most 8x8 pixels.
        for (int c = 1; c < count; ++c) {
            const int x = stats.at<int>(c, cv::CC_STAT_LEFT);
            const int y = stats.at<int>(c, cv::CC_STAT_TOP);
            const int w = stats.at<int>(c, cv::CC_STAT_WIDTH);
            const int ch = stats.at<int>(c, cv::CC_STAT_HEIGHT);
            const int right = x + w - 1;
            const int bottom = y + ch - 1;
            // Components that end inside the box or are less than 2 pixels in either direction are
            // ignored.
            if (right <= bw - 1 || w < 2 || ch < 2)
                continue;  // inside the box, or a speck
            // Wholly inside the searched band, small, at the line's foot, near the box's end.
            bool mark = right < rw - 1 && y > 0 && bottom < h - 1 && x >= bw - h && 5 * w <= 2 * textHeight &&
                        5 * ch <= 2 * textHeight && y + bottom >= textTop + textBottom;
            // Clear of the picture around it: no other stroke-coloured pixel next to it.
            const cv::Rect around = cv::Rect(x - 2, y - 2, w + 4, ch + 4) & cv::Rect(0, 0, rw, h);
            // The ring examined is the component's bounds grown by 2 pixels and clipped to the
            // region. Any stroke pixel there with another label rules the component out.
            const cv::Mat aroundLabels = labels(around);
            const cv::Mat aroundText = text(around);
            for (int ay = 0; ay < around.height && mark; ++ay) {
                for (int ax = 0; ax < around.width; ++ax) {
                    if (aroundText.at<uchar>(ay, ax) && aroundLabels.at<int>(ay, ax) != c) {
                        mark = false;
                        break;
                    }
                }
            }
            // markEnd keeps the rightmost mark. A non-mark component that starts beyond the box
            // sets moreBeyond, while one that straddles the box's edge does neither.
            if (mark)
                markEnd = std::max(markEnd, right);
            else if (x > bw - 1)
                moreBeyond = true;
        }
        // Anything else beyond the box cancels the extension, even when a mark was found.
        if (moreBeyond)
            continue;
        if (markEnd < 0)
            continue;
        // As far beyond the mark as the box reaches below its text.
        const int margin = std::max(2, h - 1 - textBottom);
        // The new right edge is capped at reachEnd. For example, region.left 100, markEnd 70 and h
        // - 1 - textBottom = 5 give 175.
        const int newRight = std::min(reachEnd, region.left() + markEnd + margin);
        // Boxes only ever grow here.
        if (newRight > boxes[i].right())
            boxes[i].setRight(newRight);
        // A mark box whose centre now lies inside the widened box is marked for removal and
        // skipped as a line of its own.
        for (qsizetype j : markBoxes) {
            if (boxes[i].contains(found[j].center()))
                swallowed[size_t(j)] = true;
        }
    }
    // Removing from the back keeps the lower indices valid.
    for (qsizetype j = found.size() - 1; j >= 0; --j) {
        if (swallowed[size_t(j)])
            boxes.removeAt(j);
    }
}

QList<QRect> TextDetector::mergeBoxes(QList<QRect> boxes)
{
    bool merged = true;
    // After each merge the scan restarts from the first box, because the union may now overlap a
    // box checked earlier. Every merge removes one box, so the loop ends.
    while (merged) {
        merged = false;
        for (int i = 0; i < boxes.size() && !merged; ++i) {
            for (int k = i + 1; k < boxes.size(); ++k) {
                // QRect::intersects needs a shared area, so boxes that only touch stay apart.
                if (boxes[i].intersects(boxes[k])) {
                    boxes[i] = boxes[i].united(boxes[k]);
                    boxes.removeAt(k);
                    merged = true;
                    break;
                }
            }
        }
    }
    return boxes;
}

QList<QPointF> TextDetector::unclip(const QList<QPointF> &polygon, float ratio)
{
    const int n = polygon.size();
    // Fewer than 2 corners give nothing.
    if (n < 2)
        return {};
    std::vector<cv::Point2f> points;
    points.reserve(size_t(n));
    for (const QPointF &p : polygon)
        points.emplace_back(float(p.x()), float(p.y()));
    const double area = cv::contourArea(points);
    const double length = cv::arcLength(points, true);
    // A contour of zero length gives nothing instead of a division by zero.
    if (!(length > 0))
        return {};
    // For a 100x20 rectangle with ratio 1.5, the distance is 2000 * 1.5 / 240 = 12.5.
    const double distance = area * ratio / length;

    // Each edge i runs from corner i to corner i - 1, moved outward by `distance`. Corners that
    // round to the same pixel give an edge of no length: the polygon is degenerate (a one-pixel
    // thin contour) and yields nothing rather than NaN corners.
    struct Edge { double x1, y1, x2, y2; };
    std::vector<Edge> edges(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Corner 0's previous corner wraps around to the last corner.
        const int p = i == 0 ? n - 1 : i - 1;
        const double xi = std::nearbyint(points[size_t(i)].x), yi = std::nearbyint(points[size_t(i)].y);
        const double xp = std::nearbyint(points[size_t(p)].x), yp = std::nearbyint(points[size_t(p)].y);
        const double g = std::hypot(xi - xp, yi - yp);
        if (!(g > 0))
            return {};
        const double k = distance / g;
        // The normal (yi - yp, xp - xi) is scaled by distance / g, so each edge is shifted by
        // exactly `distance`.
        const double ox = (yi - yp) * k, oy = (xp - xi) * k;
        edges[size_t(i)] = {xi + ox, yi + oy, xp + ox, yp + oy};
    }

    QList<QPointF> expanded;
    expanded.reserve(n);
    for (int j = 0; j < n; ++j) {
        const Edge &a = edges[size_t(j)];
        const Edge &b = edges[size_t((j + 1) % n)];
        const double x1 = a.x1, y1 = a.y1, x2 = a.x2, y2 = a.y2;
        const double x3 = b.x1, y3 = b.y1, x4 = b.x2, y4 = b.y2;
        // Cosine of the angle between edge j and edge j + 1.
        const double cosine = ((x4 - x3) * (x2 - x1) + (y4 - y3) * (y2 - y1)) /
                              (std::hypot(x2 - x1, y2 - y1) * std::hypot(x4 - x3, y4 - y3));
        QPointF point;
        // When two edges are within about 45 degrees of parallel (|cos| > 0.7), their intersection
        // is unstable, so the midpoint of a's end and b's start is used. The perpendicular edges
        // of a rectangle take the intersection branch.
        if (std::abs(cosine) > 0.7) {
            point = QPointF((x2 + x3) / 2, (y2 + y3) / 2);
        } else {
            // t is the position of the intersection with b's line along edge a.
            const double t = ((y1 - y4) * x3 + x1 * (y4 - y3) + (y3 - y1) * x4) /
                             ((y3 - y4) * x2 + x1 * (y4 - y3) + x4 * (y2 - y1) + (y1 - y2) * x3);
            point = QPointF(x1 + t * (x2 - x1), y1 + t * (y2 - y1));
        }
        // One non-finite corner discards the whole polygon.
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return {};
        expanded.append(point);
    }
    return expanded;
}

QList<QRect> TextDetector::boxesFromMap(const float *mapData, int mapWidth, int mapHeight) const
{
    QList<QRect> boxes;
    // A null map or a map with no area yields no boxes.
    if (!mapData || mapWidth <= 0 || mapHeight <= 0)
        return boxes;
    // The cv::Mat wraps the model's data without copying it; it is only read.
    const cv::Mat map(mapHeight, mapWidth, CV_32FC1, const_cast<float *>(mapData));
    cv::Mat binary;
    // Values strictly above binaryThreshold become 255 and all others 0.
    cv::threshold(map, binary, binaryThreshold, 255, cv::THRESH_BINARY);
    // findContours needs an 8-bit single-channel image.
    binary.convertTo(binary, CV_8UC1);

    std::vector<std::vector<cv::Point>> contours;
    // RETR_LIST returns every contour, nested ones too, without hierarchy.
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

    // At most maxCandidates contours are examined; a negative limit counts as 0.
    const size_t candidates = std::min(contours.size(), size_t(std::max(maxCandidates, 0)));
    for (size_t c = 0; c < candidates; ++c) {
        const std::vector<cv::Point> &contour = contours[c];

        // Mean probability inside the contour polygon.
        const cv::Rect bounds = cv::boundingRect(contour);
        // The bounds are clipped to the map; x1 and y1 are inclusive.
        const int x0 = std::max(bounds.x, 0);
        const int x1 = std::min(mapWidth - 1, bounds.x + bounds.width);
        const int y0 = std::max(bounds.y, 0);
        const int y1 = std::min(mapHeight - 1, bounds.y + bounds.height);
        cv::Mat mask = cv::Mat::zeros(y1 - y0 + 1, x1 - x0 + 1, CV_8UC1);
        std::vector<cv::Point> shifted(contour.size());
        for (size_t i = 0; i < contour.size(); ++i)
            shifted[i] = contour[i] - cv::Point(x0, y0);
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{shifted}, cv::Scalar(1), cv::LINE_8);
        // Mean of the map over the filled polygon only, not over its whole bounding box.
        const double score = cv::mean(map(cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1)), mask)[0];
        if (score < boxScoreThreshold)
            continue;

        const cv::RotatedRect rotated = cv::minAreaRect(contour);
        // Contours whose rotated box is shorter than minBoxSide are dropped before unclipping.
        if (longerSide(rotated) < minBoxSide)
            continue;
        cv::Point2f corners[4];
        rotated.points(corners);
        QList<QPointF> polygon;
        for (const cv::Point2f &p : corners)
            polygon.append(QPointF(p.x, p.y));

        // The polygon is grown by unclipRatio; a degenerate polygon gives an empty list and is
        // dropped.
        const QList<QPointF> expanded = unclip(polygon, unclipRatio);
        if (expanded.isEmpty())
            continue;
        std::vector<cv::Point2f> expandedPoints;
        for (const QPointF &p : expanded)
            expandedPoints.emplace_back(float(p.x()), float(p.y()));
        // After growing, the box must also exceed minBoxSide + 2 on its longer side.
        if (longerSide(cv::minAreaRect(expandedPoints)) < minBoxSide + 2)
            continue;

        // Axis-aligned box around the grown corners, in map coordinates.
        const cv::Rect box = cv::boundingRect(expandedPoints);
        const QRect rect(box.x, box.y, box.width, box.height);
        qCDebug(lcEngines) << "Qt Rect: " << rect;
        boxes.append(rect);
    }
    return boxes;
}

namespace {
// The part of a record's canvas that its picture fills.
QRect pictureArea(const OcrFrameData &record)
{
    const QSize canvas(int(record.width), int(record.height));
    // A 1920x1080 picture on a 960x960 canvas fills 960x540; an unknown picture size fills the
    // whole canvas.
    return QRect(QPoint(0, 0), record.sourceSize.isEmpty() ? canvas : record.sourceSize.scaled(canvas, Qt::KeepAspectRatio));
}
}  // namespace

QSize TextDetector::batchTensorSize(const std::vector<OcrFrameData *> &records)
{
    // An empty batch or a null first record gives an empty size.
    if (records.empty() || !records.front())
        return {};
    // The first record's canvas sets the batch's size, and records with another canvas are left
    // out of the size.
    const int canvasWidth = int(records.front()->width);
    const int canvasHeight = int(records.front()->height);
    int width = 0;
    int height = 0;
    for (const OcrFrameData *record : records) {
        if (!record || record->width != canvasWidth || record->height != canvasHeight)
            continue;
        // A record whose picture size is unknown may fill its whole canvas.
        const QSize filled = record->sourceSize.isEmpty()
                                 ? QSize(canvasWidth, canvasHeight)
                                 : record->sourceSize.scaled(canvasWidth, canvasHeight, Qt::KeepAspectRatio);
        // The tensor covers the largest filled area of all records.
        width = std::max(width, filled.width());
        height = std::max(height, filled.height());
    }
    // The same rounding as for a single picture, capped at the canvas: 960x540 filled on a 960x960
    // canvas gives 960x672.
    return {std::min(roundUpTo32(width + kCanvasMargin), canvasWidth), std::min(roundUpTo32(height + kCanvasMargin), canvasHeight)};
}

std::vector<int64_t> TextDetector::batchTensor(const std::vector<OcrFrameData *> &records, std::vector<float> &buffer,
                                               std::vector<bool> *usable) const
{
    const size_t n = records.size();
    // Every record starts unusable and becomes usable only once its planes have been written.
    if (usable)
        usable->assign(n, false);
    const QSize size = batchTensorSize(records);
    // An empty shape tells detectBatch there is nothing to run.
    if (size.isEmpty()) {
        buffer.clear();
        return {};
    }
    const qint64 canvasWidth = records.front()->width;
    const qint64 canvasHeight = records.front()->height;
    const int width = size.width();
    const int height = size.height();
    const size_t plane = size_t(width) * size_t(height);
    // Zero-filled, so the planes of skipped records stay all 0.0 and not the normalised value of
    // black.
    buffer.assign(n * 3 * plane, 0.0f);

    // Plane 0 from blue, 1 from green, 2 from red, each with its own mean and deviation.
    const PlaneTable blueTable(mean[0], stddev[0]), greenTable(mean[1], stddev[1]), redTable(mean[2], stddev[2]);
    for (size_t i = 0; i < n; ++i) {
        const OcrFrameData *record = records[i];
        if (!record || record->width != canvasWidth || record->height != canvasHeight) {
            qCWarning(lcEngines) << "Record of another canvas size in a batch; it is not searched.";
            continue;
        }
        const QImage view = record->toImage();
        // Only ARGB32 is read. On a little-endian machine its bytes are blue, green, red and
        // alpha, in that order.
        if (view.format() != QImage::Format_ARGB32) {
            qCWarning(lcEngines) << "Unsupported image format!" << view.format();
            continue;
        }
        if (usable)
            (*usable)[i] = true;
        // Record i's three planes follow one another at offset i * 3 * plane.
        float *p0 = buffer.data() + i * 3 * plane;
        float *p1 = p0 + plane;
        float *p2 = p1 + plane;
        for (int y = 0; y < height; ++y) {
            const uchar *row = view.constScanLine(y);
            const size_t offset = size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const uchar *px = row + 4 * x;
                p0[offset + x] = blueTable.v[px[0]];
                p1[offset + x] = greenTable.v[px[1]];
                p2[offset + x] = redTable.v[px[2]];
            }
        }
    }
    // Shape in NCHW order, with one entry for each record, usable or not.
    return {int64_t(n), 3, height, width};
}

std::vector<std::vector<QRect>> TextDetector::detectBatch(const std::vector<OcrFrameData *> &records)
{
    // An empty batch yields an empty result; otherwise there is one list per record, left empty
    // when a record is not searched.
    if (records.empty())
        return {};
    std::vector<std::vector<QRect>> result(records.size());
    // Without a session or a first record, every list stays empty.
    if (!session || !records.front())
        return result;

    const size_t n = records.size();
    std::vector<bool> usable;
    const std::vector<int64_t> shape = batchTensor(records, inputBuffer, &usable);
    if (shape.empty())
        return result;

    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    // The tensor wraps inputBuffer without copying, as in detect.
    Ort::Value input = Ort::Value::CreateTensor<float>(memory, inputBuffer.data(), inputBuffer.size(), shape.data(), shape.size());
    const char *inputName = inputNames.front().c_str();
    const std::vector<const char *> outputs = namePointers(outputNames);
    std::vector<Ort::Value> output =
        session->Run(Ort::RunOptions{nullptr}, &inputName, &input, 1, outputs.data(), outputs.size());

    const std::vector<int64_t> outShape = output.front().GetTensorTypeAndShapeInfo().GetShape();
    if (outShape.size() != 4)
        return result;
    // Only as many maps as both the output and the batch hold are read.
    const size_t maps = std::min(size_t(outShape[0]), n);
    const int mapHeight = int(outShape[2]);
    const int mapWidth = int(outShape[3]);
    const float *data = output.front().GetTensorData<float>();
    for (size_t i = 0; i < maps; ++i) {
        // Records left out by batchTensor keep an empty list.
        if (!usable[i])
            continue;
        // Record i's map starts after i maps of mapHeight x mapWidth floats.
        QList<QRect> boxes = boxesFromMap(data + i * size_t(mapHeight) * size_t(mapWidth), mapWidth, mapHeight);
        // The line-end search is limited to the part of the canvas filled by the record's picture.
        coverLineEndMarks(records[i]->toImage(), pictureArea(*records[i]), boxes);
        if (mergeRects)
            boxes = mergeBoxes(boxes);
        // The list is copied into the record's std::vector.
        result[i].assign(boxes.cbegin(), boxes.cend());
    }
    return result;
}
