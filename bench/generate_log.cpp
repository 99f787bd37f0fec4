// ravenlog-genlog LINES [SEED]
// Writes a synthetic chat log of LINES lines to standard output: Windows-1251 text, CR LF line
// ends, a realistic mix of channels and of Russian and English chat.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/utf8.h"

namespace {

// Converts one code point per turn: NextUtf8 moves pos past it, which is what ends the loop, and a
// character that EncodeByte answers with a negative value becomes '?'.
std::string ToCp1251(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const int byte = ravenlog::EncodeByte(ravenlog::CodePage::Cp1251, ravenlog::NextUtf8(utf8, pos));
    out.push_back(static_cast<char>(byte >= 0 ? byte : '?'));
  }
  return out;
}

// Called once per word list before the main loop, so the loop only appends bytes that are already
// Windows-1251.
std::vector<std::string> Encoded(std::initializer_list<std::string_view> words) {
  std::vector<std::string> out;
  for (auto w : words) out.push_back(ToCp1251(w));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ravenlog-genlog LINES [SEED]\n");
    return 2;
  }
  // atoll gives 0 for text that is not a number, so such an argument, like zero or a negative
  // count, yields an empty log.
  const long long lines = std::atoll(argv[1]);
  // The standard fixes this engine's sequence, and the draws below take plain remainders of it, so
  // the same seed and line count give the same log on each run.
  std::mt19937_64 rng(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261222u);

  const auto names = Encoded({"Книжник", "Ворон", "Stormblade", "Лесник", "Elaria", "Тёмный_Рыцарь", "Grimmor",
                              "Снежана", "Kael", "Мастер_Клинка", "Ярослава", "Thorin"});
  const auto russian =
      Encoded({"привет",     "кто",     "идёт",  "в",       "подземелье", "нужен", "хил",     "танк",
               "продам",     "меч",     "за",    "золото",  "куплю",      "зелье", "лечения", "клан",
               "набирает",   "игроков", "сбор",  "у",       "ворот",      "замка", "спасибо", "за",
               "помощь",     "ушёл",    "на",    "рейд",    "кольцо",     "силы",  "щит",     "дракона",
               "кто-нибудь", "видел",   "босса", "сегодня", "ночью"});
  const auto english =
      Encoded({"hello",   "anyone", "up",   "for",    "the",     "dungeon", "need",       "healer",
               "selling", "sword",  "gold", "buying", "potions", "guild",   "recruiting", "meet",
               "at",      "the",    "gate", "thanks", "lfg",     "raid",    "tonight"});
  const auto system = Encoded({"Вы получили 120 опыта.", "Сервер будет перезагружен через 10 минут.",
                               "Вы вошли в зону: Северные Пустоши.", "Задание выполнено: Логово волков.",
                               "Получен предмет: [Кольцо силы]."});
  const auto combat = Encoded({"наносит вам 37 урона", "вы наносите 54 урона", "промахивается", "блокирует удар",
                               "получает критический удар 112", "уклоняется"});

  // Codes with the weights of a busy evening: much combat and general chat.
  struct Code {
    const char* code;
    int weight;
  };
  constexpr std::array<Code, 14> kCodes{{{"52", 8},
                                         {"49", 20},
                                         {"50", 5},
                                         {"67", 6},
                                         {"60", 6},
                                         {"68", 3},
                                         {"55", 12},
                                         {"53", 10},
                                         {"62", 6},
                                         {"61", 6},
                                         {"70", 4},
                                         {"71", 3},
                                         {"00", 2},
                                         {"99", 2}}};
  std::vector<int> codeOf;
  // Repeats each index as often as its weight, so a uniform pick from codeOf is a weighted pick of
  // a code: the weights add up to 93, index 1 fills 20 places, and "49" comes up in about 20 of 93
  // lines.
  for (int i = 0; i < static_cast<int>(kCodes.size()); ++i) codeOf.insert(codeOf.end(), kCodes[i].weight, i);

  // Returns a reference into the list, which must not be empty, since a remainder by a size of 0
  // is undefined.
  auto pick = [&rng](const auto& v) -> const auto& { return v[rng() % v.size()]; };
  std::string line;
  std::string buffer;
  buffer.reserve(1 << 20);
  for (long long n = 0; n < lines; ++n) {
    const Code& code = kCodes[pick(codeOf)];
    const std::string_view c = code.code;
    line = "{";
    line += c;
    line += '}';
    // Twenty lines share a second and the clock starts at 18:00:00: n = 72,000 gives second 3,600
    // and so 19:00:00, and the hour wraps to 00 after six hours of log.
    const long long second = n / 20;
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "[%02lld:%02lld:%02lld] ", (18 + second / 3600) % 24, second / 60 % 60,
                  second % 60);
    line += stamp;
    if (c == "52") {
      line += pick(system);
    } else if (c == "55" || c == "53" || c == "62" || c == "61") {
      line += pick(names);
      line += ' ';
      line += pick(combat);
      line += " (";
      line += pick(names);
      line += ", ";
      line += pick(system);
      line += ')';
    } else {
      line += pick(names);
      line += ": ";
      // The language is drawn once for the line, not per word: about two chat lines in three are
      // Russian.
      const bool ru = rng() % 3 != 0;
      const int words = 8 + static_cast<int>(rng() % 14);
      for (int w = 0; w < words; ++w) {
        if (w) line += ' ';
        line += ru ? pick(russian) : pick(english);
      }
      // Now and then what players type that matters to RTF: braces, backslashes, leading digits.
      switch (rng() % 50) {
        case 0: line += " {wts} \\o/"; break;
        case 1: line += " 100 gold"; break;
        case 2: line += " :}"; break;
        default: break;
      }
    }
    line += "\r\n";
    buffer += line;
    // Writes out before the reserved megabyte is full: a line built here stays well under 512
    // bytes, so appending the next one does not make the buffer reallocate.
    if (buffer.size() > (1 << 20) - 512) {
      std::fwrite(buffer.data(), 1, buffer.size(), stdout);
      buffer.clear();
    }
  }
  // Writes what has gathered since the last full block; a short log is written only here.
  std::fwrite(buffer.data(), 1, buffer.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
