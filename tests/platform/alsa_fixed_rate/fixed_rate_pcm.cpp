// An ALSA playback device for tests that takes one sample rate only, as a sound card's hw
// device does, 16- or 32-bit, and appends every frame it is given to a file (raw, interleaved).
// It plays as fast as it is fed. Configured in an ALSA configuration file:
//   pcm_type.fixed_rate { lib "/path/libasound_module_pcm_fixed_rate.so" }
//   pcm.card48k { type fixed_rate rate 48000 file "/path/out.raw" }
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct FixedRate {
    snd_pcm_ioplug_t io{};
    std::FILE* out = nullptr;
    snd_pcm_uframes_t played = 0;  // frames taken since the start, the position in the buffer
};

FixedRate* Self(snd_pcm_ioplug_t* io) { return static_cast<FixedRate*>(io->private_data); }

int Start(snd_pcm_ioplug_t*) { return 0; }
int Stop(snd_pcm_ioplug_t*) { return 0; }

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io) { return static_cast<snd_pcm_sframes_t>(Self(io)->played % io->buffer_size); }

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                           snd_pcm_uframes_t size) {
    FixedRate* self = Self(io);
    // Less than a whole buffer at once, so that the position never comes round to where it was.
    size = std::min<snd_pcm_uframes_t>(size, io->buffer_size / 2);
    const size_t frameBytes = static_cast<size_t>(snd_pcm_format_physical_width(io->format) / 8) * io->channels;
    const auto* base = static_cast<const char*>(areas[0].addr) + (areas[0].first / 8) + offset * frameBytes;
    std::fwrite(base, frameBytes, size, self->out);
    std::fflush(self->out);
    self->played += size;
    return static_cast<snd_pcm_sframes_t>(size);
}

int Close(snd_pcm_ioplug_t* io) {
    FixedRate* self = Self(io);
    if (self->out) std::fclose(self->out);
    close(io->poll_fd);
    delete self;
    return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = Start, c.stop = Stop, c.pointer = Pointer;
    c.transfer = Transfer, c.close = Close;
    return c;
}();

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(fixed_rate) {
    (void)root;
    long rate = 0;
    std::string file;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 || std::strcmp(id, "hint") == 0) continue;
        if (std::strcmp(id, "rate") == 0 && snd_config_get_integer(n, &rate) == 0) continue;
        const char* text = nullptr;
        if (std::strcmp(id, "file") == 0 && snd_config_get_string(n, &text) == 0) {
            file = text;
            continue;
        }
        return -EINVAL;
    }
    if (rate <= 0 || file.empty() || stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;
    auto* self = new FixedRate;
    self->out = std::fopen(file.c_str(), "ab");
    if (!self->out) {
        delete self;
        return -EIO;
    }
    self->io.version = SND_PCM_IOPLUG_VERSION;
    self->io.name = "fixed rate test device";
    self->io.callback = &kCallbacks;
    self->io.private_data = self;
    // Always ready: playing takes no time.
    self->io.poll_fd = eventfd(1, EFD_NONBLOCK);
    self->io.poll_events = POLLOUT;
    self->io.mmap_rw = 0;
    int err = snd_pcm_ioplug_create(&self->io, name, stream, mode);
    if (err < 0) {
        std::fclose(self->out);
        close(self->io.poll_fd);
        delete self;
        return err;
    }
    static const unsigned int kAccess[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int kFormats[] = {SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S32_LE};
    const unsigned int rates[] = {static_cast<unsigned int>(rate)};
    if ((err = snd_pcm_ioplug_set_param_list(&self->io, SND_PCM_IOPLUG_HW_ACCESS, 1, kAccess)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(&self->io, SND_PCM_IOPLUG_HW_FORMAT, 2, kFormats)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&self->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(&self->io, SND_PCM_IOPLUG_HW_RATE, 1, rates)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&self->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 256, 1 << 20)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&self->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0) {
        snd_pcm_ioplug_delete(&self->io);
        return err;
    }
    *pcmp = self->io.pcm;
    return 0;
}
SND_PCM_PLUGIN_SYMBOL(fixed_rate);

}
