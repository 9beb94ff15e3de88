/*
 * Turns XML text into a tree of linked elements under an XmlRoot and offers lookups by child name,
 * path and attribute. Input from a file or descriptor is read whole, converted to UTF-8 if it
 * starts with a UTF-16 mark, and handed to a Parser, which walks the buffer once from '<' to '<'
 * and keeps a stack of open elements. Declarations in the DOCTYPE fill the entity and
 * attribute-default tables in the root, so they act only on markup that follows them. Text and
 * attribute values pass through a Decoder that expands references against those tables and draws
 * on one expansion budget for the whole parse. The first error stops the parse and is left as a
 * message in the root, next to the tree built so far.
 */
#include "core/xml/xml_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "core/strutil/utf8.h"

namespace tavlin {
namespace {

constexpr std::string_view kWhite = " \t\r\n";
// Entity replacement text a single parse may produce beyond its own size; a document that
// nests entities exponentially ("billion laughs") stops with an error instead of eating
// the memory.
constexpr size_t kExpansionAllowance = 4u << 20;
// Added on top of the fixed allowance: a 1000-byte document may expand 4194304 + 16 * 1000 =
// 4210304 bytes of replacement text in total, not per reference.
constexpr size_t kExpansionPerInputByte = 16;
constexpr size_t kMaxErrorLength = 128;

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The cast matters where char is signed, as bytes from 0x80 up would compare as negative.
// Accepting them all lets names start with a non-ASCII UTF-8 character without decoding it.
bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

// UTF-16 with its byte-order mark to UTF-8; surrogate pairs are joined and a lone
// surrogate becomes U+FFFD.
std::string Utf16WithMarkToUtf8(std::string_view bytes) {
  // Too short to hold a mark. The empty result makes the parse end with "root tag missing".
  if (bytes.size() < 2) return {};
  // The caller has already seen 0xFE or 0xFF in the first byte, so anything but 0xFE means
  // little-endian.
  const bool big_endian = static_cast<unsigned char>(bytes[0]) == 0xFE;
  return Utf16ToUtf8(bytes.substr(2), big_endian);
}

using EntityTable = std::vector<std::pair<std::string, std::string>>;

// The ';' that ends a reference whose marker ('&' or '%') stands at `at`, or npos when the
// name is empty or broken off by white space or another marker first.
size_t ReferenceEnd(std::string_view text, size_t at) {
  // For "&amp;" with `at` 0 the scan stops at index 4, the ';'. For "&;" it stops at at + 1, which
  // the last condition rejects as an empty name.
  size_t end = at + 1;
  while (end < text.size() && !IsWhite(text[end]) && text[end] != ';' && text[end] != '&' && text[end] != '%' &&
         text[end] != '<') {
    ++end;
  }
  return end < text.size() && text[end] == ';' && end > at + 1 ? end : std::string_view::npos;
}

// Linear search in declaration order. The pointer refers into the table and holds only until the
// table is next changed.
const std::string* FindEntity(const EntityTable& table, std::string_view name) {
  for (const auto& [entity, value] : table) {
    if (entity == name) return &value;
  }
  return nullptr;
}

enum class DecodeMode {
  kText,            // character content: references and character references
  kAttribute,       // CDATA attribute: as text, and every white-space character a blank
  kTokenAttribute,  // other attribute types: as kAttribute, then blank runs collapsed
  kEntityValue,     // entity value: character references and parameter references
  kCharacterData,   // <![CDATA[ ]]>: line ends only
};

// A character reference "&#N;" or "&#xH;" at `text`: its code point and length, or
// nothing when it is not a well-formed reference to a character.
bool ParseCharacterReference(std::string_view text, uint32_t& code, size_t& length) {
  // Four bytes is the shortest form, as in "&#9;", and makes text[2] valid to read.
  if (text.size() < 4 || text[0] != '&' || text[1] != '#') return false;
  const bool hex = text[2] == 'x';
  const size_t first = hex ? 3 : 2;
  const char* begin = text.data() + first;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(begin, end, code, hex ? 16 : 10);
  // from_chars reports an overflowing number through ec. `stop == end` has to be tested before
  // *stop, since the text may break off right after the digits.
  if (ec != std::errc() || stop == begin || stop == end || *stop != ';') return false;
  // Rejects zero, values above the Unicode range and UTF-16 surrogates; the reference then stays
  // in the output as literal text.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  // The ';' is included: for "&#xE9;" stop is at index 5 and the length is 6.
  length = static_cast<size_t>(stop - text.data()) + 1;
  return true;
}

// Expands references in one piece of text. Replacement text is read where it stands (a
// stack of sources) rather than spliced into the input, so no text is copied per reference.
class Decoder {
 public:
  Decoder(const EntityTable& general, const EntityTable& parameter, size_t& budget)
      : general_(general), parameter_(parameter), budget_(budget) {}

  // False when the expansion exceeds the budget.
  bool Decode(std::string_view raw, DecodeMode mode, std::string& out) {
    // Output is only ever characters: a '<' that comes out of an entity or character reference is
    // text and never opens an element. `out` is overwritten, so callers that accumulate need a
    // temporary.
    out.clear();
    out.reserve(raw.size());
    // The last source is the one being read. When a replacement runs out it is popped and reading
    // resumes in the text around it, just behind the reference.
    std::vector<std::string_view> sources{raw};
    while (!sources.empty()) {
      std::string_view& source = sources.back();
      if (source.empty()) {
        sources.pop_back();
        continue;
      }
      const bool outermost = sources.size() == 1;
      const std::string* replacement = nullptr;
      size_t consumed = 1;
      if (!TakeOne(source, mode, outermost, out, replacement, consumed)) return false;
      // Has to come before the emplace_back below, which may reallocate the vector and leave
      // `source` dangling. It also makes the outer text continue behind the reference later.
      source.remove_prefix(consumed);
      if (replacement) {
        // Compared before subtracting, because the unsigned budget would wrap around. Nested
        // replacements are charged again at each use, which is what bounds exponential nesting.
        if (replacement->size() > budget_) return false;
        budget_ -= replacement->size();
        sources.emplace_back(*replacement);
      }
    }
    if (mode == DecodeMode::kTokenAttribute) CollapseBlanks(out);
    return true;
  }

 private:
  // Handles the one character or reference at the front of a non-empty `source`. It either appends
  // to `out` or sets `replacement` for Decode to push, and `consumed` tells how far to advance;
  // the caller presets it to 1 for the plain cases.
  bool TakeOne(std::string_view source, DecodeMode mode, bool outermost, std::string& out,
               const std::string*& replacement, size_t& consumed) {
    const char c = source[0];
    if (c == '\r' && outermost) {
      // CR and CR LF become one line feed (only the document's own bytes carry them raw).
      out += mode == DecodeMode::kAttribute || mode == DecodeMode::kTokenAttribute ? ' ' : '\n';
      consumed = source.size() > 1 && source[1] == '\n' ? 2 : 1;
      return true;
    }
    if (mode == DecodeMode::kCharacterData) {
      out += c;
      return true;
    }
    uint32_t code = 0;
    size_t length = 0;
    // The decoded character goes straight to the output and is not looked at again. So "&#10;" in
    // an attribute stays a line feed while a raw line feed becomes a blank, and "&#38;lt;" in text
    // yields "&lt;" rather than '<'.
    if (c == '&' && ParseCharacterReference(source, code, length)) {
      AppendUtf8(out, code);
      consumed = length;
      return true;
    }
    // Entity values expand only '%' references and keep "&name;" as written, so an entity may
    // refer to one declared later. Elsewhere '%' is an ordinary character.
    const bool general = c == '&' && mode != DecodeMode::kEntityValue;
    const bool parameter = c == '%' && mode == DecodeMode::kEntityValue;
    if (general || parameter) {
      const size_t semicolon = ReferenceEnd(source, 0);
      if (semicolon != std::string_view::npos) {
        replacement = FindEntity(general ? general_ : parameter_, source.substr(1, semicolon - 1));
        // An unknown name is no error: control falls through, the marker is copied as a plain
        // character and the rest of the reference follows it one character at a time.
        if (replacement) {
          consumed = semicolon + 1;
          return true;
        }
      }
    }
    const bool attribute = mode == DecodeMode::kAttribute || mode == DecodeMode::kTokenAttribute;
    out += attribute && IsWhite(c) ? ' ' : c;
    return true;
  }

  // Drops leading and trailing blanks and shortens runs to one: "  a   b " becomes "a b". Only ' '
  // counts, so a tab or line feed written as a character reference survives.
  static void CollapseBlanks(std::string& text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    for (char c : text) {
      if (c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
      collapsed += c;
    }
    if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    text = std::move(collapsed);
  }

  const EntityTable& general_;
  const EntityTable& parameter_;
  size_t& budget_;
};

// True when `value` reaches the entity `name` through the references (`marker` '&' or
// '%') of the table. Each entity is visited once, so exponentially nested declarations
// cost no more than their number.
bool ReachesEntity(std::string_view name, std::string_view value, const EntityTable& table, char marker) {
  // The views point into `value` and the table's strings, so the table must not change while this
  // runs.
  std::vector<std::string_view> pending{value};
  std::unordered_set<std::string_view> visited;
  while (!pending.empty()) {
    std::string_view text = pending.back();
    pending.pop_back();
    for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
      const size_t semicolon = ReferenceEnd(text, at);
      if (semicolon == std::string_view::npos) continue;
      const std::string_view referenced = text.substr(at + 1, semicolon - at - 1);
      // Tested before the visited check and without needing `name` in the table, because the
      // entity being declared is not stored yet. With a = "&b;" stored, declaring b = "&a;" goes
      // from a to "&b;" and finds b, so a cycle is caught at the declaration that closes it.
      if (referenced == name) return true;
      if (!visited.insert(referenced).second) continue;
      if (const std::string* next = FindEntity(table, referenced)) pending.emplace_back(*next);
    }
  }
  return false;
}

// One open element while parsing, with the tails of its child chains so that appending a
// child never walks the chains.
struct OpenElement {
  // Either the root or an element owned by root.descendants; not owned here.
  XmlElement* element;
  XmlElement* last_child = nullptr;
  // The children of one parent that share a name, joined through `next`.
  struct Chain {
    XmlElement* head;
    XmlElement* tail;
  };
  std::vector<Chain> chains;  // one per distinct child name, in order of first appearance
};

// Positions are byte offsets into the buffer. The Parse functions that return size_t give the
// offset just behind what they read, or kFailed once Fail has stored the message.
class Parser {
 public:
  Parser(XmlRoot& root, const std::string& buffer)
      : root_(root),
        buf_(buffer),
        budget_(kExpansionAllowance + kExpansionPerInputByte * buffer.size()),
        decoder_(root.entities, root.parameter_entities, budget_) {}

  void Run() {
    // Anything before the first '<' is ignored, which also disposes of a UTF-8 byte-order mark.
    size_t at = buf_.find('<');
    if (buf_.empty() || at == std::string::npos) {
      Fail(buf_.size(), "root tag missing");
      return;
    }
    while (at < buf_.size()) {
      const size_t after = ParseMarkup(at);
      if (after == std::string::npos) return;
      // The text up to the next '<' is appended before that markup is parsed; Link depends on this
      // order when it records a child's offset in the text.
      at = std::min(buf_.find('<', after), buf_.size());
      if (!AppendText(after, at, DecodeMode::kText)) return;
    }
    // Reaching the end of the buffer is a success only if a root was opened and everything has
    // been closed; a document of comments alone ends in the second branch.
    if (!open_.empty()) {
      Fail(buf_.size(), "unclosed tag <" + open_.back().element->name + ">");
    } else if (!root_opened_) {
      Fail(buf_.size(), "root tag missing");
    }
  }

 private:
  // Same value as a failed find. SkipQuoted and SkipSubsetMarkup return npos without setting an
  // error, so their callers have to call Fail themselves.
  static constexpr size_t kFailed = std::string::npos;

  size_t Fail(size_t at, const std::string& message) {
    // Lines are counted only when an error occurs, which saves tracking them during the parse.
    const auto lines = std::count(buf_.begin(), buf_.begin() + static_cast<ptrdiff_t>(std::min(at, buf_.size())), '\n');
    std::string text = "[error near line " + std::to_string(lines + 1) + "]: " + message;
    if (text.size() > kMaxErrorLength) {
      // Names from the document can make the message long. text[cut] is the first byte dropped;
      // stepping back while it is a UTF-8 continuation byte keeps the cut from splitting a
      // character.
      size_t cut = kMaxErrorLength;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      text.resize(cut);
    }
    root_.error = std::move(text);
    return kFailed;
  }

  bool StartsWith(size_t at, std::string_view prefix) const {
    return at <= buf_.size() && buf_.compare(at, prefix.size(), prefix) == 0;
  }

  size_t SkipWhite(size_t at) const {
    while (at < buf_.size() && IsWhite(buf_[at])) ++at;
    return at;
  }

  size_t SkipUntil(size_t at, std::string_view stops) const {
    const size_t found = buf_.find_first_of(stops, at);
    return found == std::string::npos ? buf_.size() : found;
  }

  // Parses the markup that starts with the '<' at `at`; the position behind it, or
  // kFailed with the error set.
  size_t ParseMarkup(size_t at) {
    // A name start cannot be '/', '!' or '?', so this test does not take markup away from the
    // cases below.
    if (at + 1 < buf_.size() && IsNameStart(buf_[at + 1])) return ParseStartTag(at);
    if (StartsWith(at, "</")) return ParseEndTag(at);
    if (StartsWith(at, "<!--")) return ParseDelimited(at, 4, "-->", "unclosed <!--");
    if (StartsWith(at, "<![CDATA[")) return ParseCharacterData(at);
    if (StartsWith(at, "<!DOCTYPE")) return ParseDoctype(at);
    if (StartsWith(at, "<?")) return ParseProcessingInstruction(at);
    return Fail(at, "unexpected <");
  }

  size_t ParseDelimited(size_t at, size_t skip, std::string_view end, const char* unclosed) {
    // Searching behind the opening keeps its own dashes from serving as the end: "<!-->" is still
    // an open comment.
    const size_t found = buf_.find(end, at + skip);
    if (found == std::string::npos) return Fail(at, unclosed);
    return found + end.size();
  }

  size_t ParseCharacterData(size_t at) {
    const size_t begin = at + 9;
    const size_t end = buf_.find("]]>", begin);
    if (end == std::string::npos) return Fail(at, "unclosed <![CDATA[");
    if (!AppendText(begin, end, DecodeMode::kCharacterData)) return kFailed;
    return end + 3;
  }

  size_t ParseStartTag(size_t at) {
    // Once the root has been closed, comments and processing instructions may still follow, but no
    // second root.
    if (root_opened_ && open_.empty()) return Fail(at, "markup outside of root element");
    size_t p = SkipUntil(at + 1, " \t\r\n/>");
    // The element is opened before its attributes are read. The reference stays valid as more
    // elements are added, since it is the root or a separate heap object.
    XmlElement& element = OpenNew(buf_.substr(at + 1, p - at - 1));
    while (true) {
      p = SkipWhite(p);
      if (p >= buf_.size()) return Fail(p, "missing >");
      if (buf_[p] == '/' || buf_[p] == '>') break;
      p = ParseAttribute(p, element);
      if (p == kFailed) return kFailed;
    }
    if (buf_[p] == '/') {
      if (p + 1 >= buf_.size() || buf_[p + 1] != '>') return Fail(p, "missing >");
      // An empty-element tag has no end tag to pop it.
      open_.pop_back();
      return p + 2;
    }
    return p + 1;
  }

  // Lenient about attributes without a quoted value (they get ""), as a non-validating
  // reader of labels may be.
  size_t ParseAttribute(size_t p, XmlElement& element) {
    const size_t name_end = SkipUntil(p, " \t\r\n=/>");
    XmlAttribute attribute{buf_.substr(p, name_end - p), {}};
    p = SkipWhite(name_end);
    if (p < buf_.size() && buf_[p] == '=') {
      p = SkipWhite(p + 1);
      const char quote = p < buf_.size() ? buf_[p] : '\0';
      if (quote == '"' || quote == '\'') {
        const size_t close = buf_.find(quote, p + 1);
        if (close == std::string::npos) return Fail(p, std::string("missing ") + quote);
        // The declared type decides how blanks are treated. An attribute with no declaration
        // counts as CDATA and keeps its runs of blanks.
        const XmlAttributeDefault* declared = FindDefault(element.name, attribute.name);
        const DecodeMode mode = declared && !declared->is_cdata ? DecodeMode::kTokenAttribute : DecodeMode::kAttribute;
        if (!Decode(std::string_view(buf_).substr(p + 1, close - p - 1), mode, attribute.value, p)) {
          return kFailed;
        }
        p = close + 1;
      }
    }
    if (attribute.name.empty() && p == name_end) ++p;  // never stall on a stray character
    element.attributes.push_back(std::move(attribute));
    return p;
  }

  size_t ParseEndTag(size_t at) {
    const size_t name_end = SkipUntil(at + 2, " \t\r\n>");
    const std::string name = buf_.substr(at + 2, name_end - at - 2);
    const size_t p = SkipWhite(name_end);
    if (p >= buf_.size() || buf_[p] != '>') return Fail(p, "missing >");
    // Only the innermost open element may be closed, so "<a><b></a>" fails at "</a>".
    if (open_.empty() || open_.back().element->name != name) {
      return Fail(at, "unexpected closing tag </" + name + ">");
    }
    open_.pop_back();
    return p + 1;
  }

  size_t ParseProcessingInstruction(size_t at) {
    const size_t end = buf_.find("?>", at + 2);
    if (end == std::string::npos) return Fail(at, "unclosed <?");
    RecordProcessingInstruction(std::string_view(buf_).substr(at + 2, end - at - 2));
    return end + 2;
  }

  // Splits "target content" at the first white space; content is empty when there is none. Used
  // both for the document body and for the internal subset.
  void RecordProcessingInstruction(std::string_view body) {
    const size_t target_end = std::min(body.find_first_of(kWhite), body.size());
    const std::string_view target = body.substr(0, target_end);
    const size_t content_begin = std::min(body.find_first_not_of(kWhite, target_end), body.size());
    const std::string_view content = body.substr(content_begin);
    // The XML declaration is not stored as an instruction; only its standalone flag is kept. It
    // has to be read before the DOCTYPE, because ParseInternalSubset consults the flag.
    if (target == "xml") {
      const size_t standalone = content.find("standalone");
      if (standalone != std::string_view::npos) {
        // 10 is the length of "standalone". In standalone='yes' the search then passes over the
        // equals sign and the quote and lands on the 'y'.
        const size_t value = content.find_first_not_of(" \t\r\n='\"", standalone + 10);
        root_.standalone = value != std::string_view::npos && content.substr(value, 3) == "yes";
      }
      return;
    }
    root_.processing_instructions.push_back({std::string(target), std::string(content)});
  }

  // Skips a quoted literal starting at `p`; the position behind it or npos.
  size_t SkipQuoted(size_t p) const {
    const size_t close = buf_.find(buf_[p], p + 1);
    return close == std::string::npos ? close : close + 1;
  }

  // The end of a declaration or other markup inside the internal subset that starts at
  // `p`: behind its closing "-->", "?>" or '>' (quotes respected), or npos.
  size_t SkipSubsetMarkup(size_t p) const {
    if (StartsWith(p, "<!--")) {
      const size_t end = buf_.find("-->", p + 4);
      return end == std::string::npos ? end : end + 3;
    }
    if (StartsWith(p, "<?")) {
      const size_t end = buf_.find("?>", p + 2);
      return end == std::string::npos ? end : end + 2;
    }
    for (++p; p < buf_.size(); ++p) {
      if (buf_[p] == '>') return p + 1;
      if (buf_[p] == '"' || buf_[p] == '\'') {
        p = SkipQuoted(p);
        if (p == std::string::npos) return p;
        // SkipQuoted returns the position behind the closing quote, and the loop's ++p would skip
        // the character there, possibly the closing '>'.
        --p;
      }
    }
    return std::string::npos;
  }

  // Works in two passes: the first only finds the closing ']' and '>', the second,
  // ParseInternalSubset, interprets what lies between. An external identifier is stepped over and
  // nothing is loaded for it.
  size_t ParseDoctype(size_t at) {
    size_t p = at + 9;
    while (p < buf_.size() && buf_[p] != '>' && buf_[p] != '[') {
      p = (buf_[p] == '"' || buf_[p] == '\'') ? SkipQuoted(p) : p + 1;
      if (p == std::string::npos) return Fail(at, "unclosed <!DOCTYPE");
    }
    if (p >= buf_.size()) return Fail(at, "unclosed <!DOCTYPE");
    if (buf_[p] == '>') return p + 1;
    const size_t subset_begin = p + 1;
    for (p = subset_begin; p < buf_.size() && buf_[p] != ']';) {
      // Whole declarations are jumped over, so a ']' inside a quoted value or a comment does not
      // end the subset.
      p = buf_[p] == '<' ? SkipSubsetMarkup(p) : p + 1;
      if (p == std::string::npos) return Fail(at, "unclosed <!DOCTYPE");
    }
    const size_t close = SkipWhite(p + 1);
    if (p >= buf_.size() || close >= buf_.size() || buf_[close] != '>') {
      return Fail(at, "unclosed <!DOCTYPE");
    }
    if (!ParseInternalSubset(subset_begin, p)) return kFailed;
    return close + 1;
  }

  bool ParseInternalSubset(size_t p, size_t end) {
    while (p < end) {
      p = std::min(buf_.find_first_of("<%", p), end);
      if (p >= end) break;
      if (buf_[p] == '%') {
        // The replacement of a parameter entity could be any declaration; without it the
        // rest of the subset cannot be trusted unless the document says it stands alone.
        if (!root_.standalone) break;
        ++p;
        continue;
      }
      // Declarations other than the kinds handled below, such as <!ELEMENT, and comments are
      // skipped whole.
      const size_t declaration_end = std::min(SkipSubsetMarkup(p), end);
      if (StartsWith(p, "<!ENTITY") && !ParseEntityDeclaration(p + 8, declaration_end)) return false;
      if (StartsWith(p, "<!ATTLIST") && !ParseAttlistDeclaration(p, declaration_end)) return false;
      // The length p + 2 to declaration_end - 2 needs the four bytes of "<?" and "?>"; anything
      // shorter would wrap around.
      if (StartsWith(p, "<?") && declaration_end >= p + 4) {
        RecordProcessingInstruction(std::string_view(buf_).substr(p + 2, declaration_end - p - 4));
      }
      p = declaration_end;
    }
    return true;
  }

  // Position of the first of `stops` in buf_[p, end), or end.
  size_t SkipUntilWithin(size_t p, std::string_view stops, size_t end) const {
    return std::min(SkipUntil(p, stops), end);
  }

  size_t SkipWhiteWithin(size_t p, size_t end) const { return std::min(SkipWhite(p), end); }

  // <!ENTITY [%] name "value"> between `p` (behind the keyword) and `end` (behind '>').
  bool ParseEntityDeclaration(size_t p, size_t end) {
    p = SkipWhiteWithin(p, end);
    const bool parameter = p < end && buf_[p] == '%';
    if (parameter) p = SkipWhiteWithin(p + 1, end);
    const size_t name_end = SkipUntilWithin(p, " \t\r\n>", end);
    const std::string name = buf_.substr(p, name_end - p);
    p = SkipWhiteWithin(name_end, end);
    if (p >= end || (buf_[p] != '"' && buf_[p] != '\'')) return true;  // external
    const size_t close = buf_.find(buf_[p], p + 1);
    if (close == std::string::npos || close >= end) return true;
    std::string value;
    // Decoding happens at declaration time, so parameter references see only the entities declared
    // so far; one declared later stays in the value as literal text.
    if (!Decode(std::string_view(buf_).substr(p + 1, close - p - 1), DecodeMode::kEntityValue, value, p)) {
      return false;
    }
    EntityTable& table = parameter ? root_.parameter_entities : root_.entities;
    if (ReachesEntity(name, value, table, parameter ? '%' : '&')) {
      Fail(p, "circular entity declaration &" + name);
      return false;
    }
    // The XmlRoot constructor fills in the predefined names first, so a document cannot redefine
    // "lt" or "amp".
    if (!FindEntity(table, name)) table.emplace_back(name, std::move(value));  // first one binds
    return true;
  }

  // <!ATTLIST element (name type default)*> between `at` ('<') and `end` (behind '>').
  bool ParseAttlistDeclaration(size_t at, size_t end) {
    // ParseAttributeDefinition gets this as its exclusive end, which keeps the '>' out of names,
    // types and values.
    const size_t close = end - 1;  // the '>' when the declaration is complete
    size_t p = SkipWhiteWithin(at + 9, close);
    if (p >= close || buf_[close] != '>') {
      Fail(at, "unclosed <!ATTLIST");
      return false;
    }
    const size_t element_end = SkipUntilWithin(p, " \t\r\n>", close);
    const std::string element = buf_.substr(p, element_end - p);
    for (p = SkipWhiteWithin(element_end, close); p < close; p = SkipWhiteWithin(p, close)) {
      p = ParseAttributeDefinition(at, p, close, element);
      if (p == kFailed) return false;
    }
    return true;
  }

  // One "name type default" triple of an <!ATTLIST> before `end`; the position behind it
  // or kFailed.
  size_t ParseAttributeDefinition(size_t at, size_t p, size_t end, const std::string& element) {
    const size_t name_end = SkipUntilWithin(p, kWhite, end);
    if (name_end >= end) return Fail(at, "malformed <!ATTLIST");
    XmlAttributeDefault declared{element, buf_.substr(p, name_end - p), {}, false, false};
    p = SkipWhiteWithin(name_end, end);
    declared.is_cdata = StartsWith(p, "CDATA");
    // The keyword is followed by a parenthesised list, which is then skipped like any enumeration:
    // the allowed values are not stored.
    if (StartsWith(p, "NOTATION")) p = SkipWhiteWithin(p + 8, end);
    if (p < end && buf_[p] == '(') {
      p = buf_.find(')', p);
      if (p == std::string::npos || p >= end) return Fail(at, "malformed <!ATTLIST");
      ++p;
    } else {
      p = SkipUntilWithin(p, kWhite, end);
    }
    p = SkipWhiteWithin(p, end);
    // A fixed value is treated as an ordinary default; tags that give a different value are not
    // rejected.
    if (StartsWith(p, "#FIXED")) p = SkipWhiteWithin(p + 6, end);
    if (p < end && buf_[p] == '#') {
      // No default value, as with #IMPLIED or #REQUIRED. The entry is still kept for a non-CDATA
      // type, with has_value false, because ParseAttribute needs the type to choose
      // kTokenAttribute.
      if (!declared.is_cdata) AddDefault(std::move(declared));
      return SkipUntilWithin(p, kWhite, end);
    }
    if (p >= end || (buf_[p] != '"' && buf_[p] != '\'')) return Fail(at, "malformed <!ATTLIST");
    const size_t close = buf_.find(buf_[p], p + 1);
    if (close == std::string::npos || close >= end) return Fail(at, "malformed <!ATTLIST");
    const DecodeMode mode = declared.is_cdata ? DecodeMode::kAttribute : DecodeMode::kTokenAttribute;
    if (!Decode(std::string_view(buf_).substr(p + 1, close - p - 1), mode, declared.value, p)) {
      return kFailed;
    }
    declared.has_value = true;
    AddDefault(std::move(declared));
    return close + 1;
  }

  // The first definition of an element and attribute pair wins; later ones are dropped.
  void AddDefault(XmlAttributeDefault declared) {
    if (!FindDefault(declared.element, declared.attribute)) {
      root_.attribute_defaults.push_back(std::move(declared));
    }
  }

  const XmlAttributeDefault* FindDefault(std::string_view element, std::string_view attribute) const {
    for (const XmlAttributeDefault& declared : root_.attribute_defaults) {
      if (declared.element == element && declared.attribute == attribute) return &declared;
    }
    return nullptr;
  }

  bool Decode(std::string_view raw, DecodeMode mode, std::string& out, size_t at) {
    if (decoder_.Decode(raw, mode, out)) return true;
    Fail(at, "entity expansion too large");
    return false;
  }

  // Decodes buf_[begin, end) onto the current element's text; text outside the root
  // element is dropped.
  bool AppendText(size_t begin, size_t end, DecodeMode mode) {
    if (open_.empty() || begin >= end) return true;
    // Decode clears its output, so a temporary is needed: an element's text can arrive in several
    // pieces, around children, comments and CDATA sections.
    std::string decoded;
    if (!Decode(std::string_view(buf_).substr(begin, end - begin), mode, decoded, begin)) return false;
    open_.back().element->text += decoded;
    return true;
  }

  XmlElement& OpenNew(std::string name) {
    // The root element is the XmlRoot object itself. The others are owned in one flat list by the
    // root and joined by non-owning pointers, so they live exactly as long as it does.
    if (!root_opened_) {
      root_opened_ = true;
      root_.name = std::move(name);
      open_.push_back(OpenElement{&root_, nullptr, {}});
      return root_;
    }
    auto owned = std::make_unique<XmlElement>();
    XmlElement* element = owned.get();
    root_.descendants.push_back(std::move(owned));
    element->name = std::move(name);
    // Must precede the push_back, while open_.back() is still the parent.
    Link(open_.back(), element);
    open_.push_back(OpenElement{element, nullptr, {}});
    return *element;
  }

  // Joins a new child in two ways: `ordered` runs through the children in document order, while
  // `next` links those of the same name and `sibling` leads from the first of one name to the
  // first of the next. For children a1, b, a2: a1.ordered is b, b.ordered is a2, a1.next is a2 and
  // a1.sibling is b.
  static void Link(OpenElement& parent, XmlElement* element) {
    element->parent = parent.element;
    // The bytes of the parent's text that precede the child: in "<p>ab<i/>cd</p>" the text becomes
    // "abcd" and i has offset 2.
    element->offset = parent.element->text.size();
    if (parent.last_child) {
      parent.last_child->ordered = element;
    } else {
      parent.element->child = element;
    }
    parent.last_child = element;
    for (OpenElement::Chain& chain : parent.chains) {
      if (chain.head->name == element->name) {
        chain.tail->next = element;
        chain.tail = element;
        return;
      }
    }
    if (!parent.chains.empty()) parent.chains.back().head->sibling = element;
    parent.chains.push_back({element, element});
  }

  XmlRoot& root_;
  // Only referenced, so the caller keeps the string alive and unchanged until Run returns.
  const std::string& buf_;
  // Declared before decoder_, which holds a reference to it and lowers it for the whole parse.
  size_t budget_;
  Decoder decoder_;
  // Innermost element last. It is empty both before the root opens and after it closes;
  // root_opened_ tells the two apart.
  std::vector<OpenElement> open_;
  bool root_opened_ = false;
};

}  // namespace

// The values are character references, so the Decoder turns "&lt;" into "&#60;" and that into a
// literal '<' in the output.
XmlRoot::XmlRoot()
    : entities{{"lt", "&#60;"}, {"gt", "&#62;"}, {"quot", "&#34;"}, {"apos", "&#39;"}, {"amp", "&#38;"}} {}

XmlRoot::~XmlRoot() = default;

// The result is not null even when parsing fails; callers have to look at root->error. The tree
// holds its own strings, so the buffer may go once Run has returned.
std::unique_ptr<XmlRoot> xml_parse_text(std::string buffer) {
  auto root = std::make_unique<XmlRoot>();
  if (!buffer.empty()) {
    const auto first = static_cast<unsigned char>(buffer[0]);
    // Neither byte can occur in UTF-8, so the first one is enough to recognise a UTF-16 mark.
    if (first == 0xFE || first == 0xFF) buffer = Utf16WithMarkToUtf8(buffer);
  }
  Parser(*root, buffer).Run();
  return root;
}

// Reads from the descriptor's current position and leaves it open; closing it is up to the caller.
std::unique_ptr<XmlRoot> xml_parse_fd(int fd) {
  if (fd < 0) return nullptr;
  struct stat info {};
  const bool sized = fstat(fd, &info) == 0 && info.st_size > 0;
  // The extra byte leaves room for the read that reports the end: a 100-byte file fills 100 of 101
  // bytes and the next read returns 0 without the buffer being doubled. Pipes and other sources
  // without a size start at 64 KiB.
  std::string buffer(sized ? static_cast<size_t>(info.st_size) + 1 : size_t{1} << 16, '\0');
  size_t used = 0;
  while (true) {
    // read must not be asked for zero bytes, as its result of 0 would look like the end of the
    // input.
    if (used == buffer.size()) buffer.resize(buffer.size() * 2);
    const ssize_t got = read(fd, buffer.data() + used, buffer.size() - used);
    if (got <= 0) break;
    used += static_cast<size_t>(got);
  }
  buffer.resize(used);
  return xml_parse_text(std::move(buffer));
}

// Null means the file could not be opened; malformed content is reported through the root's error
// instead.
std::unique_ptr<XmlRoot> xml_parse_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto root = xml_parse_fd(fd);
  close(fd);
  return root;
}

// Follows `sibling`, so it visits one element per distinct name and returns the first child with
// the wanted name; `next` leads on to the others.
const XmlElement* xml_child(const XmlElement* element, std::string_view name) {
  if (!element) return nullptr;
  for (const XmlElement* chain = element->child; chain; chain = chain->sibling) {
    if (chain->name == name) return chain;
  }
  return nullptr;
}

// Indexes count from 0 among children of the same name: a step "b" with index 2 selects the third
// b. A missing child anywhere on the way gives null.
const XmlElement* xml_get(const XmlElement* element, std::initializer_list<XmlPathStep> path) {
  for (const XmlPathStep& step : path) {
    // A step with an empty name or a negative index ends the path early, and the element reached
    // so far is the result.
    if (step.name.empty() || step.index < 0) break;
    element = xml_child(element, step.name);
    for (int i = 0; i < step.index && element; ++i) element = element->next;
    if (!element) return nullptr;
  }
  return element;
}

// The tag's own attributes take precedence over declared defaults, and the first one counts if a
// name is repeated. The pointer refers into the tree and is valid only while the root exists.
const std::string* xml_attr(const XmlRoot& root, const XmlElement* element, std::string_view name) {
  if (!element) return nullptr;
  for (const XmlAttribute& attribute : element->attributes) {
    if (attribute.name == name) return &attribute.value;
  }
  for (const XmlAttributeDefault& declared : root.attribute_defaults) {
    // Entries without a value only record an attribute's type, so they must not make the attribute
    // appear present.
    if (declared.has_value && declared.element == element->name && declared.attribute == name) {
      return &declared.value;
    }
  }
  return nullptr;
}

void xml_free(std::unique_ptr<XmlRoot> root) { root.reset(); }

}  // namespace tavlin
