// A small reader of XML documents for the bank files the program reads back
// (the ISO 20022 status reports) and for the check that an XML file written
// is well formed. It builds the whole element tree: names with their
// namespace URI resolved, attributes, and the text of each element (entities
// and character references decoded, CDATA kept). A document type declaration
// is refused: bank files have none, and refusing it keeps entity expansion out.
//
// Texts are UTF-8 as the document holds them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace canalix::collection {

struct XmlElement {
  std::string name;       // local name, without its prefix
  std::string ns;         // namespace URI; empty when none
  std::vector<std::pair<std::string, std::string>> attributes;  // as written (prefixes kept)
  std::string text;       // the character data directly inside, concatenated
  std::vector<XmlElement> children;

  // The first child named `local` (any namespace); null when none.
  const XmlElement* child(std::string_view local) const;
  // The element reached by following `path` of local names ("GrpHdr/MsgId"); null when absent.
  const XmlElement* at(std::string_view path) const;
  // The text of at(path), or empty.
  std::string textAt(std::string_view path) const;
  // Every child named `local`.
  std::vector<const XmlElement*> all(std::string_view local) const;
  // The attribute `name`, or empty.
  std::string attribute(std::string_view name) const;
};

// Parses `text` into `root`. False with `error` (Spanish, with the byte
// offset) when the document is not well formed.
bool parseXml(std::string_view text, XmlElement& root, std::string& error);

}  // namespace canalix::collection
