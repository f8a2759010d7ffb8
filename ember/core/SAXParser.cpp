/*
 * Parses a whole XML document into a tinyxml2 tree, then walks the tree to send start, text and
 * end events to the delegate. Both parse overloads meet in parseNamed, one after loading a file
 * and the other with the caller's bytes. The tree lives on the stack of parseNamed, so the strings
 * given to the delegate last only until parsing returns and must be copied to be kept.
 */
#include "ember/core/SAXParser.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>
#include <vector>

#include "ember/core/Data.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"

namespace ember {

// Turns the walk of a parsed document into delegate calls. Every handler returns true, so the walk
// covers the whole document.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLDocument&) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument&) override { return true; }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* first) override {
        // The list is rebuilt for each element and holds pointers into the tree, not copies. An
        // element named a with k set to 1 and the text hi gives a start with k, 1, null, then a
        // text of length 2, then an end.
        _attributes.clear();
        for (const tinyxml2::XMLAttribute* a = first; a; a = a->Next()) {
            _attributes.push_back(a->Name());
            _attributes.push_back(a->Value());
        }
        // Added even without attributes, so the delegate can always read up to the null.
        _attributes.push_back(nullptr);
        // Looked up anew for every event: a delegate replaced during the walk receives the
        // following events, and with none set the walk goes on silently.
        if (SAXDelegator* delegator = _parser->_delegator) {
            delegator->startElement(_parser, element.Value(), _attributes.data());
        }
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (SAXDelegator* delegator = _parser->_delegator) delegator->endElement(_parser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration&) override { return true; }

    bool Visit(const tinyxml2::XMLText& text) override {
        if (SAXDelegator* delegator = _parser->_delegator) {
            const char* value = text.Value();
            delegator->textHandler(_parser, value, static_cast<int>(std::strlen(value)));
        }
        return true;
    }

    // Comments, declarations and unknown nodes produce no event.
    bool Visit(const tinyxml2::XMLComment&) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
    // Reused between elements; each list is handed out only for the duration of one call.
    std::vector<const char*> _attributes;
};

bool SAXParser::init(const char* /*encoding*/) {
    return true;
}

bool SAXParser::parse(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    // Without file utilities the data stays empty and takes the same failure path as a missing
    // file.
    const Data data = files ? files->getDataFromFile(filename) : Data();
    if (data.isNull()) {
        log("SAXParser::parse: cannot parse %s: the file is missing, unreadable or empty", filename.c_str());
        return false;
    }
    return parseNamed(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()),
                      filename.c_str());
}

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
    // This text only identifies the document in log messages.
    const std::string name = "XML data of " + std::to_string(dataLength) + " bytes";
    return parseNamed(xmlData, dataLength, name.c_str());
}

bool SAXParser::parseNamed(const char* xmlData, size_t dataLength, const char* name) {
    if (!xmlData || dataLength == 0) {
        log("SAXParser::parseNamed: cannot parse %s: empty document", name);
        return false;
    }
    // The first argument turns on entity processing; the second keeps white space in text as
    // written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        log("SAXParser::parseNamed: cannot parse %s: %s", name, document.ErrorStr());
        return false;
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

}  // namespace ember
