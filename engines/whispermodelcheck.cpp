/*
 * Checks a speech model file structurally, in the order the file is laid out: magic, eleven header
 * integers, mel filter bank, vocabulary, then tensor records until the end of the file. Each step
 * checks sizes against bounds before reading or seeking, so no length from the file drives a large
 * allocation. Once the header passes, expectedTensors() turns the hyper-parameters into a map of
 * every tensor name with its shape and type. The tensor loop ticks off each record in that map
 * while Reader seeks over the weight bytes. damage() returns the first problem as text;
 * notAModel() also refuses files that do not start as a model, then defers to damage().
 */
#include "engines/whispermodelcheck.h"

#include <QFile>
#include <QtEndian>
#include <QtNumeric>

#include <whisper.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x67676d6c;  // "ggml"

// Far above every published model (state 1280, 1500 audio frames, 448 text positions, 128 mel
// bands, 32 layers, 51866 tokens), far below sizes whose products overflow the library's ints.
constexpr int32_t kMaxState = 1 << 16;
constexpr int32_t kMaxContext = 1 << 16;
constexpr int32_t kMaxMels = 1024;
constexpr int32_t kMaxLayers = 1024;
constexpr int32_t kMaxVocabulary = 1 << 20;
constexpr int32_t kMaxNameLength = 256;

// The weight type of the file type in the header; GGML_TYPE_COUNT for one the library does not
// know (it asserts, ending the process, on such a value).
ggml_type weightType(int32_t ftype)
{
    // The remainder drops the quantisation-version multiple, so a file type that carries a version
    // still maps to its base case.
    switch (ftype % GGML_QNT_VERSION_FACTOR) {
    case GGML_FTYPE_ALL_F32: return GGML_TYPE_F32;
    case GGML_FTYPE_MOSTLY_F16: return GGML_TYPE_F16;
    case GGML_FTYPE_MOSTLY_BF16: return GGML_TYPE_BF16;
    case GGML_FTYPE_MOSTLY_Q4_0: return GGML_TYPE_Q4_0;
    case GGML_FTYPE_MOSTLY_Q4_1: return GGML_TYPE_Q4_1;
    case GGML_FTYPE_MOSTLY_Q5_0: return GGML_TYPE_Q5_0;
    case GGML_FTYPE_MOSTLY_Q5_1: return GGML_TYPE_Q5_1;
    case GGML_FTYPE_MOSTLY_Q8_0: return GGML_TYPE_Q8_0;
    case GGML_FTYPE_MOSTLY_Q2_K: return GGML_TYPE_Q2_K;
    case GGML_FTYPE_MOSTLY_Q3_K: return GGML_TYPE_Q3_K;
    case GGML_FTYPE_MOSTLY_Q4_K: return GGML_TYPE_Q4_K;
    case GGML_FTYPE_MOSTLY_Q5_K: return GGML_TYPE_Q5_K;
    case GGML_FTYPE_MOSTLY_Q6_K: return GGML_TYPE_Q6_K;
    case GGML_FTYPE_MOSTLY_Q1_0: return GGML_TYPE_Q1_0;
    case GGML_FTYPE_MOSTLY_MXFP4: return GGML_TYPE_MXFP4;
    case GGML_FTYPE_MOSTLY_NVFP4: return GGML_TYPE_NVFP4;
    case GGML_FTYPE_MOSTLY_IQ2_XXS: return GGML_TYPE_IQ2_XXS;
    case GGML_FTYPE_MOSTLY_IQ2_XS: return GGML_TYPE_IQ2_XS;
    case GGML_FTYPE_MOSTLY_IQ3_XXS: return GGML_TYPE_IQ3_XXS;
    case GGML_FTYPE_MOSTLY_IQ1_S: return GGML_TYPE_IQ1_S;
    case GGML_FTYPE_MOSTLY_IQ1_M: return GGML_TYPE_IQ1_M;
    case GGML_FTYPE_MOSTLY_IQ4_NL: return GGML_TYPE_IQ4_NL;
    case GGML_FTYPE_MOSTLY_IQ4_XS: return GGML_TYPE_IQ4_XS;
    case GGML_FTYPE_MOSTLY_IQ3_S: return GGML_TYPE_IQ3_S;
    case GGML_FTYPE_MOSTLY_IQ2_S: return GGML_TYPE_IQ2_S;
    default: return GGML_TYPE_COUNT;
    }
}

// A stored tensor type must be a listed id with nonzero element size and block size, so the
// divisions by block in the byte count below never divide by zero.
bool knownType(int32_t type)
{
    return type >= 0 && type < GGML_TYPE_COUNT && ggml_type_size(ggml_type(type)) > 0
           && ggml_blck_size(ggml_type(type)) > 0;
}

// One expected tensor: its first three dimensions (unused ones stay 1), its element type, and
// whether the file has already supplied it.
struct Expected
{
    int64_t ne[3] = {1, 1, 1};
    ggml_type type = GGML_TYPE_F32;
    bool seen = false;
};

// Every tensor the library makes for these hyper-parameters, by name.
std::map<std::string, Expected> expectedTensors(const int32_t *hp, ggml_type wtype)
{
    // The head counts hp[3] and hp[7] shape no tensor, so they are not read here.
    const int64_t vocab = hp[0], audioCtx = hp[1], s = hp[2], audioLayers = hp[4], textCtx = hp[5], ts = hp[6],
                  textLayers = hp[8], mels = hp[9];
    // Convolution weights stay F32 in an all-F32 model and are F16 in any other.
    const ggml_type vtype = wtype == GGML_TYPE_F32 ? GGML_TYPE_F32 : GGML_TYPE_F16;
    std::map<std::string, Expected> t;
    // Names are unique by construction, so the assignment never replaces an earlier entry.
    auto add = [&t](const std::string &name, ggml_type type, int64_t a, int64_t b = 1, int64_t c = 1) {
        Expected e;
        e.ne[0] = a;
        e.ne[1] = b;
        e.ne[2] = c;
        e.type = type;
        t[name] = e;
    };
    // The feed-forward part of a layer, with a hidden width four times the state: n = 384 gives
    // 384 x 1536 and 1536 x 384 weights.
    auto block = [&](const std::string &p, int64_t n) {
        add(p + "mlp_ln.weight", GGML_TYPE_F32, n);
        add(p + "mlp_ln.bias", GGML_TYPE_F32, n);
        add(p + "mlp.0.weight", wtype, n, 4 * n);
        add(p + "mlp.0.bias", GGML_TYPE_F32, 4 * n);
        add(p + "mlp.2.weight", wtype, 4 * n, n);
        add(p + "mlp.2.bias", GGML_TYPE_F32, n);
    };
    // Key has a weight but no bias, unlike query, value and out.
    auto attention = [&](const std::string &p, const std::string &ln, const std::string &a, int64_t n) {
        add(p + ln + ".weight", GGML_TYPE_F32, n);
        add(p + ln + ".bias", GGML_TYPE_F32, n);
        add(p + a + ".query.weight", wtype, n, n);
        add(p + a + ".query.bias", GGML_TYPE_F32, n);
        add(p + a + ".key.weight", wtype, n, n);
        add(p + a + ".value.weight", wtype, n, n);
        add(p + a + ".value.bias", GGML_TYPE_F32, n);
        add(p + a + ".out.weight", wtype, n, n);
        add(p + a + ".out.bias", GGML_TYPE_F32, n);
    };
    add("encoder.positional_embedding", GGML_TYPE_F32, s, audioCtx);
    add("encoder.conv1.weight", vtype, 3, mels, s);
    add("encoder.conv1.bias", GGML_TYPE_F32, 1, s);
    add("encoder.conv2.weight", vtype, 3, s, s);
    add("encoder.conv2.bias", GGML_TYPE_F32, 1, s);
    add("encoder.ln_post.weight", GGML_TYPE_F32, s);
    add("encoder.ln_post.bias", GGML_TYPE_F32, s);
    // Each encoder layer adds 15 tensors and each decoder layer 24, on top of 7 fixed encoder and
    // 4 fixed decoder tensors: 4 layers each give 7 + 60 + 4 + 96 = 167 entries.
    for (int64_t i = 0; i < audioLayers; ++i) {
        const std::string p = "encoder.blocks." + std::to_string(i) + ".";
        block(p, s);
        attention(p, "attn_ln", "attn", s);
    }
    add("decoder.positional_embedding", GGML_TYPE_F32, ts, textCtx);
    add("decoder.token_embedding.weight", wtype, ts, vocab);
    add("decoder.ln.weight", GGML_TYPE_F32, ts);
    add("decoder.ln.bias", GGML_TYPE_F32, ts);
    for (int64_t i = 0; i < textLayers; ++i) {
        const std::string p = "decoder.blocks." + std::to_string(i) + ".";
        block(p, ts);
        attention(p, "attn_ln", "attn", ts);
        attention(p, "cross_attn_ln", "cross_attn", ts);
    }
    return t;
}

// Little-endian reads that fail at the end of the file instead of leaving values unset.
class Reader
{
public:
    // Holds a reference only; the QFile must outlive the Reader.
    explicit Reader(QFile &file) : m_file(file) {}
    bool i32(int32_t &v)
    {
        char b[4];
        if (m_file.read(b, 4) != 4)
            return false;
        v = qFromLittleEndian<int32_t>(b);
        return true;
    }
    bool bytes(std::string &s, int64_t n)
    {
        // Callers pass only a length already checked against remaining(), so the resize stays
        // within the file's size.
        s.resize(size_t(n));
        return n == 0 || m_file.read(s.data(), n) == n;
    }
    // A length longer than what is left fails before any seek, and the position does not move.
    bool skip(int64_t n) { return n <= remaining() && m_file.seek(m_file.pos() + n); }
    int64_t remaining() const { return m_file.size() - m_file.pos(); }

private:
    QFile &m_file;
};

}  // namespace

// Returns at the first problem, so later parts of a file are not examined once an earlier one
// fails.
QString WhisperModelCheck::damage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Reader in(file);
    const auto cut = [&](const char *where) { return QStringLiteral("the file ends inside %1").arg(QLatin1String(where)); };

    // A file that is no model at all is refused by the library itself, as cleanly as a missing one.
    int32_t magic = 0;
    if (!in.i32(magic) || uint32_t(magic) != kMagic)
        return {};

    // n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx, n_text_state,
    // n_text_head, n_text_layer, n_mels, ftype
    int32_t hp[11];
    // Eleven little-endian integers: the ten sizes and the file type.
    for (int32_t &v : hp) {
        if (!in.i32(v))
            return cut("its header");
    }
    // Bounds for the first ten values in header order; the file type is checked on its own below.
    const int32_t limits[10] = {kMaxVocabulary, kMaxContext, kMaxState, kMaxState, kMaxLayers,
                                kMaxContext,    kMaxState,   kMaxState, kMaxLayers, kMaxMels};
    for (int i = 0; i < 10; ++i) {
        // Zero and negative values fail too: hp[4] = 2000 gives "hyper-parameter 4 of the header
        // is 2000".
        if (hp[i] <= 0 || hp[i] > limits[i])
            return QStringLiteral("hyper-parameter %1 of the header is %2").arg(i).arg(hp[i]);
    }
    // Runs after the bounds loop, which ensures the head counts are positive, so the remainders
    // never divide by zero. State 512 with 8 heads passes; with 6 heads, 512 % 6 = 2 fails.
    if (hp[2] != hp[6] || hp[2] % hp[3] != 0 || hp[6] % hp[7] != 0)
        return QStringLiteral("the header's state sizes and heads do not agree");
    const ggml_type wtype = weightType(hp[10]);
    // A negative file type is refused on its own, because its remainder can still match a case of
    // the switch.
    if (hp[10] < 0 || wtype == GGML_TYPE_COUNT)
        return QStringLiteral("unknown weight type %1 in the header").arg(hp[10]);

    // Mel filter bank: one filter per band over the bins of the library's FFT.
    int32_t filterCount = 0, filterLength = 0;
    if (!in.i32(filterCount) || !in.i32(filterLength))
        return cut("its mel filters");
    // One filter per declared band, each spanning the bins of a one-sided spectrum: an FFT size of
    // 400 would give 201.
    if (filterCount != hp[9] || filterLength != WHISPER_N_FFT / 2 + 1)
        return QStringLiteral("the mel filter bank is %1 x %2 for %3 bands").arg(filterCount).arg(filterLength).arg(hp[9]);
    // Both factors are bounded (bands at most 1024, length fixed), so the 64-bit product cannot
    // overflow.
    if (!in.skip(int64_t(filterCount) * filterLength * int64_t(sizeof(float))))
        return cut("its mel filters");

    // Vocabulary: at most as many tokens as the header declares (the library makes up the rest),
    // one of them the blank " " that decoding looks up by name.
    int32_t tokens = 0;
    if (!in.i32(tokens))
        return cut("its vocabulary");
    if (tokens <= 0 || tokens > hp[0])
        return QStringLiteral("the vocabulary holds %1 tokens for %2 declared").arg(tokens).arg(hp[0]);
    bool hasSpace = false;
    std::string token;
    for (int32_t i = 0; i < tokens; ++i) {
        int32_t length = 0;
        // Bounding the length by the bytes left keeps a damaged length from resizing a string or
        // seeking past the end.
        if (!in.i32(length) || length < 0 || length > in.remaining())
            return cut("its vocabulary");
        // Only one-byte tokens are read, since the blank sought is one byte; longer ones are
        // skipped unread.
        if (length == 1) {
            if (!in.bytes(token, 1))
                return cut("its vocabulary");
            hasSpace = hasSpace || token == " ";
        } else if (!in.skip(length)) {
            return cut("its vocabulary");
        }
    }
    if (!hasSpace)
        return QStringLiteral("the vocabulary has no blank token");

    // Tensors, up to the end of the file.
    std::map<std::string, Expected> expected = expectedTensors(hp, wtype);
    size_t seen = 0;
    std::string name;
    // Every byte after the vocabulary has to parse as tensor records, so trailing bytes fail as a
    // damaged header or an unknown tensor.
    while (in.remaining() > 0) {
        int32_t dims = 0, nameLength = 0, type = 0;
        if (!in.i32(dims) || !in.i32(nameLength) || !in.i32(type))
            return cut("a tensor's header");
        // Validated before the dimensions and name are read, so a bad count never drives the reads
        // below.
        if (dims < 1 || dims > 4 || nameLength < 1 || nameLength > kMaxNameLength || !knownType(type))
            return QStringLiteral("a tensor's header is damaged (%1 dimensions, name of %2 bytes, type %3)")
                .arg(dims)
                .arg(nameLength)
                .arg(type);
        // Dimensions the record does not give stay 1, which is what Expected holds for its unused
        // ones.
        int32_t ne[4] = {1, 1, 1, 1};
        for (int d = 0; d < dims; ++d) {
            if (!in.i32(ne[d]))
                return cut("a tensor's header");
        }
        if (!in.bytes(name, nameLength))
            return cut("a tensor's name");
        const auto it = expected.find(name);
        if (it == expected.end())
            return QStringLiteral("unknown tensor \"%1\"").arg(QString::fromUtf8(name.data(), int(name.size())));
        Expected &e = it->second;
        const QString quoted = QLatin1Char('"') + QString::fromStdString(name) + QLatin1Char('"');
        if (e.seen)
            return QStringLiteral("tensor %1 appears twice").arg(quoted);
        // No expected tensor has a fourth dimension, so ne[3] must be 1.
        if (ne[0] != e.ne[0] || ne[1] != e.ne[1] || ne[2] != e.ne[2] || ne[3] != 1)
            return QStringLiteral("tensor %1 is %2 x %3 x %4 x %5 where the header calls for %6 x %7 x %8")
                .arg(quoted)
                .arg(ne[0])
                .arg(ne[1])
                .arg(ne[2])
                .arg(ne[3])
                .arg(e.ne[0])
                .arg(e.ne[1])
                .arg(e.ne[2]);
        // The byte count the library reads, and its own test of the stored type against it. The
        // sizes are bounded by the header's limits: no product here overflows.
        const int64_t block = ggml_blck_size(e.type);
        // A row must hold whole blocks of the weight type.
        if (e.ne[0] % block != 0)
            return QStringLiteral("tensor %1 does not fit its weight type").arg(quoted);
        // The product is at most about 2^16 x 2^20 here, well within 64 bits.
        const int64_t elements = e.ne[0] * e.ne[1] * e.ne[2];
        const int64_t bytes = elements / block * int64_t(ggml_type_size(e.type));
        // Compares what the stored type would occupy with the expected byte count. For an expected
        // F16 384 x 384 tensor, bytes = 147456 x 2 = 294912; stored as F32 it would be 589824, so
        // it fails.
        if (elements * int64_t(ggml_type_size(ggml_type(type))) / block != bytes)
            return QStringLiteral("tensor %1 is stored as type %2 where %3 is needed").arg(quoted).arg(type).arg(int(e.type));
        if (!in.skip(bytes))
            return cut("a tensor's data");
        // Set only after the data has been skipped, so a tensor cut short is never counted.
        e.seen = true;
        ++seen;
    }
    // Duplicates fail above, so the count equals the map's size only when every expected tensor
    // appeared exactly once.
    if (seen != expected.size())
        return QStringLiteral("the file holds %1 of the %2 tensors its header calls for").arg(seen).arg(expected.size());
    return {};
}

// Opens the file itself, so that a file that cannot be opened, or one with the wrong start, is
// reported rather than passed over.
QString WhisperModelCheck::notAModel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be opened: %1").arg(file.errorString());
    char head[4];
    if (file.read(head, 4) != 4 || qFromLittleEndian<uint32_t>(head) != kMagic)
        return QStringLiteral("the file does not start as a speech model");
    // Closed before damage() opens the file again and re-reads it from the start.
    file.close();
    return damage(path);
}
