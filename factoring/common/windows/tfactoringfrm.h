#pragma once
// TFactoringFormServices: what a factoring window stands on — the window framework's form
// services and the factoring host (the bank, the parameter store, the user's permissions, the
// bank's clock). The module's windows use Module(); a test hands its own double to the window
// (tests/factoring/fakebank.h), so that a window test needs neither the client nor the bank.
//
// TFactoringFrm: the base of every factoring window; it owns the window's factoring services.
#include <memory>

#include "factoring/common/pages/thtmlpageservice.h"
#include "factoring/common/services/factoringhost.h"
#include "factoring/common/services/factoringservices.h"
#include "factoring/common/services/tfiletool.h"
#include "shell/framework/formservices.h"
#include "shell/framework/templatefrm.h"

class TFactoringFormServices : public TFormServices, public TFactoringHost {
 public:
  // A page service for one window's pages (detail, flow and notice pages); the module's by
  // default (modulepages.h).
  virtual std::unique_ptr<THtmlPageService> PageService();
  // The client's file tool for invoice files; the module's by default (NVFT013 without one).
  virtual TFileTool FileTool();

  // The module's: the framework's module form services and the module's factoring host.
  static TFactoringFormServices& Module();
};

class TFactoringFrm : public TTemplateFrm {
  Q_OBJECT
 public:
  // `services` defaults to the module's.
  explicit TFactoringFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);

  factoring::TFactoringServices& Factoring() { return factoring_; }
  TFactoringFormServices& WindowServices() const { return *services_; }

 private:
  TFactoringFormServices* services_;
  factoring::TFactoringServices factoring_;
};
