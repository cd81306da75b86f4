#pragma once
// Writes tiny ONNX models for the engine tests: one Cast node from a float input of a given shape
// to an output of another element type, in the ONNX protobuf form written byte by byte (no
// protobuf library is needed). Used to give the OCR loaders models whose output is fp16 or uint8.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace OnnxTestModel {

// ONNX element types.
enum ElementType : int { Float = 1, Uint8 = 2, Float16 = 10 };

namespace detail {

inline void varint(QByteArray &out, uint64_t v)
{
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}
inline void intField(QByteArray &out, int field, int64_t v)
{
    varint(out, uint64_t(field) << 3);
    varint(out, uint64_t(v));
}
inline void bytesField(QByteArray &out, int field, const QByteArray &bytes)
{
    varint(out, (uint64_t(field) << 3) | 2);
    varint(out, uint64_t(bytes.size()));
    out.append(bytes);
}

// ValueInfoProto of a tensor; a negative dimension is a named, free one.
inline QByteArray valueInfo(const QByteArray &name, int elementType, const std::vector<int64_t> &shape)
{
    QByteArray dims;
    int free = 0;
    for (int64_t d : shape) {
        QByteArray dim;
        if (d >= 0)
            intField(dim, 1, d);
        else
            bytesField(dim, 2, "d" + QByteArray::number(free++));
        bytesField(dims, 1, dim);
    }
    QByteArray tensor;
    intField(tensor, 1, elementType);
    bytesField(tensor, 2, dims);
    QByteArray type;
    bytesField(type, 1, tensor);
    QByteArray info;
    bytesField(info, 1, name);
    bytesField(info, 2, type);
    return info;
}

}  // namespace detail

// A model "x" (float, inputShape) -> Cast -> "y" (outputType, outputShape).
inline QByteArray castModel(const std::vector<int64_t> &inputShape, int outputType, const std::vector<int64_t> &outputShape)
{
    using namespace detail;
    QByteArray attribute;
    bytesField(attribute, 1, "to");
    intField(attribute, 3, outputType);
    intField(attribute, 20, 2);  // AttributeProto.INT
    QByteArray node;
    bytesField(node, 1, "x");
    bytesField(node, 2, "y");
    bytesField(node, 3, "cast");
    bytesField(node, 4, "Cast");
    bytesField(node, 5, attribute);
    QByteArray graph;
    bytesField(graph, 1, node);
    bytesField(graph, 2, "g");
    bytesField(graph, 11, valueInfo("x", Float, inputShape));
    bytesField(graph, 12, valueInfo("y", outputType, outputShape));
    QByteArray opset;
    bytesField(opset, 1, "");
    intField(opset, 2, 13);
    QByteArray model;
    intField(model, 1, 8);  // IR version
    bytesField(model, 2, "tests");
    bytesField(model, 7, graph);
    bytesField(model, 8, opset);
    return model;
}

inline bool write(const QString &path, const QByteArray &model)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(model) == model.size() && file.flush();
}

}  // namespace OnnxTestModel
