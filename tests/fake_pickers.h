// Stand-ins for the window's pickers in tests: each Execute() records where
// the picker would have started and answers as the test told it.
#ifndef PINDREL_TESTS_FAKE_PICKERS_H_
#define PINDREL_TESTS_FAKE_PICKERS_H_

#include <string>
#include <vector>

#include "picker_dialogs.h"

namespace form {

class FakeSaveDialog : public SaveDialog {
 public:
  bool Execute() override {
    seen.push_back(FileName);
    if (confirm) FileName = chosen;
    return confirm;
  }
  bool confirm = false;
  std::string chosen;
  std::vector<std::string> seen;  // FileName at each Execute()
};

class FakeFolderBrowser : public FolderBrowser {
 public:
  bool Execute() override {
    seen.push_back(Selection);
    Selection = confirm ? chosen : "";
    return confirm;
  }
  bool confirm = false;
  std::string chosen;
  std::vector<std::string> seen;  // Selection at each Execute()
};

}  // namespace form

#endif  // PINDREL_TESTS_FAKE_PICKERS_H_
