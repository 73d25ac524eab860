// SPDX-License-Identifier: GPL-3.0-or-later
// XML with XPath for the airline that answers in XML (pugixml underneath).
// Text in and out is GBK. Nodes are handles that keep their document alive.
#pragma once
#include "platform/status.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

class XmlNode {
public:
    XmlNode() = default;

    explicit operator bool() const { return m_pNode != nullptr; }
    // Node identity: the same node of the same document.
    bool operator==(const XmlNode& other) const { return m_pNode == other.m_pNode; }
    bool operator!=(const XmlNode& other) const { return !(*this == other); }

    // The element name, GBK; "" for a null node or the document node.
    std::string Name() const;
    // The text of every descendant text and CDATA node, in document order,
    // with blanks at both ends removed; GBK. "" for a null node.
    std::string Text() const;
    // The parent node (the document node for the root element); null for the
    // document node and for a null node.
    XmlNode ParentNode() const;
    // XPath selections relative to this node, in document order. An expression
    // that is not valid XPath raises XmlError; a null node selects nothing.
    std::vector<XmlNode> SelectNodes(const std::string& xpath) const;
    XmlNode SelectSingleNode(const std::string& xpath) const;

private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<pugi::xml_document> document, const void* node);
    std::shared_ptr<pugi::xml_document> m_pDocument;
    const void* m_pNode = nullptr; // pugi::xml_node_struct*
};

class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class XmlDocument {
public:
    XmlDocument();

    // Loads a GBK text (the reply text of a direct download), replacing what
    // was loaded before. Any encoding the text declares is ignored, as when a
    // string is loaded. A text that is not well-formed leaves the document
    // empty and gives Invalid with what is wrong and where.
    Status Load(std::string_view gbkText);
    // The document node; selections on it see the whole document.
    XmlNode Root() const;
    XmlNode DocumentElement() const;
    std::vector<XmlNode> SelectNodes(const std::string& xpath) const { return Root().SelectNodes(xpath); }
    XmlNode SelectSingleNode(const std::string& xpath) const { return Root().SelectSingleNode(xpath); }

private:
    std::shared_ptr<pugi::xml_document> m_pDocument;
};
