/*
 * Feeds XML to the parser from memory and from files and compares the events it sends to a
 * delegate with the expected list. Recorder turns every callback into one line of text, so a whole
 * parse is checked as a single vector comparison. The in-memory tests mostly go through parseText,
 * which builds a new parser and recorder for the call; the file tests share one parser and
 * recorder in a fixture that points the process-wide bundle and file utilities at a temporary
 * folder. Failing input must return false, write one log line and send no events at all, not even
 * for the part before the error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/core/FileUtils.h"
#include "ember/core/SAXParser.h"
#include "ember/platform/host/Bundle.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

using ember::SAXParser;
using ember::test::LogCapture;

namespace {

// Writes every event as one line: "start name a=1 b=2", "end name", "text [..]".
class Recorder : public ember::SAXDelegator {
public:
    std::vector<std::string> events;
    // The context pointer of every callback, in call order. parseText expects each one to be the
    // address of the parser that was run.
    std::vector<void*> contexts;

    void startElement(void* ctx, const char* name, const char** atts) override {
        contexts.push_back(ctx);
        std::string line = std::string("start ") + name;
        int i = 0;
        // The attributes are a flat array of name, value, name, value, ended by a null name, hence
        // the step of two. For version="1.0" the loop reads atts[0] and atts[1] and stops at
        // atts[2].
        for (; atts[i]; i += 2) line += std::string(" ") + atts[i] + "=" + atts[i + 1];
        EXPECT_EQ(atts[i], nullptr);
        events.push_back(line);
    }
    void endElement(void* ctx, const char* name) override {
        contexts.push_back(ctx);
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override {
        contexts.push_back(ctx);
        // The text must also be terminated at len, so a delegate may treat it as a C string; this
        // reads one character past the counted text.
        EXPECT_EQ(s[len], '\0');
        events.push_back("text [" + std::string(s, len) + "]");
    }
};

struct Parsed {
    bool ok;
    std::vector<std::string> events;
};

// Parser and recorder live for this call alone, so no state passes from one document to the next.
// The events are copied out because the recorder goes with the call.
Parsed parseText(const std::string& xml) {
    SAXParser parser;
    Recorder recorder;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    const bool ok = parser.parse(xml.data(), xml.size());
    // A failed parse leaves no contexts, so this loop then checks nothing; the failure tests look
    // at the events instead.
    for (void* ctx : recorder.contexts) EXPECT_EQ(ctx, &parser);
    return {ok, recorder.events};
}

using Events = std::vector<std::string>;

}  // namespace

TEST(SAXParserTest, ReportsElementsWithTheirAttributesInOrder) {
    const Parsed parsed = parseText(R"(<map version="1.0" orientation="orthogonal"><layer/></map>)");
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.events, (Events{"start map version=1.0 orientation=orthogonal", "start layer",
                                     "end layer", "end map"}));
}

TEST(SAXParserTest, AnElementWithoutAttributesGetsOnlyTheTerminator) {
    SAXParser parser;
    struct Check : ember::SAXDelegator {
        int calls = 0;
        void startElement(void*, const char*, const char** atts) override {
            ++calls;
            EXPECT_EQ(atts[0], nullptr);
        }
        void endElement(void*, const char*) override {}
        void textHandler(void*, const char*, int) override {}
    } check;
    parser.setDelegator(&check);
    // The length is given by hand: 3 + 3 + 4 + 4 = 14 characters, without the terminator. Change
    // it together with the text, or the document is cut.
    EXPECT_TRUE(parser.parse("<a><b></b></a>", 14));
    EXPECT_EQ(check.calls, 2);
}

TEST(SAXParserTest, TextKeepsItsWhiteSpaceAndCommentsAndDeclarationsAreSilent) {
    const Parsed parsed = parseText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- a comment -->\n"
        "<data encoding=\"csv\">\n  1,2,\n  3,4\n</data>");
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.events, (Events{"start data encoding=csv", "text [\n  1,2,\n  3,4\n]", "end data"}));
}

TEST(SAXParserTest, IndentationAloneBetweenElementsIsNoText) {
    // The parser keeps white space inside text but makes no node of white space alone, so an
    // indented document gives no text events for its indentation.
    const Parsed parsed = parseText("<a>\n  <b/>\n  <c> x </c>\n</a>");
    EXPECT_TRUE(parsed.ok);
    // A self-closing element gives both a start and an end. The text of c keeps its outer blanks
    // because it holds more than white space.
    EXPECT_EQ(parsed.events,
              (Events{"start a", "start b", "end b", "start c", "text [ x ]", "end c", "end a"}));
}

TEST(SAXParserTest, EntitiesAreProcessed) {
    const Parsed parsed = parseText(R"(<p name="a&amp;b &quot;c&quot;">x &lt; y &#65;&#x42;</p>)");
    EXPECT_TRUE(parsed.ok);
    // The decimal reference 65 and the hexadecimal 42 become A and B, and text with entities in it
    // still arrives as one event.
    EXPECT_EQ(parsed.events, (Events{"start p name=a&b \"c\"", "text [x < y AB]", "end p"}));
}

TEST(SAXParserTest, NestedTextAndCDataArriveInDocumentOrder) {
    const Parsed parsed = parseText("<a>one<b> two </b><![CDATA[<three>]]></a>");
    EXPECT_TRUE(parsed.ok);
    // The text of a comes in two events, one on either side of b. Inside CDATA the angle brackets
    // are plain characters, so no element named three starts.
    EXPECT_EQ(parsed.events, (Events{"start a", "text [one]", "start b", "text [ two ]", "end b",
                                     "text [<three>]", "end a"}));
}

TEST(SAXParserTest, ParsesWithoutADelegate) {
    SAXParser parser;
    EXPECT_TRUE(parser.parse("<a x=\"1\">t</a>", 14));
}

TEST(SAXParserTest, MalformedDocumentsFailWithOneLogLineAndNoEvents) {
    // Taking 7 characters off the end removes the closing tag and the last > of the layer element,
    // so the truncated case stops inside a tag.
    const std::string good = R"(<map version="1.0"><layer name="g"/></map>)";
    struct Case {
        const char* name;
        // A std::string, since two of the cases contain zero bytes that a C string would end at.
        std::string xml;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "empty document"},
        {"white space only", "  \n ", "XML_ERROR_EMPTY_DOCUMENT"},
        {"truncated", good.substr(0, good.size() - 7), "XML_ERROR"},
        {"cut inside a tag", "<map><layer", "XML_ERROR"},
        {"mismatched end", "<map><layer></map></layer>", "XML_ERROR_MISMATCHED_ELEMENT"},
        {"unclosed quote", "<map version=\"1.0><layer/></map>", "XML_ERROR"},
        {"wrong magic", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "XML_ERROR"},
        {"unterminated comment", "<a><!-- no end </a>", "XML_ERROR_PARSING_COMMENT"},
        {"length beyond a terminator", std::string("<map>\0</map>", 12), "XML_ERROR"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count below covers this document alone.
        LogCapture log;
        const Parsed parsed = parseText(c.xml);
        EXPECT_FALSE(parsed.ok) << c.name;
        EXPECT_TRUE(parsed.events.empty()) << c.name;
        ASSERT_EQ(log.all().size(), 1u) << c.name;
        const std::string& line = log.all()[0];
        // The reported size is the length passed in. For the case with a zero byte after the first
        // tag it is 12, not the 5 characters before that byte.
        EXPECT_NE(line.find("XML data of " + std::to_string(c.xml.size()) + " bytes"), std::string::npos)
            << line;
        // This is a substring match: a case that gives just XML_ERROR accepts whichever error code
        // with that prefix the parser reports.
        EXPECT_NE(line.find(c.reason), std::string::npos) << c.name << ": " << line;
    }
}

TEST(SAXParserTest, ALengthShorterThanTheTextCutsTheDocument) {
    const std::string xml = "<a><b/></a>";
    SAXParser parser;
    Recorder recorder;
    parser.setDelegator(&recorder);
    LogCapture log;
    EXPECT_FALSE(parser.parse(xml.data(), 7));  // "<a><b/>": the root never closes
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(log.all().size(), 1u);
    // Null data fails even with a length above zero. The same capture is still open, so its line
    // is the second.
    EXPECT_FALSE(parser.parse(nullptr, 10));
    EXPECT_EQ(log.all().size(), 2u);
}

namespace {

// File reads go through the file utilities, over a bundle whose resource root is a temporary folder.
class SAXParserFileTest : public testing::Test {
protected:
    // The old root is saved first because the bundle is shared by the process. The file utilities
    // are destroyed after the new root is set, so getInstance makes an instance that starts with
    // that root.
    void SetUp() override {
        _savedRoot = ember::host::Bundle::mainBundle().resourcePath();
        dir.write("Resources/maps/level.tmx", R"(<map version="1.0"><layer name="g"/></map>)");
        dir.write("Resources/maps/broken.tmx", "<map><layer></map>");
        dir.write("Resources/maps/empty.tmx", "");
        ember::host::Bundle::mainBundle().setResourcePath(dir.file("Resources"));
        ember::FileUtils::destroyInstance();
        ASSERT_NE(ember::FileUtils::getInstance(), nullptr);
        parser.setDelegator(&recorder);
    }
    // The instance made for the temporary root is dropped before the old root returns, so later
    // tests do not search a folder that is about to be deleted.
    void TearDown() override {
        ember::FileUtils::destroyInstance();
        ember::host::Bundle::mainBundle().setResourcePath(_savedRoot);
    }

    ember::test::TempDir dir;
    SAXParser parser;
    Recorder recorder;

private:
    std::string _savedRoot;
};

}  // namespace

TEST_F(SAXParserFileTest, ParsesAResourceFoundThroughTheSearchPaths) {
    EXPECT_TRUE(parser.parse(std::string("maps/level.tmx")));
    EXPECT_EQ(recorder.events,
              (Events{"start map version=1.0", "start layer name=g", "end layer", "end map"}));
    // The recorder appends across parses; without this the absolute path below would leave eight
    // events instead of four.
    recorder.events.clear();
    EXPECT_TRUE(parser.parse(dir.file("Resources/maps/level.tmx")));
    EXPECT_EQ(recorder.events.size(), 4u);
}

TEST_F(SAXParserFileTest, BadFilesFailWithOneLogLineNamingThem) {
    struct Case {
        // Owned text, as one of the names is an absolute path built from the temporary folder at
        // run time.
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {"maps/missing.tmx", "missing, unreadable or empty"},
        {dir.file("Resources/nowhere.tmx"), "missing, unreadable or empty"},
        {"maps/empty.tmx", "missing, unreadable or empty"},
        {"maps", "missing, unreadable or empty"},
        {"", "missing, unreadable or empty"},
        {"maps/broken.tmx", "XML_ERROR_MISMATCHED_ELEMENT"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(parser.parse(c.name)) << c.name;
        // The recorder is shared by the cases and not cleared, so an event from one case would
        // fail the later ones too. The broken map gives none although its first two tags are well
        // formed.
        EXPECT_TRUE(recorder.events.empty()) << c.name;
        ASSERT_EQ(log.count(), 1u) << c.name;
        EXPECT_NE(log.first().find("cannot parse " + c.name + ": "), std::string::npos) << log.first();
        EXPECT_NE(log.first().find(c.reason), std::string::npos) << log.first();
    }
}
