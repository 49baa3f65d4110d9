// Word-processor documents for the letter tests: small .odt and .docx
// templates written from their XML, and what Python's zipfile, an
// independent reader, finds in a package.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "config/zip_archive.h"

namespace canalix::testing {

// Prefix declarations spliced into the root of content.xml, so bodies passed to writeOdt may use
// office:, style:, text: and fo: elements.
inline const char* kOdfNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

// An .odt whose body is `body` (text:p elements), with a bold text style T1.
inline void writeOdt(const std::filesystem::path& file, const std::string& body) {
  zip::ZipWriter z(file);
  // The mimetype entry is written first, where the ODF package format expects to find it.
  z.addBytes("mimetype", "application/vnd.oasis.opendocument.text", true);
  // One bold automatic style, T1, that bodies can name as text:style-name. The body lands inside
  // office:text, after the sequence declarations.
  z.addBytes("content.xml",
             std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") + kOdfNamespaces +
                 " office:version=\"1.2\"><office:automatic-styles><style:style style:name=\"T1\" "
                 "style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
                 "</office:automatic-styles><office:body><office:text><text:sequence-decls><text:sequence-decl "
                 "text:display-outline-level=\"0\" text:name=\"Illustration\"/></text:sequence-decls>" +
                 body + "</office:text></office:body></office:document-content>");
  // The manifest lists only the package root and content.xml; no styles.xml or meta.xml is
  // written.
  z.addBytes("META-INF/manifest.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
             "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
             "<manifest:file-entry manifest:full-path=\"/\" "
             "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry "
             "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>");
  z.finish();
}

// A .docx whose body is `body` (w:p elements), closed by its section properties.
inline void writeDocx(const std::filesystem::path& file, const std::string& body) {
  zip::ZipWriter z(file);
  // Content types: .rels and .xml parts by default, with word/document.xml marked as the main
  // document.
  z.addBytes("[Content_Types].xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
             "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
  // The package relationship that leads a reader to word/document.xml.
  z.addBytes("_rels/.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"word/document.xml\"/></Relationships>");
  // The body is followed by a section with an A4 portrait page of 11906 x 16838 twentieths of a
  // point, that is 210 x 297 mm.
  z.addBytes("word/document.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
             "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                 body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>");
  z.finish();
}

// What a Python program prints about `file`; `script` reads it as `z`, a zipfile.ZipFile.
inline std::string python(const std::filesystem::path& file, const std::string& script) {
  // The script file is named after the process id, so test programs running at the same time do
  // not write over each other's script.
  const std::filesystem::path code = std::filesystem::temp_directory_path() / ("canalix-py-" + std::to_string(::getpid()) + ".py");
  {
    std::FILE* f = std::fopen(code.c_str(), "w");
    // Every script starts with the package opened as z, its path taken from the first argument.
    std::fputs(("import sys, re, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n" + script + "\n").c_str(), f);
    std::fclose(f);
  }
  std::string out;
  // The package path goes in single quotes, and stderr is folded into stdout, so a Python error
  // comes back in the returned text. When the pipe cannot be opened, the result is empty.
  if (std::FILE* p = ::popen(("python3 " + code.string() + " '" + file.string() + "' 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  // The script file is removed whether or not Python ran.
  std::filesystem::remove(code);
  return out;
}

// The text of the paragraphs of a document's body as Python reads it: one
// line a paragraph, ODF's text:s as its blanks, page breaks as "<salto>".
inline std::string paragraphsText(const std::filesystem::path& file) {
  // The presence of content.xml decides the format. In .docx only text inside w:t counts. A text:s
  // adds text:c blanks, one when the attribute is absent and three for text:c="3". A page-type
  // w:br becomes "<salto>", and so does any ODF paragraph whose style name holds "Salto", placed
  // before its text. Headings (text:h) are neither printed nor folded into a paragraph.
  return python(file, R"(names = z.namelist()
odf = 'content.xml' in names
xml = z.read('content.xml' if odf else 'word/document.xml').decode('utf-8')
import xml.dom.minidom as md
doc = md.parseString(xml)
def text(node):
    out = ''
    for c in node.childNodes:
        if c.nodeType == c.TEXT_NODE:
            if odf or (c.parentNode.tagName == 'w:t'):
                out += c.data
        elif c.nodeType == c.ELEMENT_NODE:
            if c.tagName == 'text:s':
                out += ' ' * int(c.getAttribute('text:c') or '1')
            elif c.tagName == 'w:br' and c.getAttribute('w:type') == 'page':
                out += '<salto>'
            elif c.tagName not in ('text:p', 'text:h', 'w:p'):
                out += text(c)
    return out
for p in doc.getElementsByTagName('text:p' if odf else 'w:p'):
    s = text(p)
    if odf and 'Salto' in p.getAttribute('text:style-name'):
        s = '<salto>' + s
    print(s)
)");
}

}  // namespace canalix::testing
