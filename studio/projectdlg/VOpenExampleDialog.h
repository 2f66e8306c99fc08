#pragma once

#include <QStringList>

#include "controls/VDialog.h"
#include "foundation/VFile.h"

class VButton;
class VExamples;

// Lists the example projects of the folders named in the settings group
// "10.00/Examples", or of the examples shipped beside the program while the
// group names none; after OK the caller opens ProjectFile where it lies.
class VOpenExampleDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Open an example project";
  static constexpr const char* HelpKeyword = "Open Example Dialog";

  explicit VOpenExampleDialog(QWidget* parent = nullptr);

  // Valid after OK.
  VFile ProjectFile;

  VExamples* GetExamples() const { return examples_; }
  VButton* GetButton(int id) const { return id == 1 ? open_ : id == 2 ? cancel_ : nullptr; }

  static constexpr const char16_t* ShippedFolder = u"Examples";

  // The examples folders of the settings, in the order of their value
  // names, each without one trailing "/"; without any, the program folder's
  // "Examples".
  static QStringList ExampleFolders();

  void OnListDoubleClick();
  void OnOK();

protected:
  bool OnInitDialog() override;
  bool event(QEvent* event) override;

private:
  VExamples* examples_;
  VButton* open_;
  VButton* cancel_;
};
