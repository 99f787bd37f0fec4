#pragma once

#include <QByteArray>
#include <QMimeData>
#include <memory>
#include <optional>

#include "rtf/document.h"

namespace ravenlog::view {

// The text in [from, to) as UTF-8, paragraphs joined with "\n".
QByteArray PlainTextUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);
// The text in [from, to) as an HTML fragment (UTF-8): a span per run with its colour, font and
// weight; runs in the default colour get none, so they take the reader's default.
QByteArray HtmlUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);

// [from, to) for the clipboard: plain text (as UTF-8 under text/plain), HTML, and RTF under
// text/rtf and application/rtf.
std::unique_ptr<QMimeData> ExportSelection(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);

// [from, to) as plain text (UTF-8 under text/plain), for the primary selection: it is offered at
// every finished selection and seldom pasted, so the text is made when a paste first asks for it.
// The document must outlive it or be let go of first with detach().
class PlainSelectionMimeData : public QMimeData {
 public:
  PlainSelectionMimeData(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);
  // Makes the text now and forgets the document, which is about to change or go.
  void detach();

  QStringList formats() const override;
  bool hasFormat(const QString& type) const override;

 protected:
  QVariant retrieveData(const QString& type, QMetaType as) const override;

 private:
  const QByteArray& text() const;

  const rtf::Document* document_;
  rtf::TextPos from_, to_;
  mutable std::optional<QByteArray> text_;
};

}  // namespace ravenlog::view
