#pragma once

#include <string>
#include <string_view>

namespace ravenlog::search {

// A regular expression as RE2 is given it, for the matcher's rules: "\w" stands for the word
// characters of every script (and "\W" outside a class for the rest), and, when case is ignored,
// "е" and "ё" (either case, also in a class or a range that holds one of them) for all four.
// The pattern is expected to compile as it is; its syntax is otherwise copied unchanged.
std::string RewriteRegex(std::string_view pattern, bool matchCase);

}  // namespace ravenlog::search
