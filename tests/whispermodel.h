#pragma once
// Writes a tiny speech model in the speech library's own model file format, for tests and
// benchmarks: no real model can be fetched on the build machines. The encoder has random weights;
// the decoder is wired by hand so that its output is a fixed, short answer for every 30 s window
// of sound: one line "<|0.00|> word <|1.00|>" (so every transcription call reports exactly one
// segment from 0 to 1000 ms), and automatic language detection always finds `detectedLanguage`.
// The text is meaningless, but loading, callbacks, stopping, segments and times can be tested
// honestly, and quickly (about 8 MB, written in well under a second).
//
// How the decoder is wired: token embeddings are small and random except for a few tokens that
// get their own direction in the 64-wide state; attention is switched off (zero output
// projections), so the state after the one decoder block depends on the previous token only, and
// the block's MLP maps each of those tokens' directions onto the direction of the token that
// must follow it (transcribe -> <|0.00|> -> word -> <|1.00|> -> end of text; start of transcript
// -> language). The MLP's first layer runs in the linear part of GELU thanks to a large bias,
// which its second layer's bias cancels.
//
// Layout: magic, 11 hyper-parameters, mel filters (count, length, values), vocabulary (count,
// then each token as length + bytes), then every tensor as (dims, name length, type, sizes,
// name, data). Big matrices are F16, biases, norms and positional embeddings F32; an all-F32
// file loads but the library aborts in the encoder's convolution.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <qfloat16.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace TestWhisperModel {

struct Options
{
    uint32_t seed = 1;              // random encoder weights and embeddings
    std::string word = " la";       // the text of every line the model reports
    int detectedLanguage = 0;       // the language id that automatic detection finds (0 = "en", 1 = "zh")
};

namespace detail {

constexpr int kState = 64;
constexpr int kVocab = 51865;  // full multilingual vocabulary: 99 language tokens, timestamps from 50364
constexpr int kAudioCtx = 1500;
constexpr int kTextCtx = 448;
constexpr int kMels = 80;
constexpr int kEot = 50257, kSot = 50258, kFirstLanguage = 50259, kTranscribe = 50359, kTimestamp0 = 50364;
constexpr int kWordToken = 1000;
constexpr int kTimestampOneSecond = kTimestamp0 + 50;  // timestamps are 20 ms apart

enum class Fill { Random, Zero, One };

class Writer
{
public:
    explicit Writer(uint32_t seed) : m_rng(seed) {}

    void i32(int32_t v)
    {
        const int32_t le = qToLittleEndian(v);
        m_out.append(reinterpret_cast<const char *>(&le), sizeof le);
    }
    void f32(float f)
    {
        int32_t bits;
        memcpy(&bits, &f, sizeof bits);
        i32(bits);
    }
    void bytes(const std::string &s) { m_out.append(s.data(), int(s.size())); }

    // One tensor: F16 when `half`, else F32. ne[0] is the fastest-running dimension.
    void tensor(const std::string &name, const std::vector<int> &ne, bool half, const std::vector<float> &values)
    {
        i32(int32_t(ne.size()));
        i32(int32_t(name.size()));
        i32(half ? 1 : 0);
        for (int d : ne)
            i32(d);
        bytes(name);
        if (half) {
            std::vector<qfloat16> data(values.begin(), values.end());
            m_out.append(reinterpret_cast<const char *>(data.data()), int(data.size() * sizeof(qfloat16)));
        } else {
            m_out.append(reinterpret_cast<const char *>(values.data()), int(values.size() * sizeof(float)));
        }
    }
    void tensor(const std::string &name, const std::vector<int> &ne, bool half, Fill fill, float spread = 0.1f)
    {
        size_t n = 1;
        for (int d : ne)
            n *= size_t(d);
        std::vector<float> values(n, fill == Fill::One ? 1.0f : 0.0f);
        if (fill == Fill::Random) {
            std::uniform_real_distribution<float> dist(-spread, spread);
            for (auto &v : values)
                v = dist(m_rng);
        }
        tensor(name, ne, half, values);
    }

    std::mt19937 &rng() { return m_rng; }
    const QByteArray &data() const { return m_out; }

private:
    std::mt19937 m_rng;
    QByteArray m_out;
};

// Self-attention (and cross-attention) block tensors; `silent` zeroes the output projection.
inline void attention(Writer &w, const std::string &p, const std::string &a, const std::string &ln, bool silent)
{
    const int s = kState;
    w.tensor(p + ln + ".weight", {s}, false, Fill::One);
    w.tensor(p + ln + ".bias", {s}, false, Fill::Zero);
    w.tensor(p + a + ".query.weight", {s, s}, true, Fill::Random);
    w.tensor(p + a + ".query.bias", {s}, false, Fill::Zero);
    w.tensor(p + a + ".key.weight", {s, s}, true, Fill::Random);
    w.tensor(p + a + ".value.weight", {s, s}, true, Fill::Random);
    w.tensor(p + a + ".value.bias", {s}, false, Fill::Zero);
    w.tensor(p + a + ".out.weight", {s, s}, true, silent ? Fill::Zero : Fill::Random);
    w.tensor(p + a + ".out.bias", {s}, false, Fill::Zero);
}

inline void randomMlp(Writer &w, const std::string &p)
{
    const int s = kState;
    w.tensor(p + "mlp_ln.weight", {s}, false, Fill::One);
    w.tensor(p + "mlp_ln.bias", {s}, false, Fill::Zero);
    w.tensor(p + "mlp.0.weight", {s, 4 * s}, true, Fill::Random);
    w.tensor(p + "mlp.0.bias", {4 * s}, false, Fill::Zero);
    w.tensor(p + "mlp.2.weight", {4 * s, s}, true, Fill::Random);
    w.tensor(p + "mlp.2.bias", {s}, false, Fill::Zero);
}

}  // namespace detail

// The model file's bytes.
inline QByteArray modelBytes(const Options &o = Options())
{
    using namespace detail;
    Writer w(o.seed);
    const int s = kState;
    w.i32(0x67676d6c);  // "ggml"
    for (int v : {kVocab, kAudioCtx, s, 2 /* heads */, 1 /* layers */, kTextCtx, s, 2, 1, kMels, 1 /* mostly F16 */})
        w.i32(v);

    // Mel filter bank: 80 narrow filters over the 201 bins of a 400-point FFT.
    const int nFft = 201;
    w.i32(kMels);
    w.i32(nFft);
    for (int m = 0; m < kMels; ++m) {
        const int centre = 1 + m * (nFft - 2) / kMels;
        for (int k = 0; k < nFft; ++k)
            w.f32(k >= centre - 1 && k <= centre + 1 ? 0.05f : 0.0f);
    }

    // Vocabulary: every single byte first (so any UTF-8 prompt can be tokenised, and " " exists),
    // two strings the library may look up by name, the line's word, then pseudo-words.
    w.i32(kVocab);
    static const char *const syllables[] = {"ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "de", "va", "zu", "he", "bo", "gi"};
    const int nSyl = int(sizeof syllables / sizeof syllables[0]);
    for (int i = 0; i < kVocab; ++i) {
        std::string token;
        if (i < 256)
            token = std::string(1, char(i));
        else if (i == 256)
            token = " -";
        else if (i == 257)
            token = " '";
        else if (i == kWordToken)
            token = o.word;
        else {
            int n = i;
            token = "_";
            do {
                token += syllables[n % nSyl];
                n /= nSyl;
            } while (n > 0);
        }
        w.i32(int32_t(token.size()));
        w.bytes(token);
    }

    // Encoder: random, finite; only its cost matters.
    w.tensor("encoder.positional_embedding", {s, kAudioCtx}, false, Fill::Random);
    w.tensor("encoder.conv1.weight", {3, kMels, s}, true, Fill::Random);
    w.tensor("encoder.conv1.bias", {1, s}, false, Fill::Zero);
    w.tensor("encoder.conv2.weight", {3, s, s}, true, Fill::Random);
    w.tensor("encoder.conv2.bias", {1, s}, false, Fill::Zero);
    w.tensor("encoder.ln_post.weight", {s}, false, Fill::One);
    w.tensor("encoder.ln_post.bias", {s}, false, Fill::Zero);
    randomMlp(w, "encoder.blocks.0.");
    attention(w, "encoder.blocks.0.", "attn", "attn_ln", false);

    // Decoder: the token chain. Each chain token k owns the direction +1 at 2k, -1 at 2k+1.
    const std::vector<std::pair<int, int>> chain = {
        {kTranscribe, kTimestamp0},
        {kTimestamp0, kWordToken},
        {kWordToken, kTimestampOneSecond},
        {kTimestampOneSecond, kEot},
        {kSot, kFirstLanguage + o.detectedLanguage},
    };
    std::vector<int> slotTokens;
    auto slotOf = [&](int token) {
        for (size_t k = 0; k < slotTokens.size(); ++k)
            if (slotTokens[k] == token)
                return int(k);
        slotTokens.push_back(token);
        return int(slotTokens.size() - 1);
    };
    for (const auto &link : chain) {
        slotOf(link.first);
        slotOf(link.second);
    }

    w.tensor("decoder.positional_embedding", {s, kTextCtx}, false, Fill::Zero);
    {
        const float strength = 3.0f;
        std::vector<float> embedding(size_t(s) * kVocab);
        std::uniform_real_distribution<float> dist(-0.01f, 0.01f);
        for (auto &v : embedding)
            v = dist(w.rng());
        for (size_t k = 0; k < slotTokens.size(); ++k) {
            float *row = &embedding[size_t(slotTokens[k]) * s];
            std::fill(row, row + s, 0.0f);
            row[2 * k] = strength;
            row[2 * k + 1] = -strength;
        }
        w.tensor("decoder.token_embedding.weight", {s, kVocab}, true, embedding);
    }
    w.tensor("decoder.ln.weight", {s}, false, Fill::One);
    w.tensor("decoder.ln.bias", {s}, false, Fill::Zero);

    const std::string p = "decoder.blocks.0.";
    {
        // mlp(y) = W2 * gelu(W0 * y + 20) + b2 with W0 = identity on the first 64 hidden units:
        // gelu is linear there, so mlp(y) = Q * y, Q taking each chain token to its successor.
        const float bias = 20.0f, gain = 5.0f;
        std::vector<float> w0(size_t(4 * s) * s, 0.0f), b0(size_t(4 * s), 0.0f);
        std::vector<float> w2(size_t(s) * 4 * s, 0.0f), b2(size_t(s), 0.0f);
        for (int i = 0; i < s; ++i) {
            w0[size_t(i) * s + size_t(i)] = 1.0f;
            b0[size_t(i)] = bias;
        }
        for (const auto &link : chain) {
            const int from = slotOf(link.first), to = slotOf(link.second);
            w2[size_t(2 * to) * 4 * s + size_t(2 * from)] = gain;
            w2[size_t(2 * to + 1) * 4 * s + size_t(2 * from)] = -gain;
        }
        for (int o2 = 0; o2 < s; ++o2) {
            double sum = 0;
            for (int i = 0; i < s; ++i)
                sum += double(w2[size_t(o2) * 4 * s + size_t(i)]) * bias;
            b2[size_t(o2)] = float(-sum);
        }
        w.tensor(p + "mlp_ln.weight", {s}, false, Fill::One);
        w.tensor(p + "mlp_ln.bias", {s}, false, Fill::Zero);
        w.tensor(p + "mlp.0.weight", {s, 4 * s}, true, w0);
        w.tensor(p + "mlp.0.bias", {4 * s}, false, b0);
        w.tensor(p + "mlp.2.weight", {4 * s, s}, true, w2);
        w.tensor(p + "mlp.2.bias", {s}, false, b2);
    }
    attention(w, p, "attn", "attn_ln", true);
    attention(w, p, "cross_attn", "cross_attn_ln", true);
    return w.data();
}

// Writes the model to path; false when the file cannot be written.
inline bool write(const QString &path, const Options &options = Options())
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = modelBytes(options);
    return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace TestWhisperModel
