// SPDX-License-Identifier: GPL-3.0-or-later
// The document model on any page: parsing, then every element read the way the
// site parsers read them.
#include "fuzz_scratch.h"
#include "platform/gbk.h"
#include "platform/html_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::shared_ptr<HtmlDocument> document = HtmlDocument::Parse(AsText(data, size));
    FUZZ_CHECK(document->DocumentElement() && document->Body(), "a document without HTML or BODY");
    document->Title();
    document->Forms();

    HtmlElementCollection all = document->GetElementsByTagName("*");
    for (long i = 0; i < all.Length(); ++i) {
        HtmlElement element = all.Item(i);
        FUZZ_CHECK(element, "a null element inside its collection");
        element.TagName();
        element.ClassName();
        VariantToText(element.GetAttribute("href"));
        for (HtmlElement child : element.Children())
            FUZZ_CHECK(child.ParentElement() == element, "a child whose parent is another element");
        // The rendered text covers all descendants, and looking an id up walks
        // the document: the last few elements (the innermost) are enough to
        // reach every rule; the whole document's text is read once below.
        if (i >= all.Length() - 32) {
            element.OuterText();
            element.OuterHtml();
            // Only an id that GBK can hold is found by its own text.
            const std::string id = element.Id();
            if (!id.empty() && Utf8FromGbk(id) == element.GetAttribute("id").StringUtf8())
                FUZZ_CHECK(document->GetElementById(id).Id() == id, "GetElementById missed an element's own id");
        }
    }
    FUZZ_CHECK(!all.Item(all.Length()), "an element past the end of a collection");
    document->Body().OuterText();
    document->DocumentElement().OuterHtml();
    return 0;
}
