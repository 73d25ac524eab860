// SPDX-License-Identifier: GPL-3.0-or-later
// An XML reply as the XML-answering airline's parser reads it: reply text,
// loading, and the selections and reads it makes.
#include "fuzz_scratch.h"
#include "platform/http_fetch.h"
#include "platform/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument document;
    if (!document.Load(ReplyTextFromBytes(AsText(data, size))))
        return 0;
    FUZZ_CHECK(document.DocumentElement(), "a loaded document without a root element");
    int visited = 0;
    for (const XmlNode& node : document.SelectNodes("//*")) {
        FUZZ_CHECK(node.ParentNode(), "an element without a parent");
        node.Name();
        if (++visited <= 64) {
            node.Text();
            node.SelectNodes("*/CABIN");
            node.SelectSingleNode("ADULTPRICE");
        }
    }
    document.SelectNodes("//FLIGHT");
    return 0;
}
