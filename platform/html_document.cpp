// SPDX-License-Identifier: GPL-3.0-or-later
#include "html_document.h"

#include "gbk.h"
#include "html_depth_cap.h"

#include <gumbo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Where the parser's memory comes from. It makes a small allocation for every
// node, attribute, token and growing buffer and frees many again while it
// builds the tree: through the C library's allocator that was a third of a
// page's parse. Here blocks come from large chunks, a freed block waits in a
// list of its size for the next request of that size, and the whole tree goes
// at once with its document.
class CParseArena {
public:
    CParseArena() = default;
    CParseArena(const CParseArena&) = delete;
    CParseArena& operator=(const CParseArena&) = delete;
    ~CParseArena()
    {
        for (void* chunk : m_chunks)
            std::free(chunk);
        for (void* big : m_big)
            std::free(big);
    }

    static void* Allocate(void* arena, size_t size) { return static_cast<CParseArena*>(arena)->Take(size); }
    static void Deallocate(void* arena, void* block) { static_cast<CParseArena*>(arena)->Give(block); }

private:
    // Each block starts with a header holding its size class, which keeps
    // the payload at the C library's alignment.
    static constexpr size_t kHeader = 16;
    static constexpr size_t kStep = 16; // classes every 16 bytes up to kFine
    static constexpr size_t kFine = 256;
    static constexpr size_t kLargest = 8192; // then powers of two up to this
    static constexpr size_t kClasses = kFine / kStep + 5; // 512 ... 8192
    static constexpr size_t kBig = kClasses;

    static size_t ClassOf(size_t total)
    {
        if (total <= kFine)
            return (total + kStep - 1) / kStep - 1;
        size_t cls = kFine / kStep;
        for (size_t block = 2 * kFine; block < total; block *= 2)
            ++cls;
        return cls;
    }
    static size_t BlockSize(size_t cls)
    {
        return cls < kFine / kStep ? (cls + 1) * kStep : kFine << (cls + 1 - kFine / kStep);
    }

    void* Take(size_t size)
    {
        const size_t total = size + kHeader;
        if (total > kLargest) {
            auto* block = static_cast<unsigned char*>(std::malloc(total));
            if (block == nullptr)
                std::abort(); // no exception may cross the parser's C code
            m_big.insert(block);
            *reinterpret_cast<size_t*>(block) = kBig;
            return block + kHeader;
        }
        const size_t cls = ClassOf(total);
        unsigned char* block = m_free[cls];
        if (block != nullptr) {
            m_free[cls] = *reinterpret_cast<unsigned char**>(block + kHeader);
        } else {
            const size_t need = BlockSize(cls);
            if (m_nLeft < need) {
                // Below the C library's threshold for mapping memory of its
                // own: chunks come from its heap, whose pages are already
                // there, instead of fresh pages faulted in for every parse.
                m_pNext = static_cast<unsigned char*>(std::malloc(m_nChunkSize));
                if (m_pNext == nullptr)
                    std::abort();
                m_chunks.push_back(m_pNext);
                m_nLeft = m_nChunkSize;
            }
            block = m_pNext;
            m_pNext += need;
            m_nLeft -= need;
        }
        *reinterpret_cast<size_t*>(block) = cls;
        return block + kHeader;
    }

    void Give(void* payload)
    {
        if (payload == nullptr)
            return;
        unsigned char* block = static_cast<unsigned char*>(payload) - kHeader;
        const size_t cls = *reinterpret_cast<size_t*>(block);
        if (cls == kBig) {
            m_big.erase(block);
            std::free(block);
            return;
        }
        *reinterpret_cast<unsigned char**>(payload) = m_free[cls];
        m_free[cls] = block;
    }

    std::vector<void*> m_chunks;
    std::unordered_set<void*> m_big;
    unsigned char* m_free[kClasses] = {};
    unsigned char* m_pNext = nullptr;
    size_t m_nLeft = 0;
    static constexpr size_t m_nChunkSize = 64 * 1024;
};

} // namespace

struct HtmlDocument::Private {
    std::string m_strSource; // gumbo points into it
    // Holds the tree: it goes with the arena, not node by node.
    CParseArena m_arena;
    GumboOutput* m_pOutput = nullptr;
    // The rendered text of BODY, read once: every parser that finds no offer
    // reads it for the no-flights message and again for a verification page,
    // and on a page of noise it is tens of megabytes.
    std::once_flag m_bodyTextOnce;
    std::string m_strBodyText;
};

namespace {

bool IsElement(const GumboNode* node)
{
    return node && (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE);
}

bool IsText(const GumboNode* node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}

const GumboVector* ChildNodes(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    if (IsElement(node))
        return &node->v.element.children;
    return nullptr;
}

const GumboNode* ChildAt(const GumboVector* children, unsigned i)
{
    return static_cast<const GumboNode*>(children->data[i]);
}

GumboTag TagOf(const GumboNode* node) { return IsElement(node) ? node->v.element.tag : GUMBO_TAG_UNKNOWN; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The local name as a browser serialises it: lower case for HTML elements,
// the name as written for elements the parser does not know.
std::string LocalName(const GumboNode* node)
{
    const GumboElement& e = node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN && e.tag_namespace == GUMBO_NAMESPACE_HTML)
        return gumbo_normalized_tagname(e.tag);
    GumboStringPiece piece = e.original_tag;
    if (piece.data && piece.length)
        gumbo_tag_from_original_text(&piece);
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
        if (const char* svg = gumbo_normalize_svg_tagname(&piece))
            return svg;
    }
    if (piece.data && piece.length) {
        std::string name(piece.data, piece.length);
        if (e.tag_namespace == GUMBO_NAMESPACE_HTML)
            std::transform(name.begin(), name.end(), name.begin(), AsciiLower);
        return name;
    }
    return e.tag != GUMBO_TAG_UNKNOWN ? gumbo_normalized_tagname(e.tag) : "";
}

std::string UpperTagName(const GumboNode* node)
{
    std::string name = LocalName(node);
    std::transform(name.begin(), name.end(), name.begin(), AsciiUpper);
    return name;
}

const GumboAttribute* FindAttribute(const GumboNode* node, std::string_view name)
{
    if (!IsElement(node))
        return nullptr;
    // The old engine reads attributes through their property names, so
    // "classname" means the class attribute.
    if (EqualsNoCase(name, "classname"))
        name = "class";
    const GumboVector& attrs = node->v.element.attributes;
    for (unsigned i = 0; i < attrs.length; ++i) {
        auto* attr = static_cast<const GumboAttribute*>(attrs.data[i]);
        if (EqualsNoCase(attr->name, name))
            return attr;
    }
    return nullptr;
}

// Depth-first walk below `root` (root itself excluded) without recursion, so a
// hostile page nested a hundred thousand deep cannot overflow the stack.
// enter(node) returns whether to descend; leave(node) runs after the children.
template <typename Enter, typename Leave> void WalkBelow(const GumboNode* root, Enter enter, Leave leave)
{
    struct Frame {
        const GumboNode* node;
        const GumboVector* children;
        unsigned next;
    };
    const GumboVector* top = ChildNodes(root);
    if (!top)
        return;
    std::vector<Frame> stack;
    stack.push_back({ root, top, 0 });
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.children->length) {
            const GumboNode* done = f.node;
            stack.pop_back();
            if (!stack.empty())
                leave(done);
            continue;
        }
        const GumboNode* child = ChildAt(f.children, f.next++);
        if (!enter(child))
            continue;
        if (const GumboVector* kids = ChildNodes(child))
            stack.push_back({ child, kids, 0 });
        else
            leave(child);
    }
}

template <typename Match> std::vector<const GumboNode*> CollectElements(const GumboNode* root, Match match)
{
    std::vector<const GumboNode*> found;
    WalkBelow(
        root,
        [&](const GumboNode* n) {
            if (!IsElement(n))
                return false;
            if (match(n))
                found.push_back(n);
            // Template contents are not part of the document's tree.
            return n->type != GUMBO_NODE_TEMPLATE;
        },
        [](const GumboNode*) {});
    return found;
}

std::vector<const GumboNode*> ElementsByTagName(const GumboNode* root, std::string_view tag)
{
    if (tag == "*")
        return CollectElements(root, [](const GumboNode*) { return true; });
    std::string lower(tag);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    GumboTag known = gumbo_tagn_enum(lower.data(), static_cast<unsigned>(lower.size()));
    if (known != GUMBO_TAG_UNKNOWN)
        return CollectElements(root, [known](const GumboNode* n) { return n->v.element.tag == known; });
    return CollectElements(root, [&lower](const GumboNode* n) {
        return n->v.element.tag == GUMBO_TAG_UNKNOWN && EqualsNoCase(LocalName(n), lower);
    });
}

std::string GbkOf(std::string_view utf8)
{
    bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(utf8) : GbkFromUtf8(utf8);
}

// ---------------------------------------------------------------------------
// Rendered text (outerText), after the HTML Standard's innerText steps with the
// user agent's default styles standing in for style sheets:
//
// - Not rendered, so no text: HEAD, TITLE, SCRIPT, STYLE, NOSCRIPT (scripts
//   run in the workers), TEMPLATE, and the other display:none elements (AREA,
//   BASE, BASEFONT, DATALIST, LINK, META, NOEMBED, NOFRAMES, PARAM, RP),
//   and any element with the hidden attribute. Inline style attributes and
//   style sheets are not read.
// - INPUT, TEXTAREA, IMG, IFRAME, VIDEO, AUDIO, CANVAS and OBJECT give no
//   text (a value typed into a control is not text; the rest is fallback
//   content). A BUTTON's content is ordinary text. A SELECT gives its OPTION
//   texts, each on a line of its own (options are blocks); OPTGROUP labels
//   are not text.
// - Block-level elements (DIV, P, TABLE, CAPTION, LI, H1-H6, FORM, PRE, ...)
//   begin and end a line: a "required line break" of 1 on each side, 2 for P.
//   Runs of required breaks collapse into max(run) line breaks, and those at
//   the start and end of the text are dropped, so nested blocks never leave
//   blank lines, while a paragraph is followed by one blank line.
// - BR is a line break of its own (it does not collapse with block breaks).
// - A table cell (TD, TH) that is not the last cell of its row is followed by
//   a tab; a row (TR) that is not the last row of its table by a line break.
//   Rows count in document order (a THEAD or TFOOT is not moved).
// - Blanks (space, tab, line feed, form feed) in text collapse to one space,
//   also across inline element boundaries, and are dropped at the start and
//   end of a line; cell, row and block boundaries and BR end lines. Blank
//   text directly inside TABLE, THEAD, TBODY, TFOOT and TR is not rendered.
//   PRE, LISTING, XMP, PLAINTEXT keep their blanks and line breaks.
// - Character references are decoded by the parser. A no-break space
//   (&nbsp;) does not collapse; it is written as a plain space, as the old
//   engine's conversion to GBK does. A character GBK cannot hold becomes "?"
//   (&yen; is U+00A5, so "?"; the sites write the full-width "￥").
// - Every line break is written as CR LF.
// - The text is that of the element's content: the element's own block
//   breaks, tab or row break are not part of it. An element that is not
//   rendered (a SCRIPT, or anything inside HEAD) gives its plain text content.
//
// Each call walks only the element's own subtree, so reading every cell of a
// large table costs time in proportion to the table.
// ---------------------------------------------------------------------------

bool IsNotRendered(const GumboNode* node)
{
    switch (node->v.element.tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_RP:
        return node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
    default:
        return node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && FindAttribute(node, "hidden") != nullptr;
    }
}

bool HidesChildText(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_OBJECT:
        return true;
    default:
        return false;
    }
}

// Required line breaks around an element: 2 for P, 1 for block-level elements.
int BlockBreaks(const GumboNode* node)
{
    if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return 0;
    switch (node->v.element.tag) {
    case GUMBO_TAG_P:
        return 2;
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_FRAME:
        return 1;
    default:
        return 0;
    }
}

bool KeepsBlanks(const GumboNode* node)
{
    switch (TagOf(node)) {
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
        return node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
    default:
        return false;
    }
}

bool IsTableContext(GumboTag tag)
{
    return tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TFOOT
        || tag == GUMBO_TAG_TR;
}

bool IsCell(const GumboNode* node)
{
    GumboTag t = TagOf(node);
    return t == GUMBO_TAG_TD || t == GUMBO_TAG_TH;
}

bool IsRowGroup(const GumboNode* node)
{
    GumboTag t = TagOf(node);
    return t == GUMBO_TAG_TBODY || t == GUMBO_TAG_THEAD || t == GUMBO_TAG_TFOOT;
}

// Looks at the following siblings only, stopping at the first hit, so this is
// constant work for ordinary tables.
bool HasLaterSibling(const GumboNode* node, bool (*match)(const GumboNode*))
{
    const GumboNode* parent = node->parent;
    const GumboVector* siblings = parent ? ChildNodes(parent) : nullptr;
    if (!siblings)
        return false;
    for (unsigned i = node->index_within_parent + 1; i < siblings->length; ++i)
        if (match(ChildAt(siblings, i)))
            return true;
    return false;
}

bool IsLastCell(const GumboNode* cell) { return !HasLaterSibling(cell, IsCell); }

bool IsLastRow(const GumboNode* row)
{
    if (HasLaterSibling(row, [](const GumboNode* n) { return TagOf(n) == GUMBO_TAG_TR; }))
        return false;
    const GumboNode* group = row->parent;
    if (!group || !IsRowGroup(group))
        return true;
    return !HasLaterSibling(group, [](const GumboNode* n) {
        if (TagOf(n) == GUMBO_TAG_TR)
            return true;
        if (!IsRowGroup(n))
            return false;
        const GumboVector& kids = n->v.element.children;
        for (unsigned i = 0; i < kids.length; ++i)
            if (TagOf(ChildAt(&kids, i)) == GUMBO_TAG_TR)
                return true;
        return false;
    });
}

class TextRenderer {
public:
    explicit TextRenderer(int keepBlanksDepth)
        : m_nKeepBlanks(keepBlanksDepth)
    {
    }

    void Enter(const GumboNode* node, bool* descend)
    {
        *descend = false;
        if (IsText(node)) {
            const GumboNode* parent = node->parent;
            if (parent && IsElement(parent) && parent->v.element.tag_namespace == GUMBO_NAMESPACE_HTML
                && (IsTableContext(parent->v.element.tag) || parent->v.element.tag == GUMBO_TAG_SELECT
                    || parent->v.element.tag == GUMBO_TAG_OPTGROUP))
                return;
            Text(node->v.text.text);
            return;
        }
        if (!IsElement(node) || IsNotRendered(node))
            return;
        const GumboNode* parent = node->parent;
        GumboTag parentTag = TagOf(parent);
        GumboTag tag = node->v.element.tag;
        if ((parentTag == GUMBO_TAG_SELECT && tag != GUMBO_TAG_OPTION && tag != GUMBO_TAG_OPTGROUP)
            || (parentTag == GUMBO_TAG_OPTGROUP && tag != GUMBO_TAG_OPTION))
            return;
        if (tag == GUMBO_TAG_BR) {
            Literal('\n');
            return;
        }
        if (HidesChildText(tag))
            return;
        if (int n = BlockBreaks(node))
            Break(n);
        if (KeepsBlanks(node))
            ++m_nKeepBlanks;
        *descend = true;
    }

    // Only called for nodes Enter descended into (or leaves it accepted).
    void Leave(const GumboNode* node)
    {
        if (!IsElement(node))
            return;
        if (KeepsBlanks(node))
            --m_nKeepBlanks;
        if (IsCell(node) && !IsLastCell(node))
            Literal('\t');
        else if (node->v.element.tag == GUMBO_TAG_TR && !IsLastRow(node))
            Literal('\n');
        if (int n = BlockBreaks(node))
            Break(n);
    }

    std::string Finish() { return std::move(m_strOut); }

private:
    void Break(int n)
    {
        m_bPendingSpace = false;
        m_nPendingBreaks = std::max(m_nPendingBreaks, n);
        m_bLineStart = true;
    }

    void FlushBreaks()
    {
        if (m_nPendingBreaks == 0)
            return;
        if (!m_strOut.empty()) // breaks before any text are dropped
            for (int i = 0; i < m_nPendingBreaks; ++i)
                m_strOut += "\r\n";
        m_nPendingBreaks = 0;
    }

    void Literal(char c)
    {
        m_bPendingSpace = false;
        FlushBreaks();
        if (c == '\n')
            m_strOut += "\r\n";
        else
            m_strOut += c;
        m_bLineStart = true;
    }

    void Visible(const char* begin, const char* end)
    {
        FlushBreaks();
        if (m_bPendingSpace && !m_bLineStart)
            m_strOut += ' ';
        m_bPendingSpace = false;
        m_bLineStart = false;
        // A no-break space shows as a plain space once converted to GBK.
        const char* p = begin;
        while (p < end) {
            const void* lead = std::memchr(p, '\xC2', static_cast<size_t>(end - p));
            const char* stop = lead ? static_cast<const char*>(lead) : end;
            m_strOut.append(p, stop);
            if (stop == end)
                break;
            if (stop + 1 < end && static_cast<unsigned char>(stop[1]) == 0xA0) {
                m_strOut += ' ';
                p = stop + 2;
            } else {
                m_strOut += *stop;
                p = stop + 1;
            }
        }
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

    void Text(const char* text)
    {
        const char* p = text;
        const char* end = text + std::strlen(text);
        if (m_nKeepBlanks > 0) {
            while (p < end) {
                const char* nl = std::find(p, end, '\n');
                if (nl > p)
                    Visible(p, nl);
                if (nl == end)
                    break;
                Literal('\n');
                p = nl + 1;
            }
            return;
        }
        while (p < end) {
            if (IsBlank(*p)) {
                m_bPendingSpace = true;
                ++p;
                continue;
            }
            const char* run = p;
            while (p < end && !IsBlank(*p))
                ++p;
            Visible(run, p);
        }
    }

    std::string m_strOut;
    int m_nPendingBreaks = 0;
    bool m_bPendingSpace = false;
    bool m_bLineStart = true;
    int m_nKeepBlanks;
};

std::string TextContent(const GumboNode* root)
{
    std::string text;
    WalkBelow(
        root,
        [&](const GumboNode* n) {
            if (IsText(n))
                text += n->v.text.text;
            return IsElement(n);
        },
        [](const GumboNode*) {});
    return text;
}

std::string CrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string RenderedText(const GumboNode* element)
{
    int keepBlanks = 0;
    for (const GumboNode* n = element; n && IsElement(n); n = n->parent) {
        if (IsNotRendered(n))
            return GbkOf(CrLf(TextContent(element)));
        if (KeepsBlanks(n))
            ++keepBlanks;
    }
    if (HidesChildText(element->v.element.tag))
        return std::string();
    // Counted above for the element itself too; Enter is not called for it.
    TextRenderer renderer(keepBlanks);
    WalkBelow(
        element,
        [&](const GumboNode* n) {
            bool descend = false;
            renderer.Enter(n, &descend);
            if (!descend)
                return false;
            return true;
        },
        [&](const GumboNode* n) { renderer.Leave(n); });
    return GbkOf(renderer.Finish());
}

// ---------------------------------------------------------------------------
// Markup (outerHTML), serialised after the HTML Standard's fragment
// serialisation: lower-case tag names, every attribute value in double quotes,
// no end tag for void elements, raw text inside SCRIPT, STYLE and their kin.

bool IsVoid(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

bool HoldsRawText(const GumboNode* element)
{
    if (!IsElement(element) || element->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return false;
    switch (element->v.element.tag) {
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PLAINTEXT:
        return true; // not NOSCRIPT: its content was parsed as markup, so it is escaped as such
    default:
        return false;
    }
}

void AppendEscaped(std::string& out, const char* text, bool attribute)
{
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '&')
            out += "&amp;";
        else if (c == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
            out += "&nbsp;";
            ++p;
        } else if (attribute && c == '"')
            out += "&quot;";
        else if (!attribute && c == '<')
            out += "&lt;";
        else if (!attribute && c == '>')
            out += "&gt;";
        else
            out += *p;
    }
}

void AppendStartTag(std::string& out, const GumboNode* node)
{
    out += '<';
    out += LocalName(node);
    const GumboVector& attrs = node->v.element.attributes;
    for (unsigned i = 0; i < attrs.length; ++i) {
        auto* attr = static_cast<const GumboAttribute*>(attrs.data[i]);
        out += ' ';
        switch (attr->attr_namespace) {
        case GUMBO_ATTR_NAMESPACE_XLINK:
            out += "xlink:";
            break;
        case GUMBO_ATTR_NAMESPACE_XML:
            out += "xml:";
            break;
        case GUMBO_ATTR_NAMESPACE_XMLNS:
            if (std::strcmp(attr->name, "xmlns") != 0)
                out += "xmlns:";
            break;
        default:
            break;
        }
        out += attr->name;
        out += "=\"";
        AppendEscaped(out, attr->value, true);
        out += '"';
    }
    out += '>';
}

bool IsVoidElement(const GumboNode* node)
{
    return node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && IsVoid(node->v.element.tag);
}

std::string Markup(const GumboNode* element)
{
    std::string out;
    AppendStartTag(out, element);
    if (IsVoidElement(element))
        return GbkOf(out);
    WalkBelow(
        element,
        [&](const GumboNode* n) {
            if (IsText(n)) {
                if (HoldsRawText(n->parent))
                    out += n->v.text.text;
                else
                    AppendEscaped(out, n->v.text.text, false);
                return false;
            }
            if (n->type == GUMBO_NODE_COMMENT) {
                out += "<!--";
                out += n->v.text.text;
                out += "-->";
                return false;
            }
            if (!IsElement(n))
                return false;
            AppendStartTag(out, n);
            return !IsVoidElement(n);
        },
        [&](const GumboNode* n) {
            if (IsElement(n) && !IsVoidElement(n))
                out += "</" + LocalName(n) + ">";
        });
    out += "</" + LocalName(element) + ">";
    return GbkOf(out);
}

} // namespace

// ---------------------------------------------------------------------------

HtmlElement::HtmlElement(std::shared_ptr<const HtmlDocument> document, const GumboInternalNode* node)
    : m_pDocument(node ? std::move(document) : nullptr)
    , m_pNode(node)
{
}

std::string HtmlElement::TagName() const { return m_pNode ? UpperTagName(m_pNode) : std::string(); }

Variant HtmlElement::GetAttribute(std::string_view name) const
{
    const GumboAttribute* attr = FindAttribute(m_pNode, name);
    return attr ? Variant::Bstr(attr->value) : Variant::Null();
}

std::string HtmlElement::Id() const
{
    const GumboAttribute* attr = FindAttribute(m_pNode, "id");
    return attr ? GbkOf(attr->value) : std::string();
}

std::string HtmlElement::ClassName() const
{
    const GumboAttribute* attr = FindAttribute(m_pNode, "class");
    return attr ? GbkOf(attr->value) : std::string();
}

std::string HtmlElement::OuterText() const
{
    if (!m_pNode)
        return std::string();
    if (m_pDocument && m_pNode->parent == m_pDocument->d->m_pOutput->root && TagOf(m_pNode) == GUMBO_TAG_BODY) {
        HtmlDocument::Private& d = *m_pDocument->d;
        std::call_once(d.m_bodyTextOnce, [&] { d.m_strBodyText = RenderedText(m_pNode); });
        return d.m_strBodyText;
    }
    return RenderedText(m_pNode);
}

std::string HtmlElement::OuterHtml() const { return m_pNode ? Markup(m_pNode) : std::string(); }

HtmlElementCollection HtmlElement::Children() const
{
    std::vector<const GumboNode*> kids;
    if (m_pNode && m_pNode->type == GUMBO_NODE_ELEMENT) {
        const GumboVector& children = m_pNode->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            if (IsElement(ChildAt(&children, i)))
                kids.push_back(ChildAt(&children, i));
    }
    return HtmlElementCollection(m_pDocument, std::move(kids));
}

HtmlElement HtmlElement::ParentElement() const
{
    if (!m_pNode || !IsElement(m_pNode->parent))
        return HtmlElement();
    return HtmlElement(m_pDocument, m_pNode->parent);
}

HtmlElementCollection HtmlElement::GetElementsByTagName(std::string_view tag) const
{
    if (!m_pNode || m_pNode->type == GUMBO_NODE_TEMPLATE)
        return HtmlElementCollection();
    return HtmlElementCollection(m_pDocument, ElementsByTagName(m_pNode, tag));
}

HtmlElementCollection::HtmlElementCollection(
    std::shared_ptr<const HtmlDocument> document, std::vector<const GumboInternalNode*> nodes)
    : m_pDocument(std::move(document))
    , m_nodes(std::move(nodes))
{
}

HtmlElement HtmlElementCollection::Item(long index) const
{
    if (index < 0 || static_cast<unsigned long>(index) >= m_nodes.size())
        return HtmlElement();
    return HtmlElement(m_pDocument, m_nodes[static_cast<size_t>(index)]);
}

// ---------------------------------------------------------------------------

HtmlDocument::HtmlDocument(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

HtmlDocument::~HtmlDocument() = default;

std::shared_ptr<HtmlDocument> HtmlDocument::Parse(std::string_view utf8Html, size_t maxDepth)
{
    auto p = std::make_unique<Private>();
    // Deep nesting costs the parser time in its square: capped first, as browsers cap it.
    if (std::optional<std::string> capped = CapElementDepth(utf8Html, maxDepth))
        p->m_strSource = std::move(*capped);
    else
        p->m_strSource.assign(utf8Html.data(), utf8Html.size());
    // Parse errors are of no use here, and recording them costs time on the
    // sloppy markup the sites serve.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    options.allocator = &CParseArena::Allocate;
    options.deallocator = &CParseArena::Deallocate;
    options.userdata = &p->m_arena;
    p->m_pOutput = gumbo_parse_with_options(&options, p->m_strSource.data(), p->m_strSource.size());
    return std::shared_ptr<HtmlDocument>(new HtmlDocument(std::move(p)));
}

HtmlElement HtmlDocument::GetElementById(std::string_view id) const
{
    std::string wanted = Utf8FromGbk(id);
    const GumboNode* hit = nullptr;
    WalkBelow(
        d->m_pOutput->document,
        [&](const GumboNode* n) {
            if (hit || !IsElement(n))
                return false;
            const GumboAttribute* attr = FindAttribute(n, "id");
            if (attr && wanted == attr->value) {
                hit = n;
                return false;
            }
            return n->type != GUMBO_NODE_TEMPLATE;
        },
        [](const GumboNode*) {});
    return HtmlElement(shared_from_this(), hit);
}

HtmlElementCollection HtmlDocument::GetElementsByTagName(std::string_view tag) const
{
    return HtmlElementCollection(shared_from_this(), ElementsByTagName(d->m_pOutput->document, tag));
}

HtmlElementCollection HtmlDocument::Forms() const { return GetElementsByTagName("form"); }

std::string HtmlDocument::Title() const
{
    auto titles = CollectElements(d->m_pOutput->document, [](const GumboNode* n) {
        return n->v.element.tag == GUMBO_TAG_TITLE && n->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
    });
    if (titles.empty())
        return std::string();
    std::string raw = TextContent(titles.front());
    std::string title;
    bool blank = false;
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank = !title.empty();
            continue;
        }
        if (blank)
            title += ' ';
        blank = false;
        title += c;
    }
    return GbkOf(title);
}

HtmlElement HtmlDocument::DocumentElement() const { return HtmlElement(shared_from_this(), d->m_pOutput->root); }

HtmlElement HtmlDocument::Body() const
{
    const GumboNode* root = d->m_pOutput->root;
    const GumboVector& kids = root->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
        const GumboNode* n = ChildAt(&kids, i);
        if (TagOf(n) == GUMBO_TAG_BODY || TagOf(n) == GUMBO_TAG_FRAMESET)
            return HtmlElement(shared_from_this(), n);
    }
    return HtmlElement();
}
