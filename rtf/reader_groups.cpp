#include "rtf/reader_impl.h"

// Groups, binary data and fonts: what changes the reader's state as a whole.
namespace ravenlog::rtf::detail {

void Reader::pushGroup() {
  flushLead();
  pendingSkip_ = 0;
  groupStart_ = true;
  starred_ = false;
  if (stack_.size() >= kMaxDepth) {
    // Too deep to stack whole: each group keeps only its destination, which comes back when
    // it closes, and the rest of the state comes back when the outermost of them closes, so
    // nothing inside can change what follows.
    if (overflow_.empty()) overflowSaved_ = *st_;
    if (overflow_.empty() || overflow_.back().dest != st_->dest || overflow_.back().upr != st_->upr) {
      overflow_.push_back(OverflowEntry{st_->dest, st_->upr, 0});
    }
    ++overflow_.back().groups;
    return;
  }
  stack_.push_back(*st_);
  st_ = &stack_.back();
}

void Reader::popGroup() {
  flushLead();
  pendingSkip_ = 0;
  groupStart_ = false;
  starred_ = false;
  if (!overflow_.empty()) {
    st_->dest = overflow_.back().dest;
    st_->upr = overflow_.back().upr;
    if (--overflow_.back().groups == 0) overflow_.pop_back();
    if (overflow_.empty()) *st_ = overflowSaved_;
    styleDirty_ = true;
    return;
  }
  if (stack_.size() <= 1) return;  // a '}' without its '{'
  const Dest was = st_->dest;
  stack_.pop_back();
  st_ = &stack_.back();
  refreshFont();
  if (fonts_.entryOpen() && stack_.size() < fonts_.entryDepth()) fonts_.endEntry(builder_);
  if (was == Dest::FontTable && st_->dest != Dest::FontTable) {
    fonts_.endEntry(builder_);
    resolveFonts();
  }
  styleDirty_ = true;
  if (fieldDepth_ > stack_.size()) endField();
}

void Reader::skipBinary(int count) {
  if (pendingSkip_ > 0) --pendingSkip_;
  if (count <= 0) return;
  const auto left = static_cast<std::size_t>(end_ - p_);
  p_ += std::min(left, static_cast<std::size_t>(count));
}

void Reader::setStoredPage() {
  builder_.setCodePage(docPage_);
  storedBytes_ = &TextBytes(builder_.codePage());
  storedStops_ = &StopsFor(builder_.codePage());
}

void Reader::leaveFontTable() {
  fonts_.endEntry(builder_);
  st_->dest = Dest::Text;
  resolveFonts();
}

void Reader::resolveFont(State& s) const {
  s.fontsSeen = fontsChanges_;
  const auto [index, charset] = fonts_.resolve(s.fontNumber);
  s.style.font = index;
  s.page = CodePageOfCharset(charset, docPage_);
  s.bytes = charset == kSymbolCharset ? &SymbolTextBytes(docPage_) : &TextBytes(s.page);
}

void Reader::resolveFonts() {
  ++fontsChanges_;
  refreshFont();
}

}  // namespace ravenlog::rtf::detail
