// AudioDecoder on FFmpeg's libraries: libavformat demuxes, libavcodec decodes, libswresample
// converts every frame to 16 kHz mono float.

#include "platform/audiodecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "platform/ffmpeglocalinput.h"

#include <cerrno>
#include <memory>
#include <vector>

namespace Quorvin {

namespace {

// Turns a negative FFmpeg error code into its message through av_strerror, for the translated
// error texts.
QString avErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// Deleters that let std::unique_ptr release FFmpeg objects; each FFmpeg free function takes the
// address of a pointer, so each deleter passes the address of its own copy.
struct FormatCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecCloser
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct SwrCloser
{
    void operator()(SwrContext *c) const { swr_free(&c); }
};
struct FrameCloser
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketCloser
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// One decoding session; all FFmpeg state is released when it goes out of scope.
class Session
{
public:
    // Keeps a reference to the caller's handler and a pointer to the stop flag; decode builds the
    // session on its stack for one run, so both outlive it.
    Session(const AudioDecoder::BufferHandler &onBuffer, const std::atomic_bool *stop) : m_onBuffer(onBuffer), m_stop(stop) {}

    // Set by run before it fails; decode copies it into m_unsupportedFile.
    bool unsupported = false;  // the path names no regular file (a FIFO, a device, a folder)

    // Opens the file, picks its best audio stream, optionally seeks, then loops reading packets of
    // that stream into the decoder and draining frames through the resampler to the handler.
    // Returns Stopped when the flag is seen, Failed with *error filled, or Finished at end of file
    // or as soon as the handler declines more buffers.
    AudioDecoder::Result run(const QString &filePath, qint64 seekMs, QString *error)
    {
        const QFileInfo info(filePath);
        if (!info.isFile()) {
            // A path that exists but is no regular file is marked unsupported; a missing one is
            // only reported as not found.
            unsupported = info.exists();
            *error = (unsupported ? QCoreApplication::translate("AudioDecoder", "不是普通文件：%1")
                                  : QCoreApplication::translate("AudioDecoder", "找不到文件：%1"))
                         .arg(filePath);
            return AudioDecoder::Result::Failed;
        }
        AVFormatContext *rawFormat = nullptr;
        int rc = openLocalMediaFile(&rawFormat, filePath);  // local files only, like the video decoder
        if (rc == AVERROR(ENODEV)) {  // became a FIFO or a device after the check above
            unsupported = true;
            *error = QStringLiteral("not a regular file: %1").arg(filePath);
            return AudioDecoder::Result::Failed;
        }
        if (rc < 0) {
            *error = QCoreApplication::translate("AudioDecoder", "无法打开%1：%2").arg(filePath, avErrorText(rc));
            return AudioDecoder::Result::Failed;
        }
        // From here the format context is owned, so every later early return closes it.
        m_format.reset(rawFormat);
        rc = avformat_find_stream_info(m_format.get(), nullptr);
        if (rc < 0) {
            *error = QCoreApplication::translate("AudioDecoder", "无法读取%1的媒体流：%2").arg(filePath, avErrorText(rc));
            return AudioDecoder::Result::Failed;
        }
        const AVCodec *codec = nullptr;
        // FFmpeg picks the audio stream and a decoder for it; the index is negative when there is
        // none.
        m_streamIndex = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_streamIndex < 0 || !codec) {
            *error = QCoreApplication::translate("AudioDecoder", "%1没有可解码的音轨").arg(filePath);
            return AudioDecoder::Result::Failed;
        }
        AVStream *stream = m_format->streams[m_streamIndex];
        m_codec.reset(avcodec_alloc_context3(codec));
        if (!m_codec || avcodec_parameters_to_context(m_codec.get(), stream->codecpar) < 0) {
            *error = QCoreApplication::translate("AudioDecoder", "无法设置音频解码器");
            return AudioDecoder::Result::Failed;
        }
        // The decoder gets the stream's time base so that frame timestamps come out in it.
        m_codec->pkt_timebase = stream->time_base;
        rc = avcodec_open2(m_codec.get(), codec, nullptr);
        if (rc < 0) {
            *error = QCoreApplication::translate("AudioDecoder", "无法打开音频解码器：%1").arg(avErrorText(rc));
            return AudioDecoder::Result::Failed;
        }
        m_timeBase = stream->time_base;
        // Positions are counted from the stream's own first timestamp, so a file that does not
        // start at 0 still reports 0 ms at its beginning.
        m_startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

        if (seekMs > 0) {
            // Land at or before the wanted time; the caller drops what comes too early.
            const int64_t target = m_startPts + av_rescale_q(seekMs, AVRational{1, 1000}, m_timeBase);
            // A failed seek is ignored and decoding starts from the beginning; after a successful
            // one the decoder's data from before the jump is dropped.
            if (av_seek_frame(m_format.get(), m_streamIndex, target, AVSEEK_FLAG_BACKWARD) >= 0)
                avcodec_flush_buffers(m_codec.get());
        }

        m_frame.reset(av_frame_alloc());
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        if (!m_frame || !packet) {
            *error = QCoreApplication::translate("AudioDecoder", "内存不足");
            return AudioDecoder::Result::Failed;
        }

        // The stop flag is checked once per packet, so a stop takes effect only between packets.
        while (true) {
            if (m_stop && m_stop->load())
                return AudioDecoder::Result::Stopped;
            rc = av_read_frame(m_format.get(), packet.get());
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0) {
                *error = QCoreApplication::translate("AudioDecoder", "无法读取%1：%2").arg(filePath, avErrorText(rc));
                return AudioDecoder::Result::Failed;
            }
            // Packets of other streams are released and skipped.
            if (packet->stream_index != m_streamIndex) {
                av_packet_unref(packet.get());
                continue;
            }
            rc = avcodec_send_packet(m_codec.get(), packet.get());
            // The packet is unreferenced whatever the send returned, so the next av_read_frame
            // fills an empty packet.
            av_packet_unref(packet.get());
            // EAGAIN is not treated as an error: the drain just below empties the decoder's
            // output.
            if (rc < 0 && rc != AVERROR(EAGAIN)) {
                // A damaged packet loses its own few milliseconds, not the whole track.
                if (rc == AVERROR_INVALIDDATA)
                    continue;
                *error = QCoreApplication::translate("AudioDecoder", "无法解码%1的声音：%2").arg(filePath, avErrorText(rc));
                return AudioDecoder::Result::Failed;
            }
            // Each send is followed by draining every ready frame; a Failed result or a handler
            // that declined more ends the run.
            const AudioDecoder::Result r = drainFrames(error);
            if (r != AudioDecoder::Result::Finished || m_handlerDone)
                return r;
        }
        avcodec_send_packet(m_codec.get(), nullptr);  // flush the decoder's delayed frames
        // The frames released by the flush are delivered first, then the resampler's buffered
        // tail.
        const AudioDecoder::Result r = drainFrames(error);
        if (r != AudioDecoder::Result::Finished || m_handlerDone)
            return r;
        return flushResampler(error);
    }

private:
    // Receives frames until the decoder has none for now (EAGAIN) or for good (EOF), both counted
    // as Finished; a damaged frame is skipped. Each frame is converted and delivered, then
    // unreferenced so that m_frame can be refilled.
    AudioDecoder::Result drainFrames(QString *error)
    {
        while (true) {
            const int rc = avcodec_receive_frame(m_codec.get(), m_frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return AudioDecoder::Result::Finished;
            if (rc == AVERROR_INVALIDDATA)
                continue;
            if (rc < 0) {
                *error = QCoreApplication::translate("AudioDecoder", "无法解码声音：%1").arg(avErrorText(rc));
                return AudioDecoder::Result::Failed;
            }
            const AudioDecoder::Result r = convertFrame(error);
            av_frame_unref(m_frame.get());
            if (r != AudioDecoder::Result::Finished || m_handlerDone)
                return r;
        }
    }

    // Keeps one resampler while frames keep the format, rate and channel layout it was built for;
    // any change of these rebuilds it from the current frame.
    bool ensureResampler(QString *error)
    {
        const AVFrame *f = m_frame.get();
        if (m_swr && f->format == m_inFormat && f->sample_rate == m_inRate && av_channel_layout_compare(&f->ch_layout, &m_inLayout) == 0)
            return true;
        // First frame, or the stream changed its format midway: (re)build the converter.
        m_swr.reset();
        av_channel_layout_uninit(&m_inLayout);
        // A layout that cannot be copied or has no channels is replaced by the default layout for
        // the frame's channel count, or by mono when that count is unknown too.
        if (av_channel_layout_copy(&m_inLayout, &f->ch_layout) < 0 || m_inLayout.nb_channels <= 0)
            av_channel_layout_default(&m_inLayout, f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : 1);
        m_inFormat = f->format;
        m_inRate = f->sample_rate;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *swr = nullptr;
        // Output is packed float mono at AudioDecoder::kSampleRate; the input side is the frame's
        // own format, rate and layout.
        int rc = swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, AudioDecoder::kSampleRate, &m_inLayout,
                                     AVSampleFormat(m_inFormat), m_inRate, 0, nullptr);
        if (rc >= 0)
            rc = swr_init(swr);
        // The half-built context is freed here, since m_swr was reset above and does not own it.
        if (rc < 0) {
            swr_free(&swr);
            *error = QCoreApplication::translate("AudioDecoder", "无法把声音转换为16 kHz单声道：%1").arg(avErrorText(rc));
            return false;
        }
        m_swr.reset(swr);
        return true;
    }

    // Converts the current frame to mono float in m_out and hands it to deliver with the frame's
    // position in milliseconds. A frame without samples or rate, or a resampler that offers no
    // room, is skipped as Finished.
    AudioDecoder::Result convertFrame(QString *error)
    {
        const AVFrame *f = m_frame.get();
        if (f->nb_samples <= 0 || f->sample_rate <= 0)
            return AudioDecoder::Result::Finished;
        if (!ensureResampler(error))
            return AudioDecoder::Result::Failed;

        // The position prefers the best-effort timestamp, then pts, then the end of the previous
        // frame, and is clamped at 0. Example: with a 1/44100 time base, pts m_startPts + 88200
        // gives 2000 ms.
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        qint64 positionMs;
        if (pts != AV_NOPTS_VALUE) {
            positionMs = av_rescale_q(pts - m_startPts, m_timeBase, AVRational{1, 1000});
        } else {
            positionMs = m_lastEndMs;
        }
        if (positionMs < 0)
            positionMs = 0;

        // swr_get_out_samples bounds the output for this input plus what the resampler still
        // holds, so m_out is grown to it before converting.
        const int capacity = swr_get_out_samples(m_swr.get(), f->nb_samples);
        if (capacity <= 0)
            return AudioDecoder::Result::Finished;
        m_out.resize(size_t(capacity));
        uint8_t *out[1] = {reinterpret_cast<uint8_t *>(m_out.data())};
        const int n = swr_convert(m_swr.get(), out, capacity, const_cast<const uint8_t **>(f->extended_data), f->nb_samples);
        if (n < 0) {
            *error = QCoreApplication::translate("AudioDecoder", "无法转换声音：%1").arg(avErrorText(n));
            return AudioDecoder::Result::Failed;
        }
        // The next untimed frame starts where this one ends: 1024 samples at 48000 Hz add 21 ms
        // (integer division).
        m_lastEndMs = positionMs + qint64(f->nb_samples) * 1000 / f->sample_rate;
        return deliver(positionMs, n);
    }

    // Drains the samples the resampler still holds after the last frame by converting with no
    // input, and delivers them at the end position of the last frame. Does nothing when no frame
    // was ever converted.
    AudioDecoder::Result flushResampler(QString *error)
    {
        if (!m_swr)
            return AudioDecoder::Result::Finished;
        const int capacity = swr_get_out_samples(m_swr.get(), 0);
        if (capacity <= 0)
            return AudioDecoder::Result::Finished;
        m_out.resize(size_t(capacity));
        uint8_t *out[1] = {reinterpret_cast<uint8_t *>(m_out.data())};
        const int n = swr_convert(m_swr.get(), out, capacity, nullptr, 0);
        if (n < 0) {
            *error = QCoreApplication::translate("AudioDecoder", "无法转换声音：%1").arg(avErrorText(n));
            return AudioDecoder::Result::Failed;
        }
        return deliver(m_lastEndMs, n);
    }

    // Calls the handler only for a non-empty result; a false return sets m_handlerDone, which
    // every caller checks to end the run as Finished.
    AudioDecoder::Result deliver(qint64 positionMs, int count)
    {
        if (count > 0 && !m_onBuffer(positionMs, m_out.data(), count))
            m_handlerDone = true;
        return AudioDecoder::Result::Finished;
    }

public:
    // The input channel layout may own memory after av_channel_layout_copy, so it is released
    // here; the unique_ptr members free the rest.
    ~Session() { av_channel_layout_uninit(&m_inLayout); }

private:
    const AudioDecoder::BufferHandler &m_onBuffer;
    // May be null: then only end of file, an error or the handler ends the run.
    const std::atomic_bool *m_stop;
    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecCloser> m_codec;
    std::unique_ptr<SwrContext, SwrCloser> m_swr;
    std::unique_ptr<AVFrame, FrameCloser> m_frame;
    int m_streamIndex = -1;
    // Stream time base and first timestamp, used to turn frame timestamps into milliseconds from
    // the start.
    AVRational m_timeBase{1, 1000};
    int64_t m_startPts = 0;
    // What the current m_swr was built for; m_inFormat is -1 and m_inRate 0 until the first frame.
    AVChannelLayout m_inLayout{};
    int m_inFormat = -1;
    int m_inRate = 0;
    // End of the last converted frame in ms: the position for untimed frames and for the
    // resampler's tail.
    qint64 m_lastEndMs = 0;
    bool m_handlerDone = false;
    // Output buffer reused for every frame, so the handler must copy what it keeps.
    std::vector<float> m_out;
};

}  // namespace

// Resets the error state, rejects an empty handler and runs one Session; the error text is kept
// only for a Failed result.
AudioDecoder::Result AudioDecoder::decode(const QString &filePath, qint64 seekMs, const BufferHandler &onBuffer,
                                          const std::atomic_bool *stop)
{
    m_errorText.clear();
    m_unsupportedFile = false;
    if (!onBuffer) {
        m_errorText = QCoreApplication::translate("AudioDecoder", "没有缓冲区处理函数");
        return Result::Failed;
    }
    try {
        Session session(onBuffer, stop);
        const Result r = session.run(filePath, seekMs, &m_errorText);
        // Copied before the result is checked, so the flag is reported when run fails.
        m_unsupportedFile = session.unsupported;
        if (r != Result::Failed)
            m_errorText.clear();
        return r;
    } catch (const std::exception &e) {
        // The buffer handler is the caller's code; nothing it throws may leave this layer.
        m_errorText = QString::fromUtf8(e.what());
    } catch (...) {
        m_errorText = QCoreApplication::translate("AudioDecoder", "解码声音时发生未知错误");
    }
    // Reached only after an exception; the Session's destructor has already released the FFmpeg
    // state during unwinding.
    return Result::Failed;
}

}  // namespace Quorvin
