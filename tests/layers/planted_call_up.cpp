// Planted into a library by the symbol check's self-test: a call into the string table of the
// playlist layer, declared here without its header, as a call that slips past the include check.
namespace vl {

const wchar_t* GetString(int id);

const wchar_t* PlantedCallUp() { return GetString(1); }

}  // namespace vl
