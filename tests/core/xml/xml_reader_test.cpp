/*
 * Checks the XML reader by parsing documents and comparing what comes back with known answers.
 * Files under cases, and one real label, are parsed into a tree, which Canonical turns back into
 * C14N text to be matched byte for byte with a stored .c14n file. The other tests look at the tree
 * directly: links between elements, path lookups, attribute defaults, decoded text, and processing
 * instructions. Malformed input is fed from a table, and the tests rely on a parse failure still
 * giving a root whose error field holds the message. The last tests bound entity expansion and
 * read from paths and descriptors.
 */
#include "core/xml/xml_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::ReadFileBytes;
using test::SharedFixture;
using test::SourcePath;

// --- Canonical XML (C14N 1.0 without comments) of a parsed tree, to compare with the
// --- form xmllint wrote for the same input (cases/make_expected.sh).

std::string EscapeText(std::string_view text) {
  // Tabs and line feeds pass through unchanged here, unlike in attributes. A carriage return needs
  // its reference because a raw one would be turned into a line feed when the output is parsed
  // again.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += c;
    }
  }
  return out;
}

// Escapes by the attribute rules of C14N, which differ from those for text: '>' stays as it is,
// while the double quote, tab, line feed and carriage return become references. Written raw, the
// white space would be normalized to blanks on the next parse, so a"b<tab>c has to come out as
// a&quot;b&#x9;c.
std::string EscapeAttribute(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += c;
    }
  }
  return out;
}

// Climbs from the element itself to the root and stops at the first match, so an inner declaration
// of a prefix hides an outer one. For prefix x it looks for an attribute named xmlns:x. A prefix
// declared on no ancestor yields an empty string, which sorts its attributes among the unprefixed
// ones.
std::string NamespaceOf(const XmlElement* element, std::string_view prefix) {
  const std::string declaration = "xmlns:" + std::string(prefix);
  for (; element; element = element->parent) {
    for (const XmlAttribute& attribute : element->attributes) {
      if (attribute.name == declaration) return attribute.value;
    }
  }
  return {};
}

// Canonical order: namespace declarations by prefix (the default one first), then the
// other attributes by namespace URI and local name. Declared defaults are included.
std::vector<XmlAttribute> CanonicalAttributes(const XmlRoot& root, const XmlElement& element) {
  // Works on a copy, since the defaults added below must not end up in the parsed tree.
  std::vector<XmlAttribute> attributes = element.attributes;
  for (const XmlAttributeDefault& declared : root.attribute_defaults) {
    // A declaration that carries no value adds nothing to the output.
    if (declared.element != element.name || !declared.has_value) continue;
    // An attribute written on the element wins over its default. The search covers the growing
    // list, so when two declarations name the same attribute, the first one with a value is kept.
    if (std::none_of(attributes.begin(), attributes.end(),
                     [&](const XmlAttribute& a) { return a.name == declared.attribute; })) {
      attributes.push_back({declared.attribute, declared.value});
    }
  }
  // The leading number keeps the three groups apart: 0 for the default namespace, 1 for prefixed
  // declarations, 2 for ordinary attributes. With xmlns:x="urn:x", the attribute x:kind gets (2,
  // "urn:x", "kind") and a plain id gets (2, "", "id"), so id comes first. The prefix itself plays
  // no part in the order of ordinary attributes, as C14N asks.
  auto key = [&](const XmlAttribute& attribute) {
    const std::string& name = attribute.name;
    if (name == "xmlns") return std::tuple(0, std::string(), std::string());
    if (name.starts_with("xmlns:")) return std::tuple(1, std::string(), name.substr(6));
    const size_t colon = name.find(':');
    if (colon == std::string::npos) return std::tuple(2, std::string(), name);
    return std::tuple(2, NamespaceOf(&element, name.substr(0, colon)), name.substr(colon + 1));
  };
  std::sort(attributes.begin(), attributes.end(),
            [&](const XmlAttribute& a, const XmlAttribute& b) { return key(a) < key(b); });
  return attributes;
}

// Appends the element and everything below it to out, recursing once per nesting level. An element
// without content still gets a start and an end tag, because C14N has no short form such as <a/>.
void Canonicalize(const XmlRoot& root, const XmlElement& element, std::string& out) {
  out += "<" + element.name;
  for (const XmlAttribute& attribute : CanonicalAttributes(root, element)) {
    out += " " + attribute.name + "=\"" + EscapeAttribute(attribute.value) + "\"";
  }
  out += ">";
  // An element's text holds its character data joined together, and each child's offset tells
  // where in that text the child stood. For <a>one<b/>two</a> the text is "onetwo" and b has
  // offset 3, so "one" is written, then b, then "two" after the loop.
  size_t written = 0;
  // The ordered links must be used here, since next and sibling group children by name. Document
  // order also keeps the offsets from falling, without which the length child->offset - written
  // would wrap around.
  for (const XmlElement* child = element.child; child; child = child->ordered) {
    out += EscapeText(std::string_view(element.text).substr(written, child->offset - written));
    written = child->offset;
    Canonicalize(root, *child, out);
  }
  out += EscapeText(std::string_view(element.text).substr(written));
  out += "</" + element.name + ">";
}

// The cases keep their processing instructions in the prolog, where C14N writes each on
// its own line before the root element.
std::string Canonical(const XmlRoot& root) {
  std::string out;
  for (const XmlProcessingInstruction& pi : root.processing_instructions) {
    // The blank before the content is left out when there is none, so a bare <?a?> comes out
    // without a trailing space.
    out += "<?" + pi.target + (pi.content.empty() ? "" : " " + pi.content) + "?>\n";
  }
  // The root is passed twice because it is both the holder of the attribute defaults and the
  // outermost element.
  Canonicalize(root, root, out);
  return out;
}

class XmlAgreesWithXmllint : public testing::TestWithParam<const char*> {};

// The parameter is a bare case name: "markup" reads markup.xml as input and markup.c14n as the
// expected bytes. A new case needs both files and an entry in the list below.
TEST_P(XmlAgreesWithXmllint, SameTreeAsXmllint) {
  const std::string name = GetParam();
  const auto root = xml_parse_file(SourcePath("tests/core/xml/cases/" + name + ".xml").string());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->error, "");
  EXPECT_EQ(Canonical(*root), ReadFileBytes(SourcePath("tests/core/xml/cases/" + name + ".c14n")));
}

// entities: general, nested and predefined entities, character references (also above
// U+FFFF), double escaping; markup: CR LF input, CDATA, comments, mixed content, a
// processing instruction; attlist: declared defaults and the white-space rule of
// non-CDATA attributes; utf16le/be: the structure case in UTF-16 with a byte-order mark;
// mixed: a generated document that mixes them all (entities in attributes of a declared
// NMTOKENS type, raw CR in CDATA and text, adjacent CDATA sections).
INSTANTIATE_TEST_SUITE_P(Cases, XmlAgreesWithXmllint,
                         testing::Values("entities", "markup", "attlist", "structure", "utf16le", "utf16be", "mixed"));

// The input comes from the shared fixtures, while its expected form is kept with the other XML
// cases.
TEST(XmlReader, RealPds4LabelAgreesWithXmllint) {
  const auto root = xml_parse_file(SharedFixture("pds4/cassini_mag_fgm_rtn_00038/00038_FGM_RTN.xml").string());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->error, "");
  EXPECT_EQ(Canonical(*root), ReadFileBytes(SourcePath("tests/core/xml/cases/cassini_label.c14n")));
}

TEST(XmlReader, NavigatesChildrenChainsAndPaths) {
  const auto root = xml_parse_file(SourcePath("tests/core/xml/cases/structure.xml").string());
  ASSERT_NE(root, nullptr);
  const XmlElement* area = xml_child(root.get(), "Area");
  ASSERT_NE(area, nullptr);
  // next leads to the following child of the same parent with the same name, here the second and
  // last Area.
  ASSERT_NE(area->next, nullptr);
  EXPECT_EQ(xml_child(area->next, "Time")->next->text, "late");
  EXPECT_EQ(area->next->next, nullptr);
  // sibling links the first element of each different name, in order of appearance
  EXPECT_EQ(area->sibling->name, "Field");
  EXPECT_EQ(area->sibling->sibling->name, "Other");
  EXPECT_EQ(area->sibling->sibling->sibling->name, "Grüße");
  EXPECT_EQ(area->sibling->sibling->sibling->sibling, nullptr);
  // ordered follows document order across names
  EXPECT_EQ(area->sibling->ordered->name, "Other");
  EXPECT_EQ(area->sibling->ordered->ordered->name, "Field");
  EXPECT_EQ(area->parent, root.get());

  // Each path step is a name and a zero-based index among the children of that name. Index 2 is
  // therefore the third Field, and index 3 below finds nothing because there are just three.
  EXPECT_EQ(xml_get(root.get(), {{"Field", 2}, {"unit", 0}})->text, "nT");
  EXPECT_EQ(xml_get(root.get(), {{"Field", 1}, {"name", 0}})->text, "B");
  EXPECT_EQ(xml_get(root.get(), {{"Field", 3}}), nullptr);
  EXPECT_EQ(xml_get(root.get(), {{"Field", 0}, {"unit", 0}}), nullptr);
  EXPECT_EQ(xml_get(root.get(), {{"Area", 0}, {"", 0}, {"Missing", 0}})->name, "Area");
  // A negative index ends the path: the element reached so far is returned, and the later step
  // "Missing" is not looked up.
  EXPECT_EQ(xml_get(root.get(), {{"Area", 1}, {"Time", -1}, {"Missing", 0}}), area->next);
  // A null parent gives null, so lookups can be nested without a check at each level.
  EXPECT_EQ(xml_child(nullptr, "Area"), nullptr);
  EXPECT_EQ(xml_child(root.get(), "area"), nullptr);
  // xml_attr returns a pointer to the value, so null tells a missing attribute apart from one that
  // is present but empty.
  EXPECT_EQ(*xml_attr(*root, area->next, "x:kind"), "second");
  EXPECT_EQ(xml_attr(*root, area, "x:kind"), nullptr);
}

// The root goes in along with the element because the defaults from <!ATTLIST> are stored there,
// not on the elements they apply to.
TEST(XmlReader, AttributeFallsBackToDeclaredDefault) {
  const auto root = xml_parse_file(SourcePath("tests/core/xml/cases/attlist.xml").string());
  const XmlElement* second = xml_child(root.get(), "column")->next;
  EXPECT_EQ(*xml_attr(*root, second, "kind"), "integer");
  EXPECT_EQ(*xml_attr(*root, second, "version"), "1.0");
  EXPECT_EQ(xml_attr(*root, second, "flags"), nullptr);  // #IMPLIED: no value
  EXPECT_EQ(*xml_attr(*root, root.get(), "names"), "a b");
}

// One whole document and the exact message it must give, line number included.
struct ErrorCase {
  const char* input;
  const char* error;
};

class XmlErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(XmlErrors, ReportsMessageAndLine) {
  const auto root = xml_parse_text(GetParam().input);
  // The result is non-null for malformed input too; callers learn of the failure from the error
  // field alone.
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlErrors,
    testing::Values(
        ErrorCase{"", "[error near line 1]: root tag missing"},
        ErrorCase{"no markup\n", "[error near line 2]: root tag missing"},
        ErrorCase{"<?xml version=\"1.0\"?>\n<!-- only -->\n", "[error near line 3]: root tag missing"},
        ErrorCase{"<a><b></a>", "[error near line 1]: unexpected closing tag </a>"},
        ErrorCase{"<a>\n<b>\n</b>\n</c>", "[error near line 4]: unexpected closing tag </c>"},
        ErrorCase{"</a>", "[error near line 1]: unexpected closing tag </a>"},
        ErrorCase{"<a>", "[error near line 1]: unclosed tag <a>"},
        ErrorCase{"<a>\n<b>\n", "[error near line 3]: unclosed tag <b>"},
        ErrorCase{"<a/>\n<b/>", "[error near line 2]: markup outside of root element"},
        ErrorCase{"<a x=\"1>\n</a>", "[error near line 1]: missing \""},
        ErrorCase{"<a>\n<b x='1\n>", "[error near line 2]: missing '"},
        ErrorCase{"<a/ >", "[error near line 1]: missing >"}, ErrorCase{"<a></a", "[error near line 1]: missing >"},
        ErrorCase{"<a", "[error near line 1]: missing >"},
        ErrorCase{"<a>\n<!-- open", "[error near line 2]: unclosed <!--"},
        ErrorCase{"<a><![CDATA[x]]</a>", "[error near line 1]: unclosed <![CDATA["},
        ErrorCase{"<!DOCTYPE a [\n<!ENTITY e \"x\">\n<a/>", "[error near line 1]: unclosed <!DOCTYPE"},
        ErrorCase{"<!DOCTYPE a \"quoted > [\"", "[error near line 1]: unclosed <!DOCTYPE"},
        ErrorCase{"<a>\n\n<? pi", "[error near line 3]: unclosed <?"},
        ErrorCase{"<a><1/></a>", "[error near line 1]: unexpected <"},
        ErrorCase{"<a>< b/></a>", "[error near line 1]: unexpected <"},
        ErrorCase{"<!DOCTYPE a [\n<!ENTITY x \"&y;\">\n<!ENTITY y \"&x;\">\n]><a/>",
                  "[error near line 3]: circular entity declaration &y"},
        ErrorCase{"<!DOCTYPE a [<!ENTITY x \"a&x;\">]><a>&x;</a>",
                  "[error near line 1]: circular entity declaration &x"},
        ErrorCase{"<!DOCTYPE a [<!ENTITY % p \"%p;\"><!ENTITY x \"%p;\">]><a/>",
                  "[error near line 1]: circular entity declaration &p"},
        ErrorCase{"<!DOCTYPE a [\n<!ATTLIST>]><a/>", "[error near line 2]: unclosed <!ATTLIST"},
        ErrorCase{"<!DOCTYPE a [<!ATTLIST a b>]><a/>", "[error near line 1]: malformed <!ATTLIST"},
        ErrorCase{"<!DOCTYPE a [<!ATTLIST a b CDATA>]><a/>", "[error near line 1]: malformed <!ATTLIST"},
        ErrorCase{"<!DOCTYPE a [<!ATTLIST a b (x|y \"x\">]><a/>", "[error near line 1]: malformed <!ATTLIST"},
        ErrorCase{"<!DOCTYPE a [<!ATTLIST a b CDATA \"x>]><a/>", "[error near line 1]: unclosed <!DOCTYPE"}));

TEST(XmlReader, ErrorKeepsTreeReadSoFarAndIsCapped) {
  // Reading stops at </x>, while c is still open, yet both b and the text already gathered for c
  // remain in the tree.
  const auto root = xml_parse_text("<a><b>one</b><c>two</x></a>");
  EXPECT_EQ(xml_child(root.get(), "b")->text, "one");
  EXPECT_EQ(xml_child(root.get(), "c")->text, "two");

  // In full the message would take 347 characters: 46 before the name, 300 for the name and one
  // for the closing bracket. The cap cuts the end off, so the line number and the kind of error
  // survive.
  const std::string long_name(300, 'n');
  const auto capped = xml_parse_text("<a></" + long_name + ">");
  EXPECT_EQ(capped->error.size(), 128u);
  EXPECT_TRUE(capped->error.starts_with("[error near line 1]: unexpected closing tag </nnn"));
}

// The last two inputs differ only in standalone. An undeclared parameter reference such as %ext;
// might stand for declarations that were not read, so later ones are ignored and &f; stays as
// written; standalone='yes' rules that out, and f is used.
TEST(XmlReader, DecodesReferencesAndLineEnds) {
  struct Case {
    const char* input;
    const char* text;
  };
  // Numeric references must name a character XML allows: &#0; does not, &#1114112; is one past the
  // last code point U+10FFFF, and &#xD800; is a surrogate. In CDATA the reference &lt; stays
  // literal but CR LF still becomes one line feed. When an entity is declared twice, the first
  // declaration holds.
  const Case cases[] = {
      {"<a>&lt;x&#x41;&#66;</a>", "<xAB"},
      {"<a>&nope; &#xZZ; &#0; &#1114112; &#xD800; &; &lt</a>",
       "&nope; &#xZZ; &#0; &#1114112; &#xD800; &; &lt"},  // not references: kept as written
      {"<a>one\r\ntwo\rthree\n</a>", "one\ntwo\nthree\n"},
      {"<a><![CDATA[&lt;\r\n]]>&amp;</a>", "&lt;\n&"},
      {"<!DOCTYPE a [<!ENTITY % p \"in &#x50;\"><!ENTITY e \"%p; &q;\"><!ENTITY q \"Q\">]>"
       "<a>&e;</a>",
       "in P Q"},  // parameter references expand in entity values, general ones on use
      {"<!DOCTYPE a [<!ENTITY e \"first\"><!ENTITY e \"second\">]><a>&e;</a>", "first"},
      {"<!DOCTYPE a [<!ENTITY e \"x\"> %ext; <!ENTITY f \"y\">]><a>&e;&f;</a>", "x&f;"},
      {"<?xml version='1.0' standalone='yes'?><!DOCTYPE a [<!ENTITY e \"x\"> %ext; "
       "<!ENTITY f \"y\">]><a>&e;&f;</a>",
       "xy"},
  };
  for (const Case& c : cases) {
    const auto root = xml_parse_text(c.input);
    // Unknown or malformed references count as plain text, so they must leave the error empty.
    EXPECT_EQ(root->error, "") << c.input;
    EXPECT_EQ(root->text, c.text) << c.input;
  }
}

TEST(XmlReader, RecordsProcessingInstructionsAndStandalone) {
  const auto root = xml_parse_text(
      "<?xml version=\"1.0\" standalone = \"yes\"?><?a one two?><!DOCTYPE r [<?b in subset?>]>"
      "<r><?a?></r>");
  // The XML declaration is not counted. The three are those in the prolog, in the DOCTYPE subset
  // and inside the element, in document order.
  ASSERT_EQ(root->processing_instructions.size(), 3u);
  EXPECT_EQ(root->processing_instructions[0].target, "a");
  EXPECT_EQ(root->processing_instructions[0].content, "one two");
  EXPECT_EQ(root->processing_instructions[1].target, "b");
  EXPECT_EQ(root->processing_instructions[2].content, "");
  EXPECT_TRUE(root->standalone);
  EXPECT_FALSE(xml_parse_text("<?xml version='1.0' standalone='no'?><r/>")->standalone);
}

TEST(XmlReader, ExponentialEntitiesStopWithAnError) {
  // e0 is 10 characters long and each level refers ten times to the one before, so e1 has 100 and
  // e12 would have 10^13. The input itself stays tiny.
  std::string subset = "<!ENTITY e0 \"0123456789\">";
  for (int level = 1; level <= 12; ++level) {
    std::string value;
    for (int i = 0; i < 10; ++i) value += "&e" + std::to_string(level - 1) + ";";
    subset += "<!ENTITY e" + std::to_string(level) + " \"" + value + "\">";
  }
  const auto start = std::chrono::steady_clock::now();
  const auto root = xml_parse_text("<!DOCTYPE a [" + subset + "]><a>&e12;</a>");
  EXPECT_EQ(root->error, "[error near line 1]: entity expansion too large");
  // The limit is 64 MiB, that is 67108864 bytes.
  EXPECT_LT(root->text.size(), 64u << 20);
  // Small output alone would not prove much, since the expansion could still do all the work and
  // throw it away. The generous time bound catches that.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(XmlReader, FilesAndDescriptors) {
  // Input that cannot be read gives null, in contrast to malformed input, which gives a root with
  // an error.
  EXPECT_EQ(xml_parse_file("/nonexistent/label.xml"), nullptr);
  EXPECT_EQ(xml_parse_fd(-1), nullptr);
  test::TempDir dir;
  test::WriteFileBytes(dir / "a.xml", "<a>x</a>");
  const int fd = open((dir / "a.xml").c_str(), O_RDONLY);
  const auto root = xml_parse_fd(fd);
  // The descriptor is closed before the tree is examined, so the tree must not depend on it any
  // more.
  close(fd);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text, "x");
  xml_free(xml_parse_text("<a/>"));
}

}  // namespace
}  // namespace tavlin
