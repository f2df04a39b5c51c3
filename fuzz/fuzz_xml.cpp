// The XML reader on arbitrary bytes, then the writer over what it built.
#include "nblib/files/xml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    TXmlNode root;
    root.ParseString(reinterpret_cast<char const*>(data), size);
    str text = root.AsString();
    TXmlNode again;
    again.ParseString(text.c_str());
    return 0;
}
