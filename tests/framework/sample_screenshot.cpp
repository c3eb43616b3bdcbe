// Shows the sample window in a character set and saves it as a PNG:
//   kx_sample_screenshot <charset 936|950> <out.png>
// The 950 texts come from a resource catalogue built on the spot (testcatalogue.h).
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "samplefrm.h"
#include "testcatalogue.h"
#include "testformservices.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <936|950> <out.png>\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  TestCatalogueDir dir(SampleFormRows());
  TTestFormServices services;
  services.catalogue = &dir.Catalogue();
  services.charset = std::atoi(argv[1]);
  TSampleFrm window(nullptr, &services);
  window.show();
  if (!QTest::qWaitFor([&] { return window.initCount > 0; }, 2000)) return 1;
  window.FillFromRecord({{"YURREF", "20210203090507"},
                         {"PTENOR", "90"},
                         {"C_REQAMT", "1500000"},
                         {"BUYNAM", "ACME Trading GmbH"},
                         {"BUYEML", "buyer@acme.de"}});
  window.cbxBUSMOD->IndexFirst();
  QTest::qWait(50);
  if (!window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
