// SPDX-License-Identifier: GPL-3.0-or-later
#include "html_depth_cap.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

enum TagFlag : unsigned {
    kVoid = 1u << 0, // holds nothing
    kRawText = 1u << 1, // holds text up to its own end tag
    kRoot = 1u << 2, // HTML, HEAD, BODY, FRAMESET: merged into the one there is
    kSpecial = 1u << 3, // the tree building's "special" elements
    kScope = 1u << 4, // ends the default scope
    kClosesP = 1u << 5, // its start tag closes an open P
    kFormatting = 1u << 6, // its end tag goes through the adoption agency
    kHeading = 1u << 7, // H1 to H6
    kTablePart = 1u << 8, // ignored outside a table
    kLeavesForeign = 1u << 9, // its start tag ends SVG or MathML content
};

// Ids of the tags the model treats one by one; the rest go by their flags.
enum KnownTag : int {
    kP,
    kLi,
    kDd,
    kDt,
    kTd,
    kTh,
    kTr,
    kTbody,
    kThead,
    kTfoot,
    kCaption,
    kColgroup,
    kTable,
    kTemplate,
    kA,
    kSelect,
    kOption,
    kOptgroup,
    kForm,
    kButton,
    kSvg,
    kMath,
    kInput,
    kKeygen,
    kTextarea,
    kPlaintext,
    kAddress,
    kDiv,
    kBr,
    kKnownCount
};

struct TagRow {
    const char* name;
    unsigned flags;
};

constexpr unsigned kBlock = kSpecial | kClosesP | kLeavesForeign;

// The known tags first, in KnownTag order, then the others with flags.
const TagRow kTags[] = {
    { "p", kBlock },
    { "li", kBlock },
    { "dd", kBlock },
    { "dt", kBlock },
    { "td", kSpecial | kScope | kTablePart },
    { "th", kSpecial | kScope | kTablePart },
    { "tr", kSpecial | kTablePart },
    { "tbody", kSpecial | kTablePart },
    { "thead", kSpecial | kTablePart },
    { "tfoot", kSpecial | kTablePart },
    { "caption", kSpecial | kScope | kTablePart },
    { "colgroup", kSpecial | kTablePart },
    { "table", kSpecial | kScope | kLeavesForeign },
    { "template", kSpecial | kScope },
    { "a", kFormatting },
    { "select", kSpecial },
    { "option", 0 },
    { "optgroup", 0 },
    { "form", kSpecial | kClosesP },
    { "button", kSpecial },
    { "svg", 0 },
    { "math", 0 },
    { "input", kSpecial | kVoid },
    { "keygen", kSpecial | kVoid },
    { "textarea", kSpecial | kRawText },
    { "plaintext", kSpecial | kClosesP | kRawText },
    { "address", kBlock },
    { "div", kBlock },
    { "br", kSpecial | kVoid | kLeavesForeign },
    // The rest.
    { "html", kRoot | kSpecial | kScope },
    { "head", kRoot | kSpecial | kLeavesForeign },
    { "body", kRoot | kSpecial | kLeavesForeign },
    { "frameset", kRoot | kSpecial },
    { "area", kSpecial | kVoid },
    { "base", kSpecial | kVoid },
    { "basefont", kSpecial | kVoid },
    { "bgsound", kSpecial | kVoid },
    { "col", kSpecial | kVoid },
    { "embed", kSpecial | kVoid | kLeavesForeign },
    { "frame", kSpecial | kVoid },
    { "hr", kSpecial | kVoid | kClosesP | kLeavesForeign },
    { "img", kSpecial | kVoid | kLeavesForeign },
    { "image", kVoid },
    { "link", kSpecial | kVoid },
    { "meta", kSpecial | kVoid | kLeavesForeign },
    { "param", kSpecial | kVoid },
    { "source", kSpecial | kVoid },
    { "track", kSpecial | kVoid },
    { "wbr", kSpecial | kVoid },
    { "menuitem", kVoid },
    { "script", kSpecial | kRawText },
    { "style", kSpecial | kRawText },
    { "title", kSpecial | kRawText },
    { "xmp", kSpecial | kRawText | kClosesP },
    { "iframe", kSpecial | kRawText },
    { "noembed", kSpecial | kRawText },
    { "noframes", kSpecial | kRawText },
    { "applet", kSpecial | kScope },
    { "marquee", kSpecial | kScope },
    { "object", kSpecial | kScope },
    { "article", kBlock },
    { "aside", kBlock },
    { "blockquote", kBlock },
    { "center", kBlock },
    { "details", kBlock },
    { "dialog", kClosesP },
    { "dir", kBlock },
    { "dl", kBlock },
    { "fieldset", kBlock },
    { "figcaption", kBlock },
    { "figure", kBlock },
    { "footer", kBlock },
    { "header", kBlock },
    { "hgroup", kBlock },
    { "listing", kBlock },
    { "main", kBlock },
    { "menu", kBlock },
    { "nav", kBlock },
    { "ol", kBlock },
    { "pre", kBlock },
    { "section", kBlock },
    { "summary", kBlock },
    { "ul", kBlock },
    { "h1", kBlock | kHeading },
    { "h2", kBlock | kHeading },
    { "h3", kBlock | kHeading },
    { "h4", kBlock | kHeading },
    { "h5", kBlock | kHeading },
    { "h6", kBlock | kHeading },
    { "noscript", kSpecial },
    { "b", kFormatting | kLeavesForeign },
    { "big", kFormatting | kLeavesForeign },
    { "code", kFormatting | kLeavesForeign },
    { "em", kFormatting | kLeavesForeign },
    { "font", kFormatting | kLeavesForeign },
    { "i", kFormatting | kLeavesForeign },
    { "nobr", kFormatting | kLeavesForeign },
    { "s", kFormatting | kLeavesForeign },
    { "small", kFormatting | kLeavesForeign },
    { "strike", kFormatting | kLeavesForeign },
    { "strong", kFormatting | kLeavesForeign },
    { "tt", kFormatting | kLeavesForeign },
    { "u", kFormatting | kLeavesForeign },
    { "span", kLeavesForeign },
    { "sub", kLeavesForeign },
    { "sup", kLeavesForeign },
    { "var", kLeavesForeign },
    { "ruby", kLeavesForeign },
};

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Where a tag ends (one past its ">", attribute values in quotes skipped), or
// npos when the text ends inside it. `from` is just after the tag name.
size_t TagEnd(std::string_view s, size_t from, bool* selfClosing)
{
    *selfClosing = false;
    size_t i = from;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '>')
            return i + 1;
        if (c == '/') {
            *selfClosing = i + 1 < s.size() && s[i + 1] == '>';
            ++i;
            continue;
        }
        if (IsTagSpace(c)) {
            ++i;
            continue;
        }
        // An attribute name ("=" may begin it), then maybe "=" and a value.
        ++i;
        while (i < s.size() && !IsTagSpace(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=')
            ++i;
        while (i < s.size() && IsTagSpace(s[i]))
            ++i;
        if (i >= s.size() || s[i] != '=')
            continue;
        ++i;
        while (i < s.size() && IsTagSpace(s[i]))
            ++i;
        if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
            const size_t close = s.find(s[i], i + 1);
            if (close == std::string_view::npos)
                return std::string_view::npos;
            i = close + 1;
        } else {
            while (i < s.size() && !IsTagSpace(s[i]) && s[i] != '>')
                ++i;
        }
    }
    return std::string_view::npos;
}

// Where the raw text that starts at `from` ends: at "</name" followed by a
// blank, "/" or ">", compared without case; the end of the text otherwise.
size_t RawTextEnd(std::string_view s, size_t from, std::string_view name)
{
    for (size_t i = s.find("</", from); i != std::string_view::npos; i = s.find("</", i + 2)) {
        const size_t after = i + 2 + name.size();
        if (after >= s.size())
            return s.size();
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = Lower(s[i + 2 + k]) == Lower(name[k]);
        if (same && (IsTagSpace(s[after]) || s[after] == '/' || s[after] == '>'))
            return i;
    }
    return s.size();
}

// On a page that nests past the cap, formatting elements (B, FONT, A...) open
// no deeper than this either. The parser looks for the last one still open
// down the stack of open elements at every character of text, from the
// bottom: one opened 500 deep makes each character cost 500 steps, and a
// page of noise holds tens of millions of characters.
constexpr size_t kMaxFormattingDepth = 64;

class DepthModel {
public:
    explicit DepthModel(size_t maxDepth)
        : m_nMaxDepth(maxDepth)
    {
        for (const TagRow& row : kTags)
            Intern(row.name, row.flags);
    }

    int Id(const std::string& lowerName) { return Intern(lowerName, 0); }
    unsigned Flags(int id) const { return m_flags[static_cast<size_t>(id)]; }
    bool InForeignContent() const { return Current().foreign >= 0; }

    // False when the start tag is to be left out.
    bool Start(int t, bool selfClosing)
    {
        const unsigned f = Flags(t);
        if (f & kRoot)
            return true;
        if (Current().select >= 0) {
            if (t == kOption || t == kOptgroup) {
                PopIfTop(kOption);
                if (t == kOptgroup)
                    PopIfTop(kOptgroup);
                return Push(t);
            }
            if (t == kSelect) {
                PopTo(Current().select);
                return true;
            }
            if (t != kInput && t != kKeygen && t != kTextarea)
                return true; // ignored inside SELECT
            PopTo(Current().select);
        }
        if (Current().foreign >= 0) {
            if (!(f & kLeavesForeign))
                return selfClosing ? true : Push(t);
            PopTo(Current().foreign);
        }
        if (f & (kVoid | kRawText)) {
            if (f & kClosesP)
                CloseP();
            return true;
        }
        if ((f & kTablePart) && Current().table < 0)
            return true; // ignored outside a table
        if (t == kLi && Current().li >= 0)
            PopTo(Current().li);
        if ((t == kDd || t == kDt) && Current().dd >= 0)
            PopTo(Current().dd);
        if (f & kClosesP)
            CloseP();
        if ((f & kHeading) && !m_stack.empty() && (Flags(m_stack.back().tag) & kHeading))
            PopTo(static_cast<int>(m_stack.size()) - 1);
        switch (t) {
        case kTd:
        case kTh:
        case kTr:
        case kTbody:
        case kThead:
        case kTfoot:
            if (Current().cell >= 0)
                PopTo(Current().cell);
            if (t != kTd && t != kTh && Current().row >= 0)
                PopTo(Current().row);
            if ((t == kTbody || t == kThead || t == kTfoot) && Current().section >= 0)
                PopTo(Current().section);
            // Rows always sit in a section and cells in a row: the parser adds
            // the ones the markup leaves out.
            if ((t == kTr || t == kTd || t == kTh) && Current().section < 0 && !Push(kTbody))
                return false;
            if ((t == kTd || t == kTh) && Current().row < 0 && !Push(kTr))
                return false;
            break;
        case kCaption:
        case kColgroup:
            PopTo(Current().table + 1);
            break;
        case kTable:
            // A table straight inside a table (not in a cell) ends the first one.
            if (Current().table >= 0 && Current().cell < 0)
                PopTo(Current().table);
            break;
        case kA:
            if (Current().a >= 0)
                PopTo(Current().a);
            break;
        case kOption:
            PopIfTop(kOption);
            break;
        case kOptgroup:
            PopIfTop(kOption);
            PopIfTop(kOptgroup);
            break;
        case kForm:
            if (m_bFormOpen)
                return true; // a second form is ignored until the first one's end tag
            m_bFormOpen = true;
            break;
        default:
            break;
        }
        return Push(t);
    }

    void End(int t)
    {
        const unsigned f = Flags(t);
        if ((f & kRoot) || t == kBr)
            return;
        const std::vector<int>& open = m_positions[static_cast<size_t>(t)];
        if (Current().foreign >= 0 && !open.empty() && open.back() >= Current().foreign) {
            PopTo(open.back());
            return;
        }
        if (t == kP) {
            CloseP();
            return;
        }
        if (t == kForm) {
            m_bFormOpen = false;
            PopIfTop(kForm);
            return;
        }
        if (open.empty())
            return;
        const int at = open.back();
        if ((f & kTablePart) || t == kTable) {
            if (at >= Current().table)
                PopTo(at);
            return;
        }
        // An end tag that would cross an element it cannot close is ignored;
        // for formatting elements the adoption agency would move things
        // around instead, which leaves the depth at most as it is.
        const int barrier = (f & kSpecial) ? Current().scope : Current().special;
        if (barrier > at)
            return;
        PopTo(at);
    }

private:
    // Index of the nearest open element of each kind, -1 for none.
    struct Open {
        int tag = -1;
        int p = -1;
        int li = -1;
        int dd = -1;
        int cell = -1;
        int row = -1;
        int section = -1;
        int table = -1;
        int a = -1;
        int select = -1;
        int special = -1;
        int scope = -1;
        int foreign = -1;
    };

    int Intern(const std::string& name, unsigned flags)
    {
        auto [it, added] = m_ids.emplace(name, static_cast<int>(m_flags.size()));
        if (added) {
            m_flags.push_back(flags);
            m_positions.emplace_back();
        }
        return it->second;
    }

    const Open& Current() const
    {
        static const Open none;
        return m_stack.empty() ? none : m_stack.back();
    }

    bool Push(int t)
    {
        const unsigned f = Flags(t);
        if (m_stack.size() >= m_nMaxDepth || ((f & kFormatting) && m_stack.size() >= kMaxFormattingDepth))
            return false;
        const int i = static_cast<int>(m_stack.size());
        Open n = Current();
        n.tag = t;
        if (f & kSpecial)
            n.special = i;
        if (f & kScope)
            n.scope = i;
        if (t == kP)
            n.p = i;
        else if ((f & kScope) || t == kButton)
            n.p = -1;
        const bool endsListSearch = (f & kSpecial) && t != kAddress && t != kDiv && t != kP;
        if (t == kLi)
            n.li = i;
        else if (endsListSearch)
            n.li = -1;
        if (t == kDd || t == kDt)
            n.dd = i;
        else if (endsListSearch)
            n.dd = -1;
        if (t == kTable || t == kTemplate)
            n.cell = n.row = n.section = -1;
        if (t == kTd || t == kTh)
            n.cell = i;
        if (t == kTr)
            n.row = i;
        if (t == kTbody || t == kThead || t == kTfoot)
            n.section = i;
        if (t == kTable)
            n.table = i;
        else if (t == kTemplate)
            n.table = -1;
        if (t == kA)
            n.a = i;
        else if ((f & kScope) && t != kTable)
            n.a = -1; // a marker in the list of formatting elements
        if (t == kSelect)
            n.select = i;
        if ((t == kSvg || t == kMath) && n.foreign < 0)
            n.foreign = i;
        m_stack.push_back(n);
        m_positions[static_cast<size_t>(t)].push_back(i);
        return true;
    }

    void PopTo(int index)
    {
        if (index < 0)
            return;
        while (m_stack.size() > static_cast<size_t>(index)) {
            m_positions[static_cast<size_t>(m_stack.back().tag)].pop_back();
            m_stack.pop_back();
        }
    }

    void PopIfTop(int t)
    {
        if (!m_stack.empty() && m_stack.back().tag == t)
            PopTo(static_cast<int>(m_stack.size()) - 1);
    }

    void CloseP() { PopTo(Current().p); }

    size_t m_nMaxDepth;
    std::unordered_map<std::string, int> m_ids;
    std::vector<unsigned> m_flags;
    std::vector<std::vector<int>> m_positions; // by tag id: stack indices, innermost last
    std::vector<Open> m_stack;
    bool m_bFormOpen = false;
};

// What the scan does after a start tag.
enum class AfterTag { kGoOn, kRawText, kStop };

// Walks the markup's tags as the tree building sees them: comments,
// declarations and stray "<" are passed over, and the text of SCRIPT, STYLE
// and their kin when the visitor asks. `Visitor` has
//   bool InForeignContent();                      // CDATA sections are markup there
//   AfterTag Start(std::string_view name, size_t at, size_t end, bool selfClosing);
//   bool End(std::string_view name);              // false stops the walk
// with the name as written (any case).
template <class Visitor> void WalkTags(std::string_view html, Visitor& visitor)
{
    size_t pos = 0;
    const size_t n = html.size();
    while (pos < n) {
        const void* found = std::memchr(html.data() + pos, '<', n - pos);
        if (!found)
            break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(found) - html.data());
        if (at + 1 >= n)
            break;
        const char next = html[at + 1];
        if (next == '!') {
            if (html.compare(at, 4, "<!--") == 0) {
                const size_t end = html.find("-->", at + 2);
                pos = end == std::string_view::npos ? n : end + 3;
            } else if (visitor.InForeignContent() && html.compare(at, 9, "<![CDATA[") == 0) {
                const size_t end = html.find("]]>", at + 9);
                pos = end == std::string_view::npos ? n : end + 3;
            } else {
                const size_t end = html.find('>', at + 2);
                pos = end == std::string_view::npos ? n : end + 1;
            }
            continue;
        }
        if (next == '?' || (next == '/' && at + 2 < n && !IsAsciiAlpha(html[at + 2]))) {
            const size_t end = html.find('>', at + 2);
            pos = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        const bool endTag = next == '/';
        const size_t nameStart = at + (endTag ? 2 : 1);
        if (nameStart >= n || !IsAsciiAlpha(html[nameStart])) {
            pos = at + 1;
            continue;
        }
        size_t nameEnd = nameStart;
        while (nameEnd < n && !IsTagSpace(html[nameEnd]) && html[nameEnd] != '/' && html[nameEnd] != '>')
            ++nameEnd;
        const std::string_view name = html.substr(nameStart, nameEnd - nameStart);
        bool selfClosing = false;
        const size_t end = TagEnd(html, nameEnd, &selfClosing);
        if (end == std::string_view::npos)
            break; // the text ends inside the tag, which is then no tag
        pos = end;
        if (endTag) {
            if (!visitor.End(name))
                break;
            continue;
        }
        const AfterTag after = visitor.Start(name, at, end, selfClosing);
        if (after == AfterTag::kStop)
            break;
        if (after == AfterTag::kRawText)
            pos = RawTextEnd(html, pos, name);
    }
}

// Follows the tree building's depth (DepthModel) and notes the start tags it leaves out.
class CapVisitor {
public:
    explicit CapVisitor(size_t maxDepth)
        : m_model(maxDepth)
    {
    }

    bool InForeignContent() const { return m_model.InForeignContent(); }

    AfterTag Start(std::string_view name, size_t at, size_t end, bool selfClosing)
    {
        const int tag = Id(name);
        const bool foreign = m_model.InForeignContent();
        if (!m_model.Start(tag, selfClosing)) {
            m_leftOut.emplace_back(at, end);
            return AfterTag::kGoOn;
        }
        if ((m_model.Flags(tag) & kRawText) && !foreign)
            return tag == kPlaintext ? AfterTag::kStop : AfterTag::kRawText;
        return AfterTag::kGoOn;
    }

    bool End(std::string_view name)
    {
        m_model.End(Id(name));
        return true;
    }

    const std::vector<std::pair<size_t, size_t>>& LeftOut() const { return m_leftOut; }

private:
    int Id(std::string_view name)
    {
        m_name.clear();
        for (char c : name)
            m_name += Lower(c);
        return m_model.Id(m_name);
    }

    DepthModel m_model;
    std::string m_name;
    std::vector<std::pair<size_t, size_t>> m_leftOut; // [begin, end) of start tags
};

// The cheap scan: a plain stack of the elements the markup opens, which never
// holds fewer elements than the model's (DepthModel) at the same point, so a
// page it finds shallow is one the model would pass on unchanged. Each entry
// stands for at most one element of the model's stack, and it is taken off
// only where the model certainly takes that element off too: an end tag
// naming the innermost entry; a start tag that the model makes close the
// innermost P, LI, DD/DT, OPTION, A, heading, cell, row or section; an end
// tag of a table, section or row over the table parts opened inside it (only
// table parts, which the model never holds outside a table). The rows and
// sections the model adds are pushed as entries of their own. Foreign content
// (SVG, MathML) changes how tags are read: there the scan gives up and says
// deep.
class ShallowScan {
public:
    explicit ShallowScan(size_t maxDepth)
        : m_nMaxDepth(maxDepth)
    {
    }

    bool Deep() const { return m_bDeep; }
    bool InForeignContent() const { return false; }

    AfterTag Start(std::string_view name, size_t, size_t, bool)
    {
        const int t = KnownId(name);
        const unsigned f = t >= 0 ? kTags[t].flags : 0u;
        if (t == kSvg || t == kMath) {
            m_bDeep = true;
            return AfterTag::kStop;
        }
        if (f & kRoot)
            return AfterTag::kGoOn;
        if (f & kClosesP)
            PopIfTop(kP);
        if (f & (kVoid | kRawText))
            return !(f & kRawText) ? AfterTag::kGoOn : t == kPlaintext ? AfterTag::kStop : AfterTag::kRawText;
        switch (t) {
        case kLi:
            PopIfTop(kLi);
            break;
        case kDd:
        case kDt:
            if (!PopIfTop(kDd))
                PopIfTop(kDt);
            break;
        case kA:
        case kOption:
            PopIfTop(t);
            break;
        case kOptgroup:
            PopIfTop(kOption);
            PopIfTop(kOptgroup);
            break;
        case kTd:
        case kTh:
        case kTr:
        case kTbody:
        case kThead:
        case kTfoot:
            // A cell, row or section closes the open one of its kind and those inside it.
            if (!PopIfTop(kTd))
                PopIfTop(kTh);
            if (t != kTd && t != kTh)
                PopIfTop(kTr);
            if (t != kTd && t != kTh && t != kTr && !PopIfTop(kTbody) && !PopIfTop(kThead))
                PopIfTop(kTfoot);
            break;
        default:
            if ((f & kHeading) && !m_stack.empty() && m_stack.back().id >= 0
                && (kTags[m_stack.back().id].flags & kHeading))
                m_stack.pop_back();
            break;
        }
        // The row and section the model adds around a cell or row.
        if ((t == kTd || t == kTh) && !TopIs(kTr) && ((!TopIs(kTbody) && !Push(kTbody, {})) || !Push(kTr, {})))
            return AfterTag::kStop;
        if (t == kTr && !TopIs(kTbody) && !Push(kTbody, {}))
            return AfterTag::kStop;
        return Push(t, name) ? AfterTag::kGoOn : AfterTag::kStop;
    }

    bool End(std::string_view name)
    {
        const int t = KnownId(name);
        if (m_stack.empty() || (t >= 0 && (kTags[t].flags & kRoot)) || t == kBr)
            return true;
        // How far below the innermost entry this end tag may reach, and over what.
        switch (t) {
        case kTable:
            PopOver(kTable, [](int id) { return id >= 0 && (kTags[id].flags & kTablePart); });
            return true;
        case kTbody:
        case kThead:
        case kTfoot:
            PopOver(t, [](int id) { return id == kTr || id == kTd || id == kTh; });
            return true;
        case kTr:
            PopOver(t, [](int id) { return id == kTd || id == kTh; });
            return true;
        default:
            break;
        }
        const Entry& top = m_stack.back();
        if (t >= 0 ? top.id == t : top.id < 0 && SameName(top.name, name))
            m_stack.pop_back();
        return true;
    }

private:
    struct Entry {
        int id; // a row of kTags, or -1
        std::string_view name; // as written, for the tags not in kTags
    };

    static int KnownId(std::string_view name)
    {
        static const std::unordered_map<std::string_view, int> ids = [] {
            std::unordered_map<std::string_view, int> m;
            for (size_t i = 0; i < std::size(kTags); ++i)
                m.emplace(kTags[i].name, static_cast<int>(i));
            return m;
        }();
        char lower[12];
        if (name.size() > sizeof lower)
            return -1;
        for (size_t i = 0; i < name.size(); ++i)
            lower[i] = Lower(name[i]);
        const auto it = ids.find(std::string_view(lower, name.size()));
        return it == ids.end() ? -1 : it->second;
    }

    static bool SameName(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (Lower(a[i]) != Lower(b[i]))
                return false;
        return true;
    }

    bool TopIs(int id) const { return !m_stack.empty() && m_stack.back().id == id; }

    bool PopIfTop(int id)
    {
        if (!TopIs(id))
            return false;
        m_stack.pop_back();
        return true;
    }

    template <class Over> void PopOver(int id, Over over)
    {
        for (size_t i = m_stack.size(); i-- > 0;) {
            if (m_stack[i].id == id) {
                m_stack.resize(i);
                return;
            }
            if (!over(m_stack[i].id))
                return;
        }
    }

    bool Push(int id, std::string_view name)
    {
        m_stack.push_back({ id, name });
        if (m_stack.size() <= m_nMaxDepth)
            return true;
        m_bDeep = true;
        return false;
    }

    size_t m_nMaxDepth;
    std::vector<Entry> m_stack;
    bool m_bDeep = false;
};

} // namespace

bool MayNestDeeperThan(std::string_view html, size_t maxDepth)
{
    // A page with fewer tags than the cap cannot nest deeper than it.
    if (static_cast<size_t>(std::count(html.begin(), html.end(), '<')) <= maxDepth)
        return false;
    ShallowScan scan(maxDepth);
    WalkTags(html, scan);
    return scan.Deep();
}

std::optional<std::string> CapElementDepth(std::string_view html, size_t maxDepth)
{
    if (!MayNestDeeperThan(html, maxDepth))
        return std::nullopt;
    return CapElementDepthWithoutScan(html, maxDepth);
}

std::optional<std::string> CapElementDepthWithoutScan(std::string_view html, size_t maxDepth)
{
    CapVisitor visitor(maxDepth);
    WalkTags(html, visitor);
    const auto& leftOut = visitor.LeftOut();
    if (leftOut.empty())
        return std::nullopt;
    std::string out;
    out.reserve(html.size());
    size_t copied = 0;
    for (const auto& [begin, stop] : leftOut) {
        out.append(html.substr(copied, begin - copied));
        copied = stop;
    }
    out.append(html.substr(copied));
    return out;
}
