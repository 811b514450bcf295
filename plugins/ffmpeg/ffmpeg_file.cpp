#include "ffmpeg_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Damaged packets in a row after which the file counts as undecodable (a stream of garbage
// must end the run, not spin through it).
constexpr int kMaxBadPackets = 500;

// The rates a sound device is asked to play; a file beyond them plays at a fraction or a
// multiple of its rate (705.6 kHz at 352.8 kHz, 768 kHz at 384 kHz, 800 Hz at 1600 Hz).
constexpr int kMinOutputRate = 1000;
constexpr int kMaxOutputRate = 384000;

// iTunSMPB: " 00000000 PPPPPPPP AAAAAAAA LLLLLLLLLLLLLLLL ..." (hex): encoder delay, padding and
// the length of the original signal in samples.
bool ParseSmpb(const char* text, int64_t& priming, int64_t& length) {
    unsigned zero = 0, delay = 0, padding = 0;
    unsigned long long samples = 0;
    if (!text || std::sscanf(text, " %x %x %x %llx", &zero, &delay, &padding, &samples) != 4) return false;
    if (samples == 0 || samples > (1ULL << 40)) return false;
    priming = delay;
    length = static_cast<int64_t>(samples);
    return true;
}

const char* FindSmpb(const AVFormatContext* format, const AVStream* stream) {
    for (const AVDictionary* dict : {format->metadata, stream->metadata}) {
        const AVDictionaryEntry* e = av_dict_get(dict, "iTunSMPB", nullptr, AV_DICT_IGNORE_SUFFIX);
        if (e) return e->value;
    }
    return nullptr;
}

}  // namespace

FfmpegFile::~FfmpegFile() { Close(); }

bool FfmpegFile::OpenStreams(const std::string& path) {
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) {
        format_ = nullptr;
        return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) return false;
    const AVStream* st = format_->streams[stream_];
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0) return false;
    codec_->pkt_timebase = st->time_base;
    if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    // Other streams (cover art, video) are not read.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
    return packet_ && frame_;
}

void FfmpegFile::CloseStreams() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    swr_free(&swr_);
    swrFormat_ = -1;
    stream_ = -1;
    swr_free(&resampler_);
}

void FfmpegFile::Close() {
    CloseStreams();
    atStart_ = false;
    channels_ = rate_ = outRate_ = bitrate_ = 0;
    sampleBytes_ = 2;
    totalFrames_ = -1;
    codecName_.clear();
    formatName_.clear();
    path_.clear();
}

bool FfmpegFile::Open(const std::string& path) {
    Close();
    if (!OpenStreams(path)) {
        Close();
        return false;
    }
    const AVStream* st = format_->streams[stream_];
    channels_ = st->codecpar->ch_layout.nb_channels;
    rate_ = st->codecpar->sample_rate;
    codecName_ = avcodec_get_name(st->codecpar->codec_id);
    formatName_ = format_->iformat->name;
    const int64_t bitsPerSecond = format_->bit_rate > 0 ? format_->bit_rate : st->codecpar->bit_rate;
    bitrate_ = static_cast<int>(std::clamp<int64_t>(bitsPerSecond / 1000, 0, 1 << 20));
    if (channels_ < 1 || channels_ > 8 || rate_ <= 0 || rate_ > 8 * kMaxOutputRate) {
        Close();
        return false;
    }
    outRate_ = rate_;
    for (int divisor = 2; outRate_ > kMaxOutputRate; ++divisor) outRate_ = rate_ / divisor;
    for (int factor = 2; outRate_ < kMinOutputRate; ++factor) outRate_ = rate_ * factor;
    path_ = path;
    ReadLength();
    if (!codec_) {  // reopening after the length scan failed
        Close();
        return false;
    }
    sampleBytes_ = outRate_ != rate_ ? 2 : SampleBytesOf(codec_->sample_fmt, codec_->bits_per_raw_sample);
    // The first frame must decode, else the file is not ours to play. It tells where the signal
    // starts on the stream's clock.
    awaitingOrigin_ = true;
    ResetPosition(0);
    if (!FillPcm() || pcmPos_ == pcmEnd_) {
        Close();
        return false;
    }
    atStart_ = true;
    return true;
}

void FfmpegFile::ReadLength() {
    const AVStream* st = format_->streams[stream_];
    smpbPriming_ = 0;
    smpbLength_ = -1;
    movLength_ = -1;
    int64_t priming = 0, length = 0;
    if (ParseSmpb(FindSmpb(format_, st), priming, length)) {
        smpbPriming_ = priming;
        smpbLength_ = length;
    }
    totalFrames_ = -1;
    if (smpbLength_ > 0) {
        totalFrames_ = smpbLength_;
    } else if (format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        // A guess from the bitrate (raw ADTS, for one): count the packets instead.
        int64_t sum = 0;
        bool complete = true;
        while (av_read_frame(format_, packet_) >= 0) {
            if (packet_->stream_index == stream_) {
                if (packet_->duration <= 0) complete = false;
                sum += packet_->duration;
            }
            av_packet_unref(packet_);
        }
        if (complete && sum > 0) totalFrames_ = av_rescale_q(sum, st->time_base, AVRational{1, rate_});
        Reopen();
    } else if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        // Ogg counts the encoder delay (Opus pre-skip) into the stream's duration.
        totalFrames_ = av_rescale_q(st->duration, st->time_base, AVRational{1, rate_}) - st->codecpar->initial_padding;
        // An MP4 edit list gives the true length; FFmpeg drops the priming it names, but not
        // the padding behind it.
        if (formatName_.rfind("mov,", 0) == 0 && totalFrames_ > 0) movLength_ = totalFrames_;
    } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
        totalFrames_ = av_rescale_q(format_->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate_});
    }
}

bool FfmpegFile::Reopen() {
    const std::string path = path_;
    CloseStreams();
    return OpenStreams(path);
}

void FfmpegFile::ResetPosition(int64_t skipTo) {
    pcmPos_ = pcmEnd_ = 0;
    nextFrame_ = 0;
    skipTo_ = skipTo;
    positionKnown_ = true;
    overshot_ = false;
    draining_ = false;
    ended_ = false;
    failed_ = false;
    badPackets_ = 0;
    resamplerDrained_ = false;
    // What the resampler held belongs to the old position.
    if (resampler_) {
        swr_close(resampler_);
        if (swr_init(resampler_) < 0) swr_free(&resampler_);
    }
}

bool FfmpegFile::Rewind() {
    if (atStart_) return true;
    atStart_ = Restart();
    return atStart_;
}

bool FfmpegFile::Restart() {
    if (path_.empty()) return false;
    if (!Reopen()) {
        failed_ = true;
        return false;
    }
    ResetPosition(0);
    return true;
}

bool FfmpegFile::SeekToFrame(int64_t frame) {
    atStart_ = false;
    if (!format_ || frame < 0 || (totalFrames_ >= 0 && frame >= totalFrames_)) return false;
    const AVStream* st = format_->streams[stream_];
    const int64_t target = frame + lead_;
    // The decoder needs some signal before the target to settle (MDCT overlap, Opus preroll).
    const int64_t preroll = std::max<int64_t>(st->codecpar->seek_preroll, rate_ / 10) + 4096;
    const int64_t from = target - preroll;
    bool restart = from <= 0 || !hasTimestamps_;
    if (!restart) {
        const int64_t ts = originPts_ + av_rescale_q(from, AVRational{1, rate_}, st->time_base);
        restart = avformat_seek_file(format_, stream_, INT64_MIN, ts, ts, 0) < 0;
    }
    if (restart) {
        if (!Restart()) return false;
        ResetPosition(target);
    } else {
        avcodec_flush_buffers(codec_);
        ResetPosition(target);
        positionKnown_ = false;
    }
    if (FillPcm() || ended_) return true;
    if (!overshot_) return false;
    // The demuxer landed past the target (or gave no timestamps): decode from the start.
    if (!Restart()) return false;
    ResetPosition(target);
    return FillPcm() || ended_;
}

bool FfmpegFile::FillPcm() {
    while (pcmPos_ == pcmEnd_) {
        if (ended_ || failed_ || overshot_) return false;
        DecodeFrame();
    }
    return true;
}

size_t FfmpegFile::Read(uint8_t* out, size_t room, bool& ended, bool& failed) {
    const size_t frameBytes = static_cast<size_t>(channels_) * sampleBytes_;
    size_t written = 0;
    atStart_ = false;
    room -= frameBytes ? room % frameBytes : room;
    if (outRate_ != rate_) {
        written = ReadResampled(out, room);
        failed = failed_ || overshot_;
        ended = resamplerDrained_ && !failed;
        return written;
    }
    while (written < room && FillPcm()) {
        const size_t n = std::min(room - written, pcmEnd_ - pcmPos_);
        std::memcpy(out + written, pcm_.data() + pcmPos_, n);
        pcmPos_ += n;
        written += n;
    }
    failed = failed_ || overshot_;
    ended = pcmPos_ == pcmEnd_ && ended_ && !failed;
    return written;
}

void FfmpegFile::DecodeFrame() {
    for (;;) {
        int r = avcodec_receive_frame(codec_, frame_);
        if (r == 0) {
            const Take take = TakeFrame();
            av_frame_unref(frame_);
            if (take != Take::kDropped) return;
            continue;
        }
        if (r == AVERROR_EOF) {
            ended_ = true;
            return;
        }
        if (r != AVERROR(EAGAIN)) {
            failed_ = true;
            return;
        }
        r = av_read_frame(format_, packet_);
        if (r < 0) {
            // The end of the data (or a read error there): what the decoder holds still comes.
            if (draining_) {
                ended_ = true;
                return;
            }
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        }
        if (av_packet_get_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, nullptr)) sawSkipMark_ = true;
        r = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        // A damaged packet is skipped; the decoder picks up at the next one.
        if (r < 0 && r != AVERROR(EAGAIN)) {
            if (++badPackets_ > kMaxBadPackets) {
                failed_ = true;
                return;
            }
        } else {
            badPackets_ = 0;
        }
    }
}

int64_t FfmpegFile::FramePosition() const {
    const int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
    if (pts == AV_NOPTS_VALUE || !hasTimestamps_) return -1;
    const AVStream* st = format_->streams[stream_];
    const int64_t at = av_rescale_q(pts - originPts_, st->time_base, AVRational{1, rate_});
    // A clock coarser than the samples (ASF counts milliseconds) still tells the codec frame
    // when frames are of one size and a tick is well under half of one; else it tells nothing.
    const int64_t tick = av_rescale_q(1, st->time_base, AVRational{1, rate_});
    if (tick <= 1) return at;
    const int64_t frameSize = st->codecpar->frame_size;
    if (frameSize <= 0 || tick * 4 > frameSize || frame_->nb_samples != frameSize) return -1;
    return (at + frameSize / 2) / frameSize * frameSize;
}

FfmpegFile::Take FfmpegFile::TakeFrame() {
    const int64_t n = frame_->nb_samples;
    if (n <= 0) return Take::kDropped;
    if (frame_->ch_layout.nb_channels != channels_ || frame_->sample_rate != rate_) {
        // A chained stream of another shape: it is not played as noise.
        ended_ = true;
        return Take::kStop;
    }
    if (awaitingOrigin_) {
        awaitingOrigin_ = false;
        const int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
        hasTimestamps_ = pts != AV_NOPTS_VALUE;
        originPts_ = hasTimestamps_ ? pts : 0;
        // Priming the container did not mark itself is dropped by the iTunSMPB count.
        lead_ = smpbLength_ > 0 && !sawSkipMark_ ? smpbPriming_ : 0;
        endFrame_ = smpbLength_ > 0 ? smpbLength_ : movLength_;
    }
    if (!positionKnown_) {
        const int64_t at = FramePosition();
        if (at < 0 || at > skipTo_) {
            overshot_ = true;
            return Take::kStop;
        }
        nextFrame_ = at;
        positionKnown_ = true;
    }
    const int64_t first = nextFrame_;
    nextFrame_ += n;
    const int64_t end = endFrame_ >= 0 ? std::min(first + n, endFrame_ + lead_) : first + n;
    const int64_t start = std::max({first, skipTo_, lead_});
    if (endFrame_ >= 0 && first >= endFrame_ + lead_) {
        ended_ = true;
        return Take::kStop;
    }
    if (start >= end) return Take::kDropped;
    if (!Convert()) {
        failed_ = true;
        return Take::kStop;
    }
    const size_t frameBytes = static_cast<size_t>(channels_) * sampleBytes_;
    pcmPos_ = static_cast<size_t>(start - first) * frameBytes;
    pcmEnd_ = static_cast<size_t>(end - first) * frameBytes;
    return Take::kTaken;
}

bool FfmpegFile::StartResampler() {
    if (resampler_) return true;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels_);
    int r = swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_S16, outRate_, &layout, AV_SAMPLE_FMT_S16,
                                rate_, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (r < 0 || !resampler_ || swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return false;
    }
    return true;
}

size_t FfmpegFile::ReadResampled(uint8_t* out, size_t room) {
    const size_t frameBytes = static_cast<size_t>(channels_) * 2;
    if (!StartResampler()) {
        failed_ = true;
        return 0;
    }
    size_t written = 0;
    while (written < room && !resamplerDrained_) {
        uint8_t* dst = out + written;
        const int space = static_cast<int>((room - written) / frameBytes);
        int got;
        if (FillPcm()) {
            // No more input than fills the room, so the resampler holds little.
            const int64_t wanted = av_rescale(space, rate_, outRate_) + 1;
            const int64_t take = std::min<int64_t>(wanted, static_cast<int64_t>((pcmEnd_ - pcmPos_) / frameBytes));
            const uint8_t* src = pcm_.data() + pcmPos_;
            got = swr_convert(resampler_, &dst, space, &src, static_cast<int>(take));
            pcmPos_ += static_cast<size_t>(take) * frameBytes;
        } else if (ended_ && !failed_ && !overshot_) {
            got = swr_convert(resampler_, &dst, space, nullptr, 0);
            if (got == 0) resamplerDrained_ = true;
        } else {
            break;
        }
        if (got < 0) {
            failed_ = true;
            break;
        }
        written += static_cast<size_t>(got) * frameBytes;
    }
    return written;
}

// Bytes per sample handed out: 16-bit for 8- and 16-bit sources, packed 24-bit for integer
// sources of up to 24 significant bits, 32-bit for wider integers and for float (one conversion,
// no dither).
int FfmpegFile::SampleBytesOf(int format, int rawBits) {
    switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(format))) {
    case AV_SAMPLE_FMT_S32:
        return rawBits > 0 && rawBits <= 24 ? 3 : 4;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_S64:
        return 4;
    default:
        return 2;
    }
}

bool FfmpegFile::Convert() {
    const size_t samples = static_cast<size_t>(frame_->nb_samples) * static_cast<size_t>(channels_);
    // Packed 24-bit comes from 32-bit samples packed in place.
    const size_t width = sampleBytes_ == 3 ? 4 : static_cast<size_t>(sampleBytes_);
    const AVSampleFormat target = width == 2 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
    if (pcm_.size() < samples * width) pcm_.resize(samples * width);
    if (frame_->format == target) {
        std::memcpy(pcm_.data(), frame_->data[0], samples * width);
    } else {
        if (!swr_ || swrFormat_ != frame_->format) {
            swr_free(&swr_);
            AVChannelLayout layout{};
            if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&layout, channels_);
            else if (av_channel_layout_copy(&layout, &frame_->ch_layout) < 0)
                return false;
            int r = swr_alloc_set_opts2(&swr_, &layout, target, rate_, &layout,
                                        static_cast<AVSampleFormat>(frame_->format), rate_, 0, nullptr);
            av_channel_layout_uninit(&layout);
            if (r < 0 || !swr_) return false;
            // Only a narrowing to 16 bits is dithered; 32-bit output takes the samples as they are.
            av_opt_set_int(swr_, "dither_method", target == AV_SAMPLE_FMT_S16 ? SWR_DITHER_TRIANGULAR : SWR_DITHER_NONE, 0);
            if (swr_init(swr_) < 0) {
                swr_free(&swr_);
                return false;
            }
            swrFormat_ = frame_->format;
        }
        uint8_t* out = pcm_.data();
        const int got = swr_convert(swr_, &out, frame_->nb_samples, const_cast<const uint8_t**>(frame_->extended_data),
                                    frame_->nb_samples);
        if (got != frame_->nb_samples) return false;
    }
    if (sampleBytes_ == 3) {
        // The top three bytes of each little-endian 32-bit sample; writing never overtakes reading.
        uint8_t* p = pcm_.data();
        for (size_t i = 0; i < samples; ++i) std::memmove(p + i * 3, p + i * 4 + 1, 3);
    }
    return true;
}
