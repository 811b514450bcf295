#pragma once
// One audio file decoded through FFmpeg into interleaved PCM of the source's resolution.
//
// The first audio stream of the file is played. Samples are counted from the first one a
// listener should hear: encoder delay the container marks (MP4 edit lists, Opus pre-skip) and
// the priming and padding an iTunSMPB atom states are left out, so the length is the true one
// and two files cut from one signal join without a gap. 8- and 16-bit sources come out as
// 16-bit PCM, integer sources of up to 24 bits as packed 24-bit PCM, wider ones and float as
// 32-bit PCM (SampleBytes); a file resampled to a playable rate comes out at 16 bits, with
// triangular dither. Channel count and order stay as FFmpeg gives them (the WAVE order).
//
// Seeks are exact to the sample: the demuxer seeks before the target (with the codec's preroll),
// then the decoder runs and the samples before the target are dropped; where the file gives no
// usable timestamps the file is decoded from its start.
//
// Not thread-safe: one caller at a time. Open and seeks allocate; Read reuses its buffers (FFmpeg
// itself allocates its packets).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

class FfmpegFile {
public:
    FfmpegFile() = default;
    ~FfmpegFile();
    FfmpegFile(const FfmpegFile&) = delete;
    FfmpegFile& operator=(const FfmpegFile&) = delete;

    // False when the file has no audio stream FFmpeg decodes, or its first frame does not decode.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return format_ != nullptr; }

    int Channels() const { return channels_; }
    int Rate() const { return rate_; }  // of the file: positions and lengths count at this rate
    // The rate Read hands out: the file's, or a fraction or multiple of it that a sound device
    // plays when the file's is beyond 1 to 384 kHz (DSD through FFmpeg, 768 kHz PCM).
    int OutputRate() const { return outRate_; }
    int SampleBytes() const { return sampleBytes_; }  // 2, 3 or 4, little-endian, signed
    int64_t TotalFrames() const { return totalFrames_; }  // -1 when unknown
    int BitrateKbps() const { return bitrate_; }
    const std::string& CodecName() const { return codecName_; }
    const std::string& FormatName() const { return formatName_; }

    // Next PCM, whole frames, at most room bytes; returns the bytes written. ended: nothing more
    // will come. failed: the file cannot be decoded further (what was written is still valid).
    size_t Read(uint8_t* out, size_t room, bool& ended, bool& failed);
    // The next Read starts at this sample frame. False when it lies past the end or the file
    // cannot be positioned (the position is then undefined until Rewind).
    bool SeekToFrame(int64_t frame);
    // Back to the first sample; nothing to do when nothing was read since the open or the last
    // rewind (a file queued to join another starts without reopening).
    bool Rewind();

private:
    enum class Take { kTaken, kDropped, kStop };

    bool OpenStreams(const std::string& path);
    void CloseStreams();
    bool Reopen();
    // Rewind's work: the file reopened, the next Read from the first sample.
    bool Restart();
    void ReadLength();
    void ResetPosition(int64_t skipTo);
    // Decodes until PCM is waiting; false at the end, on a failure or when a seek overshot.
    bool FillPcm();
    // One decoded frame taken (or dropped, or the end noted).
    void DecodeFrame();
    Take TakeFrame();
    bool Convert();
    static int SampleBytesOf(int format, int rawBits);
    // Read at the output rate when it differs from the file's.
    size_t ReadResampled(uint8_t* out, size_t room);
    bool StartResampler();
    // Sample index of the decoded frame from its timestamp, or -1 when it has none.
    int64_t FramePosition() const;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;
    int swrFormat_ = -1;  // the sample format swr_ was set up for
    int stream_ = -1;
    std::string path_;

    int channels_ = 0;
    int rate_ = 0;
    int outRate_ = 0;
    int sampleBytes_ = 2;
    SwrContext* resampler_ = nullptr;  // 16-bit at rate_ to 16-bit at outRate_, when they differ
    bool resamplerDrained_ = false;    // all the resampler held came out after the end
    int bitrate_ = 0;
    int64_t totalFrames_ = -1;
    std::string codecName_;
    std::string formatName_;

    // Sample indexes count decoded samples from the first one the decoder hands out.
    int64_t originPts_ = 0;  // timestamp of that first sample, in the stream's time base
    bool hasTimestamps_ = false;
    bool awaitingOrigin_ = false;
    int64_t smpbPriming_ = 0;   // from iTunSMPB
    int64_t smpbLength_ = -1;
    int64_t movLength_ = -1;    // the length an MP4 edit list gives
    int64_t lead_ = 0;          // decoded samples before the first one heard
    int64_t endFrame_ = -1;     // heard samples in all; -1: up to the data's end
    bool sawSkipMark_ = false;  // the container marked its encoder delay itself

    std::vector<uint8_t> pcm_;  // the current frame as PCM; [pcmPos_, pcmEnd_) still to go
    size_t pcmPos_ = 0;
    size_t pcmEnd_ = 0;
    int64_t nextFrame_ = 0;  // sample index of the next decoded frame
    int64_t skipTo_ = 0;     // samples before this index are dropped
    bool atStart_ = false;  // opened or rewound, nothing read since
    bool positionKnown_ = true;
    bool overshot_ = false;
    bool draining_ = false;
    bool ended_ = false;
    bool failed_ = false;
    int badPackets_ = 0;
};
