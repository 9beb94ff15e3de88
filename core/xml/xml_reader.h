#pragma once
// A small non-validating XML reader: a whole document becomes a tree of elements held in
// memory. Enough for PDS4 labels: first child by name, the next element of the same name,
// a path lookup and the character content of an element.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

struct XmlAttribute {
  std::string name;
  std::string value;
};

struct XmlElement {
  std::string name;
  std::vector<XmlAttribute> attributes;  // as written in the start tag
  std::string text;                      // character content; "" when none
  size_t offset = 0;                     // length of the parent's text when this element began
  XmlElement* next = nullptr;            // following element of the same name, same parent
  XmlElement* sibling = nullptr;         // first element of the next different name, same parent
  XmlElement* ordered = nullptr;         // following child of the parent, document order
  XmlElement* child = nullptr;           // first child
  XmlElement* parent = nullptr;
};

// An attribute default declared by <!ATTLIST>. `has_value` is false for #REQUIRED and
// #IMPLIED attributes of a non-CDATA type (kept only for their white-space rule).
struct XmlAttributeDefault {
  std::string element;
  std::string attribute;
  std::string value;
  bool has_value = false;
  bool is_cdata = true;
};

struct XmlProcessingInstruction {
  std::string target;
  std::string content;
};

// The document element, which also owns the whole tree and the parse state that
// outlives the parse (entities, declared defaults, processing instructions, error).
struct XmlRoot : XmlElement {
  XmlRoot();
  ~XmlRoot();
  XmlRoot(const XmlRoot&) = delete;
  XmlRoot& operator=(const XmlRoot&) = delete;

  // General entities: the five predefined ones first, then those of the document type.
  std::vector<std::pair<std::string, std::string>> entities;
  std::vector<std::pair<std::string, std::string>> parameter_entities;
  std::vector<XmlAttributeDefault> attribute_defaults;
  std::vector<XmlProcessingInstruction> processing_instructions;
  bool standalone = false;
  // "" after a successful parse, else "[error near line N]: message".
  std::string error;

  // Every element below the root, owned here so that no destructor recurses into the tree.
  std::vector<std::unique_ptr<XmlElement>> descendants;
};

// Parses the whole file; none when it does not open.
std::unique_ptr<XmlRoot> xml_parse_file(const std::string& path);
// Parses everything readable from an open descriptor; none for a negative descriptor.
std::unique_ptr<XmlRoot> xml_parse_fd(int fd);
// Parses a buffer (UTF-8, or UTF-16 with a byte-order mark). Never none.
std::unique_ptr<XmlRoot> xml_parse_text(std::string buffer);

// First child named `name`, or none (also for no element).
const XmlElement* xml_child(const XmlElement* element, std::string_view name);

// One step of xml_get: the first child of that name, then `index` steps along its chain
// of same-name elements (0 = itself). A step with an empty name or a negative index ends
// the path.
struct XmlPathStep {
  std::string_view name;
  int index = 0;
};
const XmlElement* xml_get(const XmlElement* element, std::initializer_list<XmlPathStep> path);

// The value of an attribute, or the default its element's <!ATTLIST> declares; none when
// neither exists.
const std::string* xml_attr(const XmlRoot& root, const XmlElement* element, std::string_view name);

// Releases a tree (the same as letting the pointer go).
void xml_free(std::unique_ptr<XmlRoot> root);

}  // namespace tavlin
