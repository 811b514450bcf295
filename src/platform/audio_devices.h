#pragma once
// The outputs a user may choose among: whether the sound server answers and the devices of
// each output, by the name its backend takes after the colon ("pulse:NAME", "alsa:NAME").
// Each call asks the server or ALSA afresh and may take up to two seconds; any thread.
#include <string>
#include <vector>

namespace vl {

struct AudioDevice {
    std::string name;
    std::string description;
};

// True when a sound server answers.
bool SoundServerAnswers();
// The sound server's sinks; empty when no server answers.
std::vector<AudioDevice> SoundServerSinks();
// ALSA's playback devices.
std::vector<AudioDevice> AlsaDevices();

}  // namespace vl
