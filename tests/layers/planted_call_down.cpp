// Planted into a library by the symbol check's self-test: a call into the platform's text
// codecs, which every library may use.
#include <string>

namespace vl {

std::wstring AnsiToWide(const std::string& text);

std::wstring PlantedCallDown() { return AnsiToWide("a"); }

}  // namespace vl
