// The .DBF layout: header, descriptors, records and field encodings, with the
// open validation that refuses a damaged file without ever repairing it.
#include "store/names.h"
#include "store/table_file.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

namespace canalix::store {
namespace {

// First header bytes that validate accepts; any other value, unless listed below, is refused as
// damaged.
constexpr uint8_t kReadableVersions[] = {0x03, 0x30, 0x31, 0x83, 0xF5, 0xE5};
// First header bytes refused with a message of their own; checked before the readable list.
constexpr uint8_t kEncryptedVersions[] = {0x06, 0x86, 0xE6, 0xF6};
// Byte written after the last record by create, by exclusive header writes and by replaceWith;
// countFromSize's integer division drops it as a partial record.
constexpr char kEndOfData = 0x1A;
// Upper bound on N field widths, applied both when opening and when creating.
constexpr int kMaxNumericWidth = 20;

// Little-endian read of two bytes.
uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
// Stores the low 16 bits of v little-endian at s[at]; s must already hold at+2 bytes.
void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
// Low half at `at`, high half at at+2, so the 32 bits come out little-endian.
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}

// Two upper-case hex digits after "0x", e.g. 0x05 gives "0x05"; used only in damage messages.
std::string hexByte(uint8_t b) {
  static const char* kDigits = "0123456789ABCDEF";
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 15];
}

// The date, count and index flag part of the header (bytes 1 to 7 and 28).
void stampHeader(std::string& h, uint32_t count, bool indexAttached, Date date) {
  // The year is kept as an offset from 1900 clamped to one byte: 2024 gives 124, a year before
  // 1900 gives 0, one after 2155 gives 255.
  int y = 0, m = 0, d = 0;
  ymdFromJulian(date.julian, y, m, d);
  h[1] = char(std::clamp(y - 1900, 0, 255));
  h[2] = char(m);
  h[3] = char(d);
  put32(h, 4, count);
  h[28] = indexAttached ? 1 : 0;
}

// Turns an errno code into the system's message text for error details.
std::string errnoText(int rc) { return std::strerror(rc); }

// Digits of round(|value| * 10^decimals), half away from zero, taken from the
// value's shortest faithful decimal form so that 1.005 rounds to 1.01.
std::string scaledDigits(double magnitude, int decimals) {
  // A whole number below 10^15 is exact in the decimal form: its digits and
  // the decimal zeros, without the detour (zero, the commonest, above all).
  if (decimals >= 0 && magnitude < 1e15 && magnitude == std::floor(magnitude)) {
    // Zero gets no padding zeros; encodeNumber adds the leading and decimal zeros itself.
    if (magnitude == 0) return "0";
    // E.g. 42 with 2 decimals gives "4200", i.e. 42.00 scaled by 100.
    return std::to_string(uint64_t(magnitude)) + std::string(size_t(decimals), '0');
  }
  char buf[64];
  // Fifteen significant digits: 1.005, stored as 1.00499999..., prints as 1.00500000000000e+00,
  // which hides the binary error.
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
  const std::string text(buf, r.ptr);
  const size_t e = text.find('e');
  // Drops the decimal point: "100500000000000" for 1.005.
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  int exponent = 0;
  // The '+' after 'e' is skipped because from_chars does not accept a leading plus sign.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  // For 1.005 with 2 decimals: exponent 0, keep 3, kept "100", and the next digit '5' rounds it to
  // "101", i.e. 1.01.
  const int keep = exponent + 1 + decimals;  // digits before the cut
  // A value below one unit of the last decimal place by a whole digit or more, e.g. 0.0004 with 2
  // decimals (keep -1), rounds to zero.
  if (keep < 0) return "0";
  std::string kept = digits.substr(0, std::min<size_t>(size_t(keep), digits.size()));
  // Pads with zeros when the cut lies beyond the 15 printed digits, e.g. large values or many
  // decimals.
  kept.resize(size_t(keep), '0');
  // keep 0 also lands here: 0.006 with 2 decimals has kept empty and digit '6', so the loop below
  // inserts "1", giving 0.01.
  if (size_t(keep) < digits.size() && digits[size_t(keep)] >= '5') {
    int i = keep - 1;
    // Carries through trailing nines: 9.995 with 2 decimals gives "999", all turned to "000", then
    // a "1" is prepended: "1000", i.e. 10.00.
    for (; i >= 0 && kept[size_t(i)] == '9'; --i) kept[size_t(i)] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[size_t(i)];
  }
  // Leading zeros are dropped so the result has no padding; an empty result reads "0".
  kept.erase(0, std::min(kept.find_first_not_of('0'), kept.size()));
  return kept.empty() ? "0" : kept;
}

}  // namespace

bool encodeNumber(double value, int width, int decimals, std::string& out) {
  // Infinity and NaN fit no field and are reported as a width failure.
  if (!std::isfinite(value)) return false;
  std::string digits = scaledDigits(std::fabs(value), decimals);
  // A value that rounds to zero gets no sign: -0.001 in N(5,2) encodes as " 0.00".
  const bool negative = value < 0 && digits != "0";
  // Ensures at least one integer digit: "5" with 2 decimals becomes "005", then "0.05".
  if (digits.size() <= size_t(decimals)) digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
  std::string text = digits.substr(0, digits.size() - size_t(decimals));
  if (decimals > 0) text += "." + digits.substr(digits.size() - size_t(decimals));
  if (negative) text.insert(0, 1, '-');
  // E.g. 123.45 in N(5,2) needs 6 characters and fails, leaving `out` untouched; -12.5 in N(5,1)
  // fits exactly.
  if (text.size() > size_t(width)) return false;
  // Right-aligned, blank-padded to the full width.
  out = std::string(size_t(width) - text.size(), ' ') + text;
  return true;
}

std::string encodeHeader(const Structure& structure, uint32_t count, bool indexAttached, Date date) {
  const size_t n = structure.size();
  // 32 bytes of header, 32 per field, then the 0x0D terminator and one zero byte; validate
  // requires only the terminator to be covered.
  std::string h(32 + 32 * n + 2, '\0');
  // Written as one of the values listed in kReadableVersions.
  h[0] = 0x03;
  // Starts at 1 for the byte before the first field, matching validate's field offsets starting at
  // 1.
  uint32_t recordLength = 1;
  for (const FieldSpec& f : structure) recordLength += uint32_t(f.width);
  stampHeader(h, count, indexAttached, date);
  put16(h, 8, uint32_t(h.size()));
  put16(h, 10, recordLength);
  for (size_t i = 0; i < n; ++i) {
    const FieldSpec& f = structure[i];
    const size_t at = 32 + 32 * i;
    // Upper-cased and cut to 10 characters; the rest of the name slot stays zero from the
    // zero-filled string.
    const std::string name = upperAscii(f.name).substr(0, 10);
    std::memcpy(&h[at], name.data(), name.size());
    h[at + 11] = f.type;
    h[at + 16] = char(f.width & 0xFF);
    // A C width's high byte goes where N keeps its decimals: width 300 stores 44 and 1; validate
    // adds decimals*256 back.
    h[at + 17] = char(f.type == 'C' ? (f.width >> 8) & 0xFF : f.type == 'N' ? f.decimals : 0);
  }
  h[32 + 32 * n] = 0x0D;
  return h;
}

// ---- lock offsets ----------------------------------------------------------

uint64_t LockOffsets::record(uint32_t n) const {
  // With the index attached, record n is locked n bytes below appendByte, so record 1's lock sits
  // just below it.
  if (indexAttached) return 0x7FFFFFFEull - n;
  // Otherwise the lock offset follows the record's position in the file shifted up, always above
  // appendByte since headerLength is not zero.
  return 0x40000000ull + headerLength + uint64_t(n - 1) * recordLength;
}
// In both modes fileStart plus fileLength equals appendByte, so a file lock spans the range below
// the append byte without including it.
uint64_t LockOffsets::fileStart() const { return indexAttached ? 0x77FFFFFFull : 0x40000001ull; }
uint64_t LockOffsets::fileLength() const { return indexAttached ? 0x07FFFFFFull : 0x3FFFFFFDull; }
uint64_t LockOffsets::appendByte() const { return indexAttached ? 0x7FFFFFFEull : 0x40000000ull; }

// A snapshot; it reflects the lengths and index flag as they are when called.
LockOffsets TableFile::locks() const { return LockOffsets{indexAttached_, headerLength_, recordLength_}; }

// ---- open, create ----------------------------------------------------------

TableFile::TableFile(FileLayer& env, std::filesystem::path path, int fd)
    : env_(env), path_(std::move(path)), fd_(fd) {}

// After replaceWith this closes the replacement file's descriptor, not the original one.
TableFile::~TableFile() { env_.close(fd_); }

std::unique_ptr<TableFile> TableFile::open(FileLayer& env, const std::filesystem::path& path, bool readOnly,
                                           int& errnoOut) {
  int fd = -1;
  errnoOut = env.open(path, !readOnly, false, fd);
  // A permission refusal is not thrown: null comes back with the code in errnoOut for the caller
  // to judge.
  if (errnoOut == EACCES || errnoOut == EPERM) return nullptr;
  if (errnoOut != 0) throw EngineError(err::kOpen, err::kOpenSub, "DBUSEAREA", path.string(), errnoText(errnoOut));
  // Owned before the size query so that a throw from here on closes the descriptor through the
  // destructor.
  std::unique_ptr<TableFile> file(new TableFile(env, path, fd));
  uint64_t size = 0;
  if (const int rc = env.size(fd, size)) throw EngineError(err::kOpen, err::kOpenSub, "DBUSEAREA", path.string(), errnoText(rc));
  file->validate(size);
  return file;
}

void TableFile::corrupt(const std::string& detail) const {
  throw EngineError(err::kCorrupt, err::kCorruptSub, "DBUSEAREA", path_.string(), detail);
}

void TableFile::validate(uint64_t size) {
  // Shorter than the 32-byte fixed header.
  if (size < 32) corrupt("cabecera incompleta");
  unsigned char head[32];
  size_t got = 0;
  if (env_.read(fd_, 0, head, 32, got) != 0 || got != 32) corrupt("cabecera ilegible");
  // A copy appending in shared use writes the record before the header, so a
  // size taken after the header always covers the count it announces.
  if (const int rc = env_.size(fd_, size)) corrupt(std::strerror(rc));
  // The encrypted list is checked first so that such a file gets its own message rather than
  // "unknown version".
  version_ = head[0];
  if (std::find(std::begin(kEncryptedVersions), std::end(kEncryptedVersions), version_) != std::end(kEncryptedVersions))
    corrupt("tabla cifrada (versión " + hexByte(version_) + ")");
  if (std::find(std::begin(kReadableVersions), std::end(kReadableVersions), version_) == std::end(kReadableVersions))
    corrupt("versión de tabla desconocida " + hexByte(version_));
  headerCount_ = u32(head + 4);
  headerLength_ = u16(head + 8);
  recordLength_ = u16(head + 10);

  // Descriptors run from byte 32 until a slot that starts with 0x0D.
  const size_t limit = size_t(std::min<uint64_t>(size, 32 + 32 * 2048 + 1));
  std::string d(limit - 32, '\0');
  if (env_.read(fd_, 32, d.data(), d.size(), got) != 0 || got != d.size()) corrupt("descriptores ilegibles");
  size_t n = 0;
  while (32 * n < d.size() && d[32 * n] != 0x0D) ++n;
  // No 0x0D slot within the bytes read.
  if (32 * n >= d.size()) corrupt("descriptores sin terminador");
  if (n == 0) corrupt("tabla sin campos");
  // Covers the terminator byte: 3 fields give 129, the least valid header length.
  const uint32_t descriptorsEnd = uint32_t(32 + 32 * n + 1);
  if (headerLength_ < descriptorsEnd || headerLength_ > size)
    corrupt("longitud de cabecera " + std::to_string(headerLength_) + " no válida");

  std::set<std::string> names;
  int offset = 1;
  for (size_t i = 0; i < n; ++i) {
    const char* p = &d[32 * i];
    // At most 11 bytes, stopping at the first zero; 11 non-zero bytes fail the length check below.
    const std::string name(p, strnlen(p, 11));
    // Width and decimals are read as unsigned bytes, so neither can be negative here.
    FieldSpec f{name, p[11], uint8_t(p[16]), uint8_t(p[17])};
    // C widths join both bytes, undoing encodeHeader's split.
    if (f.type == 'C') f.width += f.decimals * 256, f.decimals = 0;
    const std::string which = "campo " + std::to_string(i + 1) + " '" + name + "'";
    if (name.empty() || name.size() > 10) corrupt(which + ": nombre no válido");
    // Names compare without regard to case; a repeat is refused.
    if (!names.insert(upperAscii(name)).second) corrupt(which + ": nombre repetido");
    const bool fits = (f.type == 'C' && f.width >= 1) || (f.type == 'D' && f.width == 8) ||
                      (f.type == 'L' && f.width == 1) ||
                      (f.type == 'N' && f.width >= 1 && f.width <= kMaxNumericWidth && f.decimals < f.width);
    if (!fits) corrupt(which + ": tipo " + std::string(1, f.type) + " de anchura " + std::to_string(f.width) + " no válido");
    // D and L report 0 decimals whatever the byte held.
    if (f.type != 'N') f.decimals = 0;
    byName_.emplace(upperAscii(name), int(layout_.size()));
    layout_.push_back({f, offset});
    structure_.push_back(f);
    offset += f.width;
  }
  // The sum includes the leading byte, so fields totalling 50 need a record length of 51.
  if (uint32_t(offset) != recordLength_)
    corrupt("longitud de registro " + std::to_string(recordLength_) + " distinta de la suma de los campos (" +
            std::to_string(offset) + ")");
  // Computed in 64 bits so a large count cannot wrap around and pass.
  if (headerLength_ + uint64_t(headerCount_) * recordLength_ > size)
    corrupt("la cabecera anuncia " + std::to_string(headerCount_) + " registros y el archivo está truncado");
}

void TableFile::create(FileLayer& env, const std::filesystem::path& path, const Structure& structure) {
  auto fail = [&](const std::string& detail) {
    throw EngineError(err::kCreate, err::kCreateSub, "DBCREATE", path.string(), detail);
  };
  if (structure.empty()) fail("estructura sin campos");
  std::set<std::string> names;
  for (const FieldSpec& f : structure) {
    // The C width limit matches the two bytes encodeHeader stores it in; decimals must be
    // non-negative here, since a Structure can carry any int.
    const bool fits = (f.type == 'C' && f.width >= 1 && f.width <= 65535) || (f.type == 'D' && f.width == 8) ||
                      (f.type == 'L' && f.width == 1) ||
                      (f.type == 'N' && f.width >= 1 && f.width <= kMaxNumericWidth && f.decimals >= 0 &&
                       f.decimals < f.width);
    if (f.name.empty() || f.name.size() > 10 || !fits || !names.insert(upperAscii(f.name)).second)
      fail("campo " + f.name + " no válido");
  }
  // No records, no index flag, today's date, then the end marker straight after the header.
  std::string bytes = encodeHeader(structure, 0, false, today());
  bytes += kEndOfData;
  if (const int rc = writeFileAside(env, path, bytes)) fail(errnoText(rc));
}

// ---- records and header ----------------------------------------------------

int TableFile::fieldIndex(const std::string& name) const {
  // Called for every field read and write by name: one look-up of the name
  // in upper case, which for names of ten characters or fewer needs no
  // allocation.
  if (name.size() > 10) return -1;
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  // Unknown names give -1, as names over 10 characters do above.
  const auto it = byName_.find(upper);
  return it == byName_.end() ? -1 : it->second;
}

uint32_t TableFile::countFromSize() const {
  uint64_t size = 0;
  if (const int rc = env_.size(fd_, size))
    throw EngineError(err::kRead, err::kReadSub, "LASTREC", path_.string(), errnoText(rc));
  // A file holding only the header, or less, has no records.
  if (size <= headerLength_) return 0;
  // E.g. header 98, record 51, size 201: 103 / 51 = 2 records; the end marker and any partial
  // record are dropped.
  return uint32_t((size - headerLength_) / recordLength_);
}

void TableFile::readRecord(uint32_t n, std::string& buf) const {
  buf.assign(recordLength_, ' ');
  size_t got = 0;
  // n counts from 1.
  const uint64_t at = headerLength_ + uint64_t(n - 1) * recordLength_;
  if (const int rc = env_.read(fd_, at, buf.data(), recordLength_, got))
    throw EngineError(err::kRead, err::kReadSub, "lectura", path_.string(), errnoText(rc));
  // A short read, past the end or of part of a record, yields an all-blank record rather than a
  // partial one.
  if (got < recordLength_) buf.assign(recordLength_, ' ');
}

void TableFile::readRecords(uint32_t first, uint32_t n, char* buf) const {
  const size_t bytes = size_t(n) * recordLength_;
  size_t got = 0;
  const uint64_t at = headerLength_ + uint64_t(first - 1) * recordLength_;
  // buf must hold n * recordLength bytes.
  if (const int rc = env_.read(fd_, at, buf, bytes, got))
    throw EngineError(err::kRead, err::kReadSub, "lectura", path_.string(), errnoText(rc));
  // A record the file holds only part of reads blank, as readRecord reads it.
  std::fill(buf + got / recordLength_ * recordLength_, buf + bytes, ' ');
}

void TableFile::writeFailed(int rc) const {
  throw EngineError(err::kWrite, err::kWriteSub, "escritura", path_.string(), errnoText(rc));
}

// Only the record's bytes are written; the header and count are left alone.
void TableFile::writeRecord(uint32_t n, const std::string& buf) {
  const uint64_t at = headerLength_ + uint64_t(n - 1) * recordLength_;
  if (const int rc = env_.write(fd_, at, buf.data(), recordLength_)) writeFailed(rc);
}

void TableFile::writeHeader(uint32_t count, bool exclusive, const std::string* head) {
  std::string h(32, '\0');
  size_t got = 0;
  // A supplied 32-byte header is used as is; otherwise the current one is reread so bytes other
  // than the date, count and index flag keep their values.
  if (head && head->size() == 32)
    h = *head;
  else if (const int rc = env_.read(fd_, 0, h.data(), 32, got))
    writeFailed(rc);
  stampHeader(h, count, indexAttached_, today());
  if (const int rc = env_.write(fd_, 0, h.data(), 32)) writeFailed(rc);
  headerCount_ = count;
  // In shared use the file's end is not touched, so records beyond `count` stay in the file.
  if (!exclusive) return;
  const uint64_t end = headerLength_ + uint64_t(count) * recordLength_;
  // Exclusive use: the marker goes right after the last counted record and the file is cut after
  // it.
  if (const int rc = env_.write(fd_, end, &kEndOfData, 1)) writeFailed(rc);
  if (const int rc = env_.truncate(fd_, end + 1)) writeFailed(rc);
}

void TableFile::sync() {
  if (const int rc = env_.sync(fd_)) writeFailed(rc);
}

void TableFile::truncateTo(uint32_t count) {
  // Cuts the file to `count` whole records; no end marker is written.
  env_.truncate(fd_, headerLength_ + uint64_t(count) * recordLength_);
}

TableFile::AppendMark TableFile::markBeforeAppend() const {
  AppendMark m;
  if (const int rc = env_.size(fd_, m.size))
    throw EngineError(err::kRead, err::kReadSub, "DBAPPEND", path_.string(), errnoText(rc));
  m.head.assign(32, '\0');
  size_t got = 0;
  if (const int rc = env_.read(fd_, 0, m.head.data(), 32, got))
    throw EngineError(err::kRead, err::kReadSub, "DBAPPEND", path_.string(), errnoText(rc));
  // The count comes from the size, not the header, as in countFromSize.
  const uint64_t records = m.size <= headerLength_ ? 0 : (m.size - headerLength_) / recordLength_;
  const uint64_t end = headerLength_ + records * recordLength_;
  m.records = uint32_t(records);
  // Bytes past the last whole record (e.g. the end marker) are kept so restore can put them back.
  if (m.size > end) {
    m.tail.assign(size_t(m.size - end), '\0');
    if (const int rc = env_.read(fd_, end, m.tail.data(), m.tail.size(), got))
      throw EngineError(err::kRead, err::kReadSub, "DBAPPEND", path_.string(), errnoText(rc));
    m.tail.resize(got);
  }
  m.headerCount = headerCount_;
  return m;
}

void TableFile::restore(const AppendMark& m) {
  // E.g. an old size of end+1 holding the marker: the appended record overwrote it, so it is
  // rewritten at `end` and the file cut back to end+1.
  const uint64_t end = m.size - m.tail.size();
  if (!m.tail.empty())
    if (const int rc = env_.write(fd_, end, m.tail.data(), m.tail.size())) writeFailed(rc);
  if (const int rc = env_.truncate(fd_, m.size)) writeFailed(rc);
  // The header goes back last, with the count it had before the append.
  if (const int rc = env_.write(fd_, 0, m.head.data(), m.head.size())) writeFailed(rc);
  headerCount_ = m.headerCount;
}

void TableFile::replaceWith(const std::vector<std::string>& records, LockKind shareKind) {
  // The whole header, descriptors included, so the new file keeps the same header length.
  std::string head(headerLength_, '\0');
  size_t got = 0;
  if (const int rc = env_.read(fd_, 0, head.data(), headerLength_, got)) writeFailed(rc);
  stampHeader(head, uint32_t(records.size()), indexAttached_, today());
  // Made in the same directory, with the process id in the name so that two processes packing at
  // once use different files.
  const auto aside = path_.parent_path() / ("~" + path_.filename().string() + "." + std::to_string(::getpid()) + ".pack");
  int fd = -1;
  int rc = env_.open(aside, true, true, fd);
  if (rc != 0) writeFailed(rc);
  std::string bytes = head;
  for (const std::string& r : records) bytes += r;
  bytes += kEndOfData;
  rc = env_.write(fd, 0, bytes.data(), bytes.size());
  if (rc == 0) rc = env_.sync(fd);
  // The new file takes the share-mode lock before it replaces the old one; a refusal aborts with
  // EBUSY.
  if (rc == 0 && env_.lock(fd, kShareModeByte, 1, shareKind) != LockResult::kGranted) rc = EBUSY;
  if (rc == 0) rc = env_.rename(aside, path_);
  // On any failure the aside file is closed and removed, the original file is left as it was, and
  // a write error is thrown.
  if (rc != 0) {
    env_.close(fd);
    env_.remove(aside);
    writeFailed(rc);
  }
  env_.syncDir(path_.parent_path());
  env_.close(fd_);
  // The area goes on through the new descriptor, which already holds the share-mode lock.
  fd_ = fd;
  headerCount_ = uint32_t(records.size());
}

// ---- field codec -----------------------------------------------------------

Value TableFile::decode(const std::string& record, int field) const {
  const FieldLayout& f = layout_[size_t(field)];
  const std::string raw = record.substr(size_t(f.offset), size_t(f.field.width));
  switch (f.field.type) {
    case 'N': {
      const size_t b = raw.find_first_not_of(' ');
      // An all-blank number reads as 0.
      if (b == std::string::npos) return 0.0;
      double v = 0;
      const char* s = raw.data() + b;
      // from_chars rejects a leading plus sign.
      if (*s == '+') ++s;
      // Parsing stops at the first character that is not part of a number; text with no number
      // leaves 0.
      std::from_chars(s, raw.data() + raw.size(), v);
      return v;
    }
    case 'D': {
      int y = 0, m = 0, d = 0;
      auto digits = [&](int from, int len, int& out) {
        auto r = std::from_chars(raw.data() + from, raw.data() + from + len, out);
        return r.ec == std::errc() && r.ptr == raw.data() + from + len;
      };
      // Each part must be all digits and form a real date (YYYYMMDD); blanks or anything else give
      // an empty Date.
      if (digits(0, 4, y) && digits(4, 2, m) && digits(6, 2, d) && validYmd(y, m, d)) return makeDate(y, m, d);
      return Date{};
    }
    // Only T, t, Y or y read as true; blanks and any other byte give false.
    case 'L': return raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y';
    default: return raw;
  }
}

void TableFile::encode(std::string& record, int field, const Value& value) const {
  const FieldLayout& f = layout_[size_t(field)];
  const size_t width = size_t(f.field.width);
  auto wrongType = [&]() {
    throw EngineError(err::kDataType, err::kDataTypeSub, "asignación", path_.string(),
                      "campo " + f.field.name + " de tipo " + std::string(1, f.field.type));
  };
  std::string text;
  switch (f.field.type) {
    case 'C':
      if (!std::holds_alternative<std::string>(value)) wrongType();
      // Text longer than the field is cut; shorter text is padded with blanks.
      text = std::get<std::string>(value).substr(0, width);
      text.resize(width, ' ');
      break;
    case 'N': {
      if (!std::holds_alternative<double>(value)) wrongType();
      const double v = std::get<double>(value);
      // The message shows the value in its shortest form; the throw comes before the record is
      // touched.
      if (!encodeNumber(v, f.field.width, f.field.decimals, text)) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        throw EngineError(err::kDataWidth, err::kDataWidthSub, "asignación", path_.string(),
                          "campo " + f.field.name + " (N " + std::to_string(f.field.width) + "," +
                              std::to_string(f.field.decimals) + "), valor " + std::string(buf, r.ptr));
      }
      break;
    }
    case 'D': {
      if (!std::holds_alternative<Date>(value)) wrongType();
      const Date d = std::get<Date>(value);
      int y = 0, m = 0, day = 0;
      ymdFromJulian(d.julian, y, m, day);
      // An empty date, or a year outside 1..9999, is stored as eight blanks.
      if (d.empty() || y < 1 || y > 9999) {
        text = "        ";
      } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, day);
        text = buf;
      }
      break;
    }
    case 'L':
      if (!std::holds_alternative<bool>(value)) wrongType();
      text = std::get<bool>(value) ? "T" : "F";
      break;
  }
  // Every case produces exactly `width` bytes, so the record's length never changes.
  record.replace(size_t(f.offset), width, text);
}

}  // namespace canalix::store
