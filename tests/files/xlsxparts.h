/*
 * Builds an in-memory zip from every regular file under a folder, with entries of a
 * name-to-content map replacing or adding parts, and reads one named part back out of zip bytes.
 * ZipParts first collects all contents into one map keyed by relative path, so parts enter the
 * archive in byte-wise name order. It then writes them through a growable libzip buffer source and
 * copies the finished archive out. ReadPart opens any zip bytes read-only, including those
 * ZipParts returns; the two functions share no state.
 */
#pragma once
// Test helper: an xlsx workbook zipped in memory from the parts under a folder, with parts
// replaced or added by name, so that fixtures stay readable XML.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

inline std::string ZipParts(const std::filesystem::path& dir, const std::map<std::string, std::string>& changed = {}) {
  std::map<std::string, std::string> parts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // generic_string gives '/' separators on every platform, as zip entry names need, e.g.
    // "xl/worksheets/sheet1.xml".
    parts[std::filesystem::relative(entry.path(), dir).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Applied after the folder is read, so a changed part always wins over the file of the same
  // name.
  for (const auto& [name, content] : changed) parts[name] = content;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer != nullptr ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
  // zip_close frees the source the archive was opened from; the extra reference keeps the buffer
  // alive so the written bytes can be read after closing.
  zip_source_keep(buffer);
  for (const auto& [name, content] : parts) {
    // The source points at the string inside `parts` without copying, so `parts` must live until
    // zip_close, where the archive is actually written.
    zip_source_t* part = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (part == nullptr || zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("zip_file_add");
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  zip_stat_t stat;
  std::string bytes;
  // The buffer must be opened before stat and read; stat.size is then the length of the whole
  // archive.
  if (zip_source_open(buffer) != 0 || zip_source_stat(buffer, &stat) != 0) throw std::runtime_error("zip_source_open");
  bytes.resize(stat.size);
  if (zip_source_read(buffer, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
    throw std::runtime_error("zip_source_read");
  zip_source_close(buffer);
  // Drops the reference taken by zip_source_keep.
  zip_source_free(buffer);
  return bytes;
}

// One part of an xlsx (or any zip) in memory; empty when it is missing.
inline std::string ReadPart(const std::string& bytes, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) throw std::runtime_error("not a zip");
  std::string content;
  // A missing name leaves `content` empty, so a missing part and an empty part look the same to
  // the caller.
  if (zip_file_t* file = zip_fopen(archive, name.c_str(), 0)) {
    char buffer[4096];
    // zip_fread returns 0 at the end and -1 on error; either ends the loop with what was read so
    // far.
    for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;) content.append(buffer, n);
    zip_fclose(file);
  }
  zip_discard(archive);
  return content;
}
