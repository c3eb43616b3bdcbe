#pragma once
// One dlopen()ed library (RTLD_NOW | RTLD_LOCAL), closed when the object goes.
#include <string>

class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  ~SharedLibrary();

  // Opens `path`; false with Error() set when the loader refuses it.
  bool Open(const std::string& path);
  void Close();
  // Keeps the library loaded until the process ends: the object lets go without dlclose().
  void KeepLoaded() { handle_ = nullptr; }

  bool IsOpen() const { return handle_ != nullptr; }
  void* Handle() const { return handle_; }
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

  // The address of `name`, or null.
  void* Symbol(const char* name) const;
  template <class F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};
