// ZIP archives (PKWARE's format) over zlib: list, read and write, with entries
// deflated at level 9 or stored. Used by the backups and by the word-processor
// documents (.odt, .docx), which are ZIP packages.
//
// What the reader accepts: archives written by any standard tool, with stored
// or deflated entries, data descriptors after the data (general-purpose flag
// bit 3), extra fields, an archive comment, ZIP64 sizes and offsets and the
// ZIP64 end records. It refuses, with a Spanish reason: encrypted entries,
// other compression methods, archives split over several disks, and any
// archive whose records do not hang together. The layouts are in zip_archive.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace canalix::zip {

// A damaged, unreadable or unsupported archive, or a failed write; what() is
// the Spanish reason, naming the file.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ZipEntry {
  std::string name;         // as stored: folders separated by "/" (some tools write "\")
  uint64_t size = 0;        // uncompressed bytes
  uint64_t compressedSize = 0;
  uint16_t method = 0;      // 0 stored, 8 deflate
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // DOS stamp, local time
  bool isDirectory = false;  // a stored folder ("name/")
  bool isSymlink = false;    // a Unix symbolic link (never extracted as one)
  uint32_t crc32 = 0;
  uint16_t flags = 0;
  uint64_t localHeaderOffset = 0;
};

// The entries of the central directory, in archive order.
// Throws ZipError when the archive cannot be read or is damaged.
std::vector<ZipEntry> listEntries(const std::filesystem::path& archive);

// The whole uncompressed bytes of `entry` (one of listEntries' results);
// checks its size and CRC. Throws ZipError.
std::string readEntry(const std::filesystem::path& archive, const ZipEntry& entry);

// Streams the uncompressed bytes of `entry` into `out` (created or emptied),
// flushed to disk; checks size and CRC. On failure `out` may hold part of the
// bytes: callers write to a name of their own and rename. Throws ZipError.
void extractEntry(const std::filesystem::path& archive, const ZipEntry& entry, const std::filesystem::path& out);

// Reads every entry through to the end, checking sizes and CRCs; throws
// ZipError naming the first entry that fails.
void verifyArchive(const std::filesystem::path& archive);

// The bare file name of an entry: what follows its last "/" or "\".
std::string bareName(std::string_view entryName);

// Called before each entry is written: its name in the archive and its
// number, counting from 1.
using ProgressCallback = std::function<void(const std::string& name, int number)>;

// Writes a new archive at `out` (created or emptied). Entries are deflated at
// level 9 unless stored. finish() writes the central directory and flushes the
// file to disk; an archive dropped without finish() is removed.
class ZipWriter {
 public:
  explicit ZipWriter(const std::filesystem::path& out);  // throws ZipError
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  void setProgress(ProgressCallback progress) { progress_ = std::move(progress); }

  // Adds `data` under `name`, stamped with the current local time.
  void addBytes(const std::string& name, std::string_view data, bool stored = false);
  // Adds the regular file `file` under `nameInArchive`, streamed, stamped with
  // the file's modification time. Throws ZipError when it cannot be read.
  void addFile(const std::filesystem::path& file, const std::string& nameInArchive);
  // Adds an empty folder entry; a "/" is appended to `name` when missing.
  void addDirectory(const std::string& name);
  void finish();

 private:
  struct Written {
    std::string name;
    uint32_t crc;
    uint64_t size, compressedSize, offset;
    uint16_t method, dosTime, dosDate;
    uint32_t externalAttributes;
  };
  void addEntry(const std::string& name, uint16_t method, uint16_t dosTime, uint16_t dosDate,
                uint32_t externalAttributes, uint64_t sizeHint,
                const std::function<bool(std::string& chunk)>& source);
  void writeRaw(const void* data, size_t n);
  void fail(const std::string& reason);

  std::filesystem::path out_;
  std::FILE* file_ = nullptr;
  uint64_t offset_ = 0;
  std::vector<Written> written_;
  ProgressCallback progress_;
  bool finished_ = false;
};

// Writes `files` into a new archive at `out` (level 9), each under its bare
// name or, with `storeFolders`, under its full path without the leading "/".
// Throws ZipError; a failed archive is removed.
void createArchive(const std::filesystem::path& out, const std::vector<std::filesystem::path>& files,
                   bool storeFolders, const ProgressCallback& progress = {});

}  // namespace canalix::zip
