#include "rtf/font_table.h"

#include <string_view>

#include "common/utf8.h"

namespace ravenlog::rtf {
namespace {

constexpr std::size_t kMaxFontName = 256;  // bytes of a font family kept

}  // namespace

void FontTable::beginEntry(int number, std::size_t depth) {
  open_ = true;
  number_ = number;
  charset_ = -1;
  name_.clear();
  depth_ = depth;
}

void FontTable::setEntryCharset(int charset) {
  if (open_) charset_ = charset;
}

void FontTable::appendToName(char32_t cp) {
  if (open_ && cp != 0 && name_.size() < kMaxFontName) {
    char bytes[4];
    name_.append(bytes, static_cast<std::size_t>(EncodeUtf8(cp, bytes)));
  }
}

void FontTable::endEntry(DocumentBuilder& builder) {
  if (!open_) return;
  open_ = false;
  std::string_view name = name_;
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // \fcharset1 is "the default character set": a font without one reads the same way.
  const std::uint16_t index = builder.addFont(Font{std::string(name), charset_ < 0 ? 1 : charset_});
  if (index == fontCharsets_.size()) fontCharsets_.push_back(charset_);
  fontIndex_[number_] = index;
}

FontTable::Resolved FontTable::resolve(int number) const {
  auto it = fontIndex_.end();
  if (number >= 0) it = fontIndex_.find(number);
  if (it == fontIndex_.end()) it = fontIndex_.find(defaultNumber_);  // unknown fonts read as the default
  const std::uint16_t index = it != fontIndex_.end() ? it->second : 0;
  return Resolved{index, index < fontCharsets_.size() ? fontCharsets_[index] : -1};
}

}  // namespace ravenlog::rtf
