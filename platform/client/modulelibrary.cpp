/*
 * Loads a module's shared library, looks up its six exports, and wraps the calls the client makes
 * through them.
 */
#include "modulelibrary.h"

bool ModuleLibrary::Load(const std::string& path) {
  if (!library_.Open(path)) {
    error_ = library_.Error();
    return false;
  }
  init_ = library_.Function<InitModuleFn>("InitModule");
  getConfig_ = library_.Function<GetConfigFn>("GetConfig");
  callFunc_ = library_.Function<CallFuncFn>("CallFunc");
  show_ = library_.Function<ShowFn>("Show");
  closeQuery_ = library_.Function<CloseQueryFn>("CloseQuery");
  freeBuffer_ = library_.Function<FreeBufferFn>("FreeBuffer");
  // All six exports are required; if any one is missing, the library is closed and the error names
  // the path.
  if (!init_ || !getConfig_ || !callFunc_ || !show_ || !closeQuery_ || !freeBuffer_) {
    error_ = path +
             ": not a module (an export of InitModule, GetConfig, CallFunc, Show, "
             "CloseQuery, FreeBuffer is missing)";
    library_.Close();
    return false;
  }
  return true;
}

std::string ModuleLibrary::MenuText() const {
  char* buffer = nullptr;
  getConfig_(&buffer);
  // A null buffer gives empty text. The text is copied before FreeBuffer hands the buffer back to
  // the module.
  if (buffer == nullptr) return {};
  std::string text(buffer);
  freeBuffer_(buffer);
  return text;
}

int ModuleLibrary::CallFunc(const std::string& command, const std::string& parameters) const {
  // The two trailing arguments are always passed as 0.
  return callFunc_(command.c_str(), parameters.c_str(), 0, 0);
}
