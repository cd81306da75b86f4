#pragma once
// Text recogniser: reads one cropped text line with a CRNN recognition model ("rec.onnx") run
// through ONNX Runtime, and turns the per-step class scores into characters by greedy CTC
// decoding over the character list of "keys.txt" (class 0 is the blank, class k >= 1 the
// character keys[k - 1]).
//
// Used by one thread at a time (its buffers are shared by all calls); it may be made on one
// thread and used on another. Construction never throws: the outcome is in `loaded` and
// `status`. `recognize` and `recognizeBatch` throw ONNX Runtime's errors (std::exception) to the
// caller; on a recogniser that did not load they read nothing.

#include <QList>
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

class TextRecognizer
{
public:
    // The space score within a run of blank steps from which that run is a gap between words.
    static constexpr float kWordGapSpaceScore = 0.08f;

    // Loads the model at `modelPath` and the character list at `keysPath` (both UTF-8 paths).
    // With `useGpu` the DirectML provider is tried; when it cannot be used the CPU runs.
    TextRecognizer(QString modelPath, QString keysPath, bool useGpu);
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;

    // The text of one crop, UTF-8; scaled to the model's input height with its own width.
    // An empty crop (no width or no height) reads as an empty text.
    std::string recognize(QImage crop);

    // One text per crop, UTF-8, in the order of the crops, from one session run over `width` x
    // `height` tensors (batchTensor), each decoded over the steps that cover its picture
    // (pictureSteps). A crop's text does not depend on the other crops of the batch: it is the
    // text the crop reads alone at the same width. The vector is taken over and emptied; the
    // records themselves stay with the caller. No crops: no run, no texts.
    std::vector<std::string> recognizeBatch(std::vector<OcrFrameData *> &crops, int width, int height);

    // The input tensors, callable without a model; every plane is made from the red component as
    // (red / 255 - 0.5) * 2.
    // One crop scaled to `height` rows and ceil(width / height * rows) columns, regardless of its
    // aspect ratio, with `planes` planes declared. Fills `buffer` (3 planes) and returns the shape
    // {1, planes, H, W}; empty for a crop without width or height.
    static std::vector<int64_t> cropTensor(const QImage &crop, int height, int64_t planes, std::vector<float> &buffer);
    // Crops of 32-bit ARGB at the top-left of `width` x `height` tensors: past a crop's own width
    // and height the values are 0, a crop larger than the tensor is cut, and a crop of another
    // format stays all 0. Fills `buffer` and returns the shape {N, 3, height, width}; empty for no
    // crops or an empty size.
    static std::vector<int64_t> batchTensor(const std::vector<OcrFrameData *> &crops, int width, int height,
                                            std::vector<float> &buffer);

    // How many of the `steps` output steps of a `width`-wide tensor cover the picture of `crop`
    // (its image as fitted into the record, at the tensor's left): every step that starts inside
    // it. What the model reads in the steps after them, over the record's zero bytes and the
    // tensor's 0 columns, is not in the picture.
    static int64_t pictureSteps(const OcrFrameData &crop, int width, int64_t steps);

    // Greedy CTC decoding of `steps` x `classes` scores (probabilities: the model ends in a
    // softmax). A class with no entry in `keys` yields nothing. When `keys` ends in " " (the
    // model's space class), a run of blank steps between two characters of scripts that separate
    // words, in which the space scored at least kWordGapSpaceScore, reads as one blank. Stores
    // each step's best class in `bestClasses` when given.
    static std::string decodeScores(const float *scores, int64_t steps, int64_t classes,
                                    const std::vector<std::string> &keys, std::vector<int> *bestClasses = nullptr);

    // Whether `c` belongs to a script that separates its words with blanks (Latin, Cyrillic,
    // Greek, Hangul, digits and punctuation, ...), unlike Chinese, Japanese or Thai.
    static bool separatesWords(char32_t c);

    bool useGpu = false;
    int inputWidth = 320;
    int inputHeight = 48;
    std::vector<float> inputBuffer;
    std::vector<std::string> keys;
    std::vector<int> indices;
    Ort::Env *env = nullptr;  // the process's shared environment (sharedOrtEnv), not owned
    std::unique_ptr<Ort::Session> session;
    std::unique_ptr<Ort::SessionOptions> sessionOptions;
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::vector<std::vector<int64_t>> inputShapes;
    std::vector<std::vector<int64_t>> outputShapes;
    bool loaded = false;
    QString status;
    // Session runs made so far by recognize and recognizeBatch (diagnostics: how many crops share
    // a run).
    std::int64_t sessionRuns = 0;
};
