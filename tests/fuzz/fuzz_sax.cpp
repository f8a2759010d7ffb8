// Parses arbitrary bytes as an XML document and reads every event's strings in full.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ember/core/SAXParser.h"

namespace {

class Reader : public ember::SAXDelegator {
public:
    size_t total = 0;

    void startElement(void*, const char* name, const char** atts) override {
        total += std::strlen(name);
        for (const char** a = atts; *a; ++a) total += std::strlen(*a);
    }
    void endElement(void*, const char* name) override { total += std::strlen(name); }
    void textHandler(void*, const char* s, int len) override {
        for (int i = 0; i < len; ++i) total += static_cast<unsigned char>(s[i]);
        total += static_cast<unsigned char>(s[len]);  // the terminator must be there
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::SAXParser parser;
    Reader reader;
    parser.setDelegator(&reader);
    parser.parse(reinterpret_cast<const char*>(data), size);
    return 0;
}
