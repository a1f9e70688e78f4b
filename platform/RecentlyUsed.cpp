// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/RecentlyUsed.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/SafeFile.h"

namespace {

// Records the use of a file in the desktop's XBEL list by patching the text, not by writing the
// list anew. A strict reader turns the text into a flat table of elements with byte offsets; the
// recording step finds the file's entry there, collects replacements against those offsets and
// applies them together, so the bytes outside them stay as they were. A text the reader does not
// accept is refused, not repaired. The function that works on the file itself holds a lock from
// before reading until after the commit, so that runs taking the same lock do not lose each
// other's entries.
constexpr std::string_view kBookmarkNs = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr std::string_view kMimeNs = "http://www.freedesktop.org/standards/shared-mime-info";
constexpr std::string_view kMetadataOwner = "http://freedesktop.org";
// Deeper nesting than any list has is taken for a damaged or hostile file.
constexpr std::size_t kMaxDepth = 64;

struct TAttr {
  std::string Name;
  std::string Value;  // entities decoded
};

// An element with the byte offsets of its tags in the text.
struct TElement {
  // As written in the text, with any prefix; Is() resolves the prefix to its namespace.
  std::string Name;
  std::vector<TAttr> Attrs;
  std::size_t Begin = 0;     // its '<'
  std::size_t StartEnd = 0;  // one past the start tag's '>'
  std::size_t EndBegin = 0;  // the end tag's '<' (StartEnd for an empty element)
  std::size_t End = 0;       // one past the end tag
  bool Empty = false;
  // -1 for the root. Parent and Children are indices into the reader's Elements, because pointers
  // would dangle when that vector grows.
  int Parent = -1;
  std::vector<int> Children;

  // The pointer leads into Attrs, so adding an attribute may invalidate it; null means the
  // attribute is absent, which differs from an empty value.
  const std::string* Attr(std::string_view name) const {
    for (const TAttr& a : Attrs)
      if (a.Name == name) return &a.Value;
    return nullptr;
  }
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// The colon counts as a name character, so a prefixed name is read whole. Bytes from 0x80 up are
// accepted without decoding, which lets UTF-8 names through.
bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Expects a code point already checked by DecodeText: not a surrogate and at most 0x10FFFF.
// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Decodes the five predefined entities and character references; false for any other '&'.
bool DecodeText(std::string_view raw, std::string* out) {
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '&') {
      if (out) *out += raw[i];
      ++i;
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    // A semicolon further off than this belongs to later text, not to this reference. The longest
    // plain form, "&#x10FFFF;", has its semicolon 9 bytes after the '&' and fits.
    if (semi == std::string_view::npos || semi - i > 12) return false;
    const std::string_view ent = raw.substr(i + 1, semi - i - 1);
    // Stays zero when no predefined name matches, which sends the text on to the character
    // reference branch.
    char c = 0;
    if (ent == "lt")
      c = '<';
    else if (ent == "gt")
      c = '>';
    else if (ent == "amp")
      c = '&';
    else if (ent == "quot")
      c = '"';
    else if (ent == "apos")
      c = '\'';
    if (c) {
      if (out) *out += c;
    } else if (ent.size() >= 2 && ent[0] == '#') {
      // XML knows a lower-case x here alone: in "&#X41;" the X is taken for a decimal digit and
      // refused below.
      const bool hex = ent[1] == 'x';
      const std::string_view digits = ent.substr(hex ? 2 : 1);
      if (digits.empty()) return false;
      std::uint32_t cp = 0;
      for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        else
          return false;
        cp = cp * (hex ? 16 : 10) + std::uint32_t(v);
        // Tested after each digit, so cp is at most 0x10FFFF before the next multiplication and
        // cannot overflow 32 bits. "&#x41;" goes from 4 to 4 * 16 + 1 = 65, the letter A.
        if (cp > 0x10FFFF) return false;
      }
      // XML allows neither the zero character nor a lone surrogate, even as a reference.
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      if (out) AppendUtf8(*out, cp);
    } else {
      return false;
    }
    i = semi + 1;
  }
  return true;
}

// The reverse of DecodeText for the five predefined entities. An attribute that was decoded and is
// written back goes through here, otherwise a decoded '&' or quote would break the tag.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A strict reader of the XML the list is written in: elements, attributes, comments,
// processing instructions and character data; no document type, no entities of its own.
class TXmlReader {
 public:
  // Keeps a view, not a copy: the text must outlive the reader, and the elements' offsets count in
  // it.
  explicit TXmlReader(std::string_view text) : t_(text) {}

  // False when the text is not well-formed.
  bool Read() {
    std::size_t p = 0;
    // A byte order mark is stepped over but still counted, so offsets fit the whole text and edits
    // need no correction.
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") p = 3;
    // The stack of elements whose end tag is still to come, as indices, the innermost last.
    std::vector<int> open;
    bool rootSeen = false;
    while (p < t_.size()) {
      if (t_[p] != '<') {
        // The minimum turns "not found" into the end of the text, so trailing character data is
        // handled like any other.
        const std::size_t next = std::min(t_.find('<', p), t_.size());
        const std::string_view text = t_.substr(p, next - p);
        if (open.empty()) {
          // Outside the root nothing but blanks may stand. Inside it the text is checked for bad
          // references and a stray "]]>" but not stored, since edits work on the original bytes.
          if (!std::all_of(text.begin(), text.end(), IsBlank)) return false;
        } else if (!DecodeText(text, nullptr) || text.find("]]>") != std::string_view::npos) {
          return false;
        }
        p = next;
        continue;
      }
      const std::string_view rest = t_.substr(p);
      if (rest.substr(0, 4) == "<!--") {
        const std::size_t e = t_.find("-->", p + 4);
        if (e == std::string_view::npos) return false;
        p = e + 3;
      } else if (rest.substr(0, 2) == "<?") {
        const std::size_t e = t_.find("?>", p + 2);
        if (e == std::string_view::npos) return false;
        p = e + 2;
      } else if (rest.substr(0, 9) == "<![CDATA[") {
        if (open.empty()) return false;
        const std::size_t e = t_.find("]]>", p + 9);
        if (e == std::string_view::npos) return false;
        p = e + 3;
      } else if (rest.substr(0, 2) == "<!") {
        return false;  // a document type, whose entities this reader does not expand
      } else if (rest.substr(0, 2) == "</") {
        std::size_t q = p + 2;
        const std::string_view name = ReadName(q);
        while (q < t_.size() && IsBlank(t_[q])) ++q;
        if (name.empty() || q >= t_.size() || t_[q] != '>') return false;
        // An end tag must close the innermost open element under exactly the same name, prefix
        // included.
        if (open.empty() || Elements[std::size_t(open.back())].Name != name) return false;
        TElement& e = Elements[std::size_t(open.back())];
        e.EndBegin = p;
        e.End = q + 1;
        open.pop_back();
        p = q + 1;
      } else {
        // A document has one root; a second element at the top level is refused.
        if (open.empty() && rootSeen) return false;
        TElement e;
        e.Begin = p;
        std::size_t q = p + 1;
        e.Name = std::string(ReadName(q));
        if (e.Name.empty()) return false;
        for (;;) {
          // If q has not moved past this point after skipping blanks, the next attribute touches
          // what precedes it.
          const std::size_t before = q;
          while (q < t_.size() && IsBlank(t_[q])) ++q;
          if (q >= t_.size()) return false;
          if (t_[q] == '>' || t_.substr(q, 2) == "/>") break;
          if (q == before) return false;  // attributes are separated by blanks
          TAttr a;
          a.Name = std::string(ReadName(q));
          // Refusing a repeated name lets Attr and SetAttr stop at the first match without missing
          // another.
          if (a.Name.empty() || e.Attr(a.Name)) return false;
          while (q < t_.size() && IsBlank(t_[q])) ++q;
          if (q >= t_.size() || t_[q] != '=') return false;
          ++q;
          while (q < t_.size() && IsBlank(t_[q])) ++q;
          if (q >= t_.size() || (t_[q] != '"' && t_[q] != '\'')) return false;
          const char quote = t_[q];
          const std::size_t close = t_.find(quote, q + 1);
          if (close == std::string_view::npos) return false;
          const std::string_view raw = t_.substr(q + 1, close - q - 1);
          // The '<' is looked for in the raw value, before decoding, so that a properly written
          // "&lt;" passes.
          if (raw.find('<') != std::string_view::npos || !DecodeText(raw, &a.Value)) return false;
          e.Attrs.push_back(std::move(a));
          q = close + 1;
        }
        e.Empty = t_[q] == '/';
        // The loop above stops at '>' or "/>", hence one or two bytes to step over.
        e.StartEnd = q + (e.Empty ? 2 : 1);
        e.Parent = open.empty() ? -1 : open.back();
        // Taken before the push below: it is the place this element will have, and its parent must
        // already list it.
        const int index = int(Elements.size());
        if (e.Parent >= 0) Elements[std::size_t(e.Parent)].Children.push_back(index);
        // An empty element has no end tag, so its three end offsets coincide.
        if (e.Empty) e.EndBegin = e.End = e.StartEnd;
        p = e.StartEnd;
        const bool empty = e.Empty;
        Elements.push_back(std::move(e));
        if (open.empty()) rootSeen = true;
        if (!empty) {
          open.push_back(index);
          // Elements with content count towards the depth: 64 nested ones pass, the 65th fails.
          if (open.size() > kMaxDepth) return false;
        }
      }
    }
    // Unclosed elements and a text without a root are refused here, at the end of the input.
    return rootSeen && open.empty();
  }

  // The namespace a prefix stands for at element e ("" for none).
  std::string Namespace(int e, std::string_view prefix) const {
    const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    // Climbs from the element to the root, so the nearest declaration wins, as XML scoping
    // demands.
    for (int i = e; i >= 0; i = Elements[std::size_t(i)].Parent)
      if (const std::string* v = Elements[std::size_t(i)].Attr(attr)) return *v;
    return {};
  }
  // Whether element e is the local name in the namespace.
  bool Is(int e, std::string_view ns, std::string_view local) const {
    const std::string& name = Elements[std::size_t(e)].Name;
    const std::size_t colon = name.find(':');
    const std::string_view prefix =
        colon == std::string::npos ? std::string_view() : std::string_view(name).substr(0, colon);
    const std::string_view rest = colon == std::string::npos
                                      ? std::string_view(name)
                                      : std::string_view(name).substr(colon + 1);
    // The prefix's spelling does not matter, only what it stands for: "b:application" matches like
    // "bookmark:application" when b is declared for the same namespace.
    return rest == local && Namespace(e, prefix) == ns;
  }
  // The first child of e that is the local name in the namespace, or -1.
  int Child(int e, std::string_view ns, std::string_view local) const {
    for (int c : Elements[std::size_t(e)].Children)
      if (Is(c, ns, local)) return c;
    return -1;
  }
  // A prefix declared for the namespace at e, or none.
  std::optional<std::string> PrefixOf(int e, std::string_view ns) const {
    for (int i = e; i >= 0; i = Elements[std::size_t(i)].Parent)
      for (const TAttr& a : Elements[std::size_t(i)].Attrs)
        if (a.Name.rfind("xmlns:", 0) == 0 && a.Value == ns) {
          const std::string prefix = a.Name.substr(6);
          // An element nearer to e may have bound the same prefix to something else, so a prefix
          // found further up counts only if it still means ns at e. A default namespace is not
          // considered, as callers need a prefix to write.
          if (Namespace(e, prefix) == ns) return prefix;
        }
    return std::nullopt;
  }

  // In document order, the root at index 0. Meaningful only after Read has returned true.
  std::vector<TElement> Elements;

 private:
  // Moves q past the name; with no name at q it returns an empty view and leaves q where it was.
  std::string_view ReadName(std::size_t& q) const {
    const std::size_t start = q;
    if (q >= t_.size() || !IsNameStart(t_[q])) return {};
    while (q < t_.size() && IsNameChar(t_[q])) ++q;
    return t_.substr(start, q - start);
  }
  std::string_view t_;
};

// Offsets refer to the original text. Begin equal to End is a pure insertion.
struct TEdit {
  std::size_t Begin, End;  // the bytes replaced
  std::string Text;
};

// Writes the attributes in their stored order, namespace declarations among them, but with single
// blanks and double quotes whatever the original tag used.
std::string StartTag(const TElement& e, bool empty) {
  std::string s = "<" + e.Name;
  for (const TAttr& a : e.Attrs) s += " " + a.Name + "=\"" + Escape(a.Value) + "\"";
  return s + (empty ? "/>" : ">");
}

// An existing attribute keeps its place and a new one goes last, so a rewritten tag differs little
// from the old one.
void SetAttr(TElement& e, const std::string& name, const std::string& value) {
  for (TAttr& a : e.Attrs)
    if (a.Name == name) {
      a.Value = value;
      return;
    }
  e.Attrs.push_back({name, value});
}

// The names our new elements are written with, and the declarations they need where the
// list's root declares none for the namespace.
struct TNames {
  std::string Bookmark, Mime, Declarations;
};

// Looks for prefixes in force at e. With b declared for the bookmark namespace, new elements are
// named "b:application" and need no declaration; otherwise the usual prefix is taken and
// MetadataXml writes its declaration.
TNames NamesAt(const TXmlReader& xml, int e) {
  TNames n;
  const auto b = xml.PrefixOf(e, kBookmarkNs);
  const auto m = xml.PrefixOf(e, kMimeNs);
  n.Bookmark = b ? *b : "bookmark";
  n.Mime = m ? *m : "mime";
  if (!b) n.Declarations += " xmlns:bookmark=\"" + std::string(kBookmarkNs) + "\"";
  if (!m) n.Declarations += " xmlns:mime=\"" + std::string(kMimeNs) + "\"";
  return n;
}

// A first record, hence the count of 1. The apostrophes around the command are escaped with it:
// "app %u" is written as exec="&apos;app %u&apos;".
std::string ApplicationXml(const TNames& n, const TRecentUse& use, const std::string& time,
                           const std::string& indent) {
  // The command is stored shell-quoted, as the desktop's own writer stores it.
  return indent + "<" + n.Bookmark + ":application name=\"" + Escape(use.AppName) + "\" exec=\"" +
         Escape("'" + use.AppExec + "'") + "\" modified=\"" + time + "\" count=\"1\"/>\n";
}

// Each of these builders wraps the one for the next inner level, so RecordRecentUse can start at
// whichever level the entry lacks.
std::string ApplicationsXml(const TNames& n, const TRecentUse& use, const std::string& time,
                            const std::string& indent) {
  return indent + "<" + n.Bookmark + ":applications>\n" +
         ApplicationXml(n, use, time, indent + "  ") + indent + "</" + n.Bookmark +
         ":applications>\n";
}

std::string MetadataXml(const TNames& n, const TRecentUse& use, const std::string& time,
                        const std::string& indent) {
  return indent + "<metadata owner=\"" + std::string(kMetadataOwner) + "\"" + n.Declarations +
         ">\n" + indent + "  <" + n.Mime + ":mime-type type=\"" + Escape(use.MimeType) + "\"/>\n" +
         ApplicationsXml(n, use, time, indent + "  ") + indent + "</metadata>\n";
}

std::string InfoXml(const TNames& n, const TRecentUse& use, const std::string& time,
                    const std::string& indent) {
  return indent + "<info>\n" + MetadataXml(n, use, time, indent + "  ") + indent + "</info>\n";
}

// For a file not yet in the list, so all three times are the same.
std::string BookmarkXml(const TNames& n, const TRecentUse& use, const std::string& time) {
  return "  <bookmark href=\"" + Escape(use.Uri) + "\" added=\"" + time + "\" modified=\"" + time +
         "\" visited=\"" + time + "\">\n" + InfoXml(n, use, time, "    ") + "  </bookmark>\n";
}

// An element's content gains text before its end tag; an empty element is opened for it.
TEdit InsertInto(const TElement& e, const std::string& text) {
  // With no end tag to insert before, the whole tag is replaced: "<info/>" becomes "<info>", the
  // text and "</info>". Otherwise nothing is replaced and the text becomes the last content.
  if (e.Empty) return {e.Begin, e.End, StartTag(e, false) + "\n" + text + "</" + e.Name + ">"};
  return {e.EndBegin, e.EndBegin, text};
}

// Works from the end of the text backwards: a replacement changes the length only behind its
// start, so offsets of edits still to come remain right. The edits must not overlap.
std::string Apply(std::string_view text, std::vector<TEdit> edits) {
  std::sort(edits.begin(), edits.end(),
            [](const TEdit& a, const TEdit& b) { return a.Begin > b.Begin; });
  std::string out(text);
  for (const TEdit& e : edits) out.replace(e.Begin, e.End - e.Begin, e.Text);
  return out;
}

}  // namespace

// Always UTC, as the closing Z says: 0 gives "1970-01-01T00:00:00Z".
std::string RecentlyUsedTime(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::optional<std::string> RecordRecentUse(std::string_view xbel, const TRecentUse& use) {
  if (xbel.size() > kMaxRecentlyUsedSize) return std::nullopt;
  const std::string time = RecentlyUsedTime(use.Time);
  // An empty or blank list is replaced by a whole new document.
  if (std::all_of(xbel.begin(), xbel.end(), IsBlank)) {
    // No declarations of its own: the root written here declares both prefixes.
    const TNames n{"bookmark", "mime", ""};
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
           "      xmlns:bookmark=\"" +
           std::string(kBookmarkNs) + "\"\n      xmlns:mime=\"" + std::string(kMimeNs) + "\"\n>\n" +
           BookmarkXml(n, use, time) + "</xbel>\n";
  }
  TXmlReader xml(xbel);
  if (!xml.Read() || xml.Elements.empty() || xml.Elements[0].Name != "xbel") return std::nullopt;
  const TElement& root = xml.Elements[0];
  int found = -1;
  for (int c : root.Children) {
    const TElement& b = xml.Elements[std::size_t(c)];
    // Compares the decoded address, so "&amp;" in the list equals '&' in the URI. Otherwise the
    // match is exact, and the first entry wins.
    if (b.Name == "bookmark" && b.Attr("href") && *b.Attr("href") == use.Uri) {
      found = c;
      break;
    }
  }
  std::vector<TEdit> edits;
  if (found < 0) {
    // The new entry goes last, just before the root's end tag.
    edits.push_back(InsertInto(root, BookmarkXml(NamesAt(xml, 0), use, time)));
    return Apply(xbel, std::move(edits));
  }

  // The entry is there: its times and our application's record change, nothing else.
  TElement bookmark = xml.Elements[std::size_t(found)];
  // The time of the first recording is kept and filled in only when missing.
  if (!bookmark.Attr("added")) SetAttr(bookmark, "added", time);
  SetAttr(bookmark, "modified", time);
  SetAttr(bookmark, "visited", time);
  // Looked up at the entry rather than the root, so that prefixes declared on the entry itself
  // count too.
  const TNames n = NamesAt(xml, found);
  if (bookmark.Empty) {
    edits.push_back(
        {bookmark.Begin, bookmark.End,
         StartTag(bookmark, false) + "\n" + InfoXml(n, use, time, "    ") + "  </bookmark>"});
    return Apply(xbel, std::move(edits));
  }
  // Ends with the start tag, and every later edit begins there or beyond, so the two never
  // overlap.
  edits.push_back({bookmark.Begin, bookmark.StartEnd, StartTag(bookmark, false)});
  // Each level is searched only inside the one found before it and stays -1 otherwise. The
  // branches below then go from the innermost level outwards and add just what is missing.
  int info = -1, metadata = -1, applications = -1, application = -1;
  for (int c : bookmark.Children)
    if (xml.Elements[std::size_t(c)].Name == "info") {
      info = c;
      break;
    }
  if (info >= 0)
    for (int c : xml.Elements[std::size_t(info)].Children) {
      const TElement& m = xml.Elements[std::size_t(c)];
      // Metadata of other owners is passed over and stays untouched.
      if (m.Name == "metadata" && m.Attr("owner") && *m.Attr("owner") == kMetadataOwner) {
        metadata = c;
        break;
      }
    }
  if (metadata >= 0) applications = xml.Child(metadata, kBookmarkNs, "applications");
  if (applications >= 0)
    for (int c : xml.Elements[std::size_t(applications)].Children) {
      const TElement& a = xml.Elements[std::size_t(c)];
      if (xml.Is(c, kBookmarkNs, "application") && a.Attr("name") &&
          *a.Attr("name") == use.AppName) {
        application = c;
        break;
      }
    }
  if (application >= 0) {
    // A copy to change; its offsets still point at the original tag.
    TElement app = xml.Elements[std::size_t(application)];
    long long count = 0;
    if (const std::string* v = app.Attr("count")) {
      for (char d : *v) {
        // The bound is tested before multiplying, so count stays far below overflow. "41" is
        // stored as 42; a missing, malformed or overlong count starts again and is stored as 1.
        if (d < '0' || d > '9' || count > 1000000000) {
          count = 0;
          break;
        }
        count = count * 10 + (d - '0');
      }
    }
    SetAttr(app, "modified", time);
    SetAttr(app, "count", std::to_string(count + 1));
    // Replaces the start tag alone, in its empty or open form, so any content of the record
    // survives.
    edits.push_back({app.Begin, app.StartEnd, StartTag(app, app.Empty)});
  } else if (applications >= 0) {
    edits.push_back(
        InsertInto(xml.Elements[std::size_t(applications)], ApplicationXml(n, use, time, "  ")));
  } else if (metadata >= 0) {
    edits.push_back(
        InsertInto(xml.Elements[std::size_t(metadata)], ApplicationsXml(n, use, time, "  ")));
  } else if (info >= 0) {
    edits.push_back(InsertInto(xml.Elements[std::size_t(info)], MetadataXml(n, use, time, "  ")));
  } else {
    // The information follows the title, when there is one.
    std::size_t at = bookmark.StartEnd;
    // Without a break the last title counts. With no title the information goes right after the
    // entry's start tag, at the very offset where the tag's own edit ends.
    for (int c : bookmark.Children)
      if (xml.Elements[std::size_t(c)].Name == "title") at = xml.Elements[std::size_t(c)].End;
    edits.push_back({at, at, "\n" + InfoXml(n, use, time, "    ")});
  }
  return Apply(xbel, std::move(edits));
}

namespace {

// An exclusive lock on a file of its own, held while the object lives. The lock file stays:
// removing it would let a third process lock a new file while a second still holds the old.
class TFileLock {
 public:
  explicit TFileLock(const std::string& path) {
    // Close-on-exec matters for the lock: a started program inheriting the descriptor would keep
    // the lock after this process closed it. A symbolic link in the file's place is refused.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) throw EFileError("Cannot lock " + path + ": " + std::strerror(errno));
    // Waits until the lock is free; a signal merely interrupts the wait, which is then resumed.
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) {
        // Saved first because close may change errno. The close is needed here, as the destructor
        // does not run when a constructor throws.
        const int e = errno;
        ::close(fd_);
        throw EFileError("Cannot lock " + path + ": " + std::strerror(e));
      }
  }
  ~TFileLock() { ::close(fd_); }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int fd_ = -1;
};

// The file's bytes; none when it cannot be read or is larger than the bound. A missing file
// reads as empty.
std::optional<std::string> ReadBounded(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is a normal start, an empty list; any other failure must not look empty, or the
  // existing list would be replaced by a new one.
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
  std::string text;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            std::uint64_t(st.st_size) <= kMaxRecentlyUsedSize;
  char buf[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, std::size_t(n));
    // The size is checked again while reading, because the file may grow after fstat.
    if (text.size() > kMaxRecentlyUsedSize) ok = false;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace

// Returns false when the list cannot be read or is not accepted, leaving it unwritten; a failure
// to lock throws EFileError instead.
bool AddRecentUse(const std::string& path, const TRecentUse& use) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // Comes before the lock, whose file lies in the same folder. An error is not reported here: if
  // the folder is still missing, opening the lock file fails and throws.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  // Must precede the read: a change made by another run between reading and writing would
  // otherwise be overwritten.
  TFileLock lock(path + ".lock");
  const std::optional<std::string> text = ReadBounded(path);
  if (!text) return false;
  const std::optional<std::string> changed = RecordRecentUse(*text, use);
  if (!changed) return false;
  // The list tells what the user worked on: a new one is the user's alone, and the writer
  // keeps the mode of the file it replaces.
  if (text->empty()) {
    // The exclusive flag makes this fail harmlessly for a list that exists with no bytes, so its
    // mode stays. The descriptor is closed at once, as the file is needed just for its mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
  }
  // Declared after the lock and so destroyed before it: the writer's work, on failure too, ends
  // while the lock is still held.
  TSafeFileWriter out(path);
  out.Write(changed->data(), changed->size());
  out.Commit();
  return true;
}
