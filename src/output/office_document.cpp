// Placeholders in ODF and OOXML documents; see office_document.h.
//
// An XML part is cut into tokens: markup (tags, comments, declarations) and
// character data. Paragraphs are the stretches between the tags of text:p /
// text:h (ODF) or w:p (OOXML). Within one paragraph the text of the
// character data that shows on the page (any of it inside an ODF paragraph;
// only that inside w:t in OOXML) is joined and searched; a placeholder
// found across several tokens is replaced in the first of them and taken out
// of the others, so the formatting of its first character carries the text.
#include "output/office_document.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "config/zip_archive.h"
#include "output/cp1252.h"

namespace canalix::output {
namespace {

struct Token {
  bool markup = false;
  std::string raw;
};

std::vector<Token> tokenize(const std::string& xml) {
  std::vector<Token> tokens;
  size_t at = 0;
  while (at < xml.size()) {
    if (xml[at] != '<') {
      const size_t end = std::min(xml.find('<', at), xml.size());
      tokens.push_back({false, xml.substr(at, end - at)});
      at = end;
      continue;
    }
    size_t end;
    if (xml.compare(at, 4, "<!--") == 0) {
      end = xml.find("-->", at);
      end = end == std::string::npos ? xml.size() : end + 3;
    } else if (xml.compare(at, 9, "<![CDATA[") == 0) {
      end = xml.find("]]>", at);
      end = end == std::string::npos ? xml.size() : end + 3;
    } else {
      // A tag ends at the first ">" outside its quoted attribute values.
      char quote = 0;
      end = at + 1;
      for (; end < xml.size(); ++end) {
        const char c = xml[end];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      end = std::min(end + 1, xml.size());
    }
    tokens.push_back({true, xml.substr(at, end - at)});
    at = end;
  }
  return tokens;
}

// The element name of a tag ("w:t" for <w:t xml:space="preserve">); empty for
// comments and declarations.
std::string tagName(const std::string& tag) {
  size_t from = 1;
  if (tag.size() > 1 && tag[1] == '/') from = 2;
  if (tag.size() > 1 && (tag[1] == '!' || tag[1] == '?')) return {};
  size_t to = from;
  while (to < tag.size() && tag[to] != ' ' && tag[to] != '/' && tag[to] != '>' && tag[to] != '\t' &&
         tag[to] != '\n' && tag[to] != '\r')
    ++to;
  return tag.substr(from, to - from);
}
bool isEnd(const std::string& tag) { return tag.size() > 1 && tag[1] == '/'; }
bool isEmptyElement(const std::string& tag) { return tag.size() > 2 && tag[tag.size() - 2] == '/'; }


std::string decode(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const size_t semi = raw.find(';', i);
    if (semi == std::string_view::npos) {
      out += raw[i];
      continue;
    }
    const std::string_view name = raw.substr(i + 1, semi - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (!name.empty() && name[0] == '#') {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      appendUtf8(out, char32_t(std::strtoul(std::string(name.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10)));
    } else {
      out.append(raw.substr(i, semi - i + 1));
    }
    i = semi;
  }
  return out;
}

std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// A replacement text as character data. ODF collapses runs of blanks, so the
// blanks after the first of a run are written as text:s.
std::string encodeReplacement(std::string_view text, bool odf) {
  if (!odf) return escape(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != ' ') {
      const size_t end = std::min(text.find(' ', i), text.size());
      out += escape(text.substr(i, end - i));
      i = end;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] == ' ') ++end;
    const size_t run = end - i;
    // A run at the start of the text may open the paragraph, where even one
    // blank would be dropped: all of it goes as text:s there.
    if (i == 0) {
      out += run == 1 ? "<text:s/>" : "<text:s text:c=\"" + std::to_string(run) + "\"/>";
    } else {
      out += ' ';
      if (run == 2) out += "<text:s/>";
      if (run > 2) out += "<text:s text:c=\"" + std::to_string(run - 1) + "\"/>";
    }
    i = end;
  }
  return out;
}

char foldAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

size_t findFolded(const std::string& text, std::string_view what, size_t from) {
  if (what.empty() || text.size() < what.size()) return std::string::npos;
  for (size_t i = from; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && foldAscii(text[i + k]) == foldAscii(what[k])) ++k;
    if (k == what.size()) return i;
  }
  return std::string::npos;
}

bool isParagraph(const std::string& name, bool odf) {
  return odf ? name == "text:p" || name == "text:h" : name == "w:p";
}

// One token of a paragraph's text: where it is and what it says.
struct Piece {
  size_t token;
  std::string text;     // decoded
  std::string encoded;  // the new character data, built as replacements are made
  size_t kept = 0;      // characters of `text` already carried into `encoded`
};

// Replaces in one paragraph. Returns the number of replacements.
int replaceInParagraph(std::vector<Token>& tokens, std::vector<Piece>& pieces, std::string_view placeholder,
                       std::string_view replacement, bool odf) {
  if (pieces.empty()) return 0;
  std::string joined;
  std::vector<size_t> starts;
  for (const Piece& p : pieces) {
    starts.push_back(joined.size());
    joined += p.text;
  }
  // Index of the piece holding character `at` of the joined text.
  const auto pieceAt = [&](size_t at) {
    return size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
  };
  int count = 0;
  for (size_t from = 0;;) {
    const size_t found = findFolded(joined, placeholder, from);
    if (found == std::string::npos) break;
    ++count;
    const size_t end = found + placeholder.size();
    const size_t first = pieceAt(found);
    const size_t last = pieceAt(end - 1);
    // The first piece: its text up to the match, then the replacement.
    Piece& f = pieces[first];
    const size_t localFrom = found - starts[first];
    f.encoded += escape(f.text.substr(f.kept, localFrom - f.kept)) + encodeReplacement(replacement, odf);
    f.kept = first == last ? end - starts[first] : f.text.size();
    // Pieces wholly inside the match say nothing more; the last keeps what follows.
    for (size_t i = first + 1; i <= last; ++i)
      pieces[i].kept = i == last ? end - starts[i] : pieces[i].text.size();
    from = end;
  }
  if (count == 0) return 0;
  for (Piece& p : pieces) {
    if (p.kept == 0 && p.encoded.empty()) continue;
    tokens[p.token].raw = p.encoded + escape(p.text.substr(p.kept));
  }
  return count;
}

// A w:t whose text now begins or ends with a blank keeps it only with xml:space="preserve".
void preserveSpaces(std::vector<Token>& tokens) {
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (!t.markup || isEnd(t.raw) || isEmptyElement(t.raw) || tagName(t.raw) != "w:t") continue;
    if (t.raw.find("xml:space") != std::string::npos || tokens[i + 1].markup) continue;
    const std::string& text = tokens[i + 1].raw;
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) t.raw.insert(4, " xml:space=\"preserve\"");
  }
}

int replaceInPart(std::string& xml, std::string_view placeholder, std::string_view replacement, bool odf) {
  std::vector<Token> tokens = tokenize(xml);
  std::vector<Piece> pieces;
  int count = 0;
  int paragraphDepth = 0;
  bool inText = false;  // inside w:t
  const auto flush = [&] {
    count += replaceInParagraph(tokens, pieces, placeholder, replacement, odf);
    pieces.clear();
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.markup) {
      const std::string name = tagName(t.raw);
      if (isParagraph(name, odf)) {
        flush();
        if (isEnd(t.raw)) paragraphDepth = std::max(0, paragraphDepth - 1);
        else if (!isEmptyElement(t.raw)) ++paragraphDepth;
      } else if (!odf && name == "w:t") {
        inText = !isEnd(t.raw) && !isEmptyElement(t.raw);
      }
      continue;
    }
    if (paragraphDepth == 0) continue;
    if (!odf && !inText) continue;
    pieces.push_back({i, decode(t.raw), {}, 0});
  }
  flush();
  if (count == 0) return 0;
  if (!odf) preserveSpaces(tokens);
  xml.clear();
  for (const Token& t : tokens) xml += t.raw;
  return count;
}

// The text between the end of the start tag `open` and the end tag `close`;
// npos positions when there is no such element.
struct Span {
  size_t contentFrom = std::string::npos;
  size_t contentTo = std::string::npos;
};
Span elementContent(const std::string& xml, std::string_view open, std::string_view close) {
  Span s;
  const size_t start = xml.find(open);
  if (start == std::string::npos) return s;
  const size_t gt = xml.find('>', start);
  const size_t end = xml.rfind(close);
  if (gt == std::string::npos || end == std::string::npos || end < gt) return s;
  s.contentFrom = gt + 1;
  s.contentTo = end;
  return s;
}

// Removes every element named `name` (with its content) from `xml`.
void removeElements(std::string& xml, const std::string& name) {
  for (size_t from = 0;;) {
    const size_t at = xml.find("<" + name, from);
    if (at == std::string::npos) return;
    const size_t after = at + name.size() + 1;
    if (after >= xml.size() || (xml[after] != ' ' && xml[after] != '>' && xml[after] != '/')) {
      from = after;  // a longer name that begins with this one
      continue;
    }
    const size_t gt = xml.find('>', at);
    if (gt == std::string::npos) return;
    size_t end = gt + 1;
    if (xml[gt - 1] != '/') {
      const size_t close = xml.find("</" + name + ">", gt);
      if (close == std::string::npos) return;
      end = close + name.size() + 3;
    }
    xml.erase(at, end - at);
    from = at;
  }
}

constexpr std::string_view kOdfBreakStyle = "CanalixSaltoPagina";

}  // namespace

OfficeDocument OfficeDocument::open(const std::filesystem::path& file) {
  OfficeDocument doc;
  try {
    for (const zip::ZipEntry& e : zip::listEntries(file)) {
      if (e.isDirectory) {
        doc.parts_.push_back({e.name, {}, true});
        continue;
      }
      doc.parts_.push_back({e.name, zip::readEntry(file, e), false});
    }
  } catch (const zip::ZipError& e) {
    throw DocumentError("No se puede leer el documento " + file.string() + ": " + e.what());
  }
  if (const Part* m = doc.part("mimetype"); m && m->data.find("opendocument.text") != std::string::npos &&
                                            doc.part("content.xml")) {
    doc.kind_ = Kind::kOdt;
  } else if (doc.part("word/document.xml")) {
    doc.kind_ = Kind::kDocx;
  } else {
    throw DocumentError("El documento " + file.string() +
                        " no es un texto de LibreOffice (.odt) ni de Word (.docx)");
  }
  return doc;
}

OfficeDocument::Part* OfficeDocument::part(std::string_view name) {
  for (Part& p : parts_)
    if (p.name == name) return &p;
  return nullptr;
}
const OfficeDocument::Part* OfficeDocument::part(std::string_view name) const {
  for (const Part& p : parts_)
    if (p.name == name) return &p;
  return nullptr;
}

bool OfficeDocument::searched(const std::string& name) const {
  if (kind_ == Kind::kOdt) return name == "content.xml" || name == "styles.xml";
  if (name == "word/document.xml") return true;
  for (const char* prefix : {"word/header", "word/footer"})
    if (name.starts_with(prefix) && name.ends_with(".xml") && name.find('/', 5) == 4) return true;
  return false;
}

int OfficeDocument::replace(std::string_view placeholder, std::string_view text) {
  int count = 0;
  for (Part& p : parts_)
    if (!p.directory && searched(p.name)) count += replaceInPart(p.data, placeholder, text, kind_ == Kind::kOdt);
  return count;
}

void OfficeDocument::append(const OfficeDocument& other) {
  if (other.kind_ != kind_) throw DocumentError("No se pueden unir documentos de tipos distintos");
  if (kind_ == Kind::kOdt) {
    Part* mine = part("content.xml");
    const Part* theirs = other.part("content.xml");
    const Span a = elementContent(mine->data, "<office:text", "</office:text>");
    const Span b = elementContent(theirs->data, "<office:text", "</office:text>");
    if (a.contentTo == std::string::npos || b.contentTo == std::string::npos)
      throw DocumentError("El documento no tiene el cuerpo de un texto de LibreOffice");
    std::string body = theirs->data.substr(b.contentFrom, b.contentTo - b.contentFrom);
    // The declarations that may stand only once, at the head of the body.
    for (const char* once : {"text:sequence-decls", "text:variable-decls", "text:user-field-decls", "office:forms"})
      removeElements(body, once);
    const std::string style = "<style:style style:name=\"" + std::string(kOdfBreakStyle) +
                              "\" style:family=\"paragraph\"><style:paragraph-properties "
                              "fo:break-before=\"page\"/></style:style>";
    std::string& xml = mine->data;
    xml.insert(a.contentTo, "<text:p text:style-name=\"" + std::string(kOdfBreakStyle) + "\"/>" + body);
    if (xml.find(kOdfBreakStyle) == xml.rfind(kOdfBreakStyle)) {  // the style is not declared yet
      if (const size_t empty = xml.find("<office:automatic-styles/>"); empty != std::string::npos) {
        xml.replace(empty, 26, "<office:automatic-styles>" + style + "</office:automatic-styles>");
      } else if (const size_t open = xml.find("<office:automatic-styles"); open != std::string::npos) {
        xml.insert(xml.find('>', open) + 1, style);
      } else {
        xml.insert(xml.find("<office:body"), "<office:automatic-styles>" + style + "</office:automatic-styles>");
      }
    }
    return;
  }
  Part* mine = part("word/document.xml");
  const Part* theirs = other.part("word/document.xml");
  const Span a = elementContent(mine->data, "<w:body", "</w:body>");
  const Span b = elementContent(theirs->data, "<w:body", "</w:body>");
  if (a.contentTo == std::string::npos || b.contentTo == std::string::npos)
    throw DocumentError("El documento no tiene el cuerpo de un texto de Word");
  std::string body = theirs->data.substr(b.contentFrom, b.contentTo - b.contentFrom);
  // The section properties close the body once, for the whole document.
  if (const size_t sect = body.rfind("<w:sectPr"); sect != std::string::npos) body.erase(sect);
  std::string& xml = mine->data;
  size_t at = a.contentTo;
  if (const size_t sect = xml.rfind("<w:sectPr", a.contentTo); sect != std::string::npos && sect > a.contentFrom)
    at = sect;
  xml.insert(at, "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" + body);
}

void OfficeDocument::save(const std::filesystem::path& file) const {
  const std::filesystem::path aside = file.string() + ".part";
  try {
    zip::ZipWriter writer(aside);
    if (kind_ == Kind::kOdt)
      if (const Part* m = part("mimetype")) writer.addBytes("mimetype", m->data, /*stored=*/true);
    for (const Part& p : parts_) {
      if (kind_ == Kind::kOdt && p.name == "mimetype") continue;
      if (p.directory) writer.addDirectory(p.name);
      else writer.addBytes(p.name, p.data);
    }
    writer.finish();
  } catch (const zip::ZipError& e) {
    throw DocumentError("No se puede escribir el documento " + file.string() + ": " + e.what());
  }
  std::error_code ec;
  std::filesystem::rename(aside, file, ec);
  if (ec) {
    std::filesystem::remove(aside, ec);
    throw DocumentError("No se puede escribir el documento " + file.string());
  }
}

}  // namespace canalix::output
