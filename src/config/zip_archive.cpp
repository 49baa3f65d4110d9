// ZIP archives, after PKWARE's APPNOTE. All numbers are little-endian.
//
// Local file header, before each entry's data (30 bytes + name + extra):
//    0 u32 signature 0x04034b50     14 u32 CRC-32 of the uncompressed bytes
//    4 u16 version needed (20; 45 with ZIP64)   18 u32 compressed size
//    6 u16 flags: bit 0 encrypted, bit 3 sizes in a data descriptor after
//          the data, bit 11 name in UTF-8          22 u32 uncompressed size
//    8 u16 method: 0 stored, 8 deflate             26 u16 name length
//   10 u16 DOS time: hour<<11 | minute<<5 | second/2   28 u16 extra length
//   12 u16 DOS date: (year-1980)<<9 | month<<5 | day
// Data descriptor (only with flag bit 3; the reader takes the sizes from the
// central directory instead): [0x08074b50] u32 CRC, then sizes of 4 bytes
// (8 with ZIP64).
//
// Central directory header, one per entry after all the data (46 bytes +
// name + extra + comment):
//    0 u32 signature 0x02014b50     28 u16 name length
//    4 u16 version made by (high byte 3 = Unix)   30 u16 extra length
//    6 u16 version needed           32 u16 comment length
//    8 u16 flags                    34 u16 disk number where the entry starts
//   10 u16 method                   36 u16 internal attributes
//   12 u16 DOS time                 38 u32 external attributes: Unix mode in the
//   14 u16 DOS date                        high half, DOS attributes (0x10 folder) low
//   16 u32 CRC-32                   42 u32 offset of the local header
//   20 u32 compressed size
//   24 u32 uncompressed size
// A size or offset of 0xFFFFFFFF stands for a ZIP64 value in the extra field
// of tag 0x0001, which holds, in this order and only for the fields so
// marked: u64 uncompressed size, u64 compressed size, u64 offset, u32 disk.
//
// End of central directory (22 bytes + comment), last in the file:
//    0 u32 signature 0x06054b50      10 u16 entries in total
//    4 u16 number of this disk       12 u32 size of the central directory
//    6 u16 disk of the central dir.  16 u32 offset of the central directory
//    8 u16 entries on this disk      20 u16 comment length
// With ZIP64 (more than 65534 entries, or sizes and offsets past 4 GiB) the
// marked fields hold 0xFFFF / 0xFFFFFFFF and two records come before it:
// the ZIP64 end record [0x06064b50, u64 record size, u16 made by, u16 needed,
// u32 disk, u32 disk of the directory, u64 entries on disk, u64 entries,
// u64 directory size, u64 directory offset] and its locator [0x07064b50,
// u32 disk of the ZIP64 end record, u64 its offset, u32 number of disks].
//
// What is written here: entries deflated raw (no zlib header) at level 9, or
// stored; sizes and CRC in the local header (patched after the data, so no
// data descriptors); ZIP64 fields only where a value needs them; Unix
// permissions 0644 for files and 0755 for folders; UTF-8 flag on names that
// are not plain ASCII.
#include "config/zip_archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

namespace canalix::zip {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr uint16_t kMax16 = 0xFFFFu;
constexpr size_t kChunk = 64 * 1024;

uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const unsigned char* p) { return uint32_t(get16(p)) | (uint32_t(get16(p + 2)) << 16); }
uint64_t get64(const unsigned char* p) { return uint64_t(get32(p)) | (uint64_t(get32(p + 4)) << 32); }

void put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  put16(s, uint16_t(v & 0xFFFF));
  put16(s, uint16_t(v >> 16));
}
void put64(std::string& s, uint64_t v) {
  put32(s, uint32_t(v & kMax32));
  put32(s, uint32_t(v >> 32));
}

std::string quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

[[noreturn]] void damaged(const std::filesystem::path& archive, const std::string& what) {
  throw ZipError("El fichero " + quoted(archive) + " no es un archivo ZIP válido o está dañado: " + what + ".");
}

// An archive opened for reading, closed on scope exit.
class Reader {
 public:
  explicit Reader(const std::filesystem::path& archive) : path_(archive) {
    file_ = std::fopen(archive.c_str(), "rb");
    if (!file_)
      throw ZipError("No se puede abrir el fichero " + quoted(archive) + ": " + std::strerror(errno) + ".");
    if (fseeko(file_, 0, SEEK_END) != 0 || (size_ = uint64_t(ftello(file_))) == uint64_t(-1)) {
      std::fclose(file_);
      throw ZipError("No se puede leer el fichero " + quoted(archive) + ".");
    }
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { std::fclose(file_); }

  uint64_t size() const { return size_; }
  const std::filesystem::path& path() const { return path_; }

  // Reads exactly `n` bytes at `offset`, or throws.
  void read(uint64_t offset, void* buf, size_t n) {
    if (offset > size_ || n > size_ - offset) damaged(path_, "un registro pasa del final del fichero");
    if (fseeko(file_, off_t(offset), SEEK_SET) != 0 || std::fread(buf, 1, n, file_) != n)
      throw ZipError("Error de lectura en el fichero " + quoted(path_) + ".");
  }
  std::string read(uint64_t offset, size_t n) {
    std::string s(n, '\0');
    read(offset, s.data(), n);
    return s;
  }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
};

struct Directory {
  uint64_t entries = 0, size = 0, offset = 0;
  uint64_t end = 0;  // where the end records start: the data and directory lie before it
};

Directory findDirectory(Reader& r) {
  const uint64_t tailSize = std::min<uint64_t>(r.size(), 22 + 65535);
  if (tailSize < 22) damaged(r.path(), "es demasiado corto");
  const uint64_t tailStart = r.size() - tailSize;
  const std::string tail = r.read(tailStart, size_t(tailSize));
  const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
  // The last end record whose comment reaches no further than the file.
  for (int64_t i = int64_t(tailSize) - 22; i >= 0; --i) {
    const unsigned char* p = t + i;
    if (get32(p) != kEndSignature) continue;
    if (uint64_t(i) + 22 + get16(p + 20) > tailSize) continue;
    Directory d;
    d.end = tailStart + uint64_t(i);
    const uint16_t disk = get16(p + 4), cdDisk = get16(p + 6);
    d.entries = get16(p + 10);
    d.size = get32(p + 12);
    d.offset = get32(p + 16);
    const bool wantsZip64 = d.entries == kMax16 || d.size == kMax32 || d.offset == kMax32 || disk == kMax16;
    if (d.end >= 20) {
      unsigned char loc[20];
      r.read(d.end - 20, loc, 20);
      if (get32(loc) == kZip64LocatorSignature) {
        if (get32(loc + 4) != 0 || get32(loc + 16) > 1)
          throw ZipError("El fichero " + quoted(r.path()) + " es un archivo ZIP de varios discos, que no se admite.");
        const uint64_t at = get64(loc + 8);
        unsigned char rec[56];
        if (at + 56 > d.end - 20) damaged(r.path(), "el registro final ZIP64 no está en su sitio");
        r.read(at, rec, 56);
        if (get32(rec) != kZip64EndSignature) damaged(r.path(), "falta el registro final ZIP64");
        if (get32(rec + 16) != 0 || get32(rec + 20) != 0)
          throw ZipError("El fichero " + quoted(r.path()) + " es un archivo ZIP de varios discos, que no se admite.");
        d.entries = get64(rec + 32);
        d.size = get64(rec + 40);
        d.offset = get64(rec + 48);
        d.end = at;
      } else if (wantsZip64) {
        damaged(r.path(), "falta el localizador ZIP64");
      }
    }
    if (!wantsZip64 && (disk != 0 || cdDisk != 0))
      throw ZipError("El fichero " + quoted(r.path()) + " es un archivo ZIP de varios discos, que no se admite.");
    if (d.offset > d.end || d.size > d.end - d.offset) damaged(r.path(), "el directorio central no está en su sitio");
    return d;
  }
  damaged(r.path(), "no se encuentra el directorio central");
}

void fromDos(uint16_t time, uint16_t date, ZipEntry& e) {
  e.year = 1980 + (date >> 9);
  e.month = (date >> 5) & 0x0F;
  e.day = date & 0x1F;
  e.hour = time >> 11;
  e.minute = (time >> 5) & 0x3F;
  e.second = (time & 0x1F) * 2;
}

void toDos(const std::tm& tm, uint16_t& time, uint16_t& date) {
  const int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
  date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

void dosNow(std::time_t when, uint16_t& time, uint16_t& date) {
  std::tm tm{};
  localtime_r(&when, &tm);
  toDos(tm, time, date);
}

// Where an entry's data start, from its local header.
uint64_t dataStart(Reader& r, const ZipEntry& e) {
  unsigned char h[30];
  r.read(e.localHeaderOffset, h, 30);
  if (get32(h) != kLocalSignature) damaged(r.path(), "la cabecera local de \"" + e.name + "\" no está en su sitio");
  const uint64_t start = e.localHeaderOffset + 30 + get16(h + 26) + get16(h + 28);
  if (start > r.size() || e.compressedSize > r.size() - start)
    damaged(r.path(), "los datos de \"" + e.name + "\" pasan del final del fichero");
  return start;
}

// Decompresses `e` chunk by chunk into `sink`, checking size and CRC.
void streamEntry(Reader& r, const ZipEntry& e, const std::function<void(const char*, size_t)>& sink) {
  const std::string entryName = "\"" + e.name + "\"";
  if (e.flags & 1)
    throw ZipError("La entrada " + entryName + " del fichero " + quoted(r.path()) + " está cifrada, y no se admite.");
  if (e.method != 0 && e.method != 8)
    throw ZipError("La entrada " + entryName + " del fichero " + quoted(r.path()) +
                   " usa un método de compresión no admitido (" + std::to_string(e.method) + ").");
  uint64_t at = dataStart(r, e);
  uint64_t left = e.compressedSize;
  uint64_t produced = 0;
  uLong crc = crc32(0, nullptr, 0);
  std::string in(kChunk, '\0');
  std::string out(kChunk, '\0');
  auto emit = [&](const char* p, size_t n) {
    produced += n;
    if (produced > e.size) damaged(r.path(), "la entrada " + entryName + " es mayor de lo que declara");
    crc = crc32(crc, reinterpret_cast<const Bytef*>(p), uInt(n));
    sink(p, n);
  };

  if (e.method == 0) {
    if (e.compressedSize != e.size) damaged(r.path(), "los tamaños de " + entryName + " no coinciden");
    while (left > 0) {
      const size_t n = size_t(std::min<uint64_t>(left, kChunk));
      r.read(at, in.data(), n);
      at += n;
      left -= n;
      emit(in.data(), n);
    }
  } else {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw ZipError("No se puede preparar la descompresión.");
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      if (z.avail_in == 0) {
        if (left == 0) damaged(r.path(), "los datos comprimidos de " + entryName + " están incompletos");
        const size_t n = size_t(std::min<uint64_t>(left, kChunk));
        r.read(at, in.data(), n);
        at += n;
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(n);
      }
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) damaged(r.path(), "los datos comprimidos de " + entryName + " están dañados");
      emit(out.data(), out.size() - z.avail_out);
    }
  }
  if (produced != e.size) damaged(r.path(), "la entrada " + entryName + " no tiene el tamaño que declara");
  if (uint32_t(crc) != e.crc32) damaged(r.path(), "la suma de control (CRC) de " + entryName + " no coincide");
}

}  // namespace

std::vector<ZipEntry> listEntries(const std::filesystem::path& archive) {
  Reader r(archive);
  const Directory d = findDirectory(r);
  const std::string cd = r.read(d.offset, size_t(d.size));
  const auto* base = reinterpret_cast<const unsigned char*>(cd.data());
  std::vector<ZipEntry> entries;
  size_t pos = 0;
  for (uint64_t i = 0; i < d.entries; ++i) {
    if (pos + 46 > cd.size() || get32(base + pos) != kCentralSignature)
      damaged(archive, "el directorio central está dañado");
    const unsigned char* h = base + pos;
    const size_t nameLen = get16(h + 28), extraLen = get16(h + 30), commentLen = get16(h + 32);
    if (pos + 46 + nameLen + extraLen + commentLen > cd.size()) damaged(archive, "el directorio central está dañado");
    ZipEntry e;
    const uint16_t madeBy = get16(h + 4);
    e.flags = get16(h + 8);
    e.method = get16(h + 10);
    fromDos(get16(h + 12), get16(h + 14), e);
    e.crc32 = get32(h + 16);
    e.compressedSize = get32(h + 20);
    e.size = get32(h + 24);
    const uint16_t disk = get16(h + 34);
    const uint32_t external = get32(h + 38);
    e.localHeaderOffset = get32(h + 42);
    e.name.assign(reinterpret_cast<const char*>(h + 46), nameLen);

    // ZIP64 values, in their fixed order, for the fields marked as such.
    const unsigned char* x = h + 46 + nameLen;
    for (size_t xp = 0; xp + 4 <= extraLen;) {
      const uint16_t tag = get16(x + xp), len = get16(x + xp + 2);
      if (xp + 4 + len > extraLen) break;
      if (tag == 0x0001) {
        const unsigned char* v = x + xp + 4;
        size_t vp = 0;
        auto take = [&](uint64_t& field) {
          if (vp + 8 > len) damaged(archive, "el campo ZIP64 de \"" + e.name + "\" está incompleto");
          field = get64(v + vp);
          vp += 8;
        };
        if (e.size == kMax32) take(e.size);
        if (e.compressedSize == kMax32) take(e.compressedSize);
        if (e.localHeaderOffset == kMax32) take(e.localHeaderOffset);
      }
      xp += 4 + size_t(len);
    }
    if (disk != 0 && disk != kMax16)
      throw ZipError("El fichero " + quoted(archive) + " es un archivo ZIP de varios discos, que no se admite.");
    const uint32_t unixMode = (madeBy >> 8) == 3 ? external >> 16 : 0;
    e.isDirectory = (!e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\')) || (external & 0x10) ||
                    (unixMode & 0170000) == 0040000;
    e.isSymlink = (unixMode & 0170000) == 0120000;
    if (e.localHeaderOffset >= d.end) damaged(archive, "la entrada \"" + e.name + "\" no está en su sitio");
    entries.push_back(std::move(e));
    pos += 46 + nameLen + extraLen + commentLen;
  }
  return entries;
}

std::string readEntry(const std::filesystem::path& archive, const ZipEntry& entry) {
  Reader r(archive);
  std::string bytes;
  bytes.reserve(size_t(std::min<uint64_t>(entry.size, 64u << 20)));
  streamEntry(r, entry, [&](const char* p, size_t n) { bytes.append(p, n); });
  return bytes;
}

void extractEntry(const std::filesystem::path& archive, const ZipEntry& entry, const std::filesystem::path& out) {
  Reader r(archive);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) throw ZipError("No se puede crear el fichero " + quoted(out) + ": " + std::strerror(errno) + ".");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(f, std::fclose);
  streamEntry(r, entry, [&](const char* p, size_t n) {
    if (std::fwrite(p, 1, n, f) != n)
      throw ZipError("No se puede escribir el fichero " + quoted(out) + ": " + std::strerror(errno) + ".");
  });
  if (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0)
    throw ZipError("No se puede escribir el fichero " + quoted(out) + ": " + std::strerror(errno) + ".");
  std::FILE* closing = guard.release();
  if (std::fclose(closing) != 0) throw ZipError("No se puede escribir el fichero " + quoted(out) + ".");
}

void verifyArchive(const std::filesystem::path& archive) {
  const std::vector<ZipEntry> entries = listEntries(archive);
  Reader r(archive);
  for (const ZipEntry& e : entries) streamEntry(r, e, [](const char*, size_t) {});
}

std::string bareName(std::string_view entryName) {
  const size_t cut = entryName.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? entryName : entryName.substr(cut + 1));
}

// ---- Writing ----

ZipWriter::ZipWriter(const std::filesystem::path& out) : out_(out) {
  file_ = std::fopen(out.c_str(), "wb");
  if (!file_) throw ZipError("No se puede crear el fichero " + quoted(out) + ": " + std::strerror(errno) + ".");
}

ZipWriter::~ZipWriter() {
  if (file_) std::fclose(file_);
  if (!finished_) {
    std::error_code ec;
    std::filesystem::remove(out_, ec);
  }
}

void ZipWriter::fail(const std::string& reason) {
  throw ZipError("No se puede escribir el fichero " + quoted(out_) + ": " + reason + ".");
}

void ZipWriter::writeRaw(const void* data, size_t n) {
  if (!file_) fail("el archivo ya está cerrado");
  if (n && std::fwrite(data, 1, n, file_) != n) fail(std::strerror(errno));
  offset_ += n;
}

namespace {

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
}

}  // namespace

void ZipWriter::addEntry(const std::string& name, uint16_t method, uint16_t dosTime, uint16_t dosDate,
                         uint32_t externalAttributes, uint64_t sizeHint,
                         const std::function<bool(std::string& chunk)>& source) {
  if (name.empty() || name.size() > kMax16) fail("nombre de entrada no válido");
  if (progress_) progress_(name, int(written_.size()) + 1);
  // Sizes known only after the data: ZIP64 fields are reserved up front when
  // the entry might pass 4 GiB.
  const bool zip64Local = sizeHint >= 0xFF000000ull;
  const uint16_t flags = isAscii(name) ? 0 : 0x0800;
  Written w{name, 0, 0, 0, offset_, method, dosTime, dosDate, externalAttributes};

  std::string header;
  put32(header, kLocalSignature);
  put16(header, zip64Local ? 45 : 20);
  put16(header, flags);
  put16(header, method);
  put16(header, dosTime);
  put16(header, dosDate);
  put32(header, 0);  // CRC, sizes: patched below
  put32(header, zip64Local ? kMax32 : 0);
  put32(header, zip64Local ? kMax32 : 0);
  put16(header, uint16_t(name.size()));
  put16(header, zip64Local ? 20 : 0);
  header += name;
  if (zip64Local) {
    put16(header, 0x0001);
    put16(header, 16);
    put64(header, 0);
    put64(header, 0);
  }
  writeRaw(header.data(), header.size());

  uLong crc = crc32(0, nullptr, 0);
  std::string chunk;
  if (method == 0) {
    bool more = true;
    while (more) {
      more = source(chunk);
      crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
      w.size += chunk.size();
      writeRaw(chunk.data(), chunk.size());
    }
    w.compressedSize = w.size;
  } else {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) fail("no se puede comprimir");
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
    std::string out(kChunk, '\0');
    bool more = true;
    while (more) {
      more = source(chunk);
      crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
      w.size += chunk.size();
      z.next_in = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_in = uInt(chunk.size());
      const int flush = more ? Z_NO_FLUSH : Z_FINISH;
      int rc;
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR) fail("error de compresión");
        const size_t n = out.size() - z.avail_out;
        writeRaw(out.data(), n);
        w.compressedSize += n;
      } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
  }
  w.crc = uint32_t(crc);
  if (!zip64Local && (w.size >= kMax32 || w.compressedSize >= kMax32)) fail("una entrada es demasiado grande");

  // Patch CRC and sizes into the local header.
  std::string patch;
  put32(patch, w.crc);
  if (!zip64Local) {
    put32(patch, uint32_t(w.compressedSize));
    put32(patch, uint32_t(w.size));
  }
  if (fseeko(file_, off_t(w.offset + 14), SEEK_SET) != 0 || std::fwrite(patch.data(), 1, patch.size(), file_) != patch.size())
    fail(std::strerror(errno));
  if (zip64Local) {
    std::string sizes;
    put64(sizes, w.size);
    put64(sizes, w.compressedSize);
    if (fseeko(file_, off_t(w.offset + 30 + name.size() + 4), SEEK_SET) != 0 ||
        std::fwrite(sizes.data(), 1, sizes.size(), file_) != sizes.size())
      fail(std::strerror(errno));
  }
  if (fseeko(file_, off_t(offset_), SEEK_SET) != 0) fail(std::strerror(errno));
  written_.push_back(std::move(w));
}

void ZipWriter::addBytes(const std::string& name, std::string_view data, bool stored) {
  uint16_t time, date;
  dosNow(std::time(nullptr), time, date);
  bool given = false;
  addEntry(name, stored ? 0 : 8, time, date, 0100644u << 16, data.size(), [&](std::string& chunk) {
    chunk.assign(given ? std::string_view() : data);
    given = true;
    return false;  // everything in one piece
  });
}

void ZipWriter::addFile(const std::filesystem::path& file, const std::string& nameInArchive) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) fail("no se puede leer " + quoted(file) + " (" + std::strerror(errno) + ")");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(in, std::fclose);
  struct stat st{};
  if (::fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) fail(quoted(file) + " no es un fichero normal");
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  uint16_t time, date;
  toDos(tm, time, date);
  addEntry(nameInArchive, 8, time, date, 0100644u << 16, uint64_t(st.st_size), [&](std::string& chunk) {
    chunk.resize(kChunk);
    const size_t n = std::fread(chunk.data(), 1, kChunk, in);
    chunk.resize(n);
    if (n < kChunk) {
      if (std::ferror(in)) fail("no se puede leer " + quoted(file));
      return false;
    }
    return true;
  });
}

void ZipWriter::addDirectory(const std::string& name) {
  uint16_t time, date;
  dosNow(std::time(nullptr), time, date);
  const std::string folder = (!name.empty() && name.back() == '/') ? name : name + "/";
  addEntry(folder, 0, time, date, (040755u << 16) | 0x10, 0, [](std::string& chunk) {
    chunk.clear();
    return false;
  });
}

void ZipWriter::finish() {
  if (finished_) return;
  const uint64_t cdOffset = offset_;
  std::string cd;
  for (const Written& w : written_) {
    const bool big = w.size >= kMax32 || w.compressedSize >= kMax32 || w.offset >= kMax32;
    std::string extra;
    if (big) {
      put16(extra, 0x0001);
      const uint16_t len = uint16_t(8 * ((w.size >= kMax32) + (w.compressedSize >= kMax32) + (w.offset >= kMax32)));
      put16(extra, len);
      if (w.size >= kMax32) put64(extra, w.size);
      if (w.compressedSize >= kMax32) put64(extra, w.compressedSize);
      if (w.offset >= kMax32) put64(extra, w.offset);
    }
    put32(cd, kCentralSignature);
    put16(cd, (3 << 8) | 63);  // made on Unix, APPNOTE 6.3
    put16(cd, big ? 45 : 20);
    put16(cd, isAscii(w.name) ? 0 : 0x0800);
    put16(cd, w.method);
    put16(cd, w.dosTime);
    put16(cd, w.dosDate);
    put32(cd, w.crc);
    put32(cd, uint32_t(std::min<uint64_t>(w.compressedSize, kMax32)));
    put32(cd, uint32_t(std::min<uint64_t>(w.size, kMax32)));
    put16(cd, uint16_t(w.name.size()));
    put16(cd, uint16_t(extra.size()));
    put16(cd, 0);  // comment
    put16(cd, 0);  // disk
    put16(cd, 0);  // internal attributes
    put32(cd, w.externalAttributes);
    put32(cd, uint32_t(std::min<uint64_t>(w.offset, kMax32)));
    cd += w.name;
    cd += extra;
  }
  const uint64_t cdSize = cd.size();
  const uint64_t count = written_.size();
  std::string end;
  if (count >= kMax16 || cdSize >= kMax32 || cdOffset >= kMax32) {
    const uint64_t zip64End = cdOffset + cdSize;
    put32(end, kZip64EndSignature);
    put64(end, 44);
    put16(end, (3 << 8) | 63);
    put16(end, 45);
    put32(end, 0);
    put32(end, 0);
    put64(end, count);
    put64(end, count);
    put64(end, cdSize);
    put64(end, cdOffset);
    put32(end, kZip64LocatorSignature);
    put32(end, 0);
    put64(end, zip64End);
    put32(end, 1);
  }
  put32(end, kEndSignature);
  put16(end, 0);
  put16(end, 0);
  put16(end, uint16_t(std::min<uint64_t>(count, kMax16)));
  put16(end, uint16_t(std::min<uint64_t>(count, kMax16)));
  put32(end, uint32_t(std::min<uint64_t>(cdSize, kMax32)));
  put32(end, uint32_t(std::min<uint64_t>(cdOffset, kMax32)));
  put16(end, 0);
  writeRaw(cd.data(), cd.size());
  writeRaw(end.data(), end.size());
  if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0) fail(std::strerror(errno));
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) fail(std::strerror(errno));
  finished_ = true;
}

void createArchive(const std::filesystem::path& out, const std::vector<std::filesystem::path>& files,
                   bool storeFolders, const ProgressCallback& progress) {
  ZipWriter writer(out);
  writer.setProgress(progress);
  for (const std::filesystem::path& f : files) {
    std::string name = storeFolders ? std::filesystem::absolute(f).relative_path().generic_string()
                                    : f.filename().string();
    writer.addFile(f, name);
  }
  writer.finish();
}

}  // namespace canalix::zip
