#pragma once
// Checks, at load, that an ONNX model fits the role the PaddleOCR engine gives it, so that a
// model file in the wrong place (the recogniser where the detector belongs, the direction
// classifier in either place), a model whose output is not 32-bit float (fp16, uint8), or a
// character list that does not belong to the recogniser, is reported by file name instead of
// being "loaded" and read past the end of its output. ONNX Runtime's types are only declared
// here, so that the download of a model file (app/) can check a file without its headers.
//
// Any thread; the session is only inspected (and, for a recogniser whose class count is not
// declared, run once on a blank line image).

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace Ort {
struct Session;
}

namespace Quorvin {

// Loads the ONNX model at `modelPath` into a session of its own on the CPU and checks it as the
// engine does at load (ocrModelShapeProblem): a file cut short or damaged does not load. Empty
// when it loads and fits; otherwise a readable text that names the file. `outputRank` 0 accepts a
// detector (4) or a recogniser (3). Takes as long as loading the model (about a second for the
// larger models); call it off the GUI thread.
QString ocrModelFileProblem(const QString &modelPath, size_t outputRank);

// Empty when input 0 is a float image tensor {N, 3, H, W} and output 0 a float tensor of
// `outputRank` dimensions; otherwise a readable text that names `modelPath` and what is wrong.
// The detector needs rank 4 (a probability map {N, 1, H, W}), the recogniser rank 3 (class
// scores {N, steps, classes}).
QString ocrModelShapeProblem(const Ort::Session &session, const QString &modelPath, size_t outputRank);

// Empty when the recogniser's class count matches the character list: every character of
// "keys.txt", the blank (class 0) and the space appended after the list, i.e. keys.size() + 1
// with `keys` holding the appended space. Otherwise a text that names `keysPath` and the model.
// A class count the model does not declare is found by one run over a blank image of
// `inputHeight` rows.
QString ocrClassCountProblem(Ort::Session &session, const std::vector<std::string> &inputNames,
                             const std::vector<std::string> &outputNames, int inputHeight, size_t keyCount,
                             const QString &modelPath, const QString &keysPath);

}  // namespace Quorvin
