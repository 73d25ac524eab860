// SPDX-License-Identifier: GPL-3.0-or-later
// The XML operations of the XML-answering airline: load, XPath, text, parent, identity.
#include "platform/xml_document.h"

#include <gtest/gtest.h>

namespace {

// GBK, as the direct download hands it over; the declaration names another
// encoding, which a text that is already decoded ignores.
const char kReply[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<RESULT><FLIGHTS>\n"
                      "  <FLIGHT><FLIGHTNO> CZ3101 </FLIGHTNO><DEPTIME>0830</DEPTIME><PLANE>330</PLANE>\n"
                      "    <CABINS><CABIN><ADULTPRICE>1130</ADULTPRICE></CABIN>"
                      "<CABIN><ADULTPRICE>680</ADULTPRICE><NAME>经济舱</NAME></CABIN></CABINS>\n"
                      "  </FLIGHT>\n"
                      "  <FLIGHT><FLIGHTNO>CZ3103</FLIGHTNO><NOTE><![CDATA[a<b]]>c</NOTE>\n"
                      "    <CABINS><CABIN><ADULTPRICE>900</ADULTPRICE></CABIN></CABINS></FLIGHT>\n"
                      "</FLIGHTS></RESULT>";

} // namespace

TEST(XmlDocument, SelectsNodesAndReadsText)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.Load(kReply));
    std::vector<XmlNode> flights = doc.SelectNodes("//FLIGHT");
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[0].SelectSingleNode("FLIGHTNO").Text(), "CZ3101");
    EXPECT_EQ(flights[0].SelectSingleNode("DEPTIME").Text(), "0830");
    EXPECT_FALSE(flights[1].SelectSingleNode("PLANE"));
    EXPECT_EQ(flights[1].SelectSingleNode("PLANE").Text(), "");
    EXPECT_EQ(flights[1].SelectSingleNode("NOTE").Text(), "a<bc");
    // An element's text is the text of all its descendants.
    EXPECT_EQ(flights[0].SelectSingleNode("CABINS").Text(), "1130680经济舱");
    EXPECT_EQ(flights[0].SelectSingleNode("FLIGHTNO").Name(), "FLIGHTNO");
    EXPECT_EQ(doc.DocumentElement().Name(), "RESULT");
}

TEST(XmlDocument, CabinsFoundByTheirGrandparent)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.Load(kReply));
    std::vector<XmlNode> flights = doc.SelectNodes("//FLIGHT");
    std::vector<XmlNode> cabins = doc.SelectNodes("//CABIN");
    ASSERT_EQ(cabins.size(), 3u);
    std::vector<std::string> first;
    for (const XmlNode& cabin : cabins)
        if (cabin.ParentNode().ParentNode() == flights[0])
            first.push_back(cabin.SelectSingleNode("ADULTPRICE").Text());
    EXPECT_EQ(first, (std::vector<std::string> { "1130", "680" }));
    EXPECT_EQ(cabins[2].ParentNode().ParentNode(), flights[1]);
    EXPECT_NE(cabins[0], cabins[1]);
    // The same node found twice is the same node.
    EXPECT_EQ(doc.SelectSingleNode("//FLIGHT"), flights[0]);
    EXPECT_EQ(doc.DocumentElement().ParentNode(), doc.Root());
    EXPECT_FALSE(doc.Root().ParentNode());
}

TEST(XmlDocument, TextsThatAreNotWellFormedGiveAnEmptyDocument)
{
    const char* broken[] = {
        "", "not xml at all",
        "<RESULT><FLIGHT><FLIGHTNO>CZ3101</FLIGHTNO></RESULT>", // mismatched end
        "<RESULT><FLIGHT>", // cut reply
        "<FLIGHT/><FLIGHT/>", // two roots
        "<RESULT/>trailing", // text beside the root
        "<html><body>502 Bad Gateway<br></body></html>", // an error page
    };
    for (const char* text : broken) {
        XmlDocument doc;
        const Status loaded = doc.Load(text);
        EXPECT_EQ(loaded.Code(), StatusCode::Invalid) << text;
        EXPECT_EQ(loaded.Message().rfind("not well-formed XML: ", 0), 0u) << loaded.Message();
        EXPECT_TRUE(doc.SelectNodes("//FLIGHT").empty()) << text;
        EXPECT_FALSE(doc.DocumentElement()) << text;
    }
    // A second load replaces the first, and a failed one leaves nothing behind.
    XmlDocument doc;
    ASSERT_TRUE(doc.Load(kReply));
    XmlNode kept = doc.SelectSingleNode("//FLIGHTNO");
    EXPECT_FALSE(doc.Load("<cut"));
    EXPECT_TRUE(doc.SelectNodes("//FLIGHT").empty());
    EXPECT_EQ(kept.Text(), "CZ3101"); // a node handed out earlier stays readable
}

TEST(XmlDocument, BadXPathRaisesAndNullNodesSelectNothing)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.Load(kReply));
    EXPECT_THROW(doc.SelectNodes("//FLIGHT[["), XmlError);
    XmlNode null;
    EXPECT_TRUE(null.SelectNodes("//FLIGHT").empty());
    EXPECT_FALSE(null.ParentNode());
    EXPECT_EQ(null.Text(), "");
}
