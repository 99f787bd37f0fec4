#pragma once

#include <QByteArray>
#include <memory>

#include "rtf/document.h"

class QMimeData;

namespace ravenlog::view {

// The text in [from, to) as UTF-8, paragraphs joined with "\n".
QByteArray PlainTextUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);
// The text in [from, to) as an HTML fragment (UTF-8): a span per run with its colour, font and
// weight; runs in the default colour get none, so they take the reader's default.
QByteArray HtmlUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);

// [from, to) for the clipboard: plain text (as UTF-8 under text/plain), HTML, and RTF under
// text/rtf and application/rtf.
std::unique_ptr<QMimeData> ExportSelection(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to);

}  // namespace ravenlog::view
