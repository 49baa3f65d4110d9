// The mandate form of the tests, a PDF with text fields c1 to c100, and the
// fields of a filled form as pdftk reads them.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "members/sepa_mandate.h"

namespace canalix::members::testing {

// A one-page PDF form with the text fields c1 to c100, written by hand: a
// catalogue with its AcroForm, a page whose annotations are the fields.
inline std::string mandateForm() {
  std::map<int, std::string> objects;
  std::string fields;
  for (int i = 0; i < kMandateFields; ++i) fields += std::to_string(6 + i) + " 0 R ";
  objects[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
               "] /DA (/Helv 9 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>";
  objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [" + fields + "] >>";
  objects[4] = "<< >>";
  objects[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  for (int i = 0; i < kMandateFields; ++i) {
    const int x = 30 + (i / 50) * 280, y = 800 - (i % 50) * 15;
    objects[6 + i] = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (c" + std::to_string(i + 1) + ") /Rect [" +
                     std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 260) + " " +
                     std::to_string(y + 13) + "] /P 3 0 R /F 4 /DA (/Helv 9 Tf 0 g) >>";
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (const auto& [n, body] : objects) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The fields of a filled form as `pdftk dump_data_fields_utf8` reads them.
inline std::map<std::string, std::string> formFields(const std::filesystem::path& pdf) {
  QProcess pdftk;
  pdftk.start("pdftk", {QString::fromStdString(pdf.string()), "dump_data_fields_utf8"});
  EXPECT_TRUE(pdftk.waitForFinished(60000));
  std::map<std::string, std::string> fields;
  std::string name;
  for (const QString& line : QString::fromUtf8(pdftk.readAllStandardOutput()).split('\n')) {
    if (line.startsWith("FieldName: ")) name = line.mid(11).toStdString(), fields[name] = "";
    if (line.startsWith("FieldValue: ")) fields[name] = line.mid(12).toStdString();
  }
  return fields;
}

}  // namespace canalix::members::testing
