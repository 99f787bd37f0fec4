#pragma once

#include <QByteArray>
#include <QMimeData>
#include <memory>

#include "rtf/document.h"

namespace ravenlog::view {

// The text in [from, to) as UTF-8, paragraphs joined with "\n".
QByteArray PlainTextUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);
// The text in [from, to) as an HTML fragment (UTF-8): a span per run with its colour, font and
// weight; runs in the default colour get none, so they take the reader's default.
QByteArray HtmlUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);

// [from, to) of a document for the clipboard or the primary selection: plain text (UTF-8 under
// text/plain), and for the clipboard HTML (text/html) and RTF (text/rtf and application/rtf).
// Each is made from the model when a program asks for it, and not kept: a whole log's three
// forms would take several times the log's memory for as long as the clipboard is ours. Holds
// the document, not its text, so it outlives the view's next document.
class SelectionMimeData : public QMimeData {
 public:
  enum Forms { PlainText, AllForms };
  SelectionMimeData(std::shared_ptr<const rtf::Document> document, rtf::TextPos from, rtf::TextPos to,
                    Forms forms);
  ~SelectionMimeData() override;

  QStringList formats() const override;
  bool hasFormat(const QString& type) const override;

 protected:
  QVariant retrieveData(const QString& type, QMetaType as) const override;

 private:
  std::shared_ptr<const rtf::Document> document_;
  rtf::TextPos from_, to_;
  Forms forms_;
};

// [from, to) for the clipboard, in all three forms.
std::unique_ptr<QMimeData> ExportSelection(std::shared_ptr<const rtf::Document> document, rtf::TextPos from,
                                           rtf::TextPos to);

}  // namespace ravenlog::view
