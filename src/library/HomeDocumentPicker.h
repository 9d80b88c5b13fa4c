#pragma once

#include "library/HomeVC.h"

#include <memory>
#include <string>
#include <vector>

// The home screen's road to the system's document picker: import one file into the screen's currentPath
// (never replacing a recording) and export each selected recording through a picker of its own, one after
// the other. A part of the screen it is made with, which outlives it and is the pickers' delegate; main
// thread only.
class HomeDocumentPicker {
  public:
    explicit HomeDocumentPicker(HomeVC& screen) : screen_(screen) {}

    void downloadToCloud();
    void exportToFiles();
    // A picker closed: an import lands its file; the next export picker waiting comes up.
    void didPickDocuments(UIDocumentPickerViewController& controller, const std::vector<URL>& urls);
    void wasCancelled();
    void importPickedDocument(UIDocumentPickerViewController& controller, const std::vector<URL>& urls);
    void saveImportedData(const Data& data, const std::string& name);

  private:
    void presentNextExportPicker();

    HomeVC& screen_;
    // Export pickers waiting for the one on screen to close.
    std::vector<std::shared_ptr<UIViewController>> pendingExportPickers_;
};
