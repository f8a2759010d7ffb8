#pragma once

#include <cstddef>
#include <string>

namespace ember {

class XmlSaxHander;

// Receives a document as a stream of events. The context is the SAXParser that produced them.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;

    // `atts` holds name, value, name, value, ... in document order, then a null pointer; it lives
    // only for the call.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // `len` is the text's length in bytes; the text is also null-terminated.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

// Event-style reading of XML documents: the whole document is parsed (entities processed, white
// space preserved), then walked, each element and text node becoming a call on the delegate.
// A document that does not parse is reported through the log and gives false, with no events.
class SAXParser {
public:
    SAXParser() = default;

    // Accepts any encoding name; documents are read as UTF-8.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

    // Reads the file through the file utilities; false when it is missing, empty or malformed.
    bool parse(const std::string& filename);
    bool parse(const char* xmlData, size_t dataLength);

private:
    friend class XmlSaxHander;

    bool parseNamed(const char* xmlData, size_t dataLength, const char* name);

    SAXDelegator* _delegator = nullptr;
};

}  // namespace ember
