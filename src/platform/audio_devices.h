#pragma once
// The outputs a user may choose among: whether the sound server answers and the devices of
// each output, by the name its backend takes after the colon ("pulse:NAME", "alsa:NAME").
// Each call asks the server or ALSA afresh and may take up to the server's answer time-out; any
// thread.
#include <chrono>
#include <string>
#include <vector>

namespace vl {

struct AudioDevice {
    std::string name;
    std::string description;
};

// How long a sound server may take to answer (connecting, pausing, seeking) before it counts
// as gone: two seconds unless set. Any thread; connections made afterwards use it.
void SetSoundServerAnswerTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds SoundServerAnswerTimeout();

// True when a sound server answers.
bool SoundServerAnswers();
// The sound server's sinks; empty when no server answers.
std::vector<AudioDevice> SoundServerSinks();
// ALSA's playback devices.
std::vector<AudioDevice> AlsaDevices();

}  // namespace vl
