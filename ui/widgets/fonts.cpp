/*
 * Picks font families by asking a case-folded set of the installed ones; both the set and the
 * fallback are worked out at their first use and kept.
 */
#include "ui/widgets/fonts.h"

#include <QFontDatabase>
#include <QSet>

namespace ravenlog {

namespace {

const QSet<QString>& InstalledFamilies() {
  // Built on the first call and not at program start, because the font database needs the
  // application object to exist.
  static const QSet<QString> families = [] {
    QSet<QString> set;
    for (const QString& family : QFontDatabase::families()) set.insert(family.toCaseFolded());
    return set;
  }();
  return families;
}

}  // namespace

bool IsFamilyInstalled(const QString& family) { return InstalledFamilies().contains(family.toCaseFolded()); }

const QString& FallbackFamily() {
  static const QString fallback = [] {
    for (const char* name : {"Liberation Sans", "DejaVu Sans", "Noto Sans", "Arial"}) {
      if (IsFamilyInstalled(QString::fromLatin1(name))) return QString::fromLatin1(name);
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return fallback;
}

QString FamilyOrFallback(const QString& family) {
  if (!family.isEmpty() && IsFamilyInstalled(family)) return family;
  return FallbackFamily();
}

}  // namespace ravenlog
