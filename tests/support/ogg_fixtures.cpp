/*
 * Builds Ogg Vorbis fixtures by running commands: sox synthesizes a WAV sweep, oggenc encodes it,
 * and oggdec decodes a file back as a reference. A chained file is the plain concatenation of
 * separately encoded links, each with its own serial. Each function returns an empty path or false
 * as soon as a command fails.
 */
#include "support/ogg_fixtures.h"

#include "support/shell_quote.h"
#include "support/test_support.h"

namespace vl::test {

std::string MakeOggFile(const std::string& dir, const std::string& name, int sampleRate, int channels,
                        double seconds, const std::vector<std::string>& comments, int serial, int quality) {
    const std::string wav = dir + "/" + name + ".src.wav";
    const std::string ogg = dir + "/" + name;
    // Stereo gets a second, different sweep so the two channels carry different signals.
    std::string synth = channels == 1 ? "sine 220-3000" : "sine 220-3000 sine 330-1800";
    std::string cmd = "sox -q -n -r " + std::to_string(sampleRate) + " -c " + std::to_string(channels) +
                      " -b 16 " + ShellQuote(wav) + " synth " + std::to_string(seconds) + " " + synth + " vol 0.5";
    if (RunCommand(cmd) != 0) return "";
    cmd = "oggenc -Q -q " + std::to_string(quality);
    // A negative serial leaves the choice to oggenc.
    if (serial >= 0) cmd += " -s " + std::to_string(serial);
    for (const auto& c : comments) cmd += " -c " + ShellQuote(c);
    cmd += " -o " + ShellQuote(ogg) + " " + ShellQuote(wav);
    if (RunCommand(cmd) != 0) return "";
    return ogg;
}

std::string MakeChainedOgg(const std::string& dir, const std::string& name, const std::vector<OggLink>& links,
                           std::vector<PcmData>* refs) {
    std::string bytes;
    for (size_t i = 0; i < links.size(); ++i) {
        const OggLink& l = links[i];
        std::vector<std::string> comments;
        if (!l.title.empty()) comments.push_back("TITLE=" + l.title);
        // Serials start at 1000 and count up by link, e.g. three links get 1000, 1001 and 1002, so
        // no two logical streams share one.
        std::string link = MakeOggFile(dir, name + ".link" + std::to_string(i) + ".ogg", l.sampleRate, l.channels,
                                       l.seconds, comments, static_cast<int>(1000 + i), l.quality);
        if (link.empty()) return "";
        // Each link's reference is appended before the next link is made, so refs[i] matches
        // links[i]. Entries already added stay when a later step fails.
        if (refs) {
            refs->emplace_back();
            if (!DecodeOggReference(link, refs->back())) return "";
        }
        // Appending the links' bytes one after another is all a chained file needs.
        bytes += ReadFile(link);
    }
    const std::string path = dir + "/" + name;
    return WriteFile(path, bytes) ? path : "";
}

bool DecodeOggReference(const std::string& oggPath, PcmData& pcm) {
    // The reference WAV is written beside the .ogg and left there.
    const std::string out = oggPath + ".ref.wav";
    if (RunCommand("oggdec -Q -b 16 -o " + ShellQuote(out) + " " + ShellQuote(oggPath)) != 0) return false;
    return ReadWav(out, pcm);
}

}  // namespace vl::test
