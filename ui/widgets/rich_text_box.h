#pragma once

#include <QString>
#include <QTextEdit>
#include <string>
#include <string_view>

namespace ravenlog {

// A small editable rich-text box (for a few lines, not for logs): its content goes in and out as
// RTF through the same reader and writer as RichTextView.
class RichTextBox : public QTextEdit {
  Q_OBJECT

 public:
  explicit RichTextBox(QWidget* parent = nullptr);
  ~RichTextBox() override;

  // Replaces the content with plain text.
  void setText(const QString& plain);
  // Replaces the content with an RTF document (bytes as written).
  void setRtf(std::string_view rtf);
  // The content, as edited, as an RTF document.
  std::string toRtf() const;

 signals:
  // Fires whenever the content changes, by typing or by the setters.
  void contentChanged();
};

}  // namespace ravenlog
