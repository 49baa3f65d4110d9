// A recursive-descent reader of well-formed XML 1.0; see xml_reader.h.
#include "collection/xml_reader.h"

#include <cstdint>
#include <map>

#include "output/cp1252.h"

namespace canalix::collection {
namespace {

// Any byte from 0x80 up counts as a name character, so UTF-8 names pass byte by byte without being
// checked.
bool nameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; }
bool nameChar(unsigned char c) { return nameStart(c) || std::isdigit(c) || c == '-' || c == '.'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Walks t_ with the byte cursor p_. The first error goes through bad, which clears ok_; every step
// then returns early, so the error climbs to document, where fail reports it with the byte
// position.
class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  bool document(XmlElement& root, std::string& error) {
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    skipMisc();
    if (!ok_) return fail(error);
    if (p_ >= t_.size() || t_[p_] != '<') {
      why_ = "no hay elemento raíz";
      return fail(error);
    }
    // A stack of prefix-to-URI maps, one pushed for each open element. The bottom map binds the
    // "xml" prefix.
    std::vector<std::map<std::string, std::string>> scopes{{{"xml", "http://www.w3.org/XML/1998/namespace"}}};
    element(root, scopes);
    if (!ok_) return fail(error);
    skipMisc();
    // Anything other than blanks, comments or instructions after the root element is an error.
    if (ok_ && p_ < t_.size()) why_ = "contenido después del elemento raíz", ok_ = false;
    return ok_ || fail(error);
  }

 private:
  bool fail(std::string& error) {
    error = why_ + " (posición " + std::to_string(p_) + ")";
    return false;
  }
  void bad(const char* why) {
    // Only the first reason is kept; later failures keep it.
    if (ok_) why_ = why;
    ok_ = false;
  }
  bool starts(std::string_view s) const { return t_.substr(p_, s.size()) == s; }
  void skipSpace() {
    while (p_ < t_.size() && space(t_[p_])) ++p_;
  }
  void skipUntil(std::string_view end, const char* why) {
    const size_t at = t_.find(end, p_);
    // When `end` is missing, p_ stays where it was and the parse fails.
    if (at == std::string_view::npos) return bad(why);
    p_ = at + end.size();
  }
  // Blanks, comments and processing instructions around the root.
  void skipMisc() {
    for (;;) {
      skipSpace();
      // The "<?xml ...?>" declaration is skipped here like any other processing instruction.
      if (starts("<?")) skipUntil("?>", "instrucción sin cerrar");
      else if (starts("<!--")) skipUntil("-->", "comentario sin cerrar");
      else if (starts("<!DOCTYPE")) return bad("declaración de tipo de documento no admitida");
      else return;
      if (!ok_) return;
    }
  }
  std::string name() {
    const size_t start = p_;
    if (p_ >= t_.size() || !nameStart((unsigned char)t_[p_])) {
      bad("nombre no válido");
      return {};
    }
    while (p_ < t_.size() && nameChar((unsigned char)t_[p_])) ++p_;
    return std::string(t_.substr(start, p_ - start));
  }
  // Character data up to `stop`, with references decoded.
  std::string chars(char stop) {
    // Stops at `stop` or at the end of the text without consuming either, so callers must check
    // which one they reached. Only the five named entities and numeric references are decoded:
    // "&#233;" appends code point 233 as UTF-8.
    std::string out;
    while (p_ < t_.size() && t_[p_] != stop) {
      const char c = t_[p_];
      if (c == '<') {
        bad("'<' en un valor");
        return out;
      }
      if (c != '&') {
        out += c;
        ++p_;
        continue;
      }
      const size_t semi = t_.find(';', p_);
      // A ';' more than 12 bytes away counts as an unclosed reference, which bounds the search.
      if (semi == std::string_view::npos || semi - p_ > 12) {
        bad("referencia sin cerrar");
        return out;
      }
      const std::string_view ref = t_.substr(p_ + 1, semi - p_ - 1);
      static const std::map<std::string_view, char> kNamed = {
          {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
      if (const auto n = kNamed.find(ref); n != kNamed.end()) {
        out += n->second;
      } else if (ref.size() > 1 && ref[0] == '#') {
        const bool hex = ref[1] == 'x';
        const std::string digits(ref.substr(hex ? 2 : 1));
        if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
          bad("referencia de carácter no válida");
          return out;
        }
        const unsigned long cp = std::stoul(digits, nullptr, hex ? 16 : 10);
        // Code point 0 and values above 0x10FFFF are refused.
        if (cp == 0 || cp > 0x10FFFF) {
          bad("referencia de carácter no válida");
          return out;
        }
        output::appendUtf8(out, char32_t(cp));
      } else {
        bad("entidad desconocida");
        return out;
      }
      p_ = semi + 1;
    }
    return out;
  }

  // "a:b" gives prefix "a" and local name "b"; a name with no colon gives an empty prefix and the
  // whole name.
  static std::string prefixOf(const std::string& qname) {
    const size_t colon = qname.find(':');
    return colon == std::string::npos ? std::string() : qname.substr(0, colon);
  }
  static std::string localOf(const std::string& qname) {
    const size_t colon = qname.find(':');
    return colon == std::string::npos ? qname : qname.substr(colon + 1);
  }

  // Entered with p_ on '<'. The depth limit of 200 turns very deep nesting into an error before
  // the recursion grows too deep.
  void element(XmlElement& e, std::vector<std::map<std::string, std::string>>& scopes) {
    if (++depth_ > 200) return bad("anidamiento excesivo");
    ++p_;  // '<'
    const std::string qname = name();
    if (!ok_) return;
    std::map<std::string, std::string> scope;
    for (;;) {
      const size_t before = p_;
      skipSpace();
      if (p_ >= t_.size()) return bad("etiqueta sin cerrar");
      if (t_[p_] == '>' || starts("/>")) break;
      // Requires a blank before each attribute, including the first one after the element's name.
      if (p_ == before) return bad("falta un espacio entre atributos");
      const std::string attr = name();
      if (!ok_) return;
      skipSpace();
      if (p_ >= t_.size() || t_[p_] != '=') return bad("atributo sin valor");
      ++p_;
      skipSpace();
      if (p_ >= t_.size() || (t_[p_] != '"' && t_[p_] != '\'')) return bad("valor de atributo sin comillas");
      const char quote = t_[p_++];
      std::string value = chars(quote);
      if (!ok_) return;
      if (p_ >= t_.size()) return bad("valor de atributo sin cerrar");
      ++p_;
      // Duplicates are found by the attribute name as written, prefix included.
      for (const auto& [n, v] : e.attributes)
        if (n == attr) return bad("atributo repetido");
      // Bindings go into this element's scope before its own name is resolved, so an element may
      // use a prefix it declares itself.
      if (attr == "xmlns") scope[""] = value;
      else if (attr.rfind("xmlns:", 0) == 0) scope[attr.substr(6)] = value;
      e.attributes.emplace_back(attr, std::move(value));
    }
    scopes.push_back(scope);
    e.name = localOf(qname);
    const std::string prefix = prefixOf(qname);
    // An unprefixed element with no default namespace in scope is accepted and keeps an empty ns.
    bool found = prefix.empty();
    for (auto s = scopes.rbegin(); s != scopes.rend(); ++s)
      if (const auto n = s->find(prefix); n != s->end()) {
        e.ns = n->second;
        found = true;
        break;
      }
    if (!found) return bad("prefijo de espacio de nombres sin declarar");
    if (starts("/>")) {
      p_ += 2;
      // A self-closing element has no content, so its scope and depth are undone here.
      scopes.pop_back();
      --depth_;
      return;
    }
    ++p_;  // '>'
    for (;;) {
      if (p_ >= t_.size()) return bad("elemento sin cerrar");
      if (starts("</")) {
        p_ += 2;
        const std::string end = name();
        if (!ok_) return;
        // The end tag must match the start tag as written, prefix included.
        if (end != qname) return bad("etiqueta de cierre que no corresponde");
        skipSpace();
        if (p_ >= t_.size() || t_[p_] != '>') return bad("etiqueta de cierre sin terminar");
        ++p_;
        break;
      }
      if (starts("<!--")) {
        skipUntil("-->", "comentario sin cerrar");
      } else if (starts("<![CDATA[")) {
        p_ += 9;
        const size_t end = t_.find("]]>", p_);
        if (end == std::string_view::npos) return bad("sección CDATA sin cerrar");
        // CDATA text is added raw, without decoding references. All text pieces of an element join
        // into one string whatever children lie between them.
        e.text += t_.substr(p_, end - p_);
        p_ = end + 3;
      } else if (starts("<?")) {
        skipUntil("?>", "instrucción sin cerrar");
      } else if (t_[p_] == '<') {
        e.children.emplace_back();
        element(e.children.back(), scopes);
      } else {
        const size_t lt = t_.find('<', p_);
        const size_t stop = lt == std::string_view::npos ? t_.size() : lt;
        // The sub-parser sees the text only up to the next '<'. A reference's ';' is therefore
        // never searched for beyond it, and the decoded text ends there.
        Parser sub(t_.substr(0, stop));
        sub.p_ = p_;
        e.text += sub.chars('<');
        if (!sub.ok_) {
          why_ = sub.why_;
          ok_ = false;
          p_ = sub.p_;
        } else {
          p_ = stop;
        }
      }
      if (!ok_) return;
    }
    scopes.pop_back();
    --depth_;
  }

  std::string_view t_;
  size_t p_ = 0;
  bool ok_ = true;
  int depth_ = 0;
  std::string why_;
};

}  // namespace

// The first child with this local name, whatever its namespace; null when there is none.
const XmlElement* XmlElement::child(std::string_view local) const {
  for (const XmlElement& c : children)
    if (c.name == local) return &c;
  return nullptr;
}

// Follows slash-separated local names one child at a time. An empty path gives this element, and a
// missing step gives null.
const XmlElement* XmlElement::at(std::string_view path) const {
  const XmlElement* e = this;
  while (e && !path.empty()) {
    const size_t slash = path.find('/');
    e = e->child(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return e;
}

std::string XmlElement::textAt(std::string_view path) const {
  const XmlElement* e = at(path);
  // A missing element and an element with empty text both give "".
  return e ? e->text : std::string();
}

std::vector<const XmlElement*> XmlElement::all(std::string_view local) const {
  // Only direct children are searched, in document order.
  std::vector<const XmlElement*> out;
  for (const XmlElement& c : children)
    if (c.name == local) out.push_back(&c);
  return out;
}

std::string XmlElement::attribute(std::string_view name) const {
  // Looked up by name as written; a missing attribute gives "", the same as an empty value.
  for (const auto& [n, v] : attributes)
    if (n == name) return v;
  return {};
}

bool parseXml(std::string_view text, XmlElement& root, std::string& error) {
  // The root is reset first. After a failure it holds whatever was built before the error.
  root = XmlElement{};
  return Parser(text).document(root, error);
}

}  // namespace canalix::collection
