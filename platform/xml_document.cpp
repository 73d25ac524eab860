// SPDX-License-Identifier: GPL-3.0-or-later
#include "xml_document.h"

#include "gbk.h"

#include <pugixml.hpp>

namespace {

pugi::xml_node NodeOf(const void* p)
{
    // The node is kept as an opaque const pointer; a null pointer gives a null pugixml node.
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(p)));
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Well-formed as a whole document. The text is parsed as a fragment so that
// text beside the root is kept and seen here; a strict loader refuses it, and
// several root elements.
bool IsWholeDocument(const pugi::xml_document& doc)
{
    int elements = 0;
    // Comments, processing instructions and the declaration beside the root are allowed; only
    // non-blank text is refused.
    for (pugi::xml_node n : doc.children()) {
        switch (n.type()) {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata: {
            const char* t = n.value();
            while (*t)
                if (!IsXmlBlank(*t++))
                    return false;
            break;
        }
        default:
            break;
        }
    }
    // No element at all and more than one both fail.
    return elements == 1;
}

} // namespace

XmlNode::XmlNode(std::shared_ptr<pugi::xml_document> document, const void* node)
    : m_pDocument(node ? std::move(document) : nullptr)
    , m_pNode(node)
{
}

std::string XmlNode::Name() const { return m_pNode ? GbkFromUtf8(NodeOf(m_pNode).name()) : std::string(); }

std::string XmlNode::Text() const
{
    if (!m_pNode)
        return std::string();
    pugi::xml_node node = NodeOf(m_pNode);
    std::string text;
    // A text or CDATA node gives its own value; any other node gathers the values of all its
    // descendant text and CDATA nodes in document order.
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        text = node.value();
    } else {
        struct Collector : pugi::xml_tree_walker {
            std::string* out;
            bool for_each(pugi::xml_node& n) override
            {
                if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                    *out += n.value();
                return true;
            }
        } collector;
        collector.out = &text;
        node.traverse(collector);
    }
    // Blanks at both ends do not count, as when white space is not preserved.
    size_t first = 0;
    size_t last = text.size();
    // Inner blanks stay: "<a> x <b>y</b> </a>" gathers " x y " and gives "x y".
    while (first < last && IsXmlBlank(text[first]))
        ++first;
    while (last > first && IsXmlBlank(text[last - 1]))
        --last;
    return GbkFromUtf8(std::string_view(text).substr(first, last - first));
}

XmlNode XmlNode::ParentNode() const
{
    if (!m_pNode)
        return XmlNode();
    pugi::xml_node parent = NodeOf(m_pNode).parent();
    // The document node has no parent, so its ParentNode is a null handle.
    return XmlNode(m_pDocument, parent ? parent.internal_object() : nullptr);
}

std::vector<XmlNode> XmlNode::SelectNodes(const std::string& xpath) const
{
    std::vector<XmlNode> nodes;
    if (!m_pNode)
        return nodes;
    pugi::xpath_node_set found;
    try {
        // pugixml reports a bad expression with xpath_exception; it is passed on as XmlError with
        // the same text.
        found = NodeOf(m_pNode).select_nodes(Utf8FromGbk(xpath).c_str());
    } catch (const pugi::xpath_exception& e) {
        throw XmlError(e.what());
    }
    // Sorted into document order; an element selected through two of its attributes appears twice.
    found.sort();
    nodes.reserve(found.size());
    for (const pugi::xpath_node& n : found) {
        // An attribute selected by the expression stands for its element.
        pugi::xml_node node = n.node() ? n.node() : n.parent();
        nodes.push_back(XmlNode(m_pDocument, node.internal_object()));
    }
    return nodes;
}

XmlNode XmlNode::SelectSingleNode(const std::string& xpath) const
{
    std::vector<XmlNode> nodes = SelectNodes(xpath);
    // The first node in document order, or a null handle.
    return nodes.empty() ? XmlNode() : nodes.front();
}

XmlDocument::XmlDocument()
    : m_pDocument(std::make_shared<pugi::xml_document>())
{
}

Status XmlDocument::Load(std::string_view gbkText)
{
    // A fresh document: nodes handed out earlier keep the old one alive.
    m_pDocument = std::make_shared<pugi::xml_document>();
    // The text reaches pugixml as UTF-8 with that encoding forced; the fragment flag keeps text
    // beside the root so that IsWholeDocument can judge it.
    std::string utf8 = Utf8FromGbk(gbkText);
    pugi::xml_parse_result result = m_pDocument->load_buffer(utf8.data(), utf8.size(),
        pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment, pugi::encoding_utf8);
    if (!result) {
        // Reset leaves an empty document, so Root stays usable and DocumentElement gives a null
        // handle.
        m_pDocument->reset();
        // The offset counts bytes of the UTF-8 text, not of the GBK input.
        return { StatusCode::Invalid,
            std::string("not well-formed XML: ") + result.description() + " at byte " + std::to_string(result.offset) };
    }
    if (!IsWholeDocument(*m_pDocument)) {
        m_pDocument->reset();
        return { StatusCode::Invalid, "not well-formed XML: not one root element" };
    }
    return Status::Ok();
}

XmlNode XmlDocument::Root() const { return XmlNode(m_pDocument, m_pDocument->internal_object()); }

XmlNode XmlDocument::DocumentElement() const
{
    // The first element child of the document node; null after a failed load.
    pugi::xml_node root = m_pDocument->document_element();
    return XmlNode(m_pDocument, root ? root.internal_object() : nullptr);
}
