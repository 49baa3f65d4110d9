// Word-processor documents as the letters use them: an ODF text (.odt) or an
// OOXML document (.docx), both ZIP packages of XML parts, read whole into
// memory, their placeholders replaced, and written to another file. The file
// a document was opened from is never written.
//
// Placeholders are found in the text of each paragraph, whatever runs (spans,
// w:r) the word processor split it into, and without regard to the case of
// the letters a to z. The parts searched are the body and the page headers
// and footers: content.xml and styles.xml of an .odt, word/document.xml,
// word/header*.xml and word/footer*.xml of a .docx.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace canalix::output {

// A document that cannot be read or written; what() is the Spanish reason.
class DocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OfficeDocument {
 public:
  enum class Kind { kOdt, kDocx };

  // Reads `file` (.odt or .docx, told by its contents). Throws DocumentError.
  static OfficeDocument open(const std::filesystem::path& file);

  Kind kind() const { return kind_; }
  // The extension of the kind, with its dot: ".odt" or ".docx".
  std::string extension() const { return kind_ == Kind::kOdt ? ".odt" : ".docx"; }

  // Replaces every occurrence of `placeholder` by `text` (both UTF-8) and
  // returns how many there were. The search goes on after each replacement,
  // so a text that contains its placeholder is put in once and not again.
  // Runs of blanks in `text` are kept as blanks on the page.
  int replace(std::string_view placeholder, std::string_view text);

  // Adds the body of `other` (a document of the same kind, normally filled
  // from the same template) after this one's, on a new page.
  void append(const OfficeDocument& other);

  // Writes the package to `file` (an .odt with its "mimetype" entry first and
  // stored, as ODF requires). Written beside it and renamed, so a failure
  // leaves no half-written file. Throws DocumentError.
  void save(const std::filesystem::path& file) const;

 private:
  struct Part {
    std::string name;
    std::string data;
    bool directory = false;
  };
  Part* part(std::string_view name);
  const Part* part(std::string_view name) const;
  bool searched(const std::string& name) const;

  Kind kind_ = Kind::kOdt;
  std::vector<Part> parts_;
};

}  // namespace canalix::output
