// SPDX-License-Identifier: GPL-3.0-or-later
// The document model the site parsers read: a loaded page parsed by an HTML5
// parser (gumbo) under a small read-only DOM. Handles are cheap values that keep
// their document alive, so a parser can hold an element after dropping the
// document. Every text read from the model is GBK; attribute values come as
// variants holding UTF-8, which VariantToText converts.
#pragma once
#include "platform/html_depth_cap.h"
#include "platform/variant.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;
class HtmlDocument;

class HtmlElement {
public:
    HtmlElement() = default;
    HtmlElement(std::shared_ptr<const HtmlDocument> document, const GumboInternalNode* node);

    explicit operator bool() const { return m_pNode != nullptr; }
    // Same element of the same document (both null counts as equal).
    bool operator==(const HtmlElement& other) const { return m_pNode == other.m_pNode; }
    bool operator!=(const HtmlElement& other) const { return !(*this == other); }

    // The tag name in upper case ("TD"), as the old engine reports it; "" for null.
    std::string TagName() const;
    // The attribute's value as a string variant (UTF-8), the name matched
    // case-insensitively; "classname" reads the class attribute. A missing
    // attribute, or a null element, gives a null variant.
    Variant GetAttribute(std::string_view name) const;
    // GBK text of the id and class attributes; "" when missing.
    std::string Id() const;
    std::string ClassName() const;
    // The rendered text (see html_document.cpp for the rules), GBK, line breaks CR LF.
    std::string OuterText() const;
    // The element's markup, start tag included, serialised as a browser does; GBK.
    std::string OuterHtml() const;

    class HtmlElementCollection Children() const;
    HtmlElement ParentElement() const;
    // Descendant elements at any depth in document order; the tag is matched
    // case-insensitively and "*" matches every element.
    class HtmlElementCollection GetElementsByTagName(std::string_view tag) const;

    const GumboInternalNode* Node() const { return m_pNode; }

private:
    std::shared_ptr<const HtmlDocument> m_pDocument;
    const GumboInternalNode* m_pNode = nullptr;
};

class HtmlElementCollection {
public:
    HtmlElementCollection() = default;
    HtmlElementCollection(std::shared_ptr<const HtmlDocument> document, std::vector<const GumboInternalNode*> nodes);

    long Length() const { return static_cast<long>(m_nodes.size()); }
    // The element at a zero-based index; null when the index is out of range.
    HtmlElement Item(long index) const;

    class Iterator {
    public:
        Iterator(const HtmlElementCollection* owner, size_t index)
            : m_pOwner(owner)
            , m_nIndex(index)
        {
        }
        HtmlElement operator*() const { return m_pOwner->Item(static_cast<long>(m_nIndex)); }
        Iterator& operator++()
        {
            ++m_nIndex;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_nIndex != other.m_nIndex; }

    private:
        const HtmlElementCollection* m_pOwner;
        size_t m_nIndex;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, m_nodes.size()); }

private:
    std::shared_ptr<const HtmlDocument> m_pDocument;
    std::vector<const GumboInternalNode*> m_nodes;
};

class HtmlDocument : public std::enable_shared_from_this<HtmlDocument> {
public:
    // Parses a page as a browser holds it after loading (UTF-8). Never fails:
    // any input gives a document with at least HTML, HEAD and BODY elements.
    // Elements nest no deeper than `maxDepth` below BODY (html_depth_cap.h);
    // a test that compares with an uncapped tree passes SIZE_MAX.
    static std::shared_ptr<HtmlDocument> Parse(std::string_view utf8Html, size_t maxDepth = kMaxElementDepth);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // The first element in document order whose id is exactly the given GBK text, or null.
    HtmlElement GetElementById(std::string_view id) const;
    HtmlElementCollection GetElementsByTagName(std::string_view tag) const;
    // The FORM elements in document order.
    HtmlElementCollection Forms() const;
    // The text of the first TITLE element, blanks collapsed and trimmed; GBK.
    std::string Title() const;
    HtmlElement DocumentElement() const;
    HtmlElement Body() const;

private:
    friend class HtmlElement; // reads BODY's text once for all its handles
    struct Private;
    explicit HtmlDocument(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
