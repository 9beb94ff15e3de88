#pragma once
// Attribute tables of the plot model's tag blocks: each block lists its persisted
// members once, with key and kind, and the same table drives its writer (in table order)
// and its reader (keys in any order and letter case).
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "data/archive.h"
#include "data/markup.h"
#include "platform/device_context.h"

namespace tavlin {

// How a text member is written and read back.
enum class TextKind {
  Plain,   // line breaks escaped; read unescaped
  Markup,  // text with backslash markup codes; the codes and literal backslashes survive
  Raw,     // line breaks escaped; read as written (escapes stay two characters)
};

template <class T>
struct TagAttribute {
  const char* key;
  std::variant<int T::*, double T::*, COLORREF T::*, std::string T::*, Rect T::*> member;
  TextKind text = TextKind::Plain;
};

template <class T>
using TagAttributes = std::span<const TagAttribute<T>>;

template <class T>
std::string FormatTagAttribute(const CMarkup& markup, const T& object, const TagAttribute<T>& a) {
  struct Visitor {
    const CMarkup& markup;
    const T& object;
    const TagAttribute<T>& a;
    std::string operator()(int T::*m) const { return markup.FormatInt(a.key, object.*m); }
    std::string operator()(double T::*m) const { return markup.FormatDouble(a.key, object.*m); }
    std::string operator()(COLORREF T::*m) const { return markup.FormatColor(a.key, object.*m); }
    std::string operator()(Rect T::*m) const { return markup.FormatRect(a.key, object.*m); }
    std::string operator()(std::string T::*m) const {
      return a.text == TextKind::Markup ? markup.FormatMarkupAttribute(a.key, object.*m)
                                        : markup.FormatAttribute(a.key, object.*m);
    }
  };
  return std::visit(Visitor{markup, object, a}, a.member);
}

template <class T>
void WriteTagAttributes(CArchive& ar, const CMarkup& markup, const T& object, TagAttributes<T> attributes) {
  for (const TagAttribute<T>& a : attributes) ar.WriteString(FormatTagAttribute(markup, object, a));
}

// Stores the value of an attribute line into its member; false when the line has no '='.
template <class T>
bool ReadTagAttribute(T& object, const TagAttribute<T>& a, std::string_view line) {
  struct Visitor {
    T& object;
    const TagAttribute<T>& a;
    std::string_view line;
    bool operator()(int T::*m) const { return CMarkup::GetIntValue(line, object.*m); }
    bool operator()(double T::*m) const { return CMarkup::GetDoubleValue(line, object.*m); }
    bool operator()(COLORREF T::*m) const { return CMarkup::GetColorValue(line, object.*m); }
    bool operator()(Rect T::*m) const {
      CMarkup::GetRectValue(line, object.*m);
      return true;
    }
    bool operator()(std::string T::*m) const {
      if (a.text == TextKind::Markup) return CMarkup::GetMarkupValue(line, object.*m);
      return CMarkup::GetValue(line, object.*m, a.text != TextKind::Raw);
    }
  };
  return std::visit(Visitor{object, a, line}, a.member);
}

// The keys of a table followed by further keys the reader handles itself.
template <class T>
CTokenList MakeKeyList(TagAttributes<T> attributes, std::initializer_list<std::string_view> extra = {}) {
  CTokenList keys;
  int index = 0;
  for (const TagAttribute<T>& a : attributes) keys.SetAt(index++, a.key);
  for (std::string_view key : extra) keys.SetAt(index++, key);
  return keys;
}

// Copies the members of a table from one object to another.
template <class T>
void CopyTagAttributes(T& to, const T& from, TagAttributes<T> attributes) {
  for (const TagAttribute<T>& a : attributes) std::visit([&](auto member) { to.*member = from.*member; }, a.member);
}

// The start and end tag names of a block.
CTokenList MakeBlockTags(std::string_view name);

// A block made of attributes only, written and read through its table.
template <class T>
void SerializeAttributeBlock(CArchive& ar, std::string_view name, T& object, TagAttributes<T> attributes) {
  const CMarkup markup{std::string(name)};
  if (ar.IsStoring()) {
    ar.WriteString(markup.FormatStartTag());
    WriteTagAttributes(ar, markup, object, attributes);
    ar.WriteString(markup.FormatEndTag());
    return;
  }
  markup.ReadBlock(ar, MakeBlockTags(name), MakeKeyList(attributes), [&](int key, std::string_view line) {
    return ReadTagAttribute(object, attributes[static_cast<size_t>(key)], line);
  });
}

// A nested object in its full form or its theme form.
template <class T>
void SerializeForm(T& object, CArchive& ar, double version, bool theme) {
  if (theme) {
    object.SerializeTheme(ar, version);
  } else {
    object.SerializeTags(ar, version);
  }
}

// A colour of a document older than 4.05 is a plain COLORREF number.
bool ReadVersionedColor(std::string_view line, double version, COLORREF& color);

}  // namespace tavlin
