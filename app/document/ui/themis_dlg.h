#pragma once
// "Load Themis Data": a range of days, the probes and the data sets to fetch from the
// THEMIS data server; OK downloads them and, unless "Download Only" is checked, opens
// them as the data sets of a new document window. After a failed download it stays open.
#include <QDialog>
#include <array>
#include <functional>

#include "app/document/download_document.h"
#include "data/download/themis_download.h"

class QCheckBox;
class QLineEdit;

namespace tavlin {

class DataServices;

class CLoadThemisDlg : public QDialog {
  Q_OBJECT
 public:
  // Opens the fetched files as a new document window (the user is told when it cannot).
  using DocumentOpener = std::function<void(const DownloadedFiles&)>;

  CLoadThemisDlg(DataServices& services, DocumentOpener openDocument, QWidget* parent = nullptr);

  ThemisChoice Choice() const;
  void SetLimits(const DownloadLimits& limits) { limits_ = limits; }

  QLineEdit* StartEdit() const { return start_; }
  QLineEdit* StopEdit() const { return stop_; }
  QCheckBox* AllBox() const { return all_; }
  QCheckBox* ProbeBox(int probe) const { return probes_[static_cast<size_t>(probe)]; }
  QCheckBox* DataSetBox(ThemisDataSet set) const { return dataSets_[static_cast<size_t>(set)]; }
  QCheckBox* DownloadOnlyBox() const { return downloadOnly_; }

 public slots:
  void accept() override;

 private:
  void Show(const ThemisChoice& choice);

  DataServices& services_;
  DocumentOpener openDocument_;
  DownloadLimits limits_;
  QLineEdit* start_;
  QLineEdit* stop_;
  QCheckBox* all_;
  std::array<QCheckBox*, kThemisProbeCount> probes_{};
  std::array<QCheckBox*, kThemisDataSetCount> dataSets_{};
  QCheckBox* gmag_;
  QCheckBox* downloadOnly_;
};

}  // namespace tavlin
